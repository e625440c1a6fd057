// Only web addresses reach the browser: nothing else from site data may start a program.
#include <gtest/gtest.h>

#include "platform/Shell.h"

TEST(Shell, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"http://127.0.0.1/book", true},
        {"HTTPS://127.0.0.1/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"/usr/bin/xterm", false},
        {"quvo://abc", false},
        {"http://127.0.0.1/a\nb", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv::platform::IsWebAddress(c.url), c.web) << c.url;
        // A refused address is refused before any program starts (the others would open
        // a browser, which a test does not do).
        if (!c.web) {
            EXPECT_EQ(qv::platform::OpenWebAddress(c.url), std::errc::invalid_argument) << c.url;
        }
    }
}

TEST(Shell, RelativeFoldersAreRefused) {
    EXPECT_EQ(qv::platform::OpenFolder("relative/folder"), std::errc::invalid_argument);
    EXPECT_EQ(qv::platform::OpenFolder(""), std::errc::invalid_argument);
}
