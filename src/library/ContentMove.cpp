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
    const std::string suffix = ".part-" + std::to_string(rng() % 1000000);
    // Within one file name's length however long the name is.
    return DirName(path) + TruncateUtf8(BaseName(path), kFileNameMax - suffix.size()) + suffix;
}

FileMoveResult Failure(const std::error_code& ec, const std::string& source,
                       const std::string& targetFolder) {
    FileMoveResult r;
    r.hr = ec ? qv::HResultFromError(ec) : qv::HResultFromSystemError(EIO);
    r.message = "移动文件失败！无法写入“" + targetFolder + "”，文件仍保留在“" + source + "”。";
    LogWriteFailure(targetFolder, r.hr);
    return r;
}

// A path with symbolic links, "." and ".." resolved as far as it exists.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(Utf8Path(TrimTrailingSeparators(path)), ec);
    return ec ? std::string() : TrimTrailingSeparators(PathUtf8(p));
}

// `resolved` is one of the library's own folders (save, category, recycle, torrent) or the root.
bool IsProtectedFolder(const std::string& resolved) {
    if (resolved.empty() || resolved == "/") return true;
    std::vector<std::string> own = {GetSaveFolder(), GetRecycleFolder(), GetTorrentFolder(),
                                    GetCategoryFolder(kShelfCategory)};
    for (const auto& c : TenCategories()) own.push_back(GetCategoryFolder(c));
    for (const std::string& folder : own)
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

// The first name in `folder` that neither content, a companion nor a reserved path takes.
std::string FreeTarget(const std::string& folder, const std::string& name, bool isFolder,
                       const std::vector<std::string>& reserved) {
    std::set<std::string> taken;
    for (const std::string& r : reserved) taken.insert(NormalPath(r));
    const auto isTaken = [&taken](const std::string& path) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(Utf8Path(path), ec)) ||
               fs::exists(fs::symlink_status(Utf8Path(CompanionPath(path)), ec)) ||
               taken.count(NormalPath(path)) != 0;
    };
    std::string target = folder + name;
    for (unsigned n = 2; isTaken(target); ++n) target = folder + NumberedName(name, isFolder, n);
    return target;
}

void RemoveCompanion(const std::string& content) {
    std::error_code ec;
    const fs::path companion = Utf8Path(CompanionPath(content));
    if (fs::is_regular_file(fs::symlink_status(companion, ec))) fs::remove(companion, ec);
}

}  // namespace

FileMoveResult MoveContent(const std::string& sourceIn, const std::string& targetFolder, std::string& newPath,
                           const std::vector<std::string>& reserved) {
    const std::string source = TrimTrailingSeparators(sourceIn);
    const std::string name = BaseName(source);
    newPath = source;
    if (name.empty() || name == "." || name == ".." || IsProtectedFolder(Resolved(source))) {
        FileMoveResult r;
        r.hr = qv::Result::InvalidArg;
        r.message = "移动文件失败！“" + source + "”不是一本书的文件或文件夹，未作任何改动。";
        return r;
    }
    const std::string folder = WithTrailingSeparator(targetFolder);
    std::error_code ec;
    const fs::file_status sourceStatus = fs::symlink_status(Utf8Path(source), ec);
    if (!fs::exists(sourceStatus)) {
        newPath = FreeTarget(folder, name, false, reserved);
        return {};
    }
    if (fs::exists(Utf8Path(folder + name), ec) &&
        fs::equivalent(Utf8Path(source), Utf8Path(folder + name), ec))
        return {};
    if (const qv::HResult hr = CreateDirectoryChain(targetFolder); qv::Failed(hr)) {
        FileMoveResult r = Failure({}, source, targetFolder);
        r.hr = hr;
        return r;
    }
    const std::string target = FreeTarget(folder, name, fs::is_directory(sourceStatus), reserved);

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

bool IsDeletableContent(const std::string& pathIn) {
    const std::string path = TrimTrailingSeparators(pathIn);
    const std::string name = BaseName(path);
    if (path.empty() || name.empty() || name == "." || name == "..") return false;
    // The content itself may be a link: it is the link that goes, so only its folder is resolved.
    const std::string folder = Resolved(DirName(path).empty() ? "." : DirName(path));
    const std::string root = Resolved(GetSaveFolder());
    if (folder.empty() || root.empty()) return false;
    const fs::path below = Utf8Path(folder).lexically_relative(Utf8Path(root));
    if (below.empty() || *below.begin() == "..") return false;
    return !IsProtectedFolder(Resolved(path)) && !IsProtectedFolder(WithTrailingSeparator(folder) + name);
}

bool DeleteContent(const std::string& pathIn) {
    const std::string path = TrimTrailingSeparators(pathIn);
    if (!IsDeletableContent(path)) return false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(Utf8Path(path), ec))) fs::remove_all(Utf8Path(path), ec);
    RemoveCompanion(path);
    return !ec;
}
