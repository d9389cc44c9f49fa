# The Windows test programs and checks (tests/CMakeLists.txt includes this file last): no stress
# runs yet. The scenarios drive the program itself as well, and their Steam and game are a stand-in
# program copied under their names.

# The stand-in for a system tool run as administrator.
add_executable(kovra_admin_tool programs/admin_tool.cpp)
target_include_directories(kovra_admin_tool PRIVATE ${kovra_tests_root})
# The same as a windowed program: the shell waits for one it starts to take an address over DDE
# until it is ready for input.
add_executable(kovra_admin_tool_windowed WIN32 programs/admin_tool.cpp)
target_include_directories(kovra_admin_tool_windowed PRIVATE ${kovra_tests_root})
add_dependencies(kovra_platform_tests kovra_admin_tool kovra_admin_tool_windowed)
target_compile_definitions(kovra_platform_tests
                           PRIVATE KOVRA_ADMIN_TOOL="$<TARGET_FILE:kovra_admin_tool>"
                           KOVRA_ADMIN_TOOL_WINDOWED="$<TARGET_FILE:kovra_admin_tool_windowed>")
add_executable(kovra_stand_in programs/stand_in_win32.cpp)
target_include_directories(kovra_stand_in PRIVATE ${kovra_tests_root})
target_compile_definitions(kovra_scenario_harness PUBLIC
                           KOVRA_STAND_IN="$<TARGET_FILE:kovra_stand_in>"
                           KOVRA_PROGRAM="$<TARGET_FILE:${kovra_program}>")
# The co_await shapes without the address sanitizer that mingw-w64 lacks: a miscompiled shape
# still frees twice or reads a freed frame.
target_link_libraries(kovra_coawait_shapes PRIVATE ws2_32 mswsock)
add_test(NAME CoawaitShapes.Run COMMAND kovra_coawait_shapes)
set_tests_properties(CoawaitShapes.Run PROPERTIES LABELS core)

# Steam on Windows without Steam: a "steam_api64.dll" of the flat exports, scripted by a file
# beside it (and the same lacking one export, in a folder of its own); the helper mode as a
# program on the system's services; "steam.exe" is the stand-in, which writes down its arguments.
add_library(kovra_fake_steam_api SHARED programs/fake_steam_api.cpp)
add_library(kovra_fake_steam_api_without_logged_on SHARED programs/fake_steam_api.cpp)
target_compile_definitions(kovra_fake_steam_api_without_logged_on
                           PRIVATE FAKE_STEAM_WITHOUT_LOGGED_ON)
foreach(fake_steam_api kovra_fake_steam_api kovra_fake_steam_api_without_logged_on)
  target_include_directories(${fake_steam_api} PRIVATE ${kovra_tests_root})
endforeach()
set_target_properties(kovra_fake_steam_api kovra_fake_steam_api_without_logged_on
                      PROPERTIES PREFIX "" OUTPUT_NAME steam_api64)
set_target_properties(kovra_fake_steam_api_without_logged_on PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/without_logged_on
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/without_logged_on)
add_executable(kovra_steam_helper_child programs/steam_helper_child.cpp)
target_link_libraries(kovra_steam_helper_child PRIVATE kovra_platform)
add_dependencies(kovra_platform_tests kovra_fake_steam_api kovra_fake_steam_api_without_logged_on
                 kovra_steam_helper_child kovra_stand_in)
target_compile_definitions(kovra_platform_tests PRIVATE
  KOVRA_FAKE_STEAM_API="$<TARGET_FILE:kovra_fake_steam_api>"
  KOVRA_FAKE_STEAM_API_WITHOUT_LOGGED_ON="$<TARGET_FILE:kovra_fake_steam_api_without_logged_on>"
  KOVRA_STEAM_HELPER_CHILD="$<TARGET_FILE:kovra_steam_helper_child>"
  KOVRA_STAND_IN="$<TARGET_FILE:kovra_stand_in>")
