/*
 * Decides whether a downloaded catalog replaces the stored one, and raises the accepted revisions
 * of the catalog and of each server's passport. Storing a catalog and accepting its revision are
 * separate steps: store_catalog_job writes the signed file alone, and commit_catalog_revision
 * raises the number later. Both commits check for a rollback, write the revisions file and then
 * update the state, all under revisions_lock, so a failed write leaves the state's revisions as
 * they were. Where both locks are needed, documents_lock comes first.
 */
#include "runtime/coordinator/documents/catalog_commit.h"

#include "core/json/log_form.h"
#include "core/snapshot/errors_json.h"
#include "platform/storage/stored_records.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"

#include <utility>

namespace kovra::runtime {

namespace {

core::DocumentError state_unavailable(std::string detail) {
  return core::DocumentError::StateUnavailable{std::move(detail)};
}

// Writes `revisions` as the guard and, once it is on disk, as the state's revisions.
std::expected<void, core::DocumentError> save_guard(Coordinator& coordinator,
                                                    const platform::PlatformContext& context,
                                                    core::Revisions revisions) {
  // The whole record is written, not one entry, so callers hold revisions_lock from their read of
  // the revisions up to here. Otherwise two commits could each write a copy that lacks the other's
  // change.
  auto saved = platform::save_revisions(context.data_dir(), revisions, coordinator.wall());
  if (!saved) {
    return std::unexpected(state_unavailable(core::error_display_text(std::move(saved.error()))));
  }
  coordinator.with_state(
      [&](CoordinatorState& state) { server_list_area(state).revisions = std::move(revisions); });
  return {};
}

// The state's revisions as they are now: another task may have changed them since the caller's
// first look.
core::Revisions fresh_revisions(Coordinator& coordinator) {
  return coordinator.with_state(
      [](const CoordinatorState& state) { return server_list_area(state).revisions; });
}

}  // namespace

std::expected<std::optional<platform::SignedFile>, platform::PlatformError> read_stored_catalog(
    const std::filesystem::path& data_dir) {
  return platform::read_signed_file(platform::data_file(data_dir, platform::kCatalogFile));
}

// The signature is a view into `file`, not a copy, so `file` must outlive the result. A missing
// signature stays none rather than becoming an empty text.
core::SignedBody signed_body_of(const platform::SignedFile& file) {
  return core::SignedBody{
      .body = file.body,
      .signature = file.sig ? std::optional<std::string_view>(*file.sig) : std::nullopt};
}

// Both fields are read under one hold of the state lock, so they belong to the same moment.
RevisionsCopy copy_revisions(Coordinator& coordinator) {
  return coordinator.with_state([](const CoordinatorState& state) {
    return RevisionsCopy{.revisions = server_list_area(state).revisions,
                         .unavailable = server_list_area(state).revisions_unavailable};
  });
}

std::expected<void, core::DocumentError> commit_catalog_revision(Coordinator& coordinator,
                                                                 const RevisionsCopy& before,
                                                                 std::uint64_t revision) {
  if (before.unavailable) {
    // Writing now would replace the guard on disk, which could not be read, with one that
    // remembers nothing: an older catalog would pass at the next start.
    return std::unexpected(state_unavailable(*before.unavailable));
  }
  if (before.revisions.catalog == revision) {
    return {};
  }
  async::MutexLock guard(coordinator.revisions_lock);
  // Read again under the lock, because `before` may be stale. With 7 in `before`, 8 to commit and
  // 9 committed meanwhile, a check against 7 would pass and lower the record to 8; the check
  // against 9 refuses it.
  core::Revisions revisions = fresh_revisions(coordinator);
  if (auto fine = core::rollback_check(revision, revisions.catalog); !fine) {
    return fine;
  }
  revisions.catalog = revision;
  return save_guard(coordinator, coordinator.context(), std::move(revisions));
}

CatalogStoreResult store_catalog_job(Coordinator& coordinator,
                                     const platform::PlatformContext& context,
                                     const platform::SignedFile& download) {
  async::MutexLock documents(coordinator.documents_lock);
  const RevisionsCopy before = copy_revisions(coordinator);
  if (before.unavailable) {
    return PassportFetchStatus{
        PassportFetchStatus::FetchFailed{core::log_form(state_unavailable(*before.unavailable))}};
  }
  // A stored catalog that cannot be read is no reason to keep a good download out.
  auto stored_read = read_stored_catalog(context.data_dir());
  // Stays none both when no catalog is stored and when reading it failed. Once set it refers to
  // the text in `stored_read`, which must live until the check is done.
  std::optional<core::SignedBody> stored;
  if (stored_read && *stored_read) {
    stored = signed_body_of(**stored_read);
  }
  const auto& config = coordinator.config;
  auto check = core::check_new_catalog(signed_body_of(download), stored, config.document_keys,
                                       before.revisions.catalog, config.min_catalog_revision,
                                       coordinator.wall().unix_now());
  if (auto* refused = std::get_if<core::CatalogCheck::Refused>(&check.value)) {
    return passport_fetch_status("catalog", refused->error);
  }
  // Neither refused nor accepted means there is nothing to keep, which is an ordinary outcome and
  // not a failure.
  auto* accepted = std::get_if<core::CatalogCheck::Accepted>(&check.value);
  if (accepted == nullptr) {
    return CatalogUnchanged{};
  }
  auto saved = platform::write_signed_file(
      platform::data_file(context.data_dir(), platform::kCatalogFile), download);
  if (!saved) {
    return PassportFetchStatus{
        PassportFetchStatus::FetchFailed{core::error_display_text(std::move(saved.error()))}};
  }
  return CatalogStored{accepted->pointer.revision};
}

std::expected<void, core::DocumentError> commit_passport_revision_job(
    Coordinator& coordinator, std::string_view server_id, std::uint64_t revision, bool store,
    const platform::PlatformContext& context, const platform::SignedFile& passport) {
  // Taken before the revisions are copied, so this copy is already current and needs no second
  // read as in commit_catalog_revision.
  async::MutexLock guard(coordinator.revisions_lock);
  RevisionsCopy current = copy_revisions(coordinator);
  if (current.unavailable) {
    // A guard written now would hold this passport alone: the catalog and the passports accepted
    // before would all pass again at the next start.
    return std::unexpected(state_unavailable(*current.unavailable));
  }
  core::Revisions revisions = std::move(current.revisions);
  const auto known = revisions.passports.find(std::string(server_id));
  // A server without an entry passes none to the check, not 0, so a first passport is told apart
  // from one accepted at revision 0.
  const auto accepted =
      known == revisions.passports.end() ? std::nullopt : std::optional(known->second);
  if (auto fine = core::rollback_check(revision, accepted); !fine) {
    return fine;
  }
  // The passport goes to disk before its revision. If the second write fails, going from 4 to 5
  // leaves passport 5 beside a record of 4, which still passes the check; the other order could
  // leave passport 4 beside a record of 5, which would be refused as a rollback.
  if (store) {
    auto saved = platform::save_passport(context.data_dir(), server_id, passport);
    if (!saved) {
      return std::unexpected(state_unavailable(core::error_display_text(std::move(saved.error()))));
    }
  }
  revisions.passports[std::string(server_id)] = revision;
  return save_guard(coordinator, context, std::move(revisions));
}

}  // namespace kovra::runtime
