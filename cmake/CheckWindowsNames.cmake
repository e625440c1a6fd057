# Run by the build (cmake -P) over the tree: names that <windows.h> declares too (types,
# constants, and the macros that silently rename a member of ours) stay out of our code,
# which uses its own in qv:: instead. Only the Windows back end and its tests, which mean
# the Windows ones, may use them. tools/check-windows-names.sh makes the full check
# against mingw-w64's headers. Variables: SOURCE_DIR, STAMP.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/LayeringSources.cmake)

set(windows_names
    HRESULT S_OK S_FALSE E_FAIL E_INVALIDARG E_OUTOFMEMORY IDOK IDCANCEL
    WM_COMMAND WM_LBUTTONUP WM_LBUTTONDBLCLK WM_RBUTTONDOWN WM_USER
    SW_HIDE SW_SHOW SW_SHOWNORMAL DT_LEFT DT_CENTER DT_RIGHT DT_VCENTER DT_SINGLELINE
    SendMessage PostMessage SetDlgItemText GetDlgItemText PlaySound FindText ChooseColor
    SearchPath CreateWindow)
list(JOIN windows_names "|" alternatives)
set(name_regex "(^|[^A-Za-z0-9_])(${alternatives})([^A-Za-z0-9_]|$)")

quorvia_layering_sources(sources ${SOURCE_DIR})
set(offenders)
foreach(source ${sources})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
  if(rel MATCHES "^(src/platform/win|tests/platform/windows)/")
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "${name_regex}")
  foreach(line ${lines})
    string(REGEX MATCH "${name_regex}" found "${line}")
    list(APPEND offenders "${rel}: ${CMAKE_MATCH_2}")
  endforeach()
endforeach()
if(offenders)
  list(REMOVE_DUPLICATES offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "These names clash with <windows.h>; use ours from qv:: (util/ResultCodes.h, "
                      "ui/KXMessage.h, ui/KXListCtrl.h, web/HtmlView.h) or another member name:\n  ${text}")
endif()
file(TOUCH ${STAMP})
