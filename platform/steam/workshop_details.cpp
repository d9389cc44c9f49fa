/*
 * Builds a curl form request for a list of Workshop ids, runs it and turns the JSON answer into a
 * map by id. fetch_workshop_details chains these steps, while the argument builder and the two
 * readers work on plain data. A useless answer as a whole gives none; a single unusable item is
 * left out and the rest kept.
 */
#include "platform/steam/workshop_details.h"

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/steam/helper_protocol.h"
#include "platform/os/programs.h"

namespace kovra::platform {

namespace {

std::vector<std::string> valid_ids(std::span<const std::string> ids) {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    if (core::parse_workshop_id(id))
      out.push_back(id);
  }
  return out;
}

// A string as it is, a non-negative integer in decimal.
std::optional<std::string> id_text(const core::json::Value* value) {
  if (value == nullptr)
    return std::nullopt;
  if (const auto* text = value->get_if<std::string>())
    return *text;
  if (const auto* number = value->get_if<std::uint64_t>())
    return std::to_string(*number);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> workshop_details_arguments(std::span<const std::string> ids) {
  const std::vector<std::string> kept = valid_ids(ids);
  // With -f an HTTP error status makes curl fail instead of printing the error page, and the whole
  // transfer may take four seconds.
  std::vector<std::string> args = {"-sf", "--max-time", "4", "-d",
                                   fmt::format("itemcount={}", kept.size())};
  // The index counts the kept ids, not the given ones, so it has no gaps and agrees with
  // itemcount: when one of three ids is rejected, itemcount is 2 and the indices are 0 and 1.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    args.emplace_back("-d");
    args.push_back(fmt::format("publishedfileids[{}]={}", i, kept[i]));
  }
  args.emplace_back(kWorkshopDetailsAddress);
  return args;
}

std::optional<WorkshopDetailsMap> fetch_workshop_details(const OsServices& os,
                                                         std::span<const std::string> ids) {
  if (valid_ids(ids).empty())
    return WorkshopDetailsMap{};
  auto output = run_system_tool(os, "curl", workshop_details_arguments(ids));
  if (!output)
    return std::nullopt;
  return read_workshop_details_answer(*output);
}

std::optional<WorkshopDetailsMap> read_workshop_details_answer(std::string_view body) {
  auto value = core::json::parse(body);
  if (!value)
    return std::nullopt;
  const core::json::Value* response = value->find("response");
  const core::json::Value* details =
      response == nullptr ? nullptr : response->find("publishedfiledetails");
  const auto* items = details == nullptr ? nullptr : details->get_if<core::json::Array>();
  if (items == nullptr)
    return std::nullopt;
  // An empty item array gives an empty map, which differs from none.
  WorkshopDetailsMap out;
  parse_published_file_details(*items, out);
  return out;
}

void parse_published_file_details(const core::json::Array& items, WorkshopDetailsMap& out) {
  for (const auto& item : items) {
    if (!item.is_object())
      continue;
    auto id = id_text(item.find("publishedfileid"));
    if (!id)
      continue;
    const core::json::Value* result = item.find("result");
    const auto* code = result == nullptr ? nullptr : result->get_if<std::uint64_t>();
    // A missing result, or one that is not an unsigned number, counts as a failed item.
    if (code == nullptr || *code != 1)
      continue;
    WorkshopItemDetails details;
    details.hcontent_file = id_text(item.find("hcontent_file"));
    // An item without a usable time is still entered, with time_updated left empty.
    if (const core::json::Value* updated = item.find("time_updated")) {
      if (const auto* seconds = updated->get_if<std::uint64_t>())
        details.time_updated = *seconds;
    }
    out.insert_or_assign(std::move(*id), std::move(details));
  }
}

}  // namespace kovra::platform
