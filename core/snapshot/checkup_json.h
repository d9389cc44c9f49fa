/*
 * Maps each checkup type to its log form through a describe overload picked by a json::Tag
 * argument, so generic JSON code can find the mapping from the type alone. Enums become tables of
 * fixed texts, and structs become lists of keys paired with member pointers. The Finding cases are
 * records named in capitals, and the Finding overload joins them under a "kind" key. Checkup then
 * sits on top and names its findings, link and phase as members. The functions return deduced
 * types, so their bodies have to stay in the header, and a description has to be defined ahead of
 * code that uses it.
 */
#pragma once

// Declarations of the records and enums of checkup.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/snapshot/checkup.h"

namespace kovra::core {

// The tag carries no data; its type alone selects this overload. The function is inline because
// several source files may include the header, and they then share one function and one static
// table.
inline const auto& describe(json::Tag<CheckupPhase>) {
  // A function-local static is built on the first call, once even when threads race, and lives
  // until the program exits. That is why returning a reference to it is valid.
  static const auto d = json::enumeration<CheckupPhase>(
      "a checkup phase", {{CheckupPhase::Running, "RUNNING"}, {CheckupPhase::Done, "DONE"}});
  return d;
}

// RUNNING is also a text of CheckupPhase. The two do not clash, since each table belongs to its
// own enum type.
inline const auto& describe(json::Tag<BattlEyeServiceState>) {
  using B = BattlEyeServiceState;
  static const auto d = json::enumeration<B>("a service state", {{B::Missing, "MISSING"},
                                                                 {B::Disabled, "DISABLED"},
                                                                 {B::Broken, "BROKEN"},
                                                                 {B::Stopped, "STOPPED"},
                                                                 {B::Running, "RUNNING"}});
  return d;
}

// The texts are written by hand next to the enumerators, so renaming LossPlace::Home leaves "HOME"
// in the log form unchanged. Changing a text changes what is written and what is recognised on
// reading.
inline const auto& describe(json::Tag<LossPlace>) {
  static const auto d =
      json::enumeration<LossPlace>("a loss place", {{LossPlace::Home, "HOME"},
                                                    {LossPlace::Provider, "PROVIDER"},
                                                    {LossPlace::Beyond, "BEYOND"},
                                                    {LossPlace::Server, "SERVER"}});
  return d;
}

// Some texts, such as BATTLEYE_SERVICE and FOREIGN_DLLS, are also kinds of Finding. They are
// separate tables: changing one here does not change the finding of the same text. A new
// enumerator needs its own pair in this list.
inline const auto& describe(json::Tag<Fix>) {
  // The expected text is that of the whole argument: a string, or a map in the one-key form.
  static const auto d = json::enumeration<Fix>(
      "string or map", {
                           {Fix::BattleyeService, "BATTLEYE_SERVICE"},
                           {Fix::Firewall, "FIREWALL"},
                           {Fix::Clock, "CLOCK"},
                           {Fix::PageFile, "PAGE_FILE"},
                           {Fix::DnsCache, "DNS_CACHE"},
                           {Fix::ForeignDlls, "FOREIGN_DLLS"},
                           {Fix::StopGame, "STOP_GAME"},
                           {Fix::DiskCleanup, "DISK_CLEANUP"},
                           {Fix::ProtectionHistory, "PROTECTION_HISTORY"},
                           {Fix::RansomwareProtection, "RANSOMWARE_PROTECTION"},
                       });
  return d;
}

// The counts are required, while ping_ms and spread_ms are optional, so a link can be described by
// sent and lost alone.
inline const auto& describe(json::Tag<LinkStats>) {
  static const auto d = json::record<LinkStats>(
      "LinkStats", json::required("sent", &LinkStats::sent),
      json::required("lost", &LinkStats::lost), json::optional("ping_ms", &LinkStats::ping_ms),
      json::optional("spread_ms", &LinkStats::spread_ms));
  return d;
}

// The first argument is the case's kind text, not its C++ name as in LinkStats. Here "LOSSY" is
// what tells this finding from the others.
inline const auto& describe(json::Tag<Finding::Lossy>) {
  static const auto d =
      json::record<Finding::Lossy>("LOSSY", json::required("lost", &Finding::Lossy::lost),
                                   json::required("sent", &Finding::Lossy::sent));
  return d;
}

// The key is "ms" here, whereas LinkStats calls its ping "ping_ms"; a consumer cannot use one key
// for both.
inline const auto& describe(json::Tag<Finding::HighPing>) {
  static const auto d =
      json::record<Finding::HighPing>("HIGH_PING", json::required("ms", &Finding::HighPing::ms));
  return d;
}

inline const auto& describe(json::Tag<Finding::Jumpy>) {
  static const auto d = json::record<Finding::Jumpy>(
      "JUMPY", json::required("spread_ms", &Finding::Jumpy::spread_ms));
  return d;
}

// This case, VpnUp and VpnOn have the same single key "names", so the kind text is what
// distinguishes them. Keep the three texts different.
inline const auto& describe(json::Tag<Finding::VpnRoute>) {
  static const auto d = json::record<Finding::VpnRoute>(
      "VPN_ROUTE", json::required("names", &Finding::VpnRoute::names));
  return d;
}

inline const auto& describe(json::Tag<Finding::VpnUp>) {
  static const auto d =
      json::record<Finding::VpnUp>("VPN_UP", json::required("names", &Finding::VpnUp::names));
  return d;
}

inline const auto& describe(json::Tag<Finding::VpnOn>) {
  static const auto d =
      json::record<Finding::VpnOn>("VPN_ON", json::required("names", &Finding::VpnOn::names));
  return d;
}

// The unit is part of the key: a clock finding is given in seconds, unlike the ping and spread
// findings, whose keys end in ms.
inline const auto& describe(json::Tag<Finding::ClockOff>) {
  static const auto d = json::record<Finding::ClockOff>(
      "CLOCK_OFF", json::required("seconds", &Finding::ClockOff::seconds));
  return d;
}

// The state is a value inside the finding, so one BATTLEYE_SERVICE kind covers the different
// service states instead of one kind for each.
inline const auto& describe(json::Tag<Finding::BattleyeService>) {
  static const auto d = json::record<Finding::BattleyeService>(
      "BATTLEYE_SERVICE", json::required("state", &Finding::BattleyeService::state));
  return d;
}

inline const auto& describe(json::Tag<Finding::ForeignDlls>) {
  static const auto d = json::record<Finding::ForeignDlls>(
      "FOREIGN_DLLS", json::required("names", &Finding::ForeignDlls::names));
  return d;
}

// The amount is under "free" here but under "bytes" in MEMORY_LOW, so the two low-resource
// findings need separate handling by key.
inline const auto& describe(json::Tag<Finding::DiskLow>) {
  static const auto d =
      json::record<Finding::DiskLow>("DISK_LOW", json::required("free", &Finding::DiskLow::free));
  return d;
}

inline const auto& describe(json::Tag<Finding::MemoryLow>) {
  static const auto d = json::record<Finding::MemoryLow>(
      "MEMORY_LOW", json::required("bytes", &Finding::MemoryLow::bytes));
  return d;
}

// This has the same shape as the threat, folder access, hosts and foreign DLL findings: one
// required "names" key, with the meaning of the names given by the kind.
inline const auto& describe(json::Tag<Finding::FirewallBlocks>) {
  static const auto d = json::record<Finding::FirewallBlocks>(
      "FIREWALL_BLOCKS", json::required("names", &Finding::FirewallBlocks::names));
  return d;
}

inline const auto& describe(json::Tag<Finding::DefenderThreat>) {
  static const auto d = json::record<Finding::DefenderThreat>(
      "DEFENDER_THREAT", json::required("names", &Finding::DefenderThreat::names));
  return d;
}

inline const auto& describe(json::Tag<Finding::FolderAccessBlocked>) {
  static const auto d = json::record<Finding::FolderAccessBlocked>(
      "FOLDER_ACCESS_BLOCKED", json::required("names", &Finding::FolderAccessBlocked::names));
  return d;
}

// Both id and name are required, so the finding can be shown by name and still be matched by id.
inline const auto& describe(json::Tag<Finding::ModDamaged>) {
  static const auto d = json::record<Finding::ModDamaged>(
      "MOD_DAMAGED", json::required("id", &Finding::ModDamaged::id),
      json::required("name", &Finding::ModDamaged::name));
  return d;
}

inline const auto& describe(json::Tag<Finding::HostsOverride>) {
  static const auto d = json::record<Finding::HostsOverride>(
      "HOSTS_OVERRIDE", json::required("names", &Finding::HostsOverride::names));
  return d;
}

// The hop and the place are separate required keys; a finding that has just one of them does not
// fit this record.
inline const auto& describe(json::Tag<Finding::LossFrom>) {
  static const auto d =
      json::record<Finding::LossFrom>("LOSS_FROM", json::required("hop", &Finding::LossFrom::hop),
                                      json::required("place", &Finding::LossFrom::place));
  return d;
}

// Describes the member Finding::value instead of a list of fields. The case held there supplies
// the kind: for Finding::HighPing that is "HIGH_PING", with "ms" as its data. A new case that
// carries data needs a record of its own above.
inline const auto& describe(json::Tag<Finding>) {
  static const auto d = json::tagged("kind", &Finding::value);
  return d;
}

// server_id and link may be absent. The other keys are required in both phases, so a checkup that
// is still RUNNING has the same required keys as one that is DONE.
inline const auto& describe(json::Tag<Checkup>) {
  static const auto d = json::record<Checkup>(
      "Checkup", json::required("phase", &Checkup::phase),
      json::optional("server_id", &Checkup::server_id),
      json::required("findings", &Checkup::findings), json::optional("link", &Checkup::link),
      json::required("vpn_checked", &Checkup::vpn_checked), json::required("at", &Checkup::at));
  return d;
}

// weakest_signal is the one optional key; the counters and the from and to bounds are required,
// even when a counter is zero.
inline const auto& describe(json::Tag<LinkSummary>) {
  static const auto d = json::record<LinkSummary>(
      "LinkSummary", json::required("from", &LinkSummary::from),
      json::required("to", &LinkSummary::to), json::required("stalls", &LinkSummary::stalls),
      json::required("longest_stall", &LinkSummary::longest_stall),
      json::required("rx_bad", &LinkSummary::rx_bad),
      json::optional("weakest_signal", &LinkSummary::weakest_signal),
      json::required("gaps", &LinkSummary::gaps),
      json::required("switches", &LinkSummary::switches));
  return d;
}

}  // namespace kovra::core