# A library that needs another, for where the loader looks for a library's dependencies; apart
# from the test program's folder, which the loader must not search either.
add_library(kovra_loader_dependency SHARED programs/loader_dependency.cpp)
add_library(kovra_loader_dependent SHARED programs/loader_dependent.cpp)
target_link_libraries(kovra_loader_dependent PRIVATE kovra_loader_dependency)
set_target_properties(kovra_loader_dependency PROPERTIES PREFIX "" OUTPUT_NAME loader_dependency)
set_target_properties(kovra_loader_dependent PROPERTIES PREFIX "" OUTPUT_NAME loader_dependent)
set_target_properties(kovra_loader_dependency kovra_loader_dependent PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/loader
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/loader)
add_dependencies(kovra_platform_tests kovra_loader_dependent)
target_compile_definitions(kovra_platform_tests PRIVATE
  KOVRA_LOADER_DEPENDENCY="$<TARGET_FILE:kovra_loader_dependency>"
  KOVRA_LOADER_DEPENDENT="$<TARGET_FILE:kovra_loader_dependent>")
# The program's own scenarios load the same library from a Steam folder.
add_dependencies(kovra_scenario_tests ${kovra_program} kovra_stand_in kovra_fake_steam_api)
target_compile_definitions(kovra_scenario_tests
                           PRIVATE KOVRA_FAKE_STEAM_API="$<TARGET_FILE:kovra_fake_steam_api>")

# The single-instance guard and the self-update's steps around the program file, against a child
# that starts as the launcher does (after an update, then the guard) and reports how it went, and
# the record of the last install as Windows reads it.
set(instance_guard ${CMAKE_SOURCE_DIR}/app/win32/single_instance.cpp)
add_executable(kovra_instance_child programs/instance_child_win32.cpp ${instance_guard})
target_include_directories(kovra_instance_child PRIVATE ${kovra_app_root})
target_link_libraries(kovra_instance_child PRIVATE kovra_update)
add_executable(kovra_instance_tests app/win32/single_instance_test.cpp
                                    app/update/after_update_test.cpp
                                    app/update/installed_record_test.cpp ${instance_guard})
target_include_directories(kovra_instance_tests PRIVATE ${kovra_app_root})
target_link_libraries(kovra_instance_tests PRIVATE kovra_update kovra_test_support
                                                   GTest::gtest_main)
add_dependencies(kovra_instance_tests kovra_instance_child)
target_compile_definitions(kovra_instance_tests
                           PRIVATE KOVRA_INSTANCE_CHILD="$<TARGET_FILE:kovra_instance_child>")
kovra_register_tests(kovra_instance_tests LABELS app)

