#pragma once

// Rules for server entries and server lists: the check of one entry, the display-text rule, the
// compiled-in list, merging the catalog's list with the user's, the profile name and the game's
// command-line arguments.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/text_rules.h"
#include "core/records/user_config.h"
#include "core/snapshot/errors.h"

namespace kovra::core {

// 1 to `max_length` characters, each an ASCII letter, an ASCII digit, "_" or "-".
[[nodiscard]] bool is_plain_id(std::string_view text, std::size_t max_length);

// A server id: a plain id of at most 64 characters.
[[nodiscard]] bool is_server_id(std::string_view text);

// An IPv6 address in the standard text form: no brackets, zone or port.
[[nodiscard]] bool is_ipv6_text(std::string_view text);

// A display text (a server's name or password): 1 to 64 characters, none of them a control
// character or a double quote. Refused as BAD_TEXT naming `field`.
[[nodiscard]] std::expected<void, ConfigError> check_text_field(std::string_view field,
                                                                std::string_view value);

// The first fault of the entry, checked in the order id, name, host, ports, password, keys.
[[nodiscard]] std::expected<void, ConfigError> validate_server_entry(const Server& server);

// The compiled-in list, a JSON array of entries; its entries are checked when merged.
[[nodiscard]] std::expected<std::vector<Server>, ConfigError> load_builtin_catalog(
    std::string_view text);

// `first` (the catalog or the compiled-in list), then `second` (the user's "servers.json"). A later
// entry with an earlier id overrides it in place, but keeps the earlier showcase key and passport
// address, keeps the earlier passport key unless it brings its own, and can only raise the minimum
// passport revision.
[[nodiscard]] std::expected<std::vector<Server>, ConfigError> merge_server_lists(
    const std::vector<Server>& first, const std::vector<Server>& second);

// The trimmed name, or why it cannot be the player's name in the game.
[[nodiscard]] std::expected<std::string, ProfileNameError> check_profile_name(
    std::string_view text);

// The game's arguments for joining `server`, one text each. Quoting for a command line is the
// platform's business, where the command line is built.
[[nodiscard]] std::vector<std::string> game_launch_arguments(
    const Server& server, const std::optional<std::string>& profile_name);

}  // namespace kovra::core
