/*
 * Forwards the passport step's requests to the coordinator's functions and starts tasks that
 * report back through the port. The calls that answer at once work on a coordinator reference,
 * while the retrying coroutines get the shared pointer, as they can outlast the call. spawn is the
 * exception to plain forwarding: it wraps the undo so that it holds the coordinator only weakly.
 */
#include "runtime/passport/passport_port.h"

#include "runtime/async/spawn.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/state/passport_checks.h"
#include "runtime/passport/passport_fetch.h"

#include <memory>
#include <utility>

namespace kovra::runtime {

asio::awaitable<OpResult<PassportPair>> PassportPort::read_passports(std::string server_id,
                                                                     bool has_passport_url) const {
  return retry_read_passports(shared(), std::move(server_id), has_passport_url);
}

std::expected<core::AcceptedPassport, core::DocumentError> PassportPort::accept_passport(
    const platform::SignedFile& document, const core::PassportContext& context) const {
  // The check goes through the coordinator's own passport_checks, not through with_areas, so
  // callers must not expect it to read the server list.
  return coordinator().passport_checks->accept(document, context);
}

PassportCheck PassportPort::check_passport(const core::Server& server,
                                           std::string_view passport_url,
                                           std::string_view passport_key,
                                           std::optional<std::uint64_t> accepted_revision,
                                           bool stored_accepted) const {
  return check_server_passport(coordinator(), server, passport_url, passport_key, accepted_revision,
                               stored_accepted);
}

void PassportPort::postpone_passport_check(std::string_view server_id,
                                           std::string_view passport_url,
                                           std::string_view passport_key,
                                           std::uint64_t min_passport_revision) const {
  postpone_server_passport_check(coordinator(), server_id, passport_url, passport_key,
                                 min_passport_revision);
}

asio::awaitable<std::expected<void, core::DocumentError>> PassportPort::commit_passport(
    PassportCommit commit) const {
  return retry_commit_selected_passport(shared(), std::move(commit));
}

asio::awaitable<void> PassportPort::fetch_passport(core::Server server, std::string pointer_url,
                                                   std::string passport_key,
                                                   std::optional<std::uint64_t> accepted,
                                                   bool accepted_kept,
                                                   std::uint64_t fetch_seq) const {
  // The qualified name is needed: inside the class, fetch_passport means this member, which takes
  // no port. The port is copied into the coroutine, so the task does not depend on the lifetime of
  // this object.
  return runtime::fetch_passport(*this, std::move(server), std::move(pointer_url),
                                 std::move(passport_key), accepted, accepted_kept, fetch_seq);
}

void PassportPort::spawn(const asio::any_io_executor& ex, asio::awaitable<void> task,
                         std::string name, std::function<void(const PassportAreas&)> undo) const {
  // A strong pointer captured in the undo would keep the coordinator alive for as long as the
  // task's handler exists.
  std::weak_ptr<Coordinator> weak = shared();
  async::spawn(ex, std::move(task), std::move(name), fault_log(),
               [weak = std::move(weak), undo = std::move(undo)] {
                 // Locking once and testing the result keeps the coordinator alive until the undo
                 // has finished; testing for expiry first and locking later would leave a gap in
                 // between.
                 const auto coordinator = weak.lock();
                 if (!coordinator) {
                   return;
                 }
                 // A new port is built from the locked pointer, because the one that called spawn
                 // may no longer exist. undo must hold a function, as it is handed on without a
                 // test.
                 PassportPort(coordinator).with_areas(undo);
               });
}

}  // namespace kovra::runtime
