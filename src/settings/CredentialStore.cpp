#include "settings/CredentialStore.h"

#include "platform/ProtectedStore.h"
#include "util/FileSystem.h"

qv::HResult StoreProtectedString(const std::string& name, const std::string& text) {
    return qv::HResultFromError(qv::platform::StoreProtectedValue(name, text));
}

std::string CredentialSaveFailureText(qv::HResult hr) {
    return "无法保存登录信息文件“" + qv::platform::ProtectedStoreLocation() + "”：" + FileErrorText(hr) +
           "。本次登录仍然有效，但登录信息未能按您的选择保存。";
}

qv::HResult LoadProtectedString(const std::string& name, std::string& out) {
    const std::error_code ec = qv::platform::LoadProtectedValue(name, out);
    // A value that is not there, or too large to read, is the plain failure.
    if (ec == std::errc::no_such_file_or_directory) return qv::Result::Fail;
    return qv::HResultFromError(ec);
}
