# The platform tests that run against both back ends: in the normal suite here, and
# cross-built with mingw-w64 under Wine by tools/test-windows.sh.
set(PLATFORM_SHARED_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PLATFORM_SHARED_TEST_SOURCES
  ${PLATFORM_SHARED_TEST_DIR}/TestMain.cpp
  ${PLATFORM_SHARED_TEST_DIR}/PlatformTestSupport.cpp
  ${PLATFORM_SHARED_TEST_DIR}/FoldersTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/ProcessTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/ShellTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/RegistrationTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/ProtectedStoreTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/DurableFileTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/FileReaderTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/SingleInstanceTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/SessionEndTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/StopRequestTest.cpp
  ${PLATFORM_SHARED_TEST_DIR}/FileLockTest.cpp)
set(PLATFORM_TEST_CHILD_SOURCES ${PLATFORM_SHARED_TEST_DIR}/ChildMain.cpp)
