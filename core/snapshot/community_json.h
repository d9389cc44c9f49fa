/*
 * Gives the log form of the account, sign-in, play time, staff, weather and news types, one
 * describe overload for each. Generic JSON code picks an overload by its json::Tag type and gets a
 * reference to a description built on first use. The enum tables stand ahead of the records that
 * hold those enums: SignIn draws on three of them, Weather on Sky and FeedState on FeedProblem.
 * Members held in std::optional are declared optional and the others required, so a change of
 * member type in the struct calls for the matching change here.
 */
#pragma once

// Declarations of the records and enums of community.h (core/json/declare.h): include where they
// are read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/snapshot/community.h"

namespace kovra::core {

// The id goes out as text, as it is stored. A 64-bit Steam ID is above 2^53, so a JSON reader that
// keeps numbers as doubles could round it if it were a number.
inline const auto& describe(json::Tag<SteamAccount>) {
  static const auto d = json::record<SteamAccount>(
      "SteamAccount", json::required("id", &SteamAccount::id),
      json::optional("name", &SteamAccount::name), json::optional("avatar", &SteamAccount::avatar),
      json::required("verified", &SteamAccount::verified));
  return d;
}

inline const auto& describe(json::Tag<SignInState>) {
  static const auto d = json::enumeration<SignInState>(
      "a sign-in state",
      {{SignInState::SignedOut, "SIGNED_OUT"}, {SignInState::SignedIn, "SIGNED_IN"}});
  return d;
}

// There is no text for "no problem": that state is the empty optional in SignIn::problem.
inline const auto& describe(json::Tag<SignInProblem>) {
  static const auto d = json::enumeration<SignInProblem>(
      "a sign-in problem", {{SignInProblem::Denied, "DENIED"}, {SignInProblem::Failed, "FAILED"}});
  return d;
}

// EXPIRED and ENDED are both final phases. A reader that waits for the end of an attempt has to
// test for both.
inline const auto& describe(json::Tag<SignInPhase>) {
  static const auto d =
      json::enumeration<SignInPhase>("a sign-in phase", {{SignInPhase::Opening, "OPENING"},
                                                         {SignInPhase::Browser, "BROWSER"},
                                                         {SignInPhase::ByHand, "BY_HAND"},
                                                         {SignInPhase::Expired, "EXPIRED"},
                                                         {SignInPhase::Ended, "ENDED"}});
  return d;
}

// Before the first attempt, attempt is 0 and still present, while phase has no value. Afterwards,
// problem can stay empty even though a phase is set, for example while the phase is BROWSER.
inline const auto& describe(json::Tag<SignIn>) {
  static const auto d = json::record<SignIn>(
      "SignIn", json::required("available", &SignIn::available),
      json::required("state", &SignIn::state), json::optional("problem", &SignIn::problem),
      json::required("attempt", &SignIn::attempt), json::optional("phase", &SignIn::phase));
  return d;
}

// Zero seconds is a real value and stays in the record; a player with no known last visit has
// last_seen empty instead of 0.
inline const auto& describe(json::Tag<Played>) {
  static const auto d = json::record<Played>("Played", json::required("seconds", &Played::seconds),
                                             json::optional("last_seen", &Played::last_seen));
  return d;
}

// The two lists are required, so a player without roles has them empty, not absent. They are
// vectors, so the site's order is kept.
inline const auto& describe(json::Tag<Staff>) {
  static const auto d = json::record<Staff>(
      "Staff", json::required("superadmin", &Staff::superadmin),
      json::required("categories", &Staff::categories), json::required("actions", &Staff::actions));
  return d;
}

inline const auto& describe(json::Tag<Sky>) {
  static const auto d = json::enumeration<Sky>("a sky", {{Sky::Clear, "CLEAR"},
                                                         {Sky::Cloudy, "CLOUDY"},
                                                         {Sky::Overcast, "OVERCAST"},
                                                         {Sky::Fog, "FOG"},
                                                         {Sky::Rain, "RAIN"},
                                                         {Sky::Snow, "SNOW"}});
  return d;
}

// The numbers have no unit in their keys: whole degrees, whole metres per second and Unix seconds.
// temperature is the signed one, as it may be below zero.
inline const auto& describe(json::Tag<Weather>) {
  static const auto d = json::record<Weather>(
      "Weather", json::required("temperature", &Weather::temperature),
      json::required("sky", &Weather::sky), json::required("wind", &Weather::wind),
      json::required("observed_at", &Weather::observed_at));
  return d;
}

// These texts are shared by news feeds and by world and status documents, so a change here reaches
// beyond the news.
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

inline const auto& describe(json::Tag<LocalText>) {
  static const auto d =
      json::record<LocalText>("LocalText", json::required("title", &LocalText::title),
                              json::required("summary", &LocalText::summary),
                              json::required("fallback", &LocalText::fallback));
  return d;
}

// loaded and outdated are independent flags: after a failed refresh with an older copy kept, both
// are true and problem can name the cause.
inline const auto& describe(json::Tag<FeedState>) {
  static const auto d =
      json::record<FeedState>("FeedState", json::required("loaded", &FeedState::loaded),
                              json::required("outdated", &FeedState::outdated),
                              json::optional("problem", &FeedState::problem));
  return d;
}

}  // namespace kovra::core
