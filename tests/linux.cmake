# The Linux test programs and checks (tests/CMakeLists.txt includes this file last).

kovra_tests(app)
target_link_libraries(kovra_app_tests PRIVATE kovra_app)
add_dependencies(kovra_app_tests ${kovra_program})
target_compile_definitions(kovra_app_tests PRIVATE KOVRA_PROGRAM="$<TARGET_FILE:${kovra_program}>")
# The window tests: each starts an X server, a session bus and a web view with its processes, which
# take more than one processor while the page starts. Side by side on a shared 2-core machine they
# starve each other past their waits, so each claims three of ctest's processors: at -j2 a window
# test runs alone, at -j8 two run beside the other tests.
add_executable(kovra_window_tests app/linux/gtk_shell_test.cpp app/launcher_process_test.cpp)
# The sign-in by hand runs the launcher of the scenarios behind the window, with the X server's
# own mouse and keys.
target_link_libraries(kovra_window_tests PRIVATE kovra_app kovra_scenario_harness kovra_test_support
                                                 GTest::gtest_main)
add_dependencies(kovra_window_tests ${kovra_program})
target_compile_definitions(kovra_window_tests PRIVATE KOVRA_PROGRAM="$<TARGET_FILE:${kovra_program}>")
target_include_directories(kovra_window_tests PRIVATE ${KOVRA_PAGE_DIR})
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
# Xlib's macros (None, Status, Bool) would rename what the files after it in a batch declare.
set_source_files_properties(app/launcher_process_test.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_link_libraries(kovra_window_tests PRIVATE PkgConfig::X11 PkgConfig::XTST)
kovra_mark_test_run(kovra_window_tests)
# The program with its tray (a test program of its own, labelled `tray`): the only tests that reach
# the tray's library, which the address sanitizer's tree builds and runs whatever the tests' names.
add_executable(kovra_tray_window_tests app/linux/tray_process_test.cpp)
target_link_libraries(kovra_tray_window_tests PRIVATE kovra_test_support GTest::gtest_main
                                                      PkgConfig::X11 PkgConfig::XTST)
add_dependencies(kovra_tray_window_tests ${kovra_program})
target_compile_definitions(kovra_tray_window_tests
                           PRIVATE KOVRA_PROGRAM="$<TARGET_FILE:${kovra_program}>")
kovra_mark_test_run(kovra_tray_window_tests)
# A tray host on the session bus: the watcher that the tray registers with.
add_executable(kovra_tray_host programs/tray_host.cpp)
target_link_libraries(kovra_tray_host PRIVATE PkgConfig::GTK)
# A system tray of the older kind on the X display: the manager that status icons dock with.
add_executable(kovra_xembed_tray programs/xembed_tray.cpp)
target_link_libraries(kovra_xembed_tray PRIVATE PkgConfig::X11 PkgConfig::XTST)
foreach(target kovra_window_tests kovra_tray_window_tests)
  add_dependencies(${target} kovra_tray_host kovra_xembed_tray)
  target_compile_definitions(${target} PRIVATE KOVRA_TRAY_HOST="$<TARGET_FILE:kovra_tray_host>"
                                               KOVRA_XEMBED_TRAY="$<TARGET_FILE:kovra_xembed_tray>")
endforeach()
# Under the address sanitizer the program's and the test program's leak checks leave out what the
# system's libraries keep until the exit.
set(kovra_window_test_properties ${kovra_test_processes})
if(KOVRA_SANITIZE STREQUAL "address")
  list(APPEND kovra_window_test_properties ENVIRONMENT_MODIFICATION
       "LSAN_OPTIONS=set:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan_suppressions.txt")
endif()
gtest_discover_tests(kovra_window_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS app PROCESSORS 3 ${kovra_window_test_properties})
gtest_discover_tests(kovra_tray_window_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS tray PROCESSORS 3 ${kovra_window_test_properties})

# Bounded stress runs with real threads, labelled `stress`: scripts/test runs them in build-tsan
# (ThreadSanitizer), which builds only these programs; ordinary runs leave them out, and its main
# build does not build them.
add_custom_target(kovra_stress_tests)
function(kovra_stress_program layer)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*_stress_test.cpp)
  if(sources)
    add_executable(kovra_${layer}_stress_tests ${sources})
    target_include_directories(kovra_${layer}_stress_tests PRIVATE ${kovra_tests_root})
    target_link_libraries(kovra_${layer}_stress_tests PRIVATE kovra_${layer} GTest::gtest_main)
    kovra_precompile(kovra_${layer}_stress_tests ${layer} <gtest/gtest.h>)
    gtest_discover_tests(kovra_${layer}_stress_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS stress)
    add_dependencies(kovra_stress_tests kovra_${layer}_stress_tests)
  endif()
endfunction()

if(KOVRA_STRESS_TESTS)
  kovra_stress_program(core)
  kovra_stress_program(platform)
  kovra_stress_program(runtime)
  # The runtime's stress runs drive a coordinator over the fake system and real local peers.
  target_link_libraries(kovra_runtime_stress_tests PRIVATE kovra_test_support)
