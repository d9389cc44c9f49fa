// The registry behind the seam against the real one: keys the test writes under
// HKCU\Software\KovraTests, read back through the seam and through the rules that decode them.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context/pc_facts.h"
#include "platform/os/os_services.h"
#include "platform/os/programs.h"
#include "platform/steam/steam_client.h"
#include "platform/storage/files.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::TempDir;

// The raw bytes of UTF-16 units, as the registry keeps a text.
std::string reg_wide_bytes(std::wstring_view text) {
  // Embedded NULs are kept and no terminator is added, because the length comes from the view: two
  // units give four bytes on Windows. A caller that wants a final NUL stored must include it in
  // the text.
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Each unit is cut to its low byte, so this holds for ASCII only. A unit such as U+00DC would
// become the single byte DC, which is not UTF-8; use reg_utf8 for text that may hold more.
std::string reg_narrow(std::wstring_view ascii) {
  std::string out;
  for (wchar_t c : ascii)
    out.push_back(static_cast<char>(c));
  return out;
}

// A key of the test's own under HKCU\Software\KovraTests, deleted with all it holds at the end.
// Predefined keys it maps onto its subkeys are mapped back first.
class RegistryTestKey {
 public:
  RegistryTestKey() {
    // The process id keeps parallel runs apart, the tick count guards against a reused id, and the
    // counter separates keys made by one process within the same tick.
    static std::atomic<int> counter{0};
    name_ = L"Software\\KovraTests\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(counter++);
    // The outcome is only stored here, since a fatal gtest assertion cannot be used in a
    // constructor. The fixture's SetUp checks it through created().
    created_ = ::RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0,
                                 KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key_,
                                 nullptr) == ERROR_SUCCESS;
  }
  // A copy would close the same handle and delete the same key a second time.
  RegistryTestKey(const RegistryTestKey&) = delete;
  RegistryTestKey& operator=(const RegistryTestKey&) = delete;
  ~RegistryTestKey() {
    // This must come before the deletes by name below. While HKEY_CURRENT_USER is still mapped,
    // name_ would be looked up inside the test's own subkey and the real key would stay behind.
    for (HKEY predefined : overridden_)
      ::RegOverridePredefKey(predefined, nullptr);
    // With no subkey name the tree call empties key_ but leaves the key itself. That one goes by
    // name afterwards, which works only once it has no subkeys left, as RegDeleteKeyW refuses a
    // key that has some.
    if (key_ != nullptr) {
      ::RegDeleteTreeW(key_, nullptr);
      ::RegCloseKey(key_);
    }
    ::RegDeleteKeyW(HKEY_CURRENT_USER, name_.c_str());
    // Left in place while another run still has keys under it.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KovraTests");
  }

  [[nodiscard]] bool created() const { return created_; }
  // The key's path below HKCU as the seam takes it, and as the system's calls take it.
  [[nodiscard]] std::string path() const { return reg_narrow(name_); }
  [[nodiscard]] const std::wstring& wide_path() const { return name_; }

  // Creates missing parents on the way and simply opens a key that already exists, so tests may
  // add nested keys in any order. A failed assertion leaves only this helper; the calling test
  // runs on.
  void add_key(const std::wstring& subkey) const {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(key_, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }

  // Stores exactly the given bytes under the given type, with no check that they fit it, so tests
  // can write unended texts or odd lengths. An empty subkey means the test's key itself, and an
  // empty name means the default value.
  void set(const std::wstring& subkey, const std::wstring& name, DWORD type,
           std::string_view bytes) const {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(key_, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    // The system counts a NUL found just past a text's data as its end; none lies there.
    const std::string data = std::string(bytes) + "\xFF\xFF";
    // The size passed is that of bytes, not of data, so the two FF bytes behind it are never
    // stored.
    const LSTATUS status =
        ::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(bytes.size()));
    ::RegCloseKey(key);
    // Checked only after the key is closed, because a failed assertion returns at once and would
    // leave the handle open.
    ASSERT_EQ(status, ERROR_SUCCESS);
  }

  // Adds the final NUL that a registry text normally carries, so "m" is stored as four bytes. NULs
  // or lone surrogates inside the view are kept.
  void set_text(const std::wstring& subkey, const std::wstring& name, std::wstring_view text,
                DWORD type = REG_SZ) const {
    set(subkey, name, type, reg_wide_bytes(std::wstring(text) + L'\0'));
  }

  // The value is stored in the machine's own byte order, which on Windows is little-endian: 7
  // becomes 07 00 00 00.
  void set_dword(const std::wstring& subkey, const std::wstring& name, DWORD value) const {
    set(subkey, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
  }

  // Maps the predefined key onto the subkey for this process, so the rules' fixed paths land in
  // the test's keys.
  [[nodiscard]] bool map_predefined(HKEY predefined, const std::wstring& subkey) {
    // The subkey is created if missing, so a predefined key can be mapped before anything is
    // written. Later writes through key_ still land in the test's key, since an open handle does
    // not pass through the mapping.
    HKEY key = nullptr;
    if (::RegCreateKeyExW(key_, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
      return false;
    // The system holds its own reference to the target, so the handle can be closed right after
    // this call and the mapping stays in force.
    const bool mapped = ::RegOverridePredefKey(predefined, key) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    // Only mappings that took effect are remembered, so the destructor resets just those.
    if (mapped)
      overridden_.push_back(predefined);
    return mapped;
  }

 private:
  // The path below HKEY_CURRENT_USER, without the root's name and without a final backslash.
  std::wstring name_;
  // Stays null when creation failed, in which case the destructor skips emptying and closing it.
  HKEY key_ = nullptr;
  bool created_ = false;
  // Predefined keys this object has mapped and must map back before it deletes its own key.
  std::vector<HKEY> overridden_;
};

// The names of a key's values or subkeys as the registry enumerates them, read directly.
std::vector<std::wstring> raw_registry_names(HKEY root, const std::wstring& key, bool subkeys) {
  std::vector<std::wstring> out;
  HKEY opened = nullptr;
  // A key that cannot be opened gives an empty list, the same as a key with nothing in it. Tests
  // that compare against this list therefore also check its size or contents.
  if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return out;
  // Registry value names reach at most 16,383 characters, so one buffer of this size serves every
  // name and no call has to be repeated for lack of room.
  std::wstring name(32768, L'\0');
  for (DWORD index = 0;; ++index) {
    // The count goes in as the buffer's room and comes back as the name's length. Without the
    // reset on each turn, a short name would leave too little room for a longer one after it.
    DWORD chars = static_cast<DWORD>(name.size());
    const LSTATUS status = subkeys ? ::RegEnumKeyExW(opened, index, name.data(), &chars, nullptr,
                                                     nullptr, nullptr, nullptr)
                                   : ::RegEnumValueW(opened, index, name.data(), &chars, nullptr,
                                                     nullptr, nullptr, nullptr);
    // The end of the list arrives as an error status too, so any status but success ends the loop.
    if (status != ERROR_SUCCESS)
      break;
    // The returned count leaves out the final NUL, so the name is copied without it.
    out.emplace_back(name.data(), chars);
  }
  ::RegCloseKey(opened);
  return out;
}

// Asks for the size first and then reads into a buffer of that size. A missing key, a missing
// value or a value of another type gives none.
std::optional<std::wstring> raw_registry_text(HKEY root, const wchar_t* key, const wchar_t* name) {
  DWORD size = 0;
  if (::RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  // The size is in bytes and counts the final NUL: "22631" needs 12 bytes, hence six units.
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // Cuts the text at its first NUL, so the terminator counted in the size does not become part of
  // the result.
  text.resize(wcsnlen(text.data(), text.size()));
  return text;
}

// The first conversion only measures and the second fills the buffer. The length is passed
// explicitly, so no terminator is counted; for an empty text both calls return 0 and the result
// stays empty.
std::string reg_utf8(std::wstring_view text) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes,
                        nullptr, nullptr);
  return out;
}

// gtest builds a new fixture for each test, so every test starts with an empty key of its own, and
// that key is removed when the fixture is destroyed.
class RegistryWin32 : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with a null key
  // handle.
  void SetUp() override { ASSERT_TRUE(key_.created()); }

  // An empty subkey gives the test's key itself, with no trailing backslash.
  std::string at(std::string_view subkey) const {
    return subkey.empty() ? key_.path() : key_.path() + "\\" + std::string(subkey);
  }

  // Must be declared before the two references, which are bound by dereferencing it, and it keeps
  // the bundle alive as long as they are used.
  std::shared_ptr<const OsServices> system_ = system_os_services();
  const Registry& registry_ = *system_->registry;
  const RegistryLists& lists_ = *system_->registry_lists;
  RegistryTestKey key_;
};

TEST_F(RegistryWin32, ValuesOfEveryTypeReadBackAsTheirStoredBytes) {
  // The pattern repeats every 251 bytes, which divides no power of two, so a block of such a size
  // read twice or put in the wrong place would show up in the comparison.
  std::string large_binary(200 * 1024, '\0');
  for (std::size_t i = 0; i < large_binary.size(); ++i)
    large_binary[i] = static_cast<char>(i * 7 % 251);
  // 5,001 units, or 10,002 bytes, with the final NUL included.
  const std::string large_text = reg_wide_bytes(std::wstring(5000, L'x') + L'\0');
  // Texts with NULs inside are given explicit lengths, since a plain literal would end at the
  // first one. The cases include a text without a final NUL, one of three bytes that is no whole
  // number of units, and 12345 in both byte orders. The %ProgramFiles% text must come back
  // unexpanded.
  const struct Case {
    std::wstring name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {L"sz", REG_SZ, reg_wide_bytes(std::wstring_view(L"C:\\Steam\0", 9))},
      {L"expand", REG_EXPAND_SZ, reg_wide_bytes(std::wstring_view(L"%ProgramFiles%\\Steam\0", 21))},
      {L"multi", REG_MULTI_SZ, reg_wide_bytes(std::wstring_view(L"a\0bc\0\0", 6))},
      {L"unended", REG_SZ, reg_wide_bytes(L"no final NUL")},
      {L"odd", REG_SZ, std::string("a\0b", 3)},
      {L"dword", REG_DWORD, std::string("\x39\x30\x00\x00", 4)},
      {L"big endian", REG_DWORD_BIG_ENDIAN, std::string("\x00\x00\x30\x39", 4)},
      {L"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {L"binary", REG_BINARY, std::string("\x00\xFF\x00\x7F", 4)},
      {L"empty binary", REG_BINARY, {}},
      {L"large binary", REG_BINARY, large_binary},
      {L"large text", REG_SZ, large_text},
  };
  for (const Case& c : cases)
    key_.set(L"", c.name, c.type, c.bytes);
  for (const Case& c : cases) {
    EXPECT_EQ(registry_.read_value(RegistryRoot::CurrentUser, at(""), reg_narrow(c.name)),
              (RegistryValue{c.type, c.bytes}))
        << reg_narrow(c.name);
  }
  // The listing gives the same values, each once.
  const auto values = lists_.values(RegistryRoot::CurrentUser, at(""));
  ASSERT_TRUE(values);
  // Keyed by name, so this check does not depend on the order in which the registry lists the
  // values.
  std::map<std::string, RegistryValue> listed(values->begin(), values->end());
  ASSERT_EQ(listed.size(), std::size(cases));
  for (const Case& c : cases)
    EXPECT_EQ(listed[reg_narrow(c.name)], (RegistryValue{c.type, c.bytes})) << reg_narrow(c.name);
}

TEST_F(RegistryWin32, NonAsciiKeysNamesAndTextsAreUtf8AboveTheSeam) {
  // The last character lies outside the 16-bit range: two units in the registry, four bytes in
  // UTF-8. Reaching the key by key_utf8 therefore shows that surrogate pairs are converted as one
  // character.
  const std::wstring key = L"Schl\u00FCssel \u041A\u043B\u044E\u0447 \U0001F600";
  const std::string key_utf8 = "Schl\u00FCssel \u041A\u043B\u044E\u0447 \U0001F600";
  key_.set_text(key, L"\u0438\u043C\u044F", L"D:\\Spiele \u03A9\\\u0428\u0442\u0430\u043C");
  // Three units, the middle one a high surrogate with no partner.
  key_.set_text(key, L"lone", std::wstring_view(L"a\xD800z", 3));
  key_.add_key(key + L"\\\u00E9t\u00E9");

  const auto value =
      registry_.read_value(RegistryRoot::CurrentUser, at(key_utf8), "\u0438\u043C\u044F");
  ASSERT_TRUE(value);
  EXPECT_EQ(registry_text(*value), "D:\\Spiele \u03A9\\\u0428\u0442\u0430\u043C");
  // An unpaired surrogate stays in the raw bytes; the text rule replaces it.
  const auto lone = registry_.read_value(RegistryRoot::CurrentUser, at(key_utf8), "lone");
  ASSERT_TRUE(lone);
  // The fourth unit is the final NUL that set_text added; raw bytes are returned with it.
  EXPECT_EQ(lone->bytes, reg_wide_bytes(std::wstring_view(L"a\xD800z\0", 4)));
  // EF BF BD is U+FFFD, the replacement character, in UTF-8. The letters on both sides survive.
  EXPECT_EQ(registry_text(*lone), "a\xEF\xBF\xBDz");

  const auto values = lists_.values(RegistryRoot::CurrentUser, at(key_utf8));
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 2U);
  // Which of the two values the registry lists first is left open here.
  EXPECT_TRUE(values->at(0).first == "\u0438\u043C\u044F" ||
              values->at(1).first == "\u0438\u043C\u044F");
  // Subkeys are listed by their own name only, not by their path.
  EXPECT_EQ(lists_.subkeys(RegistryRoot::CurrentUser, at(key_utf8)),
            std::vector<std::string>{"\u00E9t\u00E9"});
  EXPECT_TRUE(registry_.key_exists(RegistryRoot::CurrentUser, at(key_utf8 + "\\\u00E9t\u00E9")));
}

TEST_F(RegistryWin32, MissingKeysAndValuesAreNone) {
  key_.set_text(L"present", L"a", L"value");
  key_.set_text(L"present", L"", L"default");

  EXPECT_TRUE(registry_.key_exists(RegistryRoot::CurrentUser, at("present")));
  EXPECT_FALSE(registry_.key_exists(RegistryRoot::CurrentUser, at("absent")));
  // First the key itself is missing, then only the value in a key that exists. Both read as none.
  EXPECT_EQ(registry_.read_value(RegistryRoot::CurrentUser, at("absent"), "a"), std::nullopt);
  EXPECT_EQ(registry_.read_value(RegistryRoot::CurrentUser, at("present"), "b"), std::nullopt);
  EXPECT_EQ(lists_.values(RegistryRoot::CurrentUser, at("absent")), std::nullopt);
  EXPECT_EQ(lists_.subkeys(RegistryRoot::CurrentUser, at("absent")), std::nullopt);
  // The empty name is the key's default value.
  EXPECT_EQ(registry_.read_value(RegistryRoot::CurrentUser, at("present"), ""),
            (RegistryValue{REG_SZ, reg_wide_bytes(std::wstring_view(L"default\0", 8))}));
  // A NUL would cut the name short at the system's edge and name another key or value.
  EXPECT_EQ(registry_.read_value(RegistryRoot::CurrentUser, at("present"), std::string("a\0b", 3)),
            std::nullopt);
  // The length of 2 is needed to keep the NUL in the path. Cut at the NUL, the path would name the
  // existing key "present", whose value "a" would then be found.
  EXPECT_EQ(
      registry_.read_value(RegistryRoot::CurrentUser, at("present") + std::string("\0x", 2), "a"),
      std::nullopt);
  EXPECT_FALSE(
      registry_.key_exists(RegistryRoot::CurrentUser, at("present") + std::string("\0x", 2)));
  EXPECT_EQ(lists_.values(RegistryRoot::CurrentUser, at("present") + std::string("\0x", 2)),
            std::nullopt);
  // A key without values or subkeys lists as empty, not as missing.
  key_.add_key(L"empty");
  // Compared with an empty list inside the optional, so a none result would fail here.
  EXPECT_EQ(lists_.values(RegistryRoot::CurrentUser, at("empty")),
            (std::vector<std::pair<std::string, RegistryValue>>{}));
  EXPECT_EQ(lists_.subkeys(RegistryRoot::CurrentUser, at("empty")), std::vector<std::string>{});
}

TEST_F(RegistryWin32, ListsKeepTheRegistrysOrderAndGrowPastLongNamesAndLargeData) {
  // The long name and the 100 KiB of data sit between short entries, so a listing has to cope with
  // both and then go on with small ones.
  const std::wstring long_name(2000, L'n');
  const std::string large(100 * 1024, '\x5A');
  key_.set_text(L"list", L"zeta", L"last written first");
  key_.set(L"list", long_name, REG_BINARY, large);
  key_.set_dword(L"list", L"alpha", 1);
  key_.set_text(L"list", L"Mid", L"m");
  // Created out of alphabetical order; the parent "list" already exists from the values above.
  for (const wchar_t* subkey : {L"list\\0001", L"list\\Properties", L"list\\0000", L"list\\b"})
    key_.add_key(subkey);

  const auto values = lists_.values(RegistryRoot::CurrentUser, at("list"));
  ASSERT_TRUE(values);
  std::vector<std::string> names;
  for (const auto& entry : *values)
    names.push_back(entry.first);
  const std::wstring raw_key = key_.wide_path() + L"\\list";
  std::vector<std::string> raw;
  for (const auto& name : raw_registry_names(HKEY_CURRENT_USER, raw_key, false))
    raw.push_back(reg_narrow(name));
  // The expected order is read straight from the system rather than written down, so the test does
  // not rest on how the registry happens to sort.
  EXPECT_EQ(names, raw);
  // Guards against both lists being empty, which would also compare equal.
  ASSERT_EQ(names.size(), 4U);
  for (const auto& entry : *values) {
    if (entry.first == reg_narrow(long_name))
      EXPECT_EQ(entry.second, (RegistryValue{REG_BINARY, large}));
    if (entry.first == "alpha")
      EXPECT_EQ(entry.second, (RegistryValue{REG_DWORD, std::string("\x01\0\0\0", 4)}));
  }
  EXPECT_EQ(registry_.read_value(RegistryRoot::CurrentUser, at("list"), reg_narrow(long_name)),
            (RegistryValue{REG_BINARY, large}));

  std::vector<std::string> raw_subkeys;
  for (const auto& name : raw_registry_names(HKEY_CURRENT_USER, raw_key, true))
    raw_subkeys.push_back(reg_narrow(name));
  const auto subkeys = lists_.subkeys(RegistryRoot::CurrentUser, at("list"));
  ASSERT_TRUE(subkeys);
  EXPECT_EQ(*subkeys, raw_subkeys);
  // A multiset keeps duplicates, so a subkey listed twice would fail even though order is ignored
  // here.
  EXPECT_EQ(std::multiset<std::string>(subkeys->begin(), subkeys->end()),
            (std::multiset<std::string>{"0000", "0001", "Properties", "b"}));
}

TEST_F(RegistryWin32, ReadsTheMachinesOwnVersionKeyInThe64BitView) {
  constexpr std::string_view kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  const wchar_t* raw_key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  EXPECT_TRUE(registry_.key_exists(RegistryRoot::LocalMachine, kVersionKey));
  EXPECT_FALSE(
      registry_.key_exists(RegistryRoot::LocalMachine, std::string(kVersionKey) + "\\KovraNone"));
  // Nothing is mapped in this test, so both the direct read and the seam see the machine's real
  // key.
  const auto build_raw = raw_registry_text(HKEY_LOCAL_MACHINE, raw_key, L"CurrentBuildNumber");
  ASSERT_TRUE(build_raw) << "the system names its build";
  const auto build =
      registry_.read_value(RegistryRoot::LocalMachine, kVersionKey, "CurrentBuildNumber");
  ASSERT_TRUE(build);
  // Ties the seam's own constant to the type the system reports for this text.
  EXPECT_EQ(build->type, kRegSz);
  EXPECT_EQ(registry_text(*build), reg_utf8(*build_raw));
  const auto subkeys = lists_.subkeys(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft");
  ASSERT_TRUE(subkeys);
  EXPECT_NE(std::ranges::find(*subkeys, "Windows NT"), subkeys->end());
}

// ---- the rules over the real registry -----------------------------------------------------------

// A bundle of fakes but for the real registry.
std::shared_ptr<const OsServices> with_the_real_registry(const test::FakeOs& fake) {
  // Works on a copy, so replacing the two registry members leaves the fake's own bundle as it was.
  // Programs started through the copy are still recorded by the fake, which the app link test
  // relies on.
  auto os = std::make_shared<OsServices>(*fake.services());
  const auto system = system_os_services();
  os->registry = system->registry;
  os->registry_lists = system->registry_lists;
  return os;
}

TEST_F(RegistryWin32, TheMachinesVersionLineAgreesWithItsRegistry) {
  const wchar_t* raw_key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  const auto build = raw_registry_text(HKEY_LOCAL_MACHINE, raw_key, L"CurrentBuildNumber");
  const auto display = raw_registry_text(HKEY_LOCAL_MACHINE, raw_key, L"DisplayVersion");
  DWORD ubr = 0;
  DWORD size = sizeof ubr;
  // The update revision may be missing; the expected line then shows "?" in its place.
  const bool has_ubr = ::RegGetValueW(HKEY_LOCAL_MACHINE, raw_key, L"UBR", RRF_RT_REG_DWORD,
                                      nullptr, &ubr, &size) == ERROR_SUCCESS;
  ASSERT_TRUE(build);
  // Builds above 21999 count as Windows 11: 22631 gives "Windows 11" and 19045 gives "Windows 10".
  // A missing display version leaves an empty text between its two spaces.
  const unsigned long number = std::wcstoul(build->c_str(), nullptr, 10);
  const std::string expected = std::string(number > 21999 ? "Windows 11" : "Windows 10") + " " +
                               (display ? reg_utf8(*display) : "") + " (build " + reg_utf8(*build) +
                               "." + (has_ubr ? std::to_string(ubr) : "?") + ")";
  test::FakeOs fake;
  const auto lines = windows_version_text(*with_the_real_registry(fake));
  ASSERT_FALSE(lines.empty());
  // Only the first line is compared, since the expected text is built for that line alone.
  EXPECT_EQ(lines.front(), (std::pair<std::string, std::string>{"windows", expected}));
}

TEST_F(RegistryWin32, SteamFolderAndAccountComeFromTheCurrentUsersKeys) {
  TempDir dir;
  // The non-ASCII folder name checks that the path survives the way from UTF-16 through UTF-8 and
  // back to a file path.
  const std::filesystem::path steam = dir.path() / L"Steam \u00DC \u041A";
  test::write_file(steam / "steam.exe", "");
  ASSERT_TRUE(key_.map_predefined(HKEY_CURRENT_USER, L"user"));
  key_.set_text(L"user\\Software\\Valve\\Steam", L"SteamPath", steam.wstring());
  // Stored as big-endian 00 00 30 39, which is 0x3039, or 12345. Read in the wrong byte order it
  // would give another number.
  key_.set(L"user\\Software\\Valve\\Steam\\ActiveProcess", L"ActiveUser", REG_DWORD_BIG_ENDIAN,
           std::string("\x00\x00\x30\x39", 4));

  test::FakeOs fake;
  const auto os = with_the_real_registry(fake);
  EXPECT_EQ(find_steam_dir(*os, std::nullopt), steam);
  EXPECT_EQ(active_steam_user(*os), 12345U);
  // Replaces the same value with a little-endian one, so both number types are read through one
  // rule.
  key_.set_dword(L"user\\Software\\Valve\\Steam\\ActiveProcess", L"ActiveUser", 7);
  EXPECT_EQ(active_steam_user(*os), 7U);
}

TEST_F(RegistryWin32, ProxyAndDocumentsComeFromTheCurrentUsersKeys) {
  ASSERT_TRUE(key_.map_predefined(HKEY_CURRENT_USER, L"user"));
  test::FakeOs fake;
  // Set only in the fake's environment, so the documents path below can be expanded only if the
  // rule takes variables from the bundle and not from the process.
  fake.machine->env["KOVRA_DOCS"] = "D:\\Users\\\u03A9";
  const auto os = with_the_real_registry(fake);
  // The mapped user key is still empty here, so none means "nothing known" and differs from the
  // false expected once the settings exist.
  EXPECT_EQ(read_proxy_settings(*os), std::nullopt) << "no Internet Settings key";
  EXPECT_EQ(documents_folder(*os), std::nullopt);

  const std::wstring internet =
      L"user\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  key_.set_dword(internet, L"ProxyEnable", 1);
  key_.set_text(internet, L"ProxyServer", L"  ");
  // Enabled, but a server of blanks counts as no proxy.
  EXPECT_EQ(read_proxy_settings(*os), false);
  key_.set_text(internet, L"ProxyServer", L"proxy.example:8080");
  EXPECT_EQ(read_proxy_settings(*os), true);
  key_.set_dword(internet, L"ProxyEnable", 0);
  // The server text is still stored; the switch alone turns the answer to false.
  EXPECT_EQ(read_proxy_settings(*os), false);
  key_.set_text(internet, L"AutoConfigURL", L"http://wpad/wpad.dat");
  // A configuration address counts as a proxy even while ProxyEnable is 0.
  EXPECT_EQ(read_proxy_settings(*os), true);

  key_.set_text(L"user\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                L"Personal", L"%KOVRA_DOCS%\\Documents", REG_EXPAND_SZ);
  EXPECT_EQ(documents_folder(*os), "D:\\Users\\\u03A9\\Documents");
}

TEST_F(RegistryWin32, MachineFactsAndFirewallRulesComeFromTheMachinesKeys) {
  ASSERT_TRUE(key_.map_predefined(HKEY_LOCAL_MACHINE, L"machine"));
  // Mapped as well, so lookups under the current user meet the test's empty key and not the
  // settings of whoever runs the test.
  ASSERT_TRUE(key_.map_predefined(HKEY_CURRENT_USER, L"user"));
  const std::wstring version = L"machine\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  key_.set_text(version, L"CurrentBuildNumber", L"22631");
  key_.set_dword(version, L"UBR", 2861);
  key_.set_text(version, L"DisplayVersion", L"23H2");
  const std::wstring display =
      L"machine\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
  // Only this subkey should yield a graphics line. 0001 has no description, and Properties has one
  // but is not a numbered adapter key; neither appears in the expected list.
  key_.set_text(display + L"\\0000", L"DriverDesc", L"Display \u00DC");
  key_.set_text(display + L"\\0000", L"DriverVersion", L"31.0.1");
  key_.set_text(display + L"\\0000", L"DriverDate", L"1-2-2024");
  key_.set_text(display + L"\\0001", L"DriverVersion", L"no description");
  key_.set_text(display + L"\\Properties", L"DriverDesc", L"not an adapter");
  // The first text is a single blank and the second names a page file, so the rule must look past
  // the blank entry to report "on".
  key_.set(L"machine\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
           L"PagingFiles", REG_MULTI_SZ,
           reg_wide_bytes(std::wstring_view(L" \0?:\\pagefile.sys\0\0", 20)));
  const std::wstring rules =
      L"machine\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\"
      L"FirewallRules";
  key_.set_text(rules, L"rule-b", L"v2.30|Action=Block|App=%GAME%\\DayZ_x64.exe|");
  key_.set_text(rules, L"rule-a", L"v2.30|Action=Allow|");
  // A value that is not text must be left out of the rules, which is why two texts are expected
  // from three values.
  key_.set_dword(rules, L"not text", 1);

  test::FakeOs fake;
  fake.machine->env["GAME"] = "C:\\Games\\DayZ";
  const auto os = with_the_real_registry(fake);
  EXPECT_EQ(page_file_state(*os), true);
  EXPECT_EQ(windows_version_text(*os),
            (std::vector<std::pair<std::string, std::string>>{
                {"windows", "Windows 11 23H2 (build 22631.2861)"},
                {"graphics", "Display \u00DC, driver 31.0.1 of 1-2-2024"},
                {"page file", "on"},
            }));
  // In the order the registry lists them; the policy key is absent and skipped.
  std::vector<std::string> expected;
  // The direct read also goes through the mapped HKEY_LOCAL_MACHINE, so it lists the test's rules.
  // The %GAME% in rule-b is expected already expanded from the fake's environment.
  for (const auto& name : raw_registry_names(HKEY_LOCAL_MACHINE,
                                             L"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\"
                                             L"Parameters\\FirewallPolicy\\FirewallRules",
                                             false)) {
    if (name == L"rule-b")
      expected.push_back("v2.30|Action=Block|App=C:\\Games\\DayZ\\DayZ_x64.exe|");
    if (name == L"rule-a")
      expected.push_back("v2.30|Action=Allow|");
  }
  // Makes sure the direct read found both rules; otherwise two empty lists could agree.
  ASSERT_EQ(expected.size(), 2U);
  EXPECT_EQ(firewall_rule_texts(*os), expected);
}

TEST_F(RegistryWin32, AnAppLinkOpensOnlyWhenItsSchemeHasAHandler) {
  // The mapped classes key starts empty, so the scheme has no handler here even if the machine has
  // one installed.
  ASSERT_TRUE(key_.map_predefined(HKEY_CLASSES_ROOT, L"classes"));
  test::FakeOs fake;
  const auto os = with_the_real_registry(fake);
  // The same call is made twice with only the handler added in between. It succeeds both times, so
  // what differs is the link handed over, not the result.
  ASSERT_TRUE(open_link(*os, "discord://invite/kovra", "https://example.org/join"));
  key_.set_text(L"classes\\discord\\shell\\open\\command", L"", L"\"C:\\app.exe\" \"%1\"");
  ASSERT_TRUE(open_link(*os, "discord://invite/kovra", "https://example.org/join"));
  const auto spawned = fake.programs->spawned();
  ASSERT_EQ(spawned.size(), 2U);
  // The link is the last argument of the started program: first the web address as fallback, then
  // the app link once the open command exists.
  EXPECT_EQ(spawned[0].args.back(), "https://example.org/join");
  EXPECT_EQ(spawned[1].args.back(), "discord://invite/kovra");
}

}  // namespace
}  // namespace kovra::platform
