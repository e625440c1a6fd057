# The platform layer's sources for one system, shared by the client's build and the
# Windows back end's own test build (tools/test-windows.sh):
#   OUT_OS       the system's primitives in plain C++, needing nothing of ours: folders,
#                programs, file writes, reads and locks, opening an address, a console
#                program's stop request (what src/util builds on)
#   OUT_BASE     the rest without Qt: registration, protected values, the request format
#                (on src/util; what GUI-free programs such as quorvia-cli link)
#   OUT_DESKTOP  what needs the program's event loop: the instance channel, the end-of-
#                session watch, the file manager (Qt here; the Win32 message loop, which
#                Qt runs, on Windows, so there it is plain C++ too)
#   OUT_LIBS     the system libraries they need
function(quorvia_platform_sources system out_os out_base out_desktop out_libs)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(os ${dir}/WebAddress.cpp ${dir}/DurableFileCommon.cpp)
  set(base ${dir}/InstanceProtocol.cpp)
  if(system STREQUAL "Windows")
    foreach(name Folders Process ProcessMemory DurableFile FileCopy FileReader FileWriter FileLock MappedFile Shell StopRequest)
      list(APPEND os ${dir}/win/${name}Win.cpp)
    endforeach()
    list(APPEND os ${dir}/win/WinText.cpp)
    file(GLOB os_sources CONFIGURE_DEPENDS ${dir}/win/*.cpp)
    list(REMOVE_ITEM os_sources ${os})
    list(APPEND base ${os_sources})
    set(desktop)
    set(libs shell32 ole32 advapi32 crypt32 user32)
  else()
    foreach(name Folders Process ProcessMemory Spawn DurableFile FileCopy FileReader FileWriter FileLock MappedFile ShellOpen StopRequest)
      list(APPEND os ${dir}/linux/${name}Linux.cpp)
    endforeach()
    file(GLOB os_sources CONFIGURE_DEPENDS ${dir}/linux/*.cpp)
    set(desktop ${dir}/InstanceChannel.cpp ${dir}/ExitSignals.cpp ${dir}/linux/SingleInstanceLinux.cpp
                ${dir}/linux/SessionEndLinux.cpp ${dir}/linux/ShellLinux.cpp ${dir}/linux/HelperProcessLinux.cpp)
    list(REMOVE_ITEM os_sources ${os} ${desktop})
    list(APPEND base ${os_sources})
    set(libs)
  endif()
  set(${out_os} ${os} PARENT_SCOPE)
  set(${out_base} ${base} PARENT_SCOPE)
  set(${out_desktop} ${desktop} PARENT_SCOPE)
  set(${out_libs} ${libs} PARENT_SCOPE)
endfunction()
