#pragma once

// The ids of the login dialog (103); the template, the code and the tests name them from here.
namespace LoginIds {
inline constexpr int kIddLogin = 103;
inline constexpr int kNameEdit = 1007, kPasswordEdit = 1008, kAutoLogin = 1005, kRemember = 1006;
inline constexpr int kLoginButton = 1002, kRegisterButton = 1003, kHelpButton = 1004;
}  // namespace LoginIds
