#include "library/ContentMove.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "library/LibraryPaths.h"
#include "platform/DurableFile.h"
#include "util/FileSystem.h"
#include "util/Log.h"
#include "util/TextCodec.h"
#include "util/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

std::error_code CopyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(from, ec);
    if (ec) return ec;
    if (fs::is_symlink(st)) {
        fs::copy_symlink(from, to, ec);
        return ec;
    }
    // Copied and flushed, so that the source is never deleted while its copy still sits
    // in a cache.
    if (fs::is_regular_file(st)) return qv::platform::CopyFileDurably(PathUtf8(from), PathUtf8(to));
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
    const std::string prefix = kStagingPrefix + std::to_string(rng() % 1000000) + "-";
    // Within one file name's length however long the name is.
    return DirName(path) + prefix + TruncateUtf8(BaseName(path), kFileNameMax - prefix.size());
}

FileMoveResult Failure(const std::error_code& ec, const std::string& source,
                       const std::string& targetFolder) {
    FileMoveResult r;
    r.error = ec ? ec : std::make_error_code(std::errc::io_error);
    r.message = "移动文件失败！无法写入“" + targetFolder + "”，文件仍保留在“" + source + "”。";
    LogWriteFailure(targetFolder, qv::HResultFromError(r.error));
    return r;
}

// A path with symbolic links, "." and ".." resolved as far as it exists.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(Utf8Path(TrimTrailingSeparators(path)), ec);
    return ec ? std::string() : TrimTrailingSeparators(PathUtf8(p));
}

// `resolved` is one of the library's own folders (save, category, recycle, torrent) or the root.
bool IsProtectedFolder(const std::string& resolved, const ContentRoots& roots) {
    if (resolved.empty() || resolved == "/") return true;
    for (const std::string& folder : roots.ownFolders)
        if (resolved == Resolved(folder)) return true;
    return false;
}

std::string NormalPath(const std::string& path) {
    return TrimTrailingSeparators(PathUtf8(Utf8Path(path).lexically_normal()));
}

// "name (n).ext" (a folder or a name without an extension: "name (n)"), cut inside the
// stem when the whole would not fit in one file name.
std::string NumberedName(const std::string& name, bool folder, unsigned n) {
    const auto dot = name.rfind('.');
    const bool split = !folder && dot != std::string::npos && dot > 0;
    std::string stem = split ? name.substr(0, dot) : name;
    const std::string ext = split ? name.substr(dot) : std::string();
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (stem.size() + suffix.size() + ext.size() > kFileNameMax && suffix.size() + ext.size() < kFileNameMax)
        stem = TruncateUtf8(stem, kFileNameMax - suffix.size() - ext.size());
    return stem + suffix + ext;
}

}  // namespace

std::string FreeContentPath(const std::string& folder, const std::string& name, bool isFolder,
                            const std::vector<std::string>& reserved) {
    std::set<std::string> taken;
    for (const std::string& r : reserved) taken.insert(NormalPath(r));
    const auto isTaken = [&taken](const std::string& path) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(Utf8Path(path), ec)) ||
               fs::exists(fs::symlink_status(Utf8Path(CompanionPath(path)), ec)) ||
               taken.count(NormalPath(path)) != 0;
    };
    const std::string dir = WithTrailingSeparator(folder);
    std::string target = dir + name;
    for (unsigned n = 2; isTaken(target); ++n) target = dir + NumberedName(name, isFolder, n);
    return target;
}

namespace {

void RemoveCompanion(const std::string& content) {
    std::error_code ec;
    const fs::path companion = Utf8Path(CompanionPath(content));
    if (fs::is_regular_file(fs::symlink_status(companion, ec))) fs::remove(companion, ec);
}

}  // namespace

