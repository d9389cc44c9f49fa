# The layers' source filter (cmake/system_sources.cmake) over a checkout that sits in folders named
# as the filter's own: cmake -DKOVRA_SOURCE_DIR=<the checkout> -DWORK_DIR=<a scratch folder> -P this
# file. It fails with a message when a build would take a source it must not, or miss one.
include(${KOVRA_SOURCE_DIR}/cmake/system_sources.cmake)

set(checkout ${WORK_DIR}/fake/win32/linux/checkout)
file(REMOVE_RECURSE ${WORK_DIR})
set(sources
    platform/os/os_services.cpp
    platform/os/linux/os_services.cpp
    platform/os/win32/os_services.cpp
    platform/storage/files.cpp
    platform/storage/files_linux.cpp
    platform/storage/files_win32.cpp
    platform/storage/fake/fake_files.cpp
    platform/storage/linux_notes.cpp
    platform/storage/win32_notes.cpp)
foreach(source ${sources})
  file(WRITE ${checkout}/${source} "")
endforeach()

function(expect_sources other_system)
  kovra_system_sources(got ${checkout} platform ${other_system})
  set(wanted ${ARGN})
  list(TRANSFORM wanted PREPEND ${checkout}/)
  list(SORT got)
  list(SORT wanted)
  if(NOT got STREQUAL wanted)
    message(FATAL_ERROR "the build without ${other_system} takes\n  ${got}\ninstead of\n  ${wanted}")
  endif()
endfunction()

expect_sources(win32 platform/os/os_services.cpp platform/os/linux/os_services.cpp
               platform/storage/files.cpp platform/storage/files_linux.cpp
               platform/storage/linux_notes.cpp platform/storage/win32_notes.cpp)
expect_sources(linux platform/os/os_services.cpp platform/os/win32/os_services.cpp
               platform/storage/files.cpp platform/storage/files_win32.cpp
               platform/storage/linux_notes.cpp platform/storage/win32_notes.cpp)
file(REMOVE_RECURSE ${WORK_DIR})
