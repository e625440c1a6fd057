#pragma once

#include <cstddef>
#include <string>

#include "platform/DurableFile.h"
#include "util/ResultCodes.h"

constexpr char kPathSeparator = '/';
// The most bytes one file name (one path component) may have.
constexpr std::size_t kFileNameMax = 255;

// Creates the folder and every missing parent; an existing folder counts as created.
// A path that begins with "\" is refused (qv::Result::InvalidArg). A folder that could not be
// made is logged.
qv::HResult CreateDirectoryChain(const std::string& path);

// True when the path names an existing folder; false for the empty text.
bool IsUsableFolder(const std::string& path);

// Writes `data` to a temporary file beside `path`, flushes it to disk and renames it
// over `path`, so a crash leaves either the old or the new file. `mode` applies to the
// new file (qv::platform::kPrivateFileMode for the program's own records; by default the
// umask decides). On failure the old file is untouched, no temporary file is left and the
// failure is logged (util/Log.h).
[[nodiscard]] qv::HResult WriteFileAtomic(const std::string& path, const std::string& data,
                                          unsigned mode = qv::platform::kFileModeFromUmask);

// The permission bits a rewrite of `path` keeps: those the file has (its owner may have
// chosen them), else `fresh` for a file not there yet.
unsigned ModeForRewrite(const std::string& path, unsigned fresh);

// Why a file operation failed, in words for the user ("磁盘空间不足" and the like).
std::string FileErrorText(qv::HResult hr);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

bool FileExists(const std::string& path);

// `folder` with exactly one trailing separator ("\" and "/" both count as one).
std::string WithTrailingSeparator(const std::string& folder);

// The part after the last "/" or "\".
std::string BaseName(const std::string& path);

// The part up to and including the last "/" or "\" (empty when there is none).
std::string DirName(const std::string& path);
