#include "settings/CredentialStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>

#include <sodium.h>

#include "util/AppPath.h"
#include "util/Base64.h"
#include "util/FileSystem.h"
#include "util/Lines.h"

namespace {

// The largest sealed value a read takes, as the store has always allowed.
constexpr std::size_t kMaxSealedBytes = 4098;

std::string Folder() { return XdgConfigHome() + "/Quorvia/"; }

bool EnsureSodium() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Reads the key, creating it on first use. S_OK, or why there is none.
HRESULT LoadOrCreateKey(std::string& key, bool create) {
    const std::string path = CredentialKeyPath();
    if (ReadWholeFile(path, key) && key.size() == crypto_secretbox_KEYBYTES) return S_OK;
    if (!create) return E_FAIL;
    // A damaged key is not silently replaced: old values would be lost.
    if (FileExists(path)) return HResultFromSystemError(EBADMSG);
    if (const HRESULT hr = CreateDirectoryChain(Folder()); Failed(hr)) return hr;
    ::chmod(Folder().c_str(), 0700);
    key.assign(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    return WriteFileAtomic(path, key, 0600);
}

// The store file: one "name=base64(nonce || box)" line per value.
std::map<std::string, std::string> ReadStore() {
    std::map<std::string, std::string> values;
    std::string text;
    if (!ReadWholeFile(CredentialStorePath(), text)) return values;
    for (const std::string& line : SplitLines(text)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && eq > 0) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::string DecodeSealed(const std::string& encoded) {
    std::string bytes;
    // A sealed value longer than the store takes is refused before decoding finishes.
    if (!Base64Decode(encoded, kMaxSealedBytes + 3, bytes)) return {};
    return bytes;
}

}  // namespace

std::string CredentialStorePath() { return Folder() + "credentials"; }
std::string CredentialKeyPath() { return Folder() + "credentials.key"; }

HRESULT StoreProtectedString(const std::string& name, const std::string& text) {
    if (name.empty() || name.find_first_of("=\r\n") != std::string::npos) return E_INVALIDARG;
    if (!EnsureSodium()) return HResultFromSystemError(ENOSYS);
    std::string key;
    if (const HRESULT hr = LoadOrCreateKey(key, true); Failed(hr)) return hr;
    // The text is sealed with its terminating NUL, so an empty text still has a value.
    const std::string plain = text + '\0';
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                              reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return HResultFromSystemError(EIO);
    sodium_memzero(key.data(), key.size());
    const std::string encoded = Base64Encode(sealed);
    if (encoded.empty()) return HResultFromSystemError(E2BIG);

    static std::mutex lock;  // two quick saves in one process must not drop each other's value
    std::lock_guard guard(lock);
    auto values = ReadStore();
    values[name] = encoded;
    std::string out;
    for (const auto& [k, v] : values) out += k + "=" + v + "\n";
    return WriteFileAtomic(CredentialStorePath(), out, 0600);
}

std::string CredentialSaveFailureText(HRESULT hr) {
    return "无法保存登录信息文件“" + CredentialStorePath() + "”：" + FileErrorText(hr) +
           "。本次登录仍然有效，但登录信息未能按您的选择保存。";
}

HRESULT LoadProtectedString(const std::string& name, std::string& out) {
    const auto values = ReadStore();
    const auto it = values.find(name);
    if (it == values.end()) return E_FAIL;
    const std::string sealed = DecodeSealed(it->second);
    if (sealed.empty() || sealed.size() > kMaxSealedBytes) return E_FAIL;
    if (!EnsureSodium()) return HResultFromSystemError(ENOSYS);
    std::string key;
    if (Failed(LoadOrCreateKey(key, false))) return HResultFromSystemError(EACCES);
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead) return HResultFromSystemError(EBADMSG);
    std::string plain(sealed.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              sealed.size() - crypto_secretbox_NONCEBYTES, nonce,
                                              reinterpret_cast<const unsigned char*>(key.data()));
    sodium_memzero(key.data(), key.size());
    if (rc != 0) return HResultFromSystemError(EBADMSG);
    out = plain.substr(0, plain.find('\0'));
    sodium_memzero(plain.data(), plain.size());
    return S_OK;
}
