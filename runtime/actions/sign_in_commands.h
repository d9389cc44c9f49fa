#pragma once

// Sign-in with the Steam account through the community site, and sign-out. `sign_in` starts one
// attempt (random state and verifier, a loopback listener, the site's start address in the
// browser) and hands it to the sign-in task, also when no browser opened or the browser's opener
// has not answered within 10 s: the player may then open the address by hand, and the attempt
// waits for that as for the browser. The snapshot shows where the attempt stands (the browser being
// opened, opened, or the address handed out), moved on before the command answers. `sign_out`
// forgets the key at once, removes the key file and then tells the site. The key itself is never
// logged.

#include "core/records/settings.h"
#include "runtime/actions/command_frame.h"
#include "runtime/community/account_port.h"

#include <asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>

namespace kovra::runtime {

// The start address when the system opened no browser for it or did not say within 10 s, for the
// player to open by hand; none when a browser opened.
using SignInAnswer = std::expected<std::optional<std::string>, core::Problem>;

[[nodiscard]] asio::awaitable<SignInAnswer> sign_in(AccountPort port, core::Language language);

[[nodiscard]] asio::awaitable<ActionResult> sign_out(AccountPort port);

}  // namespace kovra::runtime
