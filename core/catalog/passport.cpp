/*
 * Reads the pointer that goes with a server's passport, derives the addresses of one numbered
 * revision and its signature, and decides whether a signed passport is acceptable.
 * check_passport_head builds on accept_passport and adds the comparison with the pointer's
 * revision. The checks run in a fixed order and the first failure becomes the error. No state is
 * kept here: the key, the expected server and the revision limits arrive in the PassportContext.
 */
#include "core/catalog/passport.h"

#include <fmt/format.h>

#include "core/encoding/debug_text.h"
#include "core/encoding/utf8.h"
#include "core/json/json.h"

namespace kovra::core {
namespace {

constexpr std::size_t kMaxPointer = 1024;
constexpr std::size_t kMaxBuild = 64;
constexpr std::size_t kMaxMods = 256;

// 1 to 64 bytes without C0 or C1 controls (spaces are fine).
bool is_build_text(std::string_view build) {
  // The size is in bytes, so characters outside ASCII use up the limit faster.
  if (build.empty() || build.size() > kMaxBuild)
    return false;
  for (std::size_t i = 0; i < build.size();) {
    // Controls are tested on decoded code points, not bytes: U+00C0 is encoded as C3 80, and its
    // second byte alone would look like a C1 control. Malformed UTF-8 and DEL (0x7f) are refused
    // as well.
    const auto c = utf8_decode(build, i);
    if (!c || c->code_point <= 0x1f || (c->code_point >= 0x7f && c->code_point <= 0x9f))
      return false;
    i += c->length;
  }
  return true;
}

std::expected<void, DocumentError> check_mods(const std::vector<PassportMod>& mods) {
  if (mods.empty())
    return std::unexpected(DocumentError::Empty{});
  if (mods.size() > kMaxMods)
    return std::unexpected(DocumentError::TooMany{});
  for (std::size_t i = 0; i < mods.size(); ++i) {
    const PassportMod& mod = mods[i];
    // The number is parsed only as a check; the mod keeps its id as text.
    if (!parse_decimal_u64(mod.id))
      return std::unexpected(bad_field("id: " + debug_quoted(mod.id)));
    if (!parse_decimal_u64(mod.manifest))
      return std::unexpected(bad_field("manifest: " + debug_quoted(mod.manifest)));
    std::size_t position = 0;
    // Only the mods before this one are searched, so with ids 7, 8, 7 the third is reported. The
    // cap above limits this to 256 * 255 / 2 = 32640 pairs. The position found is not used.
    if (find_equal_text(std::span(mods.data(), i), position, mod.id)) {
      return std::unexpected(DocumentError::Duplicate{mod.id});
    }
  }
  return {};
}

// A passport whose format is newer than ours: is it, by what can still be read, the one expected?
DocumentError look_at_newer_format(std::string_view body, const PassportContext& context,
                                   std::uint64_t pointer_revision, DocumentError unknown_schema) {
  // Each path out of here is an error, so a newer format is never accepted. The caller's
  // unknown-schema error comes back only if the server, the revision and the revision limits all
  // fit; otherwise the more specific mismatch replaces it.
  const auto value = json::parse(body);
  if (!value)
    return DocumentError::NotJson{};
  const json::Value* server = value->find("server");
  const auto* server_text = server != nullptr ? server->get_if<std::string>() : nullptr;
  if (server_text == nullptr || *server_text != context.server_id)
    return DocumentError::WrongServer{};
  // A missing revision fails here too, since an empty optional equals no number.
  if (member_u64(*value, "revision") != pointer_revision) {
    return bad_field(fmt::format("revision in passport-{}", pointer_revision));
  }
  if (auto ok = revision_check(pointer_revision, context.min_revision, context.accepted_revision);
      !ok) {
    return std::move(ok.error());
  }
  return unknown_schema;
}

}  // namespace

std::expected<RawPassportPointer, DocumentError> read_passport_pointer(std::string_view bytes) {
  // Checked before parsing, so an oversized body costs no parsing work.
  if (bytes.size() > kMaxPointer)
    return std::unexpected(DocumentError::TooLarge{});
  auto value = json::parse(bytes);
  if (!value)
    return std::unexpected(DocumentError::NotJson{});
  // Tested before the fields are read, so another format is reported as a bad schema and not as
  // some missing field.
  if (member_u64(*value, "schema") != 1)
    return std::unexpected(bad_field("schema"));
  auto pointer = raw_passport_pointer_from_value(std::move(*value));
  if (!pointer)
    return std::unexpected(bad_field(pointer.error().to_string()));
  return std::move(*pointer);
}

std::expected<PassportUrls, DocumentError> passport_urls(std::string_view passport_url,
                                                         std::uint64_t revision) {
  if (auto ok = check_https_url(passport_url); !ok)
    return std::unexpected(std::move(ok.error()));
  // Keeps everything up to and including the last slash: a path ending in "/a/passport.json" gives
  // "/a/passport-12.json" and "/a/passport-12.sig" for revision 12. Without a slash, npos + 1
  // would wrap to 0 and leave the folder empty, so the address check has to come first.
  const std::string_view folder = passport_url.substr(0, passport_url.rfind('/') + 1);
  return PassportUrls{fmt::format("{}passport-{}.json", folder, revision),
                      fmt::format("{}passport-{}.sig", folder, revision)};
}

std::expected<AcceptedPassport, DocumentError> accept_passport(const SignedBody& signed_body,
                                                               const PassportContext& context) {
  // Verification comes before any field is used; the checks below work on the value it returns.
  auto value = verify_signed_body(signed_body, context.passport_key);
  if (!value)
    return std::unexpected(std::move(value.error()));
  auto raw = raw_passport_from_value(std::move(*value));
  if (!raw)
    return std::unexpected(bad_field(raw.error().to_string()));
  if (raw->server != context.server_id)
    return std::unexpected(DocumentError::WrongServer{});
  if (!is_build_text(raw->build))
    return std::unexpected(bad_field("build"));
  if (auto ok = revision_check(raw->revision, context.min_revision, context.accepted_revision);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  if (auto ok = check_mods(raw->mods); !ok)
    return std::unexpected(std::move(ok.error()));
  return AcceptedPassport{std::move(raw->server), std::move(raw->build), std::move(raw->mods),
                          raw->revision};
}

std::expected<AcceptedPassport, DocumentError> check_passport_head(const SignedBody& signed_body,
                                                                   const PassportContext& context,
                                                                   std::uint64_t pointer_revision) {
  auto passport = accept_passport(signed_body, context);
  if (!passport) {
    // Only an unknown schema gets a second look; other errors go back unchanged.
    if (std::holds_alternative<DocumentError::UnknownSchema>(passport.error().value)) {
      return std::unexpected(look_at_newer_format(signed_body.body, context, pointer_revision,
                                                  std::move(passport.error())));
    }
    return passport;
  }
  // A passport can pass all checks of its own and still be the wrong one: revision 11 served as
  // passport-12 is refused here.
  if (passport->revision != pointer_revision) {
    return std::unexpected(
        bad_field(fmt::format("revision {} in passport-{}", passport->revision, pointer_revision)));
  }
  return passport;
}

}  // namespace kovra::core
