/*
 * Keeps named secrets in one text file under the user's configuration folder, each sealed with
 * libsodium's secretbox under a random key kept in a separate 0600 file. Storing loads or creates
 * the key, seals the text with a fresh nonce, then rewrites the whole store under a lock with the
 * new line. Loading decodes the line, checks its size and opens it with the key, but never creates
 * a key. The store file changes only through whole-file atomic rewrites.
 */
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>

#include <sodium.h>

#include "platform/Folders.h"
#include "platform/ProtectedStore.h"
#include "platform/linux/DesktopFiles.h"
#include "platform/linux/ErrorBridge.h"
#include "util/Base64.h"
#include "util/FileSystem.h"
#include "util/Lines.h"

namespace qv::platform {

namespace {

std::error_code Errno(int err) { return {err, std::generic_category()}; }

std::string Folder() { return UserConfigFolder() + "/Quorvia/"; }

bool EnsureSodium() {
    // sodium_init runs once per process; the static keeps its result for every later call.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Reads the key, creating it on first use.
std::error_code LoadOrCreateKey(std::string& key, bool create) {
    const std::string path = xdg::CredentialKeyPath();
    // A key file of any other length counts as unreadable.
    if (ReadWholeFile(path, key) && key.size() == crypto_secretbox_KEYBYTES) return {};
    // Loading never creates a key, because a new key could not open any value already stored.
    if (!create) return Errno(EACCES);
    // A damaged key is not silently replaced: old values would be lost.
    if (FileExists(path)) return Errno(EBADMSG);
    if (const qv::HResult hr = CreateDirectoryChain(Folder()); qv::Failed(hr))
        return xdg::ErrorFromResult(hr);
    ::chmod(Folder().c_str(), 0700);
    key.assign(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    return xdg::ErrorFromResult(WriteFileAtomic(path, key, 0600));
}

// The store file: one "name=base64(nonce || box)" line per value.
std::map<std::string, std::string> ReadStore() {
    std::map<std::string, std::string> values;
    std::string text;
    if (!ReadWholeFile(xdg::CredentialStorePath(), text)) return values;
    for (const std::string& line : SplitLines(text)) {
        const auto eq = line.find('=');
        // A line without '=' or with an empty name is skipped, and a repeated name keeps its last
        // value. Only the first '=' splits, so the value may contain more.
        if (eq != std::string::npos && eq > 0) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::string DecodeSealed(const std::string& encoded) {
    std::string bytes;
    // A sealed value longer than the store takes is refused before decoding finishes.
    if (!Base64Decode(encoded, kMaxSealedValueBytes + 3, bytes)) return {};
    return bytes;
}

}  // namespace

std::string xdg::CredentialStorePath() { return Folder() + "credentials"; }
std::string xdg::CredentialKeyPath() { return Folder() + "credentials.key"; }

std::string ProtectedStoreLocation() { return xdg::CredentialStorePath(); }

std::error_code StoreProtectedValue(const std::string& name, const std::string& text) {
    // '=' or a line break in a name would break the one-line-per-value format, and an empty name
    // would be skipped on reading.
    if (name.empty() || name.find_first_of("=\r\n") != std::string::npos)
        return std::make_error_code(std::errc::invalid_argument);
    if (!EnsureSodium()) return Errno(ENOSYS);
    std::string key;
    if (const auto ec = LoadOrCreateKey(key, true)) return ec;
    // The text is sealed with its terminating NUL, so an empty text still has a value.
    const std::string plain = text + '\0';
    // Layout is nonce, then MAC with ciphertext. Example: the text "ab" plus its NUL is 3 bytes,
    // so sealed is 24 + 16 + 3 = 43 bytes.
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                              reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return Errno(EIO);
    sodium_memzero(key.data(), key.size());
    const std::string encoded = Base64Encode(sealed);
    // The sealed bytes are never empty, so an empty encoding means the encoder refused them; this
    // is reported as too large.
    if (encoded.empty()) return Errno(E2BIG);

    static std::mutex lock;  // two quick saves in one process must not drop each other's value
    std::lock_guard guard(lock);
    // Read-modify-write of the whole file: other names are kept, this one is replaced, and the map
    // writes the lines sorted by name. The mutex orders only this process's writers.
    auto values = ReadStore();
    values[name] = encoded;
    std::string out;
    for (const auto& [k, v] : values) out += k + "=" + v + "\n";
    return xdg::ErrorFromResult(WriteFileAtomic(xdg::CredentialStorePath(), out, 0600));
}

std::error_code LoadProtectedValue(const std::string& name, std::string& out) {
    const auto values = ReadStore();
    const auto it = values.find(name);
    const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
    if (it == values.end()) return missing;
    const std::string sealed = DecodeSealed(it->second);
    // A value that does not decode, or that exceeds the limit, is reported as missing rather than
    // damaged.
    if (sealed.empty() || sealed.size() > kMaxSealedValueBytes) return missing;
    if (!EnsureSodium()) return Errno(ENOSYS);
    std::string key;
    if (const auto ec = LoadOrCreateKey(key, false)) return ec;
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter than a nonce plus a MAC cannot be a sealed value.
    if (sealed.size() < overhead) return Errno(EBADMSG);
    std::string plain(sealed.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              sealed.size() - crypto_secretbox_NONCEBYTES, nonce,
                                              reinterpret_cast<const unsigned char*>(key.data()));
    sodium_memzero(key.data(), key.size());
    // A wrong key or altered bytes fail authentication, and `out` is left untouched.
    if (rc != 0) return Errno(EBADMSG);
    // The text ends at the first NUL, the one added when sealing, so a text holding a NUL of its
    // own comes back cut short at that point.
    out = plain.substr(0, plain.find('\0'));
    sodium_memzero(plain.data(), plain.size());
    return {};
}

}  // namespace qv::platform
