#pragma once

// Sign-in with the Steam account through the community site, and sign-out. `sign_in` starts one
// attempt (random state and verifier, a loopback listener, the site's start address in the
// browser) and hands it to the sign-in task; `sign_out` forgets the key at once, removes the key
// file and then tells the site. The key itself is never logged.

#include "core/records/settings.h"
#include "runtime/actions/command_frame.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<ActionResult> sign_in(std::shared_ptr<Coordinator> coordinator,
                                                    core::Language language);

[[nodiscard]] asio::awaitable<ActionResult> sign_out(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
