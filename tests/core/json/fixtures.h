/*
 * Gives the JSON tests small types with their declarations. A describe overload, picked by its Tag
 * argument, lists a type's keys in order and says which are required, optional or defaulted. Some
 * types build on others: Sample holds a list of Inner and a Color, and Outcome chooses between
 * Ready and Failed by a tag. Each declaration is a function-local static, built on the first call
 * and shared by later ones.
 */
#pragma once

// Small declared records that exercise every rule of the JSON engine.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.h"

namespace kovra::core::json::testing {

enum class Color { Red, Green, Blue };

// The return type is deduced from the body, so an overload must be defined before code that calls
// it; keep the declarations of parts above those of the records that hold them.
inline const auto& describe(Tag<Color>) {
  static const auto d = enumeration<Color>(
      "a color", {{Color::Red, "RED"}, {Color::Green, "GREEN"}, {Color::Blue, "BLUE"}});
  return d;
}

struct Inner {
  std::string name;
  std::optional<std::uint32_t> count;
  bool operator==(const Inner&) const = default;
};

inline const auto& describe(Tag<Inner>) {
  static const auto d =
      record<Inner>("Inner", required("name", &Inner::name), optional("count", &Inner::count));
  return d;
}

struct Sample {
  std::string text;
  std::uint16_t port = 0;
  std::optional<std::string> note;
  bool flag = false;
  std::vector<Inner> items;
  Color color = Color::Red;
  std::int32_t delta = 0;
  bool operator==(const Sample&) const = default;
};

inline const auto& describe(Tag<Sample>) {
  // Some declared defaults differ from the member initialisers: a missing "flag", "color" or
  // "delta" reads as true, GREEN or -1, whereas a fresh Sample holds false, Red and 0. A test can
  // thus tell an applied default from a member left alone.
  static const auto d =
      record<Sample>("Sample", required("text", &Sample::text), required("port", &Sample::port),
                     optional("note", &Sample::note), with_default("flag", &Sample::flag, true),
                     with_default("items", &Sample::items, std::vector<Inner>{}),
                     with_default("color", &Sample::color, Color::Green),
                     with_default("delta", &Sample::delta, -1));
  return d;
}

// Refuses undeclared keys.
struct Strict {
  std::string a;
  std::uint64_t b = 0;
  bool operator==(const Strict&) const = default;
};

inline const auto& describe(Tag<Strict>) {
  // The declared name, "Raw", is independent of the C++ type's name.
  static const auto d =
      record<Strict>("Raw", required("a", &Strict::a), required("b", &Strict::b)).refuse_unknown();
  return d;
}

struct Game {
  std::uint64_t seconds = 0;
  bool operator==(const Game&) const = default;
};

inline const auto& describe(Tag<Game>) {
  static const auto d = record<Game>("Game", required("seconds", &Game::seconds));
  return d;
}

// A default standing between the array's end and a required field.
struct Gap {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;
  std::uint8_t d = 0;
  bool operator==(const Gap&) const = default;
};

inline const auto& describe(Tag<Gap>) {
  // In the array form values follow this order, so [1,2] ends before c: c could take its default
  // 7, but d has none and stays unfilled.
  static const auto d = record<Gap>("Gap", required("a", &Gap::a), required("b", &Gap::b),
                                    with_default("c", &Gap::c, 7), required("d", &Gap::d));
  return d;
}

struct AllDefaults {
  std::uint32_t level = 0;
  std::optional<std::string> name;
  std::map<std::string, std::uint64_t> marks;
  bool operator==(const AllDefaults&) const = default;
};

inline const auto& describe(Tag<AllDefaults>) {
  // No key is required, so an empty object is enough and gives level 3, not the initialiser's 0.
  static const auto d = record<AllDefaults>(
      "AllDefaults", with_default("level", &AllDefaults::level, 3u),
      with_default("name", &AllDefaults::name, std::nullopt),
      with_default("marks", &AllDefaults::marks, std::map<std::string, std::uint64_t>{}));
  return d;
}

// A record holding part of a document as a value, read later.
struct Holder {
  std::string schema;
  Value data;
  bool operator==(const Holder&) const = default;
};

inline const auto& describe(Tag<Holder>) {
  static const auto d = record<Holder>("Holder", required("schema", &Holder::schema),
                                       required("data", &Holder::data));
  return d;
}

// A tagged enum: the tag first, then the case's fields.
struct Ready {
  bool operator==(const Ready&) const = default;
};
inline const auto& describe(Tag<Ready>) {
  // A case's record name is the tag's value, so this one is {"code":"READY"} with nothing after
  // the tag.
  static const auto d = record<Ready>("READY");
  return d;
}

struct Failed {
  std::string detail;
  std::uint8_t status = 0;
  std::optional<Color> color;
  bool operator==(const Failed&) const = default;
};
inline const auto& describe(Tag<Failed>) {
  static const auto d =
      record<Failed>("ACTION_FAILED", required("detail", &Failed::detail),
                     required("status", &Failed::status), optional("color", &Failed::color));
  return d;
}

struct Outcome {
  // Ready comes first, so a default-constructed Outcome holds it.
  std::variant<Ready, Failed> value;
  bool operator==(const Outcome&) const = default;
};
inline const auto& describe(Tag<Outcome>) {
  static const auto d = tagged("code", &Outcome::value);
  return d;
}

}  // namespace kovra::core::json::testing
