#pragma once

// The player as the community sees them (Steam account, sign-in, time played, staff roles), the
// weather in the selected server's world, and the pieces of the news state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"

namespace kovra::core {

struct SteamAccount {
  std::string id;                     // the 64-bit Steam ID in decimal
  std::optional<std::string> name;    // cleaned display name
  std::optional<std::string> avatar;  // "data:image/png;base64,…" or jpeg
  bool verified = false;              // confirmed by the community site

  bool operator==(const SteamAccount&) const = default;
};

inline const auto& describe(json::Tag<SteamAccount>) {
  static const auto d = json::record<SteamAccount>(
      "SteamAccount", json::required("id", &SteamAccount::id),
      json::optional("name", &SteamAccount::name), json::optional("avatar", &SteamAccount::avatar),
      json::required("verified", &SteamAccount::verified));
  return d;
}

enum class SignInState : std::uint8_t { SignedOut, SignedIn };

inline const auto& describe(json::Tag<SignInState>) {
  static const auto d = json::enumeration<SignInState>(
      "a sign-in state",
      {{SignInState::SignedOut, "SIGNED_OUT"}, {SignInState::SignedIn, "SIGNED_IN"}});
  return d;
}

// How the last sign-in attempt failed: declined at the site, or failed otherwise.
enum class SignInProblem : std::uint8_t { Denied, Failed };

inline const auto& describe(json::Tag<SignInProblem>) {
  static const auto d = json::enumeration<SignInProblem>(
      "a sign-in problem", {{SignInProblem::Denied, "DENIED"}, {SignInProblem::Failed, "FAILED"}});
  return d;
}

struct SignIn {
  bool available = false;  // a community site is configured
  SignInState state = SignInState::SignedOut;
  std::optional<SignInProblem> problem;

  bool operator==(const SignIn&) const = default;
};

inline const auto& describe(json::Tag<SignIn>) {
  static const auto d = json::record<SignIn>(
      "SignIn", json::required("available", &SignIn::available),
      json::required("state", &SignIn::state), json::optional("problem", &SignIn::problem));
  return d;
}

// Time played on the selected server.
struct Played {
  std::uint64_t seconds = 0;
  std::optional<std::uint64_t> last_seen;  // Unix seconds

  bool operator==(const Played&) const = default;
};

inline const auto& describe(json::Tag<Played>) {
  static const auto d = json::record<Played>("Played", json::required("seconds", &Played::seconds),
                                             json::optional("last_seen", &Played::last_seen));
  return d;
}

// Staff roles on the selected server, in the site's order.
struct Staff {
  bool superadmin = false;
  std::vector<std::string> categories;
  std::vector<std::string> actions;

  bool operator==(const Staff&) const = default;
};

inline const auto& describe(json::Tag<Staff>) {
  static const auto d = json::record<Staff>(
      "Staff", json::required("superadmin", &Staff::superadmin),
      json::required("categories", &Staff::categories), json::required("actions", &Staff::actions));
  return d;
}

enum class Sky : std::uint8_t { Clear, Cloudy, Overcast, Fog, Rain, Snow };

inline const auto& describe(json::Tag<Sky>) {
  static const auto d = json::enumeration<Sky>("a sky", {{Sky::Clear, "CLEAR"},
                                                         {Sky::Cloudy, "CLOUDY"},
                                                         {Sky::Overcast, "OVERCAST"},
                                                         {Sky::Fog, "FOG"},
                                                         {Sky::Rain, "RAIN"},
                                                         {Sky::Snow, "SNOW"}});
  return d;
}

struct Weather {
  std::int32_t temperature = 0;  // whole degrees
  Sky sky = Sky::Clear;
  std::uint32_t wind = 0;         // whole metres per second
  std::uint64_t observed_at = 0;  // Unix seconds

  bool operator==(const Weather&) const = default;
};

inline const auto& describe(json::Tag<Weather>) {
  static const auto d = json::record<Weather>(
      "Weather", json::required("temperature", &Weather::temperature),
      json::required("sky", &Weather::sky), json::required("wind", &Weather::wind),
      json::required("observed_at", &Weather::observed_at));
  return d;
}

// Why a signed document of the data host (a news feed, a world or status document) could not be
// used.
enum class FeedProblem : std::uint8_t {
  NoKey,
  NotEnvelope,
  BadSignature,
  WrongSchema,
  NewerVersion,
  BadData,
  Unreachable,
};

inline const auto& describe(json::Tag<FeedProblem>) {
  static const auto d = json::enumeration<FeedProblem>(
      "a feed problem", {{FeedProblem::NoKey, "NO_KEY"},
                         {FeedProblem::NotEnvelope, "NOT_ENVELOPE"},
                         {FeedProblem::BadSignature, "BAD_SIGNATURE"},
                         {FeedProblem::WrongSchema, "WRONG_SCHEMA"},
                         {FeedProblem::NewerVersion, "NEWER_VERSION"},
                         {FeedProblem::BadData, "BAD_DATA"},
                         {FeedProblem::Unreachable, "UNREACHABLE"}});
  return d;
}

// A news post's text for one interface language.
struct LocalText {
  std::string title;
  std::string summary;
  bool fallback = false;  // the English text stands in for a missing translation

  bool operator==(const LocalText&) const = default;
};

inline const auto& describe(json::Tag<LocalText>) {
  static const auto d =
      json::record<LocalText>("LocalText", json::required("title", &LocalText::title),
                              json::required("summary", &LocalText::summary),
                              json::required("fallback", &LocalText::fallback));
  return d;
}

// The state of one news feed.
struct FeedState {
  bool loaded = false;    // a document of this feed is kept
  bool outdated = false;  // the last refresh failed; the posts are the last good copy
  std::optional<FeedProblem> problem;

  bool operator==(const FeedState&) const = default;
};

inline const auto& describe(json::Tag<FeedState>) {
  static const auto d =
      json::record<FeedState>("FeedState", json::required("loaded", &FeedState::loaded),
                              json::required("outdated", &FeedState::outdated),
                              json::optional("problem", &FeedState::problem));
  return d;
}

}  // namespace kovra::core
