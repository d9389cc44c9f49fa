#pragma once

// The Windows facilities of the services bundle, each made in a file of its own.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/os_services.h"

namespace kovra::platform {

// GetSystemDirectoryW's answer: System32 of the Windows folder (os_services.cpp).
[[nodiscard]] std::optional<std::filesystem::path> windows_system_folder();

// The machine facilities of the bundle (machine_services.cpp).
void add_machine_services(OsServices& os);

// An environment value that is valid UTF-8; none when unset (machine_services.cpp).
[[nodiscard]] std::optional<std::string> environment_text(std::string_view name);

// ShellExecuteExW with the "open" verb for the address, on a thread of its own, waiting at most
// `wait` for the shell's answer: a call still running then counts as having opened it, as a
// handler still running does (address_open.cpp).
[[nodiscard]] std::expected<void, PlatformError> shell_open_address(std::string_view address,
                                                                    std::chrono::milliseconds wait);

[[nodiscard]] std::shared_ptr<const Registry> win32_registry();               // registry.cpp
[[nodiscard]] std::shared_ptr<const RegistryLists> win32_registry_lists();    // registry.cpp
[[nodiscard]] std::shared_ptr<const Processes> win32_processes();             // processes.cpp
[[nodiscard]] std::shared_ptr<const LibraryLoader> win32_library_loader();    // library_loader.cpp
[[nodiscard]] std::shared_ptr<const IpHelper> win32_ip_helper();              // ip_helper.cpp
[[nodiscard]] std::shared_ptr<const IcmpEcho> win32_icmp_echo();              // icmp.cpp
[[nodiscard]] std::shared_ptr<const Wlan> win32_wlan();                       // wlan.cpp
[[nodiscard]] std::shared_ptr<const ServiceControl> win32_service_control();  // services.cpp
[[nodiscard]] std::shared_ptr<const EventLog> win32_event_log();              // event_log.cpp
[[nodiscard]] std::shared_ptr<const Elevation> win32_elevation();             // elevation.cpp

}  // namespace kovra::platform
