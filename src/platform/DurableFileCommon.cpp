#include "platform/DurableFile.h"

namespace qv::platform {

std::error_code WriteFileDurably(const std::string& path, const std::string& data, unsigned mode) {
    CDurableFile out;
    std::error_code ec = out.Open(path, mode);
    if (!ec) ec = out.Write(data.data(), data.size());
    if (!ec) ec = out.Commit();
    return ec;
}

}  // namespace qv::platform
