#pragma once

#include <string>

// Public half of the key that signs published installers (hex). conf.ini key "updateKey"
// overrides it; the demo site and the tests set their own.
inline constexpr const char* kDefaultUpdateKey =
    "cf8905f18da9bf48d359fd1ed4ba5c271a1eaa7036f65637f925f9a81886e425";
inline constexpr const char* kUpdateKeySetting = "updateKey";

enum class SignatureCheck { Valid, Bad, Missing };

// Checks the detached Ed25519 signature (64 raw bytes) of a file. Missing when the file or
// the signature cannot be read; Bad when the key is malformed or the signature does not
// verify. The file is mapped, not copied into memory; any thread.
SignatureCheck VerifyFileSignature(const std::string& file, const std::string& signatureFile,
                                   const std::string& publicKeyHex);

// The configured installer key: "updateKey" of conf.ini, else the built-in one.
std::string GetUpdateKey();

// What became of a click on the installer notice.
struct InstallerRun {
    SignatureCheck check = SignatureCheck::Missing;
    int startError = 0;  // with a valid signature: 0 started, else why not (an errno value)
    bool Started() const { return check == SignatureCheck::Valid && startError == 0; }
};

// Checks the installer beside its signature with `publicKeyHex` (GetUpdateKey, read on the
// window's thread) and, only when it verifies, starts it: marked executable, run directly
// (no shell, no arguments), detached; the program keeps running. Reads the whole file:
// call it off the window.
InstallerRun RunVerifiedInstaller(const std::string& installerPath, const std::string& signaturePath,
                                  const std::string& publicKeyHex);

// Why a verified installer could not be started, in words for the user.
std::string InstallerStartErrorText(int startError);
