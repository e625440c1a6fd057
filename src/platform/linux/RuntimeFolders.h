#pragma once

#include <string>

// Folders for the instance channel's socket and lock, which others must not reach.
namespace qv::platform::xdg {

// The user's private runtime folder (mode 0700), created when missing, with a trailing
// separator: $XDG_RUNTIME_DIR/quorvia, or $TMPDIR (/tmp)/quorvia-UID without a usable
// XDG_RUNTIME_DIR; empty when that folder cannot be had (it is someone else's).
std::string UserRuntimeDir();

// `folder` made (mode 0700) when missing and checked to be a folder of this user's that
// others cannot enter; with a trailing separator, or empty when it is not.
std::string MakePrivateFolder(const std::string& folder);

}  // namespace qv::platform::xdg
