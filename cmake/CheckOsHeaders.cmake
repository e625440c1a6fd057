# Run by the build (cmake -P) over src/: every call into the operating system goes through
# src/platform, so no other folder includes a system header of POSIX or Windows. Fails
# the build and names every file that breaks the rule. Variables: SOURCE_DIR, STAMP.
cmake_minimum_required(VERSION 3.25)

set(os_header_regex
    "^[ \t]*#[ \t]*include[ \t]*<(sys/[^>]+|unistd\\.h|fcntl\\.h|spawn\\.h|signal\\.h|csignal|strings\\.h|dirent\\.h|dlfcn\\.h|poll\\.h|pwd\\.h|grp\\.h|termios\\.h|pthread\\.h|netinet/[^>]+|arpa/[^>]+|netdb\\.h|[Ww]indows\\.h|winsock2?\\.h|ws2tcpip\\.h|shlobj\\.h|shellapi\\.h|objbase\\.h|wincrypt\\.h|sddl\\.h|io\\.h|direct\\.h|process\\.h)>")

# Files that still call the system directly; each moves behind src/platform, and leaves
# this list when it does (the check fails for a file here that no longer needs to be).
set(not_yet_moved)

file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.cc)
set(offenders)
set(moved)
foreach(source ${sources})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
  if(rel MATCHES "^src/platform/")
    continue()
  endif()
  file(STRINGS ${source} includes REGEX "${os_header_regex}")
  if(rel IN_LIST not_yet_moved)
    if(NOT includes)
      list(APPEND moved ${rel})
    endif()
  elseif(includes)
    foreach(line ${includes})
      string(STRIP "${line}" line)
      list(APPEND offenders "${rel}: ${line}")
    endforeach()
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Only src/platform may include a system header; the rest calls its interfaces:\n  ${text}")
endif()
if(moved)
  list(JOIN moved "\n  " text)
  message(FATAL_ERROR "No system header left here: take these off the list in cmake/CheckOsHeaders.cmake:\n  ${text}")
endif()
file(TOUCH ${STAMP})
