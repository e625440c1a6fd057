// The login page's answer: only "<result>1</result>", white space around it aside, logs in.

#include <cctype>

#include "FuzzSupport.h"
#include "account/Login.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer = fuzz::Bytes(data, size);
    const bool ok = IsLoginSuccess(answer);
    if (ok) FUZZ_CHECK(answer.find("<result>1</result>") != std::string::npos);
    // The verdict does not depend on the white space around the answer.
    FUZZ_CHECK(IsLoginSuccess(" \r\n" + answer + "\t\n") == ok);
    // Any other byte before or after the success text makes it a failure.
    if (ok) {
        for (char c : {'x', '0', '<', '\0'}) {
            FUZZ_CHECK(!IsLoginSuccess(std::string(1, c) + answer));
            FUZZ_CHECK(!IsLoginSuccess(answer + c));
        }
    }
    return 0;
}
