#pragma once

#include <cstddef>
#include <string>

// Public half of the key that signs published installers (hex). conf.ini key "updateKey"
// overrides it; the demo site and the tests set their own.
inline constexpr const char* kDefaultUpdateKey =
    "cf8905f18da9bf48d359fd1ed4ba5c271a1eaa7036f65637f925f9a81886e425";
inline constexpr const char* kUpdateKeySetting = "updateKey";

// Starts every message an installer signature covers: a signature of the update key over
// anything else never passes for an installer.
inline constexpr const char* kInstallerSignatureDomain = "Quorvia installer signature v1\n";

enum class SignatureCheck { Valid, Bad, Missing, NotNewer };

// What a published installer's detached Ed25519 signature covers: the domain, the version
// it is published as (the version file's text without its line break, see
// TrimVersionText), a line feed, and the SHA-256 of its bytes. With the version bound to
// the bytes, a validly signed older installer cannot be offered again as a newer one.
std::string InstallerSignedMessage(const std::string& version, const unsigned char* data, std::size_t size);

// The detached signature (64 raw bytes, as the site publishes it) of `installer` for
// `version` by an Ed25519 secret key in libsodium's 64-byte form; empty when libsodium
// cannot start. For the site's tools and the tests.
std::string SignInstaller(const std::string& version, const std::string& installer,
                          const unsigned char* secretKey);

// Checks an installer before it is kept or run. Missing when the file or the signature
// cannot be read; Bad when the key is malformed or the signature does not verify for this
// version and these bytes; NotNewer when it does but `version` is not higher than
// `ownVersion` (also when either cannot be compared). The file is mapped, not copied into
// memory; any thread.
SignatureCheck VerifyInstaller(const std::string& file, const std::string& signatureFile,
                               const std::string& publicKeyHex, const std::string& version,
                               const std::string& ownVersion);

// The configured installer key: "updateKey" of conf.ini, else the built-in one.
std::string GetUpdateKey();

// What became of a click on the installer notice.
struct InstallerRun {
    SignatureCheck check = SignatureCheck::Missing;
    int startError = 0;  // with a valid signature: 0 started, else why not (an errno value)
    bool Started() const { return check == SignatureCheck::Valid && startError == 0; }
};

// Checks the installer beside its signature as VerifyInstaller does, with `publicKeyHex`
// (GetUpdateKey), the version it was downloaded as and the program's own (read on the
// window's thread) and, only when it verifies, starts it: marked executable, run directly
// (no shell, no arguments), detached; the program keeps running. Reads the whole file:
// call it off the window.
InstallerRun RunVerifiedInstaller(const std::string& installerPath, const std::string& signaturePath,
                                  const std::string& publicKeyHex, const std::string& version,
                                  const std::string& ownVersion);

// Why a verified installer could not be started, in words for the user.
std::string InstallerStartErrorText(int startError);
