/*
 * File and folder helpers on std::filesystem, with paths converted by Utf8Path and results given
 * as qv::HResult. The queries use the error_code overloads, so a filesystem error makes them
 * answer false instead of throwing. Folder creation and atomic writing log their own failures.
 */
#include "util/FileSystem.h"

#include <cerrno>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/DurableFile.h"
#include "util/Log.h"
#include "util/Utf8Path.h"

namespace fs = std::filesystem;

qv::HResult CreateDirectoryChain(const std::string& path) {
    // A leading backslash is refused before the conversion; backslashes elsewhere become "/", so
    // "a\b" is made as "a/b".
    if (path.empty() || path[0] == '\\') return qv::Result::InvalidArg;
    std::string normal = path;
    for (char& c : normal)
        if (c == '\\') c = '/';
    std::error_code ec;
    // An existing folder returns Ok without touching the log.
    if (fs::is_directory(Utf8Path(normal), ec)) return qv::Result::Ok;
    fs::create_directories(Utf8Path(normal), ec);
    qv::HResult hr = ec ? qv::HResultFromSystemError(ec.value()) : qv::Result::Ok;
    // A path that already exists as a file is not a folder, so it is reported as ENOTDIR.
    if (qv::Succeeded(hr) && !fs::is_directory(Utf8Path(normal), ec))
        hr = qv::HResultFromSystemError(ENOTDIR);
    if (qv::Failed(hr)) LogWriteFailure(normal, hr);
    return hr;
}

bool IsUsableFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_directory(Utf8Path(path), ec);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(Utf8Path(path), ec);
}

qv::HResult WriteFileAtomic(const std::string& path, const std::string& data, unsigned mode) {
    // The platform layer does the temporary-file work; its error is converted to an HResult and
    // logged here.
    const qv::HResult hr = qv::HResultFromError(qv::platform::WriteFileDurably(path, data, mode));
    if (qv::Failed(hr)) LogWriteFailure(path, hr);
    return hr;
}

unsigned ModeForRewrite(const std::string& path, unsigned fresh) {
    std::error_code ec;
    const auto st = fs::status(Utf8Path(path), ec);
    // Only the permission bits (perms::all) are kept. A missing file, or one whose status cannot
    // be read, gets `fresh`.
    return !ec && fs::exists(st) ? static_cast<unsigned>(st.permissions() & fs::perms::all) : fresh;
}

std::string FileErrorText(qv::HResult hr) {
    switch (qv::SystemErrorFromHResult(hr)) {
        case ENOSPC:
            return "磁盘空间不足";
        case EDQUOT:
            return "超出磁盘配额";
        case EACCES:
        case EPERM:
            return "没有写入权限";
        case EROFS:
            return "磁盘是只读的";
        case ENOENT:
        case ENOTDIR:
            return "文件夹不存在";
        case EIO:
            return "磁盘读写错误";
        case ENAMETOOLONG:
            return "文件名太长";
        // A result that maps to system error 0 carries no reason that can be told.
        case 0:
            return "未知错误";
        default:
            return SystemErrorText(hr);
    }
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a read error on the file (badbit) rejects it.
    if (in.bad()) return false;
    out = std::move(ss).str();
    return true;
}

std::string WithTrailingSeparator(const std::string& folder) {
    std::string out = folder;
    while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
    out += kPathSeparator;
    return out;
}

std::string BaseName(const std::string& path) {
    const auto pos = path.find_last_of("/\\");
    // A path that ends in a separator gives the empty text.
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string DirName(const std::string& path) {
    const auto pos = path.find_last_of("/\\");
    // The separator is kept, so "a/b.txt" gives "a/" and "/x" gives "/".
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}
