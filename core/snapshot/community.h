#pragma once

// The player as the community sees them (Steam account, sign-in, time played, staff roles), the
// weather in the selected server's world, and the pieces of the news state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::core {

struct SteamAccount {
  std::string id;                     // the 64-bit Steam ID in decimal
  std::optional<std::string> name;    // cleaned display name
  std::optional<std::string> avatar;  // "data:image/png;base64,…" or jpeg
  bool verified = false;              // confirmed by the community site

  bool operator==(const SteamAccount&) const = default;
};

enum class SignInState : std::uint8_t { SignedOut, SignedIn };

// How the last sign-in attempt failed: declined at the site, or failed otherwise.
enum class SignInProblem : std::uint8_t { Denied, Failed };

// Where the current sign-in attempt stands (the first three), or how the last one ended.
enum class SignInPhase : std::uint8_t {
  Opening,  // the browser's opener has not said yet whether it opened the start address
  Browser,  // a browser took the start address; the attempt waits for its return
  ByHand,   // the start address went to the player to open by hand; the attempt waits for it
  Expired,  // ended: nothing came back within the attempt's wait
  Ended,    // ended otherwise: signed in, refused or failed (the problem says), or stopped
};

struct SignIn {
  bool available = false;  // a community site is configured
  SignInState state = SignInState::SignedOut;
  std::optional<SignInProblem> problem;
  // The number of the current or last attempt since the launcher started; 0 before the first.
  std::uint64_t attempt = 0;
  std::optional<SignInPhase> phase;  // of that attempt; absent before the first

  bool operator==(const SignIn&) const = default;
};

// Time played on the selected server.
struct Played {
  std::uint64_t seconds = 0;
  std::optional<std::uint64_t> last_seen;  // Unix seconds

  bool operator==(const Played&) const = default;
};

// Staff roles on the selected server, in the site's order.
struct Staff {
  bool superadmin = false;
  std::vector<std::string> categories;
  std::vector<std::string> actions;

  bool operator==(const Staff&) const = default;
};

enum class Sky : std::uint8_t { Clear, Cloudy, Overcast, Fog, Rain, Snow };

struct Weather {
  std::int32_t temperature = 0;  // whole degrees
  Sky sky = Sky::Clear;
  std::uint32_t wind = 0;         // whole metres per second
  std::uint64_t observed_at = 0;  // Unix seconds

  bool operator==(const Weather&) const = default;
};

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

// A news post's text for one interface language.
struct LocalText {
  std::string title;
  std::string summary;
  bool fallback = false;  // the English text stands in for a missing translation

  bool operator==(const LocalText&) const = default;
};

// The state of one news feed.
struct FeedState {
  bool loaded = false;    // a document of this feed is kept
  bool outdated = false;  // the last refresh failed; the posts are the last good copy
  std::optional<FeedProblem> problem;

  bool operator==(const FeedState&) const = default;
};

}  // namespace kovra::core
