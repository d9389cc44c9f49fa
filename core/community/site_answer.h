#pragma once

// The three readings of a community site's answer to a request signed with the sign-in key.

#include <variant>

namespace kovra::core {

template <class T>
struct SiteAnswer {
  // The site no longer accepts the key (status 401): the player is signed out.
  struct NotSignedIn {
    bool operator==(const NotSignedIn&) const = default;
  };
  // Any other status, or a body that does not read.
  struct Failed {
    bool operator==(const Failed&) const = default;
  };
  std::variant<T, NotSignedIn, Failed> value;
  bool operator==(const SiteAnswer&) const = default;
};

}  // namespace kovra::core
