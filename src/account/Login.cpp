/*
 * Keeps the logged-in name and password in process-wide statics and tells registered listeners
 * when they change. It also builds the login query and judges the site's answer. Each
 * CLoginListener adds itself to a shared list when constructed and removes itself when destroyed.
 * SetLoggedIn stores the new values before calling any listener, so a listener that reads
 * LoggedInUserName already sees the new name.
 */
#include "account/Login.h"

#include <algorithm>
#include <vector>

#include <openssl/evp.h>

#include "settings/Settings.h"
#include "util/UrlEncode.h"

namespace {

std::string& UserName() {
    static std::string value;
    return value;
}

std::string& Password() {
    static std::string value;
    return value;
}

std::vector<CLoginListener*>& Listeners() {
    static std::vector<CLoginListener*> listeners;
    return listeners;
}

}  // namespace

CLoginListener::CLoginListener(std::function<void(const std::string&)> onChange)
    : m_onChange(std::move(onChange)) {
    Listeners().push_back(this);
}

CLoginListener::~CLoginListener() { std::erase(Listeners(), this); }

std::string BuildLoginUrl(const std::string& userName, const std::string& password) {
    // The name is encoded so that "&" or "#" in it cannot change the query.
    return SiteUrl("/login.php") + "?un=" + UrlEncode(userName) + "&pass=" + Md5Hex(password);
}

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Each digest byte becomes its high then low nibble; for example, 0xA3 gives "a3", so MD5's 16
    // bytes give 32 digits.
    for (unsigned i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

bool IsLoginSuccess(const std::string& answer) {
    const char* ws = " \t\r\n\v\f";
    const auto first = answer.find_first_not_of(ws);
    // An empty or all-white-space answer fails.
    if (first == std::string::npos) return false;
    const auto last = answer.find_last_not_of(ws);
    // In " <result>1</result>\n", first is 1 and last is 18, so exactly 18 bytes are compared. Any
    // extra byte inside the trimmed span changes the length and fails.
    return answer.compare(first, last - first + 1, "<result>1</result>") == 0;
}

const std::string& LoggedInUserName() { return UserName(); }
const std::string& LoggedInPassword() { return Password(); }

void SetLoggedIn(const std::string& userName, const std::string& password) {
    UserName() = userName;
    Password() = password;
    // A listener may end itself or others while being told: call only those still there.
    const std::vector<CLoginListener*> snapshot = Listeners();
    for (CLoginListener* l : snapshot) {
        // Skips a listener destroyed by an earlier callback in this loop.
        if (std::find(Listeners().begin(), Listeners().end(), l) == Listeners().end()) continue;
        if (l->m_onChange) l->m_onChange(userName);
    }
}
