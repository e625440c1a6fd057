# Shared helpers for the subsystem folders.

# The Qt Widgets headers, precompiled once (cmake/pch) for every target that builds windows:
# a QT target that names Qt6::Widgets or Qt6::WebEngineWidgets among its DEPS. All of them
# compile position-independent, so the one copy fits libraries and executables alike.
add_library(quorvia_qt_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/QtWidgetsPch.cpp)
target_link_libraries(quorvia_qt_pch PRIVATE Qt6::Widgets)
target_precompile_headers(quorvia_qt_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/QtWidgetsPch.h)

function(quorvia_use_qt_pch name deps)
  if("Qt6::Widgets" IN_LIST deps OR "Qt6::WebEngineWidgets" IN_LIST deps)
    target_precompile_headers(${name} REUSE_FROM quorvia_qt_pch)
    # Executables would compile as -fPIE, which a -fPIC header does not fit.
    target_compile_options(${name} PRIVATE -fPIC)
  endif()
endfunction()

# Test programs reuse the tests' own precompiled headers (tests/CMakeLists.txt), which are
# compiled with the tests' flags: the one with Qt Widgets for a target that builds windows.
function(quorvia_use_test_pch name deps)
  if("Qt6::Widgets" IN_LIST deps OR "Qt6::WebEngineWidgets" IN_LIST deps)
    target_precompile_headers(${name} REUSE_FROM quorvia_test_qt_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM quorvia_test_pch)
  endif()
  target_compile_options(${name} PRIVATE -fPIC)
endfunction()

# quorvia_library(NAME SOURCES... [DEPS libs...] [PRIVATE_DEPS libs...] [QT])
# One static library per subsystem folder. DEPS are what its headers expose to users;
# PRIVATE_DEPS only its own sources see (users still link them, but get neither their
# include folders nor their definitions). QT turns on moc/rcc for it.
function(quorvia_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    quorvia_use_qt_pch(${name} "${ARG_DEPS}")
  endif()
endfunction()

# quorvia_test(NAME SOURCES... [DEPS libs...] [QT] [TIMEOUT seconds] [COST seconds] [LABELS labels...])
# One GoogleTest executable registered as one CTest test. COST is about how long it runs: the
# longest start first, so that a parallel run does not end waiting for one of them.
function(quorvia_test name)
  cmake_parse_arguments(ARG "QT" "TIMEOUT;COST" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quorvia_testsupport GTest::gtest GTest::gmock Threads::Threads GTest::gtest_main)
  # gtest_main only supplies main() when the test has none of its own (Qt tests do).
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  quorvia_use_test_pch(${name} "${ARG_DEPS}")
  # A program's test files compile as one: each would otherwise pay the front end again.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # A test without a program folder of its own keeps it in the build tree, never in the
  # user's data folder (the tests' folder is no portable copy).
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QUORVIA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QUORVIA_SOURCE_DIR=${CMAKE_SOURCE_DIR};QTWEBENGINE_DISABLE_SANDBOX=1;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# quorvia_test_library(NAME SOURCES... [DEPS libs...] [QT])
# Test sources that several test programs share (a main, helpers, fixtures), compiled once.
# A main() in it is taken by the programs that have none of their own.
function(quorvia_test_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} quorvia_testsupport GTest::gtest GTest::gmock)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  quorvia_use_test_pch(${name} "${ARG_DEPS}")
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt,
# so a new subsystem needs no edit of a shared file.
function(quorvia_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
