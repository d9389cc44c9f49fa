// The registry on Windows, read only: raw value bytes as the registry stores them (texts stay
// UTF-16LE with their NULs), key and value names UTF-8 above the seam.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/win32/utf16.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

// The longest value name the registry allows is 16,383 characters; a key name 255.
constexpr DWORD kMaxNameChars = 32768;

HKEY root_key(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
  }
  return nullptr;
}

// The 64-bit view: a 32-bit build would otherwise be shown the 32-bit view of HKLM\SOFTWARE,
// where Windows' own facts and the firewall rules are not. HKCR's address-scheme keys are the same
// in both views.
REGSAM read_access(RegistryRoot root) {
  return root == RegistryRoot::ClassesRoot ? KEY_READ : KEY_READ | KEY_WOW64_64KEY;
}

class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (key_ != nullptr)
      ::RegCloseKey(key_);
  }
  [[nodiscard]] HKEY get() const { return key_; }
  [[nodiscard]] HKEY* out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

// A name with a NUL would be cut short at it by the W functions and name another key or value.
bool has_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

bool open_for_reading(RegistryRoot root, std::string_view key, OpenKey& opened) {
  const HKEY base = root_key(root);
  if (base == nullptr || has_nul(key))
    return false;
  const std::wstring wide_key = to_utf16(key);
  return ::RegOpenKeyExW(base, wide_key.c_str(), 0, read_access(root), opened.out()) ==
         ERROR_SUCCESS;
}

// The data buffer never starts empty: with no buffer the calls report the size and succeed.
constexpr std::size_t kFirstDataBytes = 512;

std::optional<RegistryValue> query_value(HKEY key, std::string_view name) {
  if (has_nul(name))
    return std::nullopt;
  const std::wstring wide_name = to_utf16(name);
  std::string data(kFirstDataBytes, '\0');
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = ::RegQueryValueExW(key, wide_name.c_str(), nullptr, &type,
                                              reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_SUCCESS) {
      data.resize(std::min<std::size_t>(size, data.size()));
      return RegistryValue{static_cast<std::uint32_t>(type), std::move(data)};
    }
    // The value may grow between two calls: ask again with the size last reported.
    if (status != ERROR_MORE_DATA || size <= data.size())
      return std::nullopt;
    data.resize(size);
  }
}

// One step of an enumeration: the entry, the end, or a failure.
enum class Step : std::uint8_t { Entry, End, Failed };

Step enum_value(HKEY key, DWORD index, std::wstring& name, std::string& data,
                std::pair<std::string, RegistryValue>& out) {
  for (;;) {
    DWORD name_chars = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = ::RegEnumValueW(key, index, name.data(), &name_chars, nullptr, &type,
                                           reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_NO_MORE_ITEMS)
      return Step::End;
    if (status == ERROR_SUCCESS) {
      out.first =
          to_utf8(std::wstring_view(name.data(), std::min<std::size_t>(name_chars, name.size())));
      out.second = RegistryValue{static_cast<std::uint32_t>(type),
                                 data.substr(0, std::min<std::size_t>(size, data.size()))};
      return Step::Entry;
    }
    if (status != ERROR_MORE_DATA)
      return Step::Failed;
    // Either buffer may have been short; the data's size is reported, the name's is not.
    if (size > data.size())
      data.resize(size);
    else if (name.size() < kMaxNameChars)
      name.resize(std::min<std::size_t>(name.size() * 2, kMaxNameChars));
    else
      return Step::Failed;
  }
}

Step enum_subkey(HKEY key, DWORD index, std::wstring& name, std::string& out) {
  for (;;) {
    DWORD name_chars = static_cast<DWORD>(name.size());
    const LSTATUS status =
        ::RegEnumKeyExW(key, index, name.data(), &name_chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS)
      return Step::End;
    if (status == ERROR_SUCCESS) {
      out = to_utf8(std::wstring_view(name.data(), std::min<std::size_t>(name_chars, name.size())));
      return Step::Entry;
    }
    if (status != ERROR_MORE_DATA || name.size() >= kMaxNameChars)
      return Step::Failed;
    name.resize(std::min<std::size_t>(name.size() * 2, kMaxNameChars));
  }
}

class Win32Registry final : public Registry {
 public:
  std::optional<RegistryValue> read_value(RegistryRoot root, std::string_view key,
                                          std::string_view name) const override {
    OpenKey opened;
    if (!open_for_reading(root, key, opened))
      return std::nullopt;
    return query_value(opened.get(), name);
  }

  bool key_exists(RegistryRoot root, std::string_view key) const override {
    OpenKey opened;
    return open_for_reading(root, key, opened);
  }
};

// The entries of a key, one `next` step per index. A list that breaks off (the key deleted
// meanwhile, say) is no list: a part of one would read as the whole.
template <typename Entry, typename Next>
std::optional<std::vector<Entry>> enumerate(RegistryRoot root, std::string_view key, Next next) {
  OpenKey opened;
  if (!open_for_reading(root, key, opened))
    return std::nullopt;
  std::vector<Entry> out;
  for (DWORD index = 0;; ++index) {
    Entry entry;
    switch (next(opened.get(), index, entry)) {
      case Step::Entry:
        out.push_back(std::move(entry));
        break;
      case Step::End:
        return out;
      case Step::Failed:
        return std::nullopt;
    }
  }
}

class Win32RegistryLists final : public RegistryLists {
 public:
  std::optional<std::vector<std::pair<std::string, RegistryValue>>> values(
      RegistryRoot root, std::string_view key) const override {
    std::wstring name(256, L'\0');
    std::string data(kFirstDataBytes, '\0');
    return enumerate<std::pair<std::string, RegistryValue>>(
        root, key, [&](HKEY opened, DWORD index, std::pair<std::string, RegistryValue>& entry) {
          return enum_value(opened, index, name, data, entry);
        });
  }

  std::optional<std::vector<std::string>> subkeys(RegistryRoot root,
                                                  std::string_view key) const override {
    std::wstring name(256, L'\0');
    return enumerate<std::string>(root, key, [&](HKEY opened, DWORD index, std::string& entry) {
      return enum_subkey(opened, index, name, entry);
    });
  }
};

}  // namespace

std::shared_ptr<const Registry> win32_registry() {
  return std::make_shared<Win32Registry>();
}

std::shared_ptr<const RegistryLists> win32_registry_lists() {
  return std::make_shared<Win32RegistryLists>();
}

}  // namespace kovra::platform
