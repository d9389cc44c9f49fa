// Feeds arbitrary bytes to the readers of the launcher's own state files: "settings.json", the
// launch journal, the accepted revisions and the news read marks. Whatever the bytes, each read
// gives the record or one failure pointing into the text; the start-up readers that never fail
// give the file's record or their fallback; a record that reads is written back as its stored file
// (indented, one final line feed), which reads as the same record and is judged readable, so a
// save never keeps it aside as unreadable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "core/records/settings.h"
#include "core/records/settings_json.h"
#include "core/records/state_files.h"
#include "core/records/state_files_json.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
namespace json = core::json;
using kovra::fuzz::check;

template <class T, class Read>
void read_state_file(std::string_view text, Read read) {
  const auto record = read(text);
  check(core::judge_existing_file<T>(text) ==
        (record ? core::ExistingFile::Readable : core::ExistingFile::Unreadable));
  if (!record) {
    kovra::fuzz::check_position(text, record.error());
    return;
  }
  const std::string stored = json::to_stored_file(*record);
  check(stored.ends_with("}\n") && !stored.ends_with("\n\n"));
  const auto again = read(stored);
  check(again.has_value() && *again == *record);
  check(!core::keep_before_save(core::judge_existing_file<T>(stored)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  read_state_file<core::Settings>(text, core::settings_from_bytes);
  read_state_file<core::LaunchIntent>(text, core::launch_intent_from_bytes);
  read_state_file<core::Revisions>(text, core::revisions_from_bytes);
  read_state_file<core::ReadState>(text, core::read_state_from_bytes);

  const auto settings = core::settings_from_bytes(text);
  check(core::settings_or_defaults(text) ==
        (settings ? *settings : core::unusable_file_settings()));
  if (settings) {
    check(core::settings_file_text(*settings) == json::to_stored_file(*settings));
  }
  const auto marks = core::read_state_from_bytes(text);
  check(core::read_state_or_empty(text) == (marks ? *marks : core::ReadState{}));
  if (const auto revisions = core::revisions_from_bytes(text))
    check(core::revisions_from_bytes(core::serialize_revisions(*revisions)) == revisions);
  if (const auto intent = core::launch_intent_from_bytes(text))
    check(core::launch_intent_from_bytes(core::serialize_launch_intent(*intent)) == intent);
  if (marks)
    check(core::read_state_from_bytes(core::serialize_read_state(*marks)) == marks);
  return 0;
}
