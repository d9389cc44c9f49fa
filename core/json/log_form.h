#pragma once

// The log form: how records, enums and internal states are printed in log lines and in the
// diagnostics report. It is meant for people and never read back.
//
//   NoServers                         a case without fields: its log name
//   BadField { detail: "schema" }     a record or a case with fields
//   SignedOut(10s)                    a case with one unnamed value
//   "text"                            texts, quoted by debug_quoted (core/encoding/debug_text.h)
//   Some(Restart) / None              optional values
//   [NoFolder, Smaller { missing: 3 }]   lists, and sets in their order
//   {"eu-1": 7}                        maps
//   true, 42, -7, 192.168.0.1, 1.5ms  bools, numbers, IPv4 addresses, durations
//
// Declared records, enums and tagged enums (core/json/declare.h) print from their declaration:
// a field's key is its JSON key, a record's name is its declared name, and the log name of an enum
// value or tagged case is its wire spelling in CamelCase (ACTION_FAILED prints as ActionFailed).
// Any other type prints through a `log_form_append(std::string&, const T&)` found next to it.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/encoding/debug_text.h"
#include "core/json/declare.h"

namespace kovra::core {

// "ACTION_FAILED" → "ActionFailed", "DNS_CACHE" → "DnsCache": each word of a wire spelling with
// its first letter a capital and the rest small, the underscores dropped.
[[nodiscard]] std::string log_name_of(std::string_view spelling);

// Whole seconds with "s", a decimal fraction only when there is one ("10s", "1.5s"); below one
// second the same in "ms", "µs" or "ns" ("250ms", "1.5µs", "0ns").
void append_log_duration(std::string& out, std::chrono::nanoseconds d);

namespace log_detail {

template <class T>
struct IsSequence : std::false_type {};
template <class T>
struct IsSequence<std::vector<T>> : std::true_type {};
template <class T, class Less>
struct IsSequence<std::set<T, Less>> : std::true_type {};

template <class T>
struct IsTextMap : std::false_type {};
template <class T, class Less>
struct IsTextMap<std::map<std::string, T, Less>> : std::true_type {};

template <class T>
struct IsDuration : std::false_type {};
template <class R, class P>
struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};

}  // namespace log_detail

template <class T>
void append_log_form(std::string& out, const T& value);

// Writes `Name { key: value, … }`, or the name alone when no field follows; for forms written by
// hand. Call field() for each field in declared order, then finish().
class LogStruct {
 public:
  LogStruct(std::string& out, std::string_view name) : out_(out) { out_.append(name); }

  template <class T>
  LogStruct& field(std::string_view key, const T& value) {
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_.append(key);
    out_ += ": ";
    append_log_form(out_, value);
    return *this;
  }

  void finish() {
    if (!first_)
      out_ += " }";
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// `Name(value)`: a case with one unnamed value.
template <class T>
void append_log_tuple(std::string& out, std::string_view name, const T& value) {
  out.append(name);
  out.push_back('(');
  append_log_form(out, value);
  out.push_back(')');
}

namespace log_detail {

template <class T, class Decl>
void append_declared_record(std::string& out, std::string_view name, const Decl& decl,
                            const T& value) {
  LogStruct s(out, name);
  json::for_each_field(decl.fields, [&](const auto& f) { s.field(f.key, value.*f.member); });
  s.finish();
}

}  // namespace log_detail

// The log form a declaration gives. A large record can define its `log_form_append` out of line
// with it, so that the form is compiled once instead of wherever the record is printed.
template <class T>
void append_declared_log_form(std::string& out, const T& value);

template <class T>
void append_log_form(std::string& out, const T& value) {
  if constexpr (requires { log_form_append(out, value); }) {
    log_form_append(out, value);
  } else if constexpr (json::Declared<T>) {
    append_declared_log_form(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    append_debug_quoted(out, std::string_view(value));
  } else if constexpr (std::is_integral_v<T>) {
    // A char would print as a letter; every number of the tree is a fixed-width integer instead.
    static_assert(!std::is_same_v<T, char>, "texts are std::string, numbers fixed-width integers");
    // Widening first keeps an 8-bit number a number.
    if constexpr (std::is_signed_v<T>) {
      out += std::to_string(static_cast<std::int64_t>(value));
    } else {
      out += std::to_string(static_cast<std::uint64_t>(value));
    }
  } else if constexpr (log_detail::IsDuration<T>::value) {
    append_log_duration(out, std::chrono::duration_cast<std::chrono::nanoseconds>(value));
  } else if constexpr (json::IsOptional<T>::value) {
    if (value) {
      append_log_tuple(out, "Some", *value);
    } else {
      out += "None";
    }
  } else if constexpr (log_detail::IsSequence<T>::value) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : value) {
      if (!first)
        out += ", ";
      first = false;
      append_log_form(out, item);
    }
    out.push_back(']');
  } else if constexpr (log_detail::IsTextMap<T>::value) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, item] : value) {
      if (!first)
        out += ", ";
      first = false;
      append_debug_quoted(out, key);
      out += ": ";
      append_log_form(out, item);
    }
    out.push_back('}');
  } else {
    static_assert(sizeof(T) == 0, "this type has no log form");
  }
}

template <class T>
void append_declared_log_form(std::string& out, const T& value) {
  if constexpr (json::DeclaredEnum<T>) {
    out += log_name_of(describe(json::Tag<T>{}).wire_name(value));
  } else if constexpr (json::DeclaredTagged<T>) {
    std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          const auto& decl = describe(json::Tag<C>{});
          log_detail::append_declared_record(out, log_name_of(decl.name), decl, c);
        },
        value.*describe(json::Tag<T>{}).member);
  } else {
    static_assert(json::DeclaredRecord<T>, "this type has no declaration");
    const auto& decl = describe(json::Tag<T>{});
    log_detail::append_declared_record(out, decl.name, decl, value);
  }
}

template <class T>
[[nodiscard]] std::string log_form(const T& value) {
  std::string out;
  append_log_form(out, value);
  return out;
}

}  // namespace kovra::core