endif()

# The soak run, labelled `soak`: about two minutes (KOVRA_SOAK_SECONDS) that would otherwise hold
# up the scenarios. Its cost puts it first in a run that has no timings of its own yet (a fresh
# build folder), so the rest of the tests run beside it instead of after it.
add_executable(kovra_soak_tests scenarios/soak_test.cpp scenarios/main.cpp)
target_link_libraries(kovra_soak_tests PRIVATE kovra_scenario_harness)
kovra_mark_test_run(kovra_soak_tests)
gtest_discover_tests(kovra_soak_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS soak TIMEOUT 900 RESOURCE_LOCK system_process_list COST 1000
                                ${kovra_test_processes})

# After every test that requires it (ctest adds it to any selection of them).
add_test(NAME TestProcesses.NoneIsLeftBehind
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/leftover_processes.sh ${CMAKE_BINARY_DIR})
set_tests_properties(TestProcesses.NoneIsLeftBehind PROPERTIES FIXTURES_CLEANUP
                                                               kovra_test_processes)
# That check ends only its own run's processes.
add_test(NAME TestProcesses.TheCheckEndsOnlyItsOwnRunsProcesses
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/leftover_processes_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/support ${CMAKE_BINARY_DIR}/leftover-check-test)
set_tests_properties(TestProcesses.TheCheckEndsOnlyItsOwnRunsProcesses PROPERTIES LABELS core)

# Programs that the launcher's own tests start: the helper mode on the process's real streams over
# the fake Steam library, and the new version that the self-update tests install.
add_executable(kovra_fake_steam_helper programs/fake_steam_helper.cpp)
target_link_libraries(kovra_fake_steam_helper PRIVATE kovra_test_support)
add_executable(kovra_update_marker programs/update_marker.cpp)
add_dependencies(kovra_app_tests kovra_fake_steam_helper kovra_update_marker kovra_scripted_child)
target_compile_definitions(kovra_app_tests PRIVATE
                           KOVRA_FAKE_STEAM_HELPER="$<TARGET_FILE:kovra_fake_steam_helper>"
                           KOVRA_UPDATE_MARKER="$<TARGET_FILE:kovra_update_marker>"
                           KOVRA_SCRIPTED_CHILD="$<TARGET_FILE:kovra_scripted_child>"
                           KOVRA_RELEASE_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/release")

# The program exports no symbol of its own: nothing looks one up by name.
add_test(NAME Program.ExportsNoSymbolOfItsOwn
         COMMAND sh -c "set -e; symbols=$(nm -D --defined-only -C \"$1\"); ! printf '%s\\n' \"$symbols\" | grep -q kovra::"
                 sh $<TARGET_FILE:${kovra_program}>)
set_tests_properties(Program.ExportsNoSymbolOfItsOwn PROPERTIES LABELS app)

# The layers' source filter keeps its sources in a checkout under folders named "fake", "win32" and
# "linux", for either system's build.
add_test(NAME Build.SourcesOfACheckoutUnderFoldersNamedAsTheFilters
         COMMAND ${CMAKE_COMMAND} -DKOVRA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/system_sources_test
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/system_sources_test.cmake)
set_tests_properties(Build.SourcesOfACheckoutUnderFoldersNamedAsTheFilters PROPERTIES LABELS core)

# KOVRA_UNITY_TESTS alone decides whether the test programs compile in batches, under a preset that
# compiles the rest in batches: the tree configured (not built) into a scratch folder, off and on.
add_test(NAME Build.TestProgramsCompileInBatchesAsKovraUnityTestsSays
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/unity_tests_test.py
                 ${CMAKE_COMMAND} ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/unity_tests_test
                 launcher)
set_tests_properties(Build.TestProgramsCompileInBatchesAsKovraUnityTestsSays PROPERTIES LABELS core)

# Every test preset fails when it runs no test, so that a selection left empty by a rename fails.
add_test(NAME Build.EveryTestPresetFailsWhenItRunsNoTest
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/test_presets_test.py
                 ${CMAKE_CTEST_COMMAND} ${CMAKE_SOURCE_DIR}/CMakePresets.json
                 ${CMAKE_CURRENT_BINARY_DIR}/test_presets_test)
set_tests_properties(Build.EveryTestPresetFailsWhenItRunsNoTest PROPERTIES LABELS core)

# The co_await shapes under the address sanitizer, with whichever compiler builds the launcher.
if(TARGET kovra_coawait_shapes)
  if(NOT KOVRA_SANITIZE STREQUAL "address")
    target_compile_options(kovra_coawait_shapes PRIVATE -fsanitize=address,undefined
                                                        -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(kovra_coawait_shapes PRIVATE -fsanitize=address,undefined)
  endif()
  add_test(NAME CoawaitShapes.RunUnderTheAddressSanitizer COMMAND kovra_coawait_shapes)
  set_tests_properties(CoawaitShapes.RunUnderTheAddressSanitizer PROPERTIES LABELS core)
endif()
