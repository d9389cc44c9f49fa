# Every option of the build (its cache variables), set by the presets of CMakePresets.json or by
# -D on the command line.

# Warnings, debug information and sanitizers.
option(KOVRA_WERROR "Treat warnings as errors" ON)
set(KOVRA_DEBUG_INFO ON CACHE STRING
    "Debug information in Debug and RelWithDebInfo builds: ON (full), LINES (line tables only) or OFF")
set(KOVRA_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address (address+undefined) or thread")
# JavaScriptCore, built without type information, calls the program's own copies of libstdc++'s
# functions (a shared pointer's release), whose dynamic type check then finds no type behind its
# objects: a program with the web view runs its tests without that check.
option(KOVRA_SANITIZE_VPTR "With the address sanitizer, check dynamic types of polymorphic objects (-fsanitize=vptr)" ON)
option(KOVRA_PCH "Precompile the most included headers of each target" ON)

# Which programs the build makes beside the launcher.
option(KOVRA_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(KOVRA_BENCH "Build the benchmarks" ON)
option(KOVRA_STRESS_TESTS "Build the stress programs (labelled stress)" ON)
# The test files instantiate the same templates over and over (the snapshot's JSON walks, variant
# visitors, GoogleTest's printers, the manual runtime): compiled in batches, each batch instantiates
# them once. Measured cold on 2 cores, the test programs took 1,410 CPU-s file by file, 900 in
# batches of 8 and 825 in batches of 16, whose longest batch takes 75 s. Every file still compiles
# alone with the option off; names local to a test file are therefore specific to it.
option(KOVRA_UNITY_TESTS
       "Compile the test programs (every target under tests/) in batches of files, whatever CMAKE_UNITY_BUILD says for the rest of the build"
       ON)
set(KOVRA_UNITY_TESTS_BATCH_SIZE 16 CACHE STRING "Test files per batch when KOVRA_UNITY_TESTS is on")

# The Unicode Character Database that the core's tables are generated from.
set(KOVRA_UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "Folder of the Unicode Character Database files")

# The deployment's endpoints and keys, compiled into the coordinator's configuration
# (runtime/coordinator/config/compiled_config.cpp), and the voice service's origin, built into the
# page. Without a document key the catalog is not fetched; without an update key the launcher does
# not update itself. The relay address is the platform's own.
set(KOVRA_DATA_HOST "https://data.kovra.example/" CACHE STRING "The data host's base address")
set(KOVRA_DATA_BASE_URL "${KOVRA_DATA_HOST}" CACHE STRING "Base address of the instance documents and news")
set(KOVRA_CATALOG_URL "${KOVRA_DATA_HOST}launcher/kovra/catalog.json" CACHE STRING "Address of the signed catalog")
set(KOVRA_SITE_URL "https://kovra.example/" CACHE STRING "The community site's base address")
set(KOVRA_DOCUMENT_KEY "" CACHE STRING "Base64 P-256 public key of the signed documents")
set(KOVRA_UPDATE_MANIFEST_URL "${KOVRA_DATA_HOST}launcher/kovra/latest.json" CACHE STRING "Update manifest address")
set(KOVRA_UPDATE_PUBLIC_KEY "" CACHE STRING "Public key of the update packages")
set(KOVRA_VOICE_ORIGIN "https://voice.kovra.example" CACHE STRING "The voice service's https origin")

# The Windows build's folders (cmake/windows-toolchain.cmake reads the first before this file).
if(WIN32)
  set(KOVRA_WINDOWS_DEPS "${KOVRA_WINDOWS_DEPS}" CACHE PATH
      "The Windows dependencies' folder made by scripts/windows-deps (include/, lib/)")
  set(KOVRA_WEBVIEW2_SDK "" CACHE PATH "The WebView2 SDK's folder printed by scripts/webview2-sdk")
endif()