# The window, the tray and the start of kovra.exe, with a fake web view in WebView2's place, and
# the program file itself. Its tests point the user's roaming folder elsewhere for a while, as
# the program's own scenarios do, so the two never run side by side.
file(GLOB window_test_sources CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/*_test.cpp)
list(FILTER window_test_sources EXCLUDE REGEX "/single_instance_test\\.cpp$")
add_executable(kovra_window_win32_tests ${window_test_sources})
target_link_libraries(kovra_window_win32_tests PRIVATE kovra_app kovra_test_support version
                                                       GTest::gtest_main)
kovra_precompile(kovra_window_win32_tests tests)
add_dependencies(kovra_window_win32_tests ${kovra_program})
if(TARGET kovra_webview2)
  set(webview2_built 1)
else()
  set(webview2_built 0)
endif()
target_compile_definitions(kovra_window_win32_tests PRIVATE
                           KOVRA_PROGRAM="$<TARGET_FILE:${kovra_program}>"
                           KOVRA_WEBVIEW2_BUILT=${webview2_built})
kovra_register_tests(kovra_window_win32_tests LABELS app RESOURCE_LOCK system_process_list)

# The WebView2 host, where the build has the SDK (cmake/webview2/webview2.cmake).
if(TARGET kovra_webview2)
  file(GLOB webview2_test_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/webview2/*_test.cpp)
  add_executable(kovra_webview2_tests ${webview2_test_sources})
  target_link_libraries(kovra_webview2_tests PRIVATE kovra_webview2 kovra_test_support
                                                     GTest::gtest_main)
  kovra_precompile(kovra_webview2_tests tests)
  # A program the host's process starts, which reports the environment it got.
  add_dependencies(kovra_webview2_tests kovra_admin_tool)
  target_compile_definitions(kovra_webview2_tests
                             PRIVATE KOVRA_ADMIN_TOOL="$<TARGET_FILE:kovra_admin_tool>")
  kovra_register_tests(kovra_webview2_tests LABELS app)

  # A WebView2 Runtime of the tests' own (programs/webview2_runtime/): the client library that
  # WebView2's loader, linked into kovra.exe, finds in the folder that
  # WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names. The loader's library gives it the interfaces' ids.
  set(webview2_runtime ${CMAKE_CURRENT_BINARY_DIR}/webview2_runtime)
  add_library(kovra_webview2_stand_in SHARED programs/webview2_runtime/stand_in_runtime.cpp
                                             programs/webview2_runtime/stand_in_runtime.rc)
  target_include_directories(kovra_webview2_stand_in PRIVATE ${kovra_tests_root})
  target_compile_options(kovra_webview2_stand_in PRIVATE
                         "SHELL:-isystem ${kovra_webview2_generated}"
                         "SHELL:-isystem ${kovra_webview2_include}")
  target_link_libraries(kovra_webview2_stand_in PRIVATE ${kovra_webview2_loader} ole32 uuid)
  set_target_properties(kovra_webview2_stand_in PROPERTIES
                        PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView
                        RUNTIME_OUTPUT_DIRECTORY ${webview2_runtime}/EBWebView/x64
                        ARCHIVE_OUTPUT_DIRECTORY ${webview2_runtime}/lib)
  add_dependencies(kovra_window_win32_tests kovra_webview2_stand_in)
  target_compile_definitions(kovra_window_win32_tests PRIVATE
                             KOVRA_WEBVIEW2_STAND_IN_FOLDER="${webview2_runtime}")
endif()

# Wine's desktop for the run, made by the fixture below apart from the test programs
# (programs/wine_desktop_win32.cpp), and the check that a test program's output closes with it.
add_executable(kovra_wine_desktop programs/wine_desktop_win32.cpp)
add_test(NAME WineDesktop.ATestProgramsOutputClosesWhenItEnds
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/cmake/wine_desktop_test.sh
                 ${CMAKE_SOURCE_DIR}/cmake/wine-run ${KOVRA_WINE_PREFIX}
                 $<TARGET_FILE:kovra_wine_desktop> $<TARGET_FILE:kovra_stand_in>)
set_tests_properties(WineDesktop.ATestProgramsOutputClosesWhenItEnds PROPERTIES LABELS app)

# One Wine server for the whole run, in a fresh prefix (cmake/wine-server): every Windows test
# requires it, so ctest starts it before the first test of any selection and ends it after the
# last.
get_property(windows_tests DIRECTORY PROPERTY TESTS)
set_property(TEST ${windows_tests} APPEND PROPERTY FIXTURES_REQUIRED wine_server)
add_test(NAME WineServer.Start
         COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-server ${KOVRA_WINE_PREFIX} start
                 $<TARGET_FILE:kovra_wine_desktop>)
add_test(NAME WineServer.Stop
         COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-server ${KOVRA_WINE_PREFIX} stop)
set_tests_properties(WineServer.Start PROPERTIES FIXTURES_SETUP wine_server)
set_tests_properties(WineServer.Stop PROPERTIES FIXTURES_CLEANUP wine_server)

# The program file without debug information, and its symbols in the PDB beside it that it names.
add_test(NAME ProgramSymbols.ThePdbBesideTheProgramIsItsOwn
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/program_symbols_test.py
                 $<TARGET_FILE:${kovra_program}>
                 $<TARGET_FILE_DIR:${kovra_program}>/${kovra_program}.pdb)
set_tests_properties(ProgramSymbols.ThePdbBesideTheProgramIsItsOwn PROPERTIES LABELS app)

# The release script reads the program file's version resource: it makes the release of the
# build's own version and refuses any other, as it refuses a program without a version resource.
add_test(NAME Release.TheWindowsPackagesVersionIsReadFromItsFile
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/release_test.py
                 ${CMAKE_SOURCE_DIR}/scripts/release $<TARGET_FILE:${kovra_program}>
                 ${PROJECT_VERSION} $<TARGET_FILE:kovra_admin_tool>)
set_tests_properties(Release.TheWindowsPackagesVersionIsReadFromItsFile PROPERTIES LABELS app)
