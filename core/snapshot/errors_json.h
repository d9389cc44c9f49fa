/*
 * Gives the log form of the errors: a record for each case that carries data, then one tagged
 * description for the whole error type. Cases without data have no overload here, since their text
 * is already given to UnitCase in errors.h. DocumentError comes before ConfigError because
 * CatalogRejected holds a DocumentError, so the one description is used inside the other. The two
 * enums at the end are plain texts without a "code" key.
 */
#pragma once

// Declarations of the records and enums of errors.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/snapshot/errors.h"

namespace kovra::core {

// The text is the error's code, not the struct's name; the schema number found goes with it.
inline const auto& describe(json::Tag<DocumentError::UnknownSchema>) {
  static const auto d = json::record<DocumentError::UnknownSchema>(
      "UNKNOWN_SCHEMA", json::required("schema", &DocumentError::UnknownSchema::schema));
  return d;
}

inline const auto& describe(json::Tag<DocumentError::BadField>) {
  static const auto d = json::record<DocumentError::BadField>(
      "BAD_FIELD", json::required("detail", &DocumentError::BadField::detail));
  return d;
}

// Both members are std::uint64_t, so swapping the two pointers would still compile and report the
// numbers the wrong way round. With 7 accepted and 5 received, accepted is 7 and got is 5.
inline const auto& describe(json::Tag<DocumentError::Rollback>) {
  static const auto d = json::record<DocumentError::Rollback>(
      "ROLLBACK", json::required("accepted", &DocumentError::Rollback::accepted),
      json::required("got", &DocumentError::Rollback::got));
  return d;
}

// got has the same key as in ROLLBACK, but the number it is compared with is under "min" here, not
// "accepted".
inline const auto& describe(json::Tag<DocumentError::BelowMinimum>) {
  static const auto d = json::record<DocumentError::BelowMinimum>(
      "BELOW_MINIMUM", json::required("min", &DocumentError::BelowMinimum::min),
      json::required("got", &DocumentError::BelowMinimum::got));
  return d;
}

inline const auto& describe(json::Tag<DocumentError::Duplicate>) {
  static const auto d = json::record<DocumentError::Duplicate>(
      "DUPLICATE", json::required("id", &DocumentError::Duplicate::id));
  return d;
}

// The detail is free text for display, often filled by unreadable_document_error from another
// error's message, so it is no stable value to test for.
inline const auto& describe(json::Tag<DocumentError::Unreadable>) {
  static const auto d = json::record<DocumentError::Unreadable>(
      "UNREADABLE", json::required("detail", &DocumentError::Unreadable::detail));
  return d;
}

inline const auto& describe(json::Tag<DocumentError::StateUnavailable>) {
  static const auto d = json::record<DocumentError::StateUnavailable>(
      "STATE_UNAVAILABLE", json::required("detail", &DocumentError::StateUnavailable::detail));
  return d;
}

// The variant in DocumentError::value picks the code: Rollback gives "ROLLBACK" with its two
// numbers, and Expired gives "EXPIRED" with no data.
inline const auto& describe(json::Tag<DocumentError>) {
  static const auto d = json::tagged("code", &DocumentError::value);
  return d;
}

// Has the same code as DocumentError::Unreadable but also a file key. Which of the two is meant
// depends on the enclosing error, not on the code.
inline const auto& describe(json::Tag<ConfigError::Unreadable>) {
  static const auto d = json::record<ConfigError::Unreadable>(
      "UNREADABLE", json::required("file", &ConfigError::Unreadable::file),
      json::required("detail", &ConfigError::Unreadable::detail));
  return d;
}

inline const auto& describe(json::Tag<ConfigError::Invalid>) {
  static const auto d = json::record<ConfigError::Invalid>(
      "INVALID", json::required("file", &ConfigError::Invalid::file),
      json::required("detail", &ConfigError::Invalid::detail));
  return d;
}

inline const auto& describe(json::Tag<ConfigError::BadId>) {
  static const auto d =
      json::record<ConfigError::BadId>("BAD_ID", json::required("id", &ConfigError::BadId::id));
  return d;
}

inline const auto& describe(json::Tag<ConfigError::DuplicateId>) {
  static const auto d = json::record<ConfigError::DuplicateId>(
      "DUPLICATE_ID", json::required("id", &ConfigError::DuplicateId::id));
  return d;
}

inline const auto& describe(json::Tag<ConfigError::BadHost>) {
  static const auto d = json::record<ConfigError::BadHost>(
      "BAD_HOST", json::required("id", &ConfigError::BadHost::id));
  return d;
}

inline const auto& describe(json::Tag<ConfigError::BadPort>) {
  static const auto d = json::record<ConfigError::BadPort>(
      "BAD_PORT", json::required("id", &ConfigError::BadPort::id));
  return d;
}

// The key is "field", not "id" as in the neighbouring cases, because the value joins the server id
// with the name of the faulty text, such as ".password".
inline const auto& describe(json::Tag<ConfigError::BadText>) {
  static const auto d = json::record<ConfigError::BadText>(
      "BAD_TEXT", json::required("field", &ConfigError::BadText::field));
  return d;
}

// BAD_KEY is also a DocumentError code, where it carries no data; here it names the server by id.
inline const auto& describe(json::Tag<ConfigError::BadKey>) {
  static const auto d =
      json::record<ConfigError::BadKey>("BAD_KEY", json::required("id", &ConfigError::BadKey::id));
  return d;
}

// The inner error is nested as a value with its own "code". A rejected expired catalog thus has
// CATALOG_REJECTED outside and EXPIRED under "error".
inline const auto& describe(json::Tag<ConfigError::CatalogRejected>) {
  static const auto d = json::record<ConfigError::CatalogRejected>(
      "CATALOG_REJECTED", json::required("error", &ConfigError::CatalogRejected::error));
  return d;
}

// Uses the same "code" key as DocumentError, so both errors can be read by one rule: look at the
// code first, then at the keys of that case.
inline const auto& describe(json::Tag<ConfigError>) {
  static const auto d = json::tagged("code", &ConfigError::value);
  return d;
}

inline const auto& describe(json::Tag<ProfileNameError>) {
  static const auto d = json::enumeration<ProfileNameError>(
      "a profile name error", {{ProfileNameError::Empty, "EMPTY"},
                               {ProfileNameError::TooLong, "TOO_LONG"},
                               {ProfileNameError::BadCharacter, "BAD_CHARACTER"}});
  return d;
}

// Covers the two causes the analysis can name; a crash without a known cause has no text here.
inline const auto& describe(json::Tag<CrashCause>) {
  static const auto d = json::enumeration<CrashCause>(
      "a crash cause", {{CrashCause::GraphicsDriver, "GRAPHICS_DRIVER"},
                        {CrashCause::OutOfMemory, "OUT_OF_MEMORY"}});
  return d;
}

}  // namespace kovra::core
