// Version comparison and the installer signature check.
#include <gtest/gtest.h>

#include <sodium.h>

#include "TestSupport.h"
#include "update/InstallerSignature.h"
#include "update/Version.h"

using namespace testsupport;

namespace {

TEST(VersionTest, CompareVersions) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"2.2.0.10", "2.2.0.9", 1},  // numeric, not text
        {"2.2.0.9", "2.2.0.10", -1},   {"1.0.0.1", "1.0.0.1", 0}, {"2.3", "2.2.0.1", -2},  // missing parts
        {"1.0.0.2\n", "1.0.0.1", 1},  // trailing line break
        {"1.0.0.1\r\n", "1.0.0.1", 0}, {"", "1.0.0.1", -2},       {"1.0.0.1", "", -2},
        {"1.0.0.1.9", "1.0.0.1", 0},  // parts after the fourth are ignored
        {"a.b.c.d", "0.0.0.0", 0},    // atoi of no digits is 0
        {" 3.0.0.0", "2.9.9.9", 1},    {"1..0.0", "1.0.0.0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(VersionTest, OwnVersionAndInstallerPath) {
    // The running program's version must be exactly 1.0.0.1. The signature test below passes that
    // same value as `own`.
    EXPECT_EQ(CompareVersions(GetOwnVersion(), "1.0.0.1"), 0);
    // Only the last ten characters are checked, so the folder may be anywhere, but the name must
    // be Setup.exe after a forward slash.
    EXPECT_EQ(GetInstallerPath().substr(GetInstallerPath().size() - 10), "/Setup.exe");
    EXPECT_EQ(GetInstallerSignaturePath(), GetInstallerPath() + ".sig");
}

// Good, replayed, tampered, wrong key, malformed and missing signatures, and versions
// that are not newer than the program's own.
TEST(VersionTest, InstallerSignature) {
    // sodium_init returns 0 on first success and 1 when already initialised; only a negative value
    // means failure.
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    crypto_sign_keypair(otherPk, otherSk);
    // Each buffer holds two characters per key byte plus the NUL that sodium_bin2hex writes. The
    // second key gives a well-formed key that simply does not match the signer.
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1], otherHex[sizeof hex];
    sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
    sodium_bin2hex(otherHex, sizeof otherHex, otherPk, sizeof otherPk);

    TempDir dir;
    const std::string file = dir / "Setup.exe", sigFile = dir / "Setup.exe.sig";
    const std::string data = "#!/bin/sh\nexit 0\n";
    // A signed version must compare newer than this, or the result is NotNewer even when the
    // signature itself verifies.
    const std::string own = "1.0.0.1";
    // The form that signed only the bytes, as an older site published it.
    unsigned char bytesOnly[crypto_sign_BYTES];
    // Signs the raw installer bytes with no domain or version line, so nothing
    // InstallerSignedMessage builds matches it and the case expects Bad.
    crypto_sign_detached(bytesOnly, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         sk);
    // Each case writes `installed` as the installer and `signature` beside it, then verifies them
    // against `key` (hex) for the claimed `version`.
    const struct Case {
        const char* what;
        std::string signature, installed, version, key;
        SignatureCheck result;
    } cases[] = {
        {"good", SignInstaller("1.0.0.2", data, sk), data, "1.0.0.2", hex, SignatureCheck::Valid},
        {"signed for an older version", SignInstaller("1.0.0.2", data, sk), data, "1.0.0.9", hex,
         SignatureCheck::Bad},
        {"bytes only", std::string(reinterpret_cast<char*>(bytesOnly), sizeof bytesOnly), data, "1.0.0.2",
         hex, SignatureCheck::Bad},
        {"tampered", SignInstaller("1.0.0.2", data, sk), data + "rm -rf ~\n", "1.0.0.2", hex,
         SignatureCheck::Bad},
        {"other key", SignInstaller("1.0.0.2", data, sk), data, "1.0.0.2", otherHex, SignatureCheck::Bad},
        {"key not hex", SignInstaller("1.0.0.2", data, sk), data, "1.0.0.2", "not hex", SignatureCheck::Bad},
        {"short signature", "short", data, "1.0.0.2", hex, SignatureCheck::Bad},
        {"same version", SignInstaller("1.0.0.1", data, sk), data, "1.0.0.1", hex, SignatureCheck::NotNewer},
        {"older version", SignInstaller("1.0.0.0", data, sk), data, "1.0.0.0", hex, SignatureCheck::NotNewer},
        {"no version", SignInstaller("", data, sk), data, "", hex, SignatureCheck::NotNewer},
    };
    // Both paths are overwritten by every case, so no case sees a file left by an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, c.installed);
        WriteFile(sigFile, c.signature);
        EXPECT_EQ(VerifyInstaller(file, sigFile, c.key, c.version, own), c.result);
    }
    WriteFile(file, data);
    WriteFile(sigFile, SignInstaller("1.0.0.2", data, sk));
    EXPECT_EQ(VerifyInstaller(file, sigFile, hex, "1.0.0.2", ""), SignatureCheck::NotNewer)
        << "no own version";
    // Either file being absent gives Missing rather than Bad.
    EXPECT_EQ(VerifyInstaller(file, dir / "none.sig", hex, "1.0.0.2", own), SignatureCheck::Missing);
    EXPECT_EQ(VerifyInstaller(dir / "none.exe", sigFile, hex, "1.0.0.2", own), SignatureCheck::Missing);
    // The message itself: the domain, the version on its own line, then the bytes' digest.
    const std::string message =
        InstallerSignedMessage("1.0.0.2", reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // The digest is the raw 32 bytes, not hex. Because the signed message also carries the version
    // line, a signature made for one version fails for any other.
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EXPECT_EQ(message, std::string("Quorvia installer signature v1\n1.0.0.2\n") +
                           std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

}  // namespace
