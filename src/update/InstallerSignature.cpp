/*
 * Builds, signs and checks the message that binds an installer's bytes to the version it is
 * published as, and starts an installer only after that check passes. InstallerSignedMessage is
 * the one place the message is formed, so SignInstaller and VerifyInstaller agree byte for byte.
 * VerifyInstaller feeds it the mapped file, and RunVerifiedInstaller starts the file only when
 * VerifyInstaller returns Valid. GetUpdateKey supplies the public key from conf.ini, and
 * InstallerStartErrorText turns a start failure's errno into words for the user.
 */
#include "update/InstallerSignature.h"

#include <sodium.h>

#include <cerrno>

#include "platform/MappedFile.h"
#include "platform/Process.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "update/Version.h"
#include "util/FileSystem.h"
#include "util/Log.h"

namespace {

// Hashes with libsodium. For an empty input the address of a static byte is passed with length 0,
// so a null `data` never reaches the hash call. The result is true only when the hash call reports
// success.
bool Sha256(const unsigned char* data, std::size_t size, unsigned char out[crypto_hash_sha256_BYTES]) {
    static const unsigned char kNothing = 0;
    return crypto_hash_sha256(out, size ? data : &kNothing, size) == 0;
}

}  // namespace

std::string InstallerSignedMessage(const std::string& version, const unsigned char* data, std::size_t size) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    if (sodium_init() < 0 || !Sha256(data, size, digest)) return {};
    return kInstallerSignatureDomain + version + "\n" +
           std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string SignInstaller(const std::string& version, const std::string& installer,
                          const unsigned char* secretKey) {
    const std::string message = InstallerSignedMessage(
        version, reinterpret_cast<const unsigned char*>(installer.data()), installer.size());
    if (message.empty()) return {};
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey);
    // Raw bytes, not hex, exactly crypto_sign_BYTES long: the form VerifyInstaller expects to read
    // from the signature file.
    return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
}

SignatureCheck VerifyInstaller(const std::string& file, const std::string& signatureFile,
                               const std::string& publicKeyHex, const std::string& version,
                               const std::string& ownVersion) {
    qv::platform::CMappedFile data;
    std::string sig;
    // A non-zero result from Open counts as a failure to map. Either unreadable file gives Missing
    // before libsodium or the key is touched.
    if (data.Open(file) || !ReadWholeFile(signatureFile, sig)) return SignatureCheck::Missing;
    if (sodium_init() < 0) return SignatureCheck::Bad;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLen = 0;
    // Anything that does not decode to exactly crypto_sign_PUBLICKEYBYTES bytes gives Bad, as does
    // a signature file of the wrong length below.
    if (sodium_hex2bin(key, sizeof key, publicKeyHex.c_str(), publicKeyHex.size(), nullptr, &keyLen,
                       nullptr) != 0 ||
        keyLen != sizeof key)
        return SignatureCheck::Bad;
    if (sig.size() != crypto_sign_BYTES) return SignatureCheck::Bad;
    const std::string message = InstallerSignedMessage(version, data.data(), data.size());
    if (message.empty()) return SignatureCheck::Bad;
    const int rc = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()),
                                               reinterpret_cast<const unsigned char*>(message.data()),
                                               message.size(), key);
    if (rc != 0) return SignatureCheck::Bad;
    // The version is compared only after the signature holds. CompareVersions returning 1 means
    // `version` is higher; any other result (equal, lower or not comparable) gives NotNewer.
    return CompareVersions(version, ownVersion) == 1 ? SignatureCheck::Valid : SignatureCheck::NotNewer;
}

std::string GetUpdateKey() {
    // An empty updateKey in conf.ini counts as unset, so the built-in key is used rather than an
    // empty one.
    const std::string key = TheIni().GetString(kConfigSection, kUpdateKeySetting, kDefaultUpdateKey);
    return key.empty() ? std::string(kDefaultUpdateKey) : key;
}

InstallerRun RunVerifiedInstaller(const std::string& installerPath, const std::string& signaturePath,
                                  const std::string& publicKeyHex, const std::string& version,
                                  const std::string& ownVersion) {
    InstallerRun run;
    run.check = VerifyInstaller(installerPath, signaturePath, publicKeyHex, version, ownVersion);
    // Only a Valid check goes on to start the file; startError stays 0 for every other outcome.
    if (run.check != SignatureCheck::Valid) return run;
    // Downloaded files carry no execute bit; only the owner needs it.
    (void)qv::platform::MakeRunnable(installerPath);
    // As an errno value where the system's reason has one.
    if (const std::error_code ec = qv::platform::StartDetached(installerPath, {}))
        run.startError = ec.default_error_condition().value();
    return run;
}

std::string InstallerStartErrorText(int startError) {
    // Common errno values get a fixed explanation. Any other value is converted to the program's
    // result code and described by SystemErrorText.
    switch (startError) {
        case ENOEXEC:
            return "它不是能在本系统上运行的程序";
        case EACCES:
        case EPERM:
            return "没有运行它的权限（所在的磁盘可能不允许运行程序）";
        case ENOENT:
            return "找不到它或它所需的解释程序";
        case ENOMEM:
        case EAGAIN:
            return "系统资源不足";
        default:
            return SystemErrorText(qv::HResultFromSystemError(startError));
    }
}
