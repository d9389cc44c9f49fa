#pragma once

// Why a stored or fetched thing could not be used: the server list (ConfigError), a signed
// document (DocumentError), a profile name (ProfileNameError), and what a game crash was put down
// to (CrashCause). Written to the screen, never read back.

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/json/json.h"
#include "core/snapshot/tagged.h"

namespace kovra::core {

// Why a signed document (the catalog, a passport pointer, a passport) was refused. Tagged "code".
struct DocumentError {
  struct Missing : UnitCase<Missing, "MISSING"> {};
  struct NotFetched : UnitCase<NotFetched, "NOT_FETCHED"> {};
  struct TooLarge : UnitCase<TooLarge, "TOO_LARGE"> {};
  struct Unsigned : UnitCase<Unsigned, "UNSIGNED"> {};
  struct BadKey : UnitCase<BadKey, "BAD_KEY"> {};
  struct BadSignature : UnitCase<BadSignature, "BAD_SIGNATURE"> {};
  struct SignatureMismatch : UnitCase<SignatureMismatch, "SIGNATURE_MISMATCH"> {};
  struct NotJson : UnitCase<NotJson, "NOT_JSON"> {};
  struct UnknownSchema {
    std::uint64_t schema = 0;
    bool operator==(const UnknownSchema&) const = default;
    friend const auto& describe(json::Tag<UnknownSchema>) {
      static const auto d = json::record<UnknownSchema>(
          "UNKNOWN_SCHEMA", json::required("schema", &UnknownSchema::schema));
      return d;
    }
  };
  struct BadField {
    std::string detail;
    bool operator==(const BadField&) const = default;
    friend const auto& describe(json::Tag<BadField>) {
      static const auto d =
          json::record<BadField>("BAD_FIELD", json::required("detail", &BadField::detail));
      return d;
    }
  };
  struct WrongServer : UnitCase<WrongServer, "WRONG_SERVER"> {};
  struct Rollback {
    std::uint64_t accepted = 0;
    std::uint64_t got = 0;
    bool operator==(const Rollback&) const = default;
    friend const auto& describe(json::Tag<Rollback>) {
      static const auto d =
          json::record<Rollback>("ROLLBACK", json::required("accepted", &Rollback::accepted),
                                 json::required("got", &Rollback::got));
      return d;
    }
  };
  struct BelowMinimum {
    std::uint64_t min = 0;
    std::uint64_t got = 0;
    bool operator==(const BelowMinimum&) const = default;
    friend const auto& describe(json::Tag<BelowMinimum>) {
      static const auto d =
          json::record<BelowMinimum>("BELOW_MINIMUM", json::required("min", &BelowMinimum::min),
                                     json::required("got", &BelowMinimum::got));
      return d;
    }
  };
  struct Expired : UnitCase<Expired, "EXPIRED"> {};
  struct Empty : UnitCase<Empty, "EMPTY"> {};
  struct TooMany : UnitCase<TooMany, "TOO_MANY"> {};
  struct Duplicate {
    std::string id;
    bool operator==(const Duplicate&) const = default;
    friend const auto& describe(json::Tag<Duplicate>) {
      static const auto d =
          json::record<Duplicate>("DUPLICATE", json::required("id", &Duplicate::id));
      return d;
    }
  };
  struct Unreadable {
    std::string detail;
    bool operator==(const Unreadable&) const = default;
    friend const auto& describe(json::Tag<Unreadable>) {
      static const auto d =
          json::record<Unreadable>("UNREADABLE", json::required("detail", &Unreadable::detail));
      return d;
    }
  };
  struct StateUnavailable {
    std::string detail;
    bool operator==(const StateUnavailable&) const = default;
    friend const auto& describe(json::Tag<StateUnavailable>) {
      static const auto d = json::record<StateUnavailable>(
          "STATE_UNAVAILABLE", json::required("detail", &StateUnavailable::detail));
      return d;
    }
  };

  using Case =
      std::variant<Missing, NotFetched, TooLarge, Unsigned, BadKey, BadSignature, SignatureMismatch,
                   NotJson, UnknownSchema, BadField, WrongServer, Rollback, BelowMinimum, Expired,
                   Empty, TooMany, Duplicate, Unreadable, StateUnavailable>;
  Case value;

