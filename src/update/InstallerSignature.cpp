#include "update/InstallerSignature.h"

#include <sodium.h>
#include <sys/stat.h>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "util/Process.h"

SignatureCheck VerifyFileSignature(const std::string& file, const std::string& signatureFile,
                                   const std::string& publicKeyHex) {
    std::string data, sig;
    if (!ReadWholeFile(file, data) || !ReadWholeFile(signatureFile, sig)) return SignatureCheck::Missing;
    if (sodium_init() < 0) return SignatureCheck::Bad;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLen = 0;
    if (sodium_hex2bin(key, sizeof key, publicKeyHex.c_str(), publicKeyHex.size(), nullptr, &keyLen,
                       nullptr) != 0 ||
        keyLen != sizeof key)
        return SignatureCheck::Bad;
    if (sig.size() != crypto_sign_BYTES) return SignatureCheck::Bad;
    const int rc =
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()),
                                    reinterpret_cast<const unsigned char*>(data.data()), data.size(), key);
    return rc == 0 ? SignatureCheck::Valid : SignatureCheck::Bad;
}

std::string GetUpdateKey() {
    const std::string key = TheIni().GetString(kConfigSection, kUpdateKeySetting, kDefaultUpdateKey);
    return key.empty() ? std::string(kDefaultUpdateKey) : key;
}

SignatureCheck RunVerifiedInstaller(const std::string& installerPath, const std::string& signaturePath) {
    const SignatureCheck check = VerifyFileSignature(installerPath, signaturePath, GetUpdateKey());
    if (check != SignatureCheck::Valid) return check;
    // Downloaded files carry no execute bit; only the owner needs it.
    ::chmod(installerPath.c_str(), 0700);
    return SpawnDetached(installerPath, {}) ? SignatureCheck::Valid : SignatureCheck::Bad;
}
