/*
 * Joins the folder with the lock file name and lets CFileLock take the lock.
 */
#include "util/FolderLock.h"

#include <utility>

CFolderLock::CFolderLock(std::string folder) : m_path(std::move(folder) + kFileName) {}

CFolderLock::State CFolderLock::Acquire() { return m_lock.Acquire(m_path); }
