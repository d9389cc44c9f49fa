# The Windows window's web view on WebView2 (app/win32/webview2/): kovra_webview2, with the SDK
# from scripts/webview2-sdk, whose folder is KOVRA_WEBVIEW2_SDK. Without it (a machine with no
# NuGet client) the target is not defined, and the Windows program is built without its window.
if(NOT KOVRA_WEBVIEW2_SDK)
  message(STATUS "No WebView2 SDK (KOVRA_WEBVIEW2_SDK): the Windows program is built without its window")
  return()
endif()
set(kovra_webview2_include ${KOVRA_WEBVIEW2_SDK}/build/native/include)
set(kovra_webview2_loader ${KOVRA_WEBVIEW2_SDK}/build/native/x64/WebView2LoaderStatic.lib)
foreach(file ${kovra_webview2_include}/WebView2.h ${kovra_webview2_loader})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: KOVRA_WEBVIEW2_SDK is the folder that scripts/webview2-sdk prints")
  endif()
endforeach()
# WebView2.h includes "EventToken.h", which mingw-w64 has as <eventtoken.h>.
set(kovra_webview2_generated ${CMAKE_BINARY_DIR}/generated/webview2)
file(CONFIGURE OUTPUT ${kovra_webview2_generated}/EventToken.h CONTENT "#include <eventtoken.h>\n")

file(GLOB kovra_webview2_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/win32/webview2/*.cpp)
add_library(kovra_webview2 STATIC ${kovra_webview2_sources})
kovra_include_root(kovra_webview2 app/win32)
target_include_directories(kovra_webview2 PUBLIC ${kovra_webview2_root})
# The loader is linked in whole (no DLL beside the program); msvc_runtime.cpp gives it the parts
# of Microsoft's runtime it calls.
target_link_libraries(kovra_webview2 PRIVATE kovra_platform ${kovra_webview2_loader} advapi32 ole32
                                             uuid shlwapi)
# The SDK's header is seen by one file only, as a system header (the project's warnings are not
# for it), and that file is compiled apart from the others.
set(kovra_webview2_host ${CMAKE_SOURCE_DIR}/app/win32/webview2/webview2_host.cpp)
set_source_files_properties(${kovra_webview2_host} PROPERTIES
  COMPILE_OPTIONS "-isystem;${kovra_webview2_generated};-isystem;${kovra_webview2_include}"
  SKIP_UNITY_BUILD_INCLUSION ON)
