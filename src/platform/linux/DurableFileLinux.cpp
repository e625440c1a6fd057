#include "platform/DurableFile.h"
#include "platform/linux/ErrorBridge.h"
#include "util/AtomicFile.h"

namespace qv::platform {

struct CDurableFile::Impl {
    CAtomicFile file;
};

CDurableFile::CDurableFile() : m_impl(std::make_unique<Impl>()) {}
CDurableFile::~CDurableFile() = default;

std::error_code CDurableFile::Open(const std::string& path, unsigned mode) {
    return xdg::ErrorFromResult(m_impl->file.Open(path, mode));
}

std::error_code CDurableFile::Write(const char* data, std::size_t size) {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    return xdg::ErrorFromResult(m_impl->file.Write(data, size));
}

std::error_code CDurableFile::Commit() {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    return xdg::ErrorFromResult(m_impl->file.Commit());
}

void CDurableFile::Discard() { m_impl->file.Discard(); }

bool CDurableFile::IsOpen() const { return m_impl->file.IsOpen(); }

}  // namespace qv::platform