FileMoveResult MoveContent(const std::string& sourceIn, const std::string& targetFolder, std::string& newPath,
                           const std::vector<std::string>& reserved, const ContentRoots& roots) {
    const std::string source = TrimTrailingSeparators(sourceIn);
    const std::string name = BaseName(source);
    newPath = source;
    // Judged exactly as deleting for good judges it: what is not content stays where it is.
    if (!IsDeletableContent(source, roots)) {
        newPath = sourceIn;  // the record keeps its path as it is
        FileMoveResult r;
        r.kept = true;
        return r;
    }
    const std::string folder = WithTrailingSeparator(targetFolder);
    std::error_code ec;
    const fs::file_status sourceStatus = fs::symlink_status(Utf8Path(source), ec);
    if (!fs::exists(sourceStatus)) {
        newPath = FreeContentPath(folder, name, false, reserved);
        return {};
    }
    if (fs::exists(Utf8Path(folder + name), ec) &&
        fs::equivalent(Utf8Path(source), Utf8Path(folder + name), ec))
        return {};
    if (const qv::HResult hr = CreateDirectoryChain(targetFolder); qv::Failed(hr))
        return Failure(std::error_code(qv::SystemErrorFromHResult(hr), std::generic_category()), source,
                       targetFolder);
    const std::string target = FreeContentPath(folder, name, fs::is_directory(sourceStatus), reserved);

    // Stage under a temporary name first, so the target name holds only complete content.
    const std::string staged = TempSibling(target);
    std::error_code renameError;
    fs::rename(Utf8Path(source), Utf8Path(staged), renameError);
    const bool renamed = !renameError;
    if (!renamed) {
        if (const std::error_code e = CopyTree(Utf8Path(source), Utf8Path(staged));
            e || !SameTree(Utf8Path(source), Utf8Path(staged))) {
            fs::remove_all(Utf8Path(staged), ec);
            return Failure(e, source, targetFolder);
        }
    }
    // A name taken meanwhile (another move into the same folder) fails this rather than
    // being overwritten.
    if (const std::error_code err = qv::platform::RenameNoReplace(staged, target)) {
        if (!renamed) {
            fs::remove_all(Utf8Path(staged), ec);
            return Failure(err, source, targetFolder);
        }
        if (fs::rename(Utf8Path(staged), Utf8Path(source), renameError); renameError) {
            // The content now lies only under its staging name: point the caller there
            // rather than at a path that no longer exists.
            LogWriteFailure(source, qv::HResultFromError(renameError));
            FileMoveResult r = Failure(err, source, targetFolder);
            r.message = "移动文件失败！无法写入“" + targetFolder + "”，文件现在位于“" + staged + "”。";
            newPath = staged;
            return r;
        }
        return Failure(err, source, targetFolder);
    }
    if (!renamed) fs::remove_all(Utf8Path(source), ec);  // a failed deletion leaves the old copy behind
    RemoveCompanion(source);
    newPath = target;
    return {};
}

bool IsDeletableContent(const std::string& pathIn, const ContentRoots& roots) {
    const std::string path = TrimTrailingSeparators(pathIn);
    const std::string name = BaseName(path);
    if (path.empty() || name.empty() || name == "." || name == "..") return false;
    // The content itself may be a link: it is the link that goes, so only its folder is resolved.
    const std::string folder = Resolved(DirName(path).empty() ? "." : DirName(path));
    const std::string root = Resolved(roots.saveFolder);
    if (folder.empty() || root.empty()) return false;
    const fs::path below = Utf8Path(folder).lexically_relative(Utf8Path(root));
    if (below.empty() || *below.begin() == "..") return false;
    return !IsProtectedFolder(Resolved(path), roots) &&
           !IsProtectedFolder(WithTrailingSeparator(folder) + name, roots);
}

bool DeleteContent(const std::string& pathIn, const ContentRoots& roots) {
    const std::string path = TrimTrailingSeparators(pathIn);
    if (!IsDeletableContent(path, roots)) return false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(Utf8Path(path), ec))) fs::remove_all(Utf8Path(path), ec);
    RemoveCompanion(path);
    return !ec;
}

int RemoveStagingCopies(const ContentRoots& roots, const std::vector<std::string>& keep) {
    std::set<std::string> kept;
    for (const std::string& k : keep) kept.insert(NormalPath(k));
    const std::string prefix = kStagingPrefix;
    int removed = 0;
    for (const std::string& folder : roots.ownFolders) {
        std::error_code ec;
        for (fs::directory_iterator it(Utf8Path(folder), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = PathUtf8(it->path().filename());
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string path = PathUtf8(it->path());
            if (kept.count(NormalPath(path)) || !IsDeletableContent(path, roots)) continue;
            std::error_code rec;
            if (fs::remove_all(it->path(), rec) > 0 && !rec) ++removed;
        }
    }
    return removed;
}