  DocumentError() = default;
  template <CaseOf<Case> C>
  DocumentError(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const DocumentError&) const = default;
  friend const auto& describe(json::Tag<DocumentError>) {
    static const auto d = json::tagged("code", &DocumentError::value);
    return d;
  }
};

// Why the server list (the user's "servers.json", the built-in list or the catalog) could not be
// built. Tagged "code".
struct ConfigError {
  struct Unreadable {
    std::string file;
    std::string detail;
    bool operator==(const Unreadable&) const = default;
    friend const auto& describe(json::Tag<Unreadable>) {
      static const auto d =
          json::record<Unreadable>("UNREADABLE", json::required("file", &Unreadable::file),
                                   json::required("detail", &Unreadable::detail));
      return d;
    }
  };
  struct Invalid {
    std::string file;
    std::string detail;
    bool operator==(const Invalid&) const = default;
    friend const auto& describe(json::Tag<Invalid>) {
      static const auto d = json::record<Invalid>("INVALID", json::required("file", &Invalid::file),
                                                  json::required("detail", &Invalid::detail));
      return d;
    }
  };
  struct BadId {
    std::string id;
    bool operator==(const BadId&) const = default;
    friend const auto& describe(json::Tag<BadId>) {
      static const auto d = json::record<BadId>("BAD_ID", json::required("id", &BadId::id));
      return d;
    }
  };
  struct DuplicateId {
    std::string id;
    bool operator==(const DuplicateId&) const = default;
    friend const auto& describe(json::Tag<DuplicateId>) {
      static const auto d =
          json::record<DuplicateId>("DUPLICATE_ID", json::required("id", &DuplicateId::id));
      return d;
    }
  };
  struct BadHost {
    std::string id;
    bool operator==(const BadHost&) const = default;
    friend const auto& describe(json::Tag<BadHost>) {
      static const auto d = json::record<BadHost>("BAD_HOST", json::required("id", &BadHost::id));
      return d;
    }
  };
  struct BadPort {
    std::string id;
    bool operator==(const BadPort&) const = default;
    friend const auto& describe(json::Tag<BadPort>) {
      static const auto d = json::record<BadPort>("BAD_PORT", json::required("id", &BadPort::id));
      return d;
    }
  };
  struct BadText {
    std::string field;  // the server id and ".name" or ".password"
    bool operator==(const BadText&) const = default;
    friend const auto& describe(json::Tag<BadText>) {
      static const auto d =
          json::record<BadText>("BAD_TEXT", json::required("field", &BadText::field));
      return d;
    }
  };
  struct BadKey {
    std::string id;
    bool operator==(const BadKey&) const = default;
    friend const auto& describe(json::Tag<BadKey>) {
      static const auto d = json::record<BadKey>("BAD_KEY", json::required("id", &BadKey::id));
      return d;
    }
  };
  struct CatalogRejected {
    DocumentError error;
    bool operator==(const CatalogRejected&) const = default;
    friend const auto& describe(json::Tag<CatalogRejected>) {
      static const auto d = json::record<CatalogRejected>(
          "CATALOG_REJECTED", json::required("error", &CatalogRejected::error));
      return d;
    }
  };
  struct NoServers : UnitCase<NoServers, "NO_SERVERS"> {};

  using Case = std::variant<Unreadable, Invalid, BadId, DuplicateId, BadHost, BadPort, BadText,
                            BadKey, CatalogRejected, NoServers>;
  Case value;

  ConfigError() = default;
  template <CaseOf<Case> C>
  ConfigError(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const ConfigError&) const = default;
  friend const auto& describe(json::Tag<ConfigError>) {
    static const auto d = json::tagged("code", &ConfigError::value);
    return d;
  }
};

// Why a profile name was refused.
enum class ProfileNameError : std::uint8_t { Empty, TooLong, BadCharacter };

inline const auto& describe(json::Tag<ProfileNameError>) {
  static const auto d = json::enumeration<ProfileNameError>(
      "a profile name error", {{ProfileNameError::Empty, "EMPTY"},
                               {ProfileNameError::TooLong, "TOO_LONG"},
                               {ProfileNameError::BadCharacter, "BAD_CHARACTER"}});
  return d;
}

// What the crash analysis blamed for a game crash.
enum class CrashCause : std::uint8_t { GraphicsDriver, OutOfMemory };

inline const auto& describe(json::Tag<CrashCause>) {
  static const auto d = json::enumeration<CrashCause>(
      "a crash cause", {{CrashCause::GraphicsDriver, "GRAPHICS_DRIVER"},
                        {CrashCause::OutOfMemory, "OUT_OF_MEMORY"}});
  return d;
}

// The value forms: objects keep their keys in ascending byte order, nested ones too.
[[nodiscard]] json::Value config_error_to_value(const ConfigError& error);
[[nodiscard]] json::Value document_error_to_value(const DocumentError& error);

// The display text of an error: its `text` member (platform errors) or its to_string().
template <class E>
[[nodiscard]] std::string error_display_text(E&& error) {
  if constexpr (requires { error.text; }) {
    return std::string(std::forward<E>(error).text);
  } else {
    return error.to_string();
  }
}

// UNREADABLE with the error's display text as the detail; the error is released.
template <class E>
[[nodiscard]] DocumentError unreadable_document_error(E&& error) {
  return DocumentError::Unreadable{error_display_text(std::forward<E>(error))};
}

}  // namespace kovra::core
