#include "update/InstallerSignature.h"

#include <sodium.h>

#include <cerrno>

#include "platform/MappedFile.h"
#include "platform/Process.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "util/Log.h"

SignatureCheck VerifyFileSignature(const std::string& file, const std::string& signatureFile,
                                   const std::string& publicKeyHex) {
    qv::platform::CMappedFile data;
    std::string sig;
    if (data.Open(file) || !ReadWholeFile(signatureFile, sig)) return SignatureCheck::Missing;
    if (sodium_init() < 0) return SignatureCheck::Bad;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLen = 0;
    if (sodium_hex2bin(key, sizeof key, publicKeyHex.c_str(), publicKeyHex.size(), nullptr, &keyLen,
                       nullptr) != 0 ||
        keyLen != sizeof key)
        return SignatureCheck::Bad;
    if (sig.size() != crypto_sign_BYTES) return SignatureCheck::Bad;
    static const unsigned char kNothing = 0;
    const int rc = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()),
                                               data.size() ? data.data() : &kNothing, data.size(), key);
    return rc == 0 ? SignatureCheck::Valid : SignatureCheck::Bad;
}

std::string GetUpdateKey() {
    const std::string key = TheIni().GetString(kConfigSection, kUpdateKeySetting, kDefaultUpdateKey);
    return key.empty() ? std::string(kDefaultUpdateKey) : key;
}

InstallerRun RunVerifiedInstaller(const std::string& installerPath, const std::string& signaturePath,
                                  const std::string& publicKeyHex) {
    InstallerRun run;
    run.check = VerifyFileSignature(installerPath, signaturePath, publicKeyHex);
    if (run.check != SignatureCheck::Valid) return run;
    // Downloaded files carry no execute bit; only the owner needs it.
    (void)qv::platform::MakeRunnable(installerPath);
    // As an errno value where the system's reason has one.
    if (const std::error_code ec = qv::platform::StartDetached(installerPath, {}))
        run.startError = ec.default_error_condition().value();
    return run;
}

std::string InstallerStartErrorText(int startError) {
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
