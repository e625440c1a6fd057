# The whole client for 64-bit Windows with Visual C++ and vcpkg (not built or tested on
# this project's machines; see the README). vcpkg.json at the root lists the libraries;
# vcpkg builds them on the first configure:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-msvc-vcpkg.cmake
# from a Visual Studio developer prompt, with VCPKG_ROOT set.
if(NOT DEFINED ENV{VCPKG_ROOT})
  message(FATAL_ERROR "Set VCPKG_ROOT to a vcpkg checkout")
endif()
set(VCPKG_TARGET_TRIPLET x64-windows CACHE STRING "")
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER cl)
set(CMAKE_CXX_COMPILER cl)
# UTF-8 sources and execution character set: our texts are Chinese in UTF-8.
set(CMAKE_CXX_FLAGS_INIT "/utf-8 /EHsc /permissive- /Zc:__cplusplus")
set(CMAKE_C_FLAGS_INIT "/utf-8")
include($ENV{VCPKG_ROOT}/scripts/buildsystems/vcpkg.cmake)
