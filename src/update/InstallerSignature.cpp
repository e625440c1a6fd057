#include "update/InstallerSignature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "util/Log.h"
#include "util/Process.h"

namespace {

// A file mapped read-only for as long as the object lives; an installer can be hundreds of
// megabytes, which need not be copied into memory to be checked.
class CMappedFile {
public:
    explicit CMappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            m_size = static_cast<std::size_t>(st.st_size);
            if (m_size == 0) {
                m_ok = true;
            } else {
                void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (p != MAP_FAILED) {
                    m_data = p;
                    m_ok = true;
                }
            }
        }
        ::close(fd);
    }
    ~CMappedFile() {
        if (m_data) ::munmap(m_data, m_size);
    }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    bool ok() const { return m_ok; }
    const unsigned char* data() const { return static_cast<const unsigned char*>(m_data); }
    std::size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_ok = false;
};

}  // namespace

SignatureCheck VerifyFileSignature(const std::string& file, const std::string& signatureFile,
                                   const std::string& publicKeyHex) {
    const CMappedFile data(file);
    std::string sig;
    if (!data.ok() || !ReadWholeFile(signatureFile, sig)) return SignatureCheck::Missing;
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
    ::chmod(installerPath.c_str(), 0700);
    run.startError = SpawnDetached(installerPath, {});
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
            return SystemErrorText(HResultFromSystemError(startError));
    }
}
