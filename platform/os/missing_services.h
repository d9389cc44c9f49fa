#pragma once

// The answers of facilities that the system the launcher runs on does not have (yet): what the
// system itself answers when one is missing.

#include "platform/os/os_services.h"

namespace kovra::platform {

class MissingRegistry final : public Registry {
 public:
  std::optional<RegistryValue> read_value(RegistryRoot, std::string_view,
                                          std::string_view) const override {
    return std::nullopt;
  }
  bool key_exists(RegistryRoot, std::string_view) const override { return false; }
};

class MissingRegistryLists final : public RegistryLists {
 public:
  std::optional<std::vector<std::pair<std::string, RegistryValue>>> values(
      RegistryRoot, std::string_view) const override {
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> subkeys(RegistryRoot, std::string_view) const override {
    return std::nullopt;
  }
};

// The helper reports Steam's client library as missing before it looks for the file.
class MissingLibraryLoader final : public LibraryLoader {
 public:
  bool supported() const override { return false; }
  std::expected<std::shared_ptr<LoadedLibrary>, PlatformError> load(
      const std::filesystem::path&) const override {
    return std::unexpected(PlatformError::of(
        ErrorKind::NotFound, "Steam's client library cannot be loaded on this system"));
  }
};

class MissingWlan final : public Wlan {
 public:
  std::optional<std::uint32_t> signal_quality(std::uint32_t) const override { return std::nullopt; }
};

// Every service query fails as an unreachable manager does.
class MissingServiceControl final : public ServiceControl {
 public:
  std::optional<ServiceFacts> query(std::string_view) const override { return std::nullopt; }
};

class MissingEventLog final : public EventLog {
 public:
  std::unique_ptr<EventCursor> query(std::string_view, std::string_view) const override {
    return nullptr;
  }
};

class MissingElevation final : public Elevation {
 public:
  ElevatedRun run(const std::filesystem::path&, std::string_view, const std::filesystem::path&,
                  std::uint32_t) const override {
    return {ElevatedRun::NotStarted{kErrorNotSupported}};
  }
};

}  // namespace kovra::platform
