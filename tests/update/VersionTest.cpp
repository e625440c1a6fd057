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
    EXPECT_EQ(CompareVersions(GetOwnVersion(), "1.0.0.1"), 0);
    EXPECT_EQ(GetInstallerPath().substr(GetInstallerPath().size() - 10), "/Setup.exe");
    EXPECT_EQ(GetInstallerSignaturePath(), GetInstallerPath() + ".sig");
}

// Good, tampered, wrong key, malformed and missing signatures.
TEST(VersionTest, InstallerSignature) {
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    crypto_sign_keypair(otherPk, otherSk);
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1], otherHex[sizeof hex];
    sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
    sodium_bin2hex(otherHex, sizeof otherHex, otherPk, sizeof otherPk);

    TempDir dir;
    const std::string file = dir / "Setup.exe", sigFile = dir / "Setup.exe.sig";
    const std::string data = "#!/bin/sh\nexit 0\n";
    WriteFile(file, data);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
    WriteFile(sigFile, std::string(reinterpret_cast<char*>(sig), sizeof sig));

    EXPECT_EQ(VerifyFileSignature(file, sigFile, hex), SignatureCheck::Valid);
    EXPECT_EQ(VerifyFileSignature(file, sigFile, otherHex), SignatureCheck::Bad);
    EXPECT_EQ(VerifyFileSignature(file, sigFile, "not hex"), SignatureCheck::Bad);
    EXPECT_EQ(VerifyFileSignature(file, dir / "none.sig", hex), SignatureCheck::Missing);
    EXPECT_EQ(VerifyFileSignature(dir / "none.exe", sigFile, hex), SignatureCheck::Missing);
    WriteFile(file, data + "rm -rf ~\n");
    EXPECT_EQ(VerifyFileSignature(file, sigFile, hex), SignatureCheck::Bad);
    WriteFile(file, data);
    WriteFile(sigFile, "short");
    EXPECT_EQ(VerifyFileSignature(file, sigFile, hex), SignatureCheck::Bad);
}

}  // namespace
