/*
 * Ties the fields of Server and UserConfig to their JSON keys for the reader and writer, which
 * pick an overload by the record's Tag. A server entry must give id, name, host and port; its
 * other keys, and both keys of UserConfig, may be absent.
 */
#pragma once

// Declarations of the records and enums of user_config.h (core/json/declare.h): include where they
// are read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/records/user_config.h"

namespace kovra::core {

inline const auto& describe(json::Tag<Server>) {
  // Built on the first call and shared by reference afterwards. The defaults repeat the member
  // initialisers of Server: change both together, or a parsed entry would differ from one built in
  // code.
  static const auto d = json::record<Server>(
      "Server", json::kept_out(&Server::passport_url, &Server::showcase_key),
      json::required("id", &Server::id), json::required("name", &Server::name),
      json::required("host", &Server::host), json::required("port", &Server::port),
      json::with_default("query_port", &Server::query_port, kDefaultQueryPort),
      json::with_default("password", &Server::password, std::nullopt),
      json::with_default("passport_key", &Server::passport_key, std::nullopt),
      json::with_default("min_passport_revision", &Server::min_passport_revision, std::uint64_t{0}),
      json::with_default("update_grace_minutes", &Server::update_grace_minutes,
                         kDefaultUpdateGraceMinutes));
  return d;
}

inline const auto& describe(json::Tag<UserConfig>) {
  static const auto d = json::record<UserConfig>(
      "UserConfig", json::with_default("profile_name", &UserConfig::profile_name, std::nullopt),
      json::with_default("servers", &UserConfig::servers, std::vector<Server>{}));
  return d;
}

}  // namespace kovra::core
