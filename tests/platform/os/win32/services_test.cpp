#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/context/pc_facts.h"
#include "platform/os/os_services.h"
#include "platform/storage/files.h"

namespace kovra::platform {
namespace {

const OsServices& service_os() {
  return *system_os_services();
}

constexpr wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\Services\\";

// The start type the service database keeps for the service, read beside the service manager.
std::optional<DWORD> stored_start_type(const std::wstring& service) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, (kServicesKey + service).c_str(), L"Start",
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool service_installed(const std::wstring& service) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kServicesKey + service).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

// The remote procedure call service is part of every Windows (and of Wine).
TEST(Win32ServiceControl, ASystemServiceIsFoundWithItsStateAndConfiguration) {
  const auto facts = service_os().services->query("RpcSs");
  ASSERT_TRUE(facts);
  const auto* found = std::get_if<ServiceFacts::Found>(&facts->value);
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(found->state);
  EXPECT_GE(*found->state, static_cast<std::uint32_t>(SERVICE_STOPPED));
  EXPECT_LE(*found->state, static_cast<std::uint32_t>(SERVICE_PAUSED));
  ASSERT_TRUE(found->config);
  EXPECT_EQ(stored_start_type(L"RpcSs"), found->config->start_type);
  // The program path comes back as text that names the service's real program file.
  const std::string program = service_program(found->config->binary_path);
  EXPECT_TRUE(std::filesystem::is_regular_file(text_path(program))) << found->config->binary_path;
  // Service names ignore letter case. (Its state may change meanwhile: another program can start
  // it.)
  const auto again = service_os().services->query("rpcss");
  ASSERT_TRUE(again);
  const auto* found_again = std::get_if<ServiceFacts::Found>(&again->value);
  ASSERT_NE(found_again, nullptr);
  EXPECT_EQ(found_again->config, found->config);
}

TEST(Win32ServiceControl, AnUnknownServiceIsMissingAndAnInvalidNameGivesNothing) {
  EXPECT_EQ(service_os().services->query("KovraNoSuchService"),
            ServiceFacts{ServiceFacts::Missing{}});
  // Backslashes are not allowed in service names: the service cannot be opened, which is not the
  // same as its absence.
  EXPECT_EQ(service_os().services->query("Kovra\\Service"), std::nullopt);
}

// The anti-cheat service check over the real service manager.
TEST(Win32ServiceControl, TheAntiCheatServiceReadsAsMissingWhereItIsNotInstalled) {
  if (service_installed(L"BEService"))
    GTEST_SKIP() << "the anti-cheat service is installed on this machine";
  EXPECT_EQ(battleye_service_state(service_os()), core::BattlEyeServiceState::Missing);
}

}  // namespace
}  // namespace kovra::platform
