#pragma once

// Helpers for the tagged enums of the snapshot tree. A tagged enum is a struct holding a
// std::variant of case records; each case record is declared under its wire spelling (see
// core/json/declare.h), and a case without fields needs nothing but that spelling:
//
//   struct Ready : UnitCase<Ready, "READY"> {};

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/json/declare.h"

namespace kovra::core {

// A wire spelling given as a template argument.
template <std::size_t N>
struct Spelling {
  char chars[N]{};
  constexpr Spelling(const char (&text)[N]) { std::copy_n(text, N, chars); }
  [[nodiscard]] constexpr std::string_view view() const { return {chars, N - 1}; }
};

// A case without fields: every two values are equal, and its declaration is its spelling alone.
template <class Self, Spelling Name>
struct UnitCase {
  friend bool operator==(const Self&, const Self&) { return true; }
  friend const auto& describe(json::Tag<Self>) {
    static const auto d = json::record<Self>(Name.view());
    return d;
  }
};

template <class C, class Variant>
struct IsAlternativeOf : std::false_type {};
template <class C, class... Cs>
struct IsAlternativeOf<C, std::variant<Cs...>>
    : std::bool_constant<(std::is_same_v<C, Cs> || ...)> {};

// A tagged enum converts from exactly its own case records, so `Problem p = Problem::Ready{};`
// reads as the value it is. It builds the case in place by its type: the variant's converting
// constructor would rank every alternative against the argument.
template <class C, class Variant>
concept CaseOf = IsAlternativeOf<std::remove_cvref_t<C>, Variant>::value;

}  // namespace kovra::core
