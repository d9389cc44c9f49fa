#pragma once

// Why a stored or fetched thing could not be used: the server list (ConfigError), a signed
// document (DocumentError), a profile name (ProfileNameError), and what a game crash was put down
// to (CrashCause). Written to the screen, never read back.

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/json/value.h"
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
  };
  struct BadField {
    std::string detail;
    bool operator==(const BadField&) const = default;
  };
  struct WrongServer : UnitCase<WrongServer, "WRONG_SERVER"> {};
  struct Rollback {
    std::uint64_t accepted = 0;
    std::uint64_t got = 0;
    bool operator==(const Rollback&) const = default;
  };
  struct BelowMinimum {
    std::uint64_t min = 0;
    std::uint64_t got = 0;
    bool operator==(const BelowMinimum&) const = default;
  };
  struct Expired : UnitCase<Expired, "EXPIRED"> {};
  struct Empty : UnitCase<Empty, "EMPTY"> {};
  struct TooMany : UnitCase<TooMany, "TOO_MANY"> {};
  struct Duplicate {
    std::string id;
    bool operator==(const Duplicate&) const = default;
  };
  struct Unreadable {
    std::string detail;
    bool operator==(const Unreadable&) const = default;
  };
  struct StateUnavailable {
    std::string detail;
    bool operator==(const StateUnavailable&) const = default;
  };

  using Case =
      std::variant<Missing, NotFetched, TooLarge, Unsigned, BadKey, BadSignature, SignatureMismatch,
                   NotJson, UnknownSchema, BadField, WrongServer, Rollback, BelowMinimum, Expired,
                   Empty, TooMany, Duplicate, Unreadable, StateUnavailable>;
  Case value;

  // Copied, moved and compared in errors.cpp only: see Problem.
  DocumentError();
  template <CaseOf<Case> C>
  DocumentError(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}
  DocumentError(const DocumentError&);
  DocumentError(DocumentError&&) noexcept;
  DocumentError& operator=(const DocumentError&);
  DocumentError& operator=(DocumentError&&) noexcept;
  ~DocumentError();

  bool operator==(const DocumentError&) const;
};

// Why the server list (the user's "servers.json", the built-in list or the catalog) could not be
// built. Tagged "code".
struct ConfigError {
  struct Unreadable {
    std::string file;
    std::string detail;
    bool operator==(const Unreadable&) const = default;
  };
  struct Invalid {
    std::string file;
    std::string detail;
    bool operator==(const Invalid&) const = default;
  };
  struct BadId {
    std::string id;
    bool operator==(const BadId&) const = default;
  };
  struct DuplicateId {
    std::string id;
    bool operator==(const DuplicateId&) const = default;
  };
  struct BadHost {
    std::string id;
    bool operator==(const BadHost&) const = default;
  };
  struct BadPort {
    std::string id;
    bool operator==(const BadPort&) const = default;
  };
  struct BadText {
    std::string field;  // the server id and ".name" or ".password"
    bool operator==(const BadText&) const = default;
  };
  struct BadKey {
    std::string id;
    bool operator==(const BadKey&) const = default;
  };
  struct CatalogRejected {
    DocumentError error;
    bool operator==(const CatalogRejected&) const = default;
  };
  struct NoServers : UnitCase<NoServers, "NO_SERVERS"> {};

  using Case = std::variant<Unreadable, Invalid, BadId, DuplicateId, BadHost, BadPort, BadText,
                            BadKey, CatalogRejected, NoServers>;
  Case value;

  // Copied, moved and compared in errors.cpp only: see Problem.
  ConfigError();
  template <CaseOf<Case> C>
  ConfigError(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}
  ConfigError(const ConfigError&);
  ConfigError(ConfigError&&) noexcept;
  ConfigError& operator=(const ConfigError&);
  ConfigError& operator=(ConfigError&&) noexcept;
  ~ConfigError();

  bool operator==(const ConfigError&) const;
};

// Why a profile name was refused.
enum class ProfileNameError : std::uint8_t { Empty, TooLong, BadCharacter };

// What the crash analysis blamed for a game crash.
enum class CrashCause : std::uint8_t { GraphicsDriver, OutOfMemory };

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
