#include "library/ContentMove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "library/LibraryPaths.h"
#include "util/FileSystem.h"
#include "util/Log.h"

namespace fs = std::filesystem;

namespace {

// Copies one regular file and flushes it, so that the source is never deleted while
// its copy still sits in a cache.
std::error_code CopyFileDurably(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {errno, std::generic_category()};
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return {e, std::generic_category()};
    }
    int err = 0;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        for (ssize_t done = 0; done < n && err == 0;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) err = errno;
            if (w > 0) done += w;
        }
        if (err) break;
    }
    if (err == 0 && ::fsync(out) != 0) err = errno;
    if (::close(out) != 0 && err == 0) err = errno;
    ::close(in);
    struct stat st {};
    if (err == 0 && ::stat(from.c_str(), &st) == 0) ::chmod(to.c_str(), st.st_mode & 07777);
    return {err, std::generic_category()};
}

std::error_code CopyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(from, ec);
    if (ec) return ec;
    if (fs::is_symlink(st)) {
        fs::copy_symlink(from, to, ec);
        return ec;
    }
    if (fs::is_regular_file(st)) return CopyFileDurably(from, to);
    if (!fs::is_directory(st)) return std::make_error_code(std::errc::not_supported);
    if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) return ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto e = CopyTree(it->path(), to / it->path().filename())) return e;
    }
    return ec;
}

// Same shape, same kinds and same file sizes.
bool SameTree(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    const fs::file_status sa = fs::symlink_status(a, ec1), sb = fs::symlink_status(b, ec2);
    if (ec1 || ec2 || sa.type() != sb.type()) return false;
    if (fs::is_regular_file(sa)) return fs::file_size(a, ec1) == fs::file_size(b, ec2) && !ec1 && !ec2;
    if (!fs::is_directory(sa)) return true;
    std::size_t countA = 0, countB = 0;
    for (fs::directory_iterator it(a, ec1), end; it != end; it.increment(ec1)) {
        if (ec1 || !SameTree(it->path(), b / it->path().filename())) return false;
        ++countA;
    }
    for (fs::directory_iterator it(b, ec2), end; it != end; it.increment(ec2)) {
        if (ec2) return false;
        ++countB;
    }
    return !ec1 && !ec2 && countA == countB;
}

std::string TempSibling(const std::string& path) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    return path + ".part-" + std::to_string(rng() % 1000000);
}

FileMoveResult Failure(int err, const std::string& source, const std::string& targetFolder) {
    FileMoveResult r;
    r.hr = HResultFromSystemError(err ? err : EIO);
    r.message = "移动文件失败！无法写入“" + targetFolder + "”，文件仍保留在“" + source + "”。";
    LogWriteFailure(targetFolder, r.hr);
    return r;
}

bool IsProtectedFolder(const std::string& path) {
    const std::string p = TrimTrailingSeparators(path);
    if (p.empty() || p == "/" || p == TrimTrailingSeparators(GetSaveFolder()) ||
        p == TrimTrailingSeparators(GetRecycleFolder()) || p == TrimTrailingSeparators(GetTorrentFolder()))
        return true;
    for (const auto& c : TenCategories())
        if (p == TrimTrailingSeparators(GetCategoryFolder(c))) return true;
    return p == TrimTrailingSeparators(GetCategoryFolder(kShelfCategory));
}

void RemoveCompanion(const std::string& content) {
    std::error_code ec;
    const std::string companion = CompanionPath(content);
    if (fs::is_regular_file(fs::symlink_status(companion, ec))) fs::remove(companion, ec);
}

}  // namespace

FileMoveResult MoveContent(const std::string& sourceIn, const std::string& targetFolder,
                           std::string& newPath) {
    const std::string source = TrimTrailingSeparators(sourceIn);
    const std::string name = BaseName(source);
    newPath = source;
    if (name.empty() || name == "." || name == ".." || IsProtectedFolder(source)) {
        FileMoveResult r;
        r.hr = E_INVALIDARG;
        r.message = "移动文件失败！“" + source + "”不是一本书的文件或文件夹，未作任何改动。";
        return r;
    }
    const std::string target = WithTrailingSeparator(targetFolder) + name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(source, ec))) {
        newPath = target;
        return {};
    }
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return {};
    if (const HRESULT hr = CreateDirectoryChain(targetFolder); Failed(hr)) {
        FileMoveResult r = Failure(0, source, targetFolder);
        r.hr = hr;
        return r;
    }

    // Stage under a temporary name first: a same-named book already in the target is
    // replaced only once the new content is complete.
    const std::string staged = TempSibling(target);
    bool renamed = ::rename(source.c_str(), staged.c_str()) == 0;
    if (!renamed) {
        if (const std::error_code e = CopyTree(source, staged); e || !SameTree(source, staged)) {
            fs::remove_all(staged, ec);
            return Failure(e.value(), source, targetFolder);
        }
    }
    if (fs::exists(fs::symlink_status(target, ec))) fs::remove_all(target, ec);
    if (::rename(staged.c_str(), target.c_str()) != 0) {
        const int err = errno;
        if (!renamed) {
            fs::remove_all(staged, ec);
            return Failure(err, source, targetFolder);
        }
        if (::rename(staged.c_str(), source.c_str()) != 0) {
            // The content now lies only under its staging name: point the caller there
            // rather than at a path that no longer exists.
            LogWriteFailure(source, HResultFromSystemError(errno));
            FileMoveResult r = Failure(err, source, targetFolder);
            r.message = "移动文件失败！无法写入“" + targetFolder + "”，文件现在位于“" + staged + "”。";
            newPath = staged;
            return r;
        }
        return Failure(err, source, targetFolder);
    }
    if (!renamed) fs::remove_all(source, ec);  // a failed deletion leaves the old copy behind
    RemoveCompanion(source);
    newPath = target;
    return {};
}

bool DeleteContent(const std::string& pathIn) {
    const std::string path = TrimTrailingSeparators(pathIn);
    if (IsProtectedFolder(path)) return false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) fs::remove_all(path, ec);
    RemoveCompanion(path);
    return !ec;
}
