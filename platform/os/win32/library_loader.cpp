// Steam's client library on Windows: loaded from its absolute path, its dependencies taken only
// from its own folder and the system folder, and never unloaded.

#include <windows.h>

#include "platform/base/error_win32.h"
#include "platform/base/path_text.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

class Win32Library final : public LoadedLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  // No FreeLibrary: the library's threads and callbacks may outlive any one caller.
  void* symbol(const char* name) const override {
    return reinterpret_cast<void*>(::GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

class Win32LibraryLoader final : public LibraryLoader {
 public:
  bool supported() const override { return true; }

  std::expected<std::shared_ptr<LoadedLibrary>, PlatformError> load(
      const std::filesystem::path& path) const override {
    // The folder search flags are defined for a full path only; a relative one would be looked up
    // wherever the current folder is.
    if (!path.is_absolute())
      return std::unexpected(win32_error(ERROR_INVALID_PARAMETER, "load", path_text(path)));
    // The loader takes backslashes only, and the registry's Steam folder has forward ones.
    const std::wstring file = std::filesystem::path(path).make_preferred().wstring();
    // A damaged file must fail the call, not wait on a message box that nobody sees.
    DWORD old_mode = 0;
    const bool mode_set = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_mode) != FALSE;
    const HMODULE module = ::LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    const DWORD code = ::GetLastError();
    if (mode_set)
      ::SetThreadErrorMode(old_mode, nullptr);
    if (module == nullptr)
      return std::unexpected(win32_error(code, "load", path_text(path)));
    return std::make_shared<Win32Library>(module);
  }
};

}  // namespace

std::shared_ptr<const LibraryLoader> win32_library_loader() {
  return std::make_shared<Win32LibraryLoader>();
}

}  // namespace kovra::platform
