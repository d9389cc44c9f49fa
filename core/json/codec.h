/*
 * Converts C++ types to and from JSON through specializations of one template. Input comes either
 * from text or from an already parsed Value, and output goes either to a Writer or into a new
 * Value. Containers and records hand their elements and fields to the codecs of those types, so
 * nesting needs no extra code. A failed read stores its error in the reader and returns false,
 * which callers pass straight up. The target may be partly filled by then, so it is meaningful
 * only after true.
 */
#pragma once

// How each value type is read on both roads, written in both layouts and turned into a JSON value.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "core/json/declare.h"
#include "core/json/error.h"
#include "core/json/text_reader.h"
#include "core/json/value.h"
#include "core/json/writer.h"

namespace kovra::core::json {

// The second road's failure slot; failures there carry no position.
struct ValueReader {
  std::optional<Error> error;
  // Returns false so that a codec can report and leave in one statement.
  bool fail(std::string message) {
    error = Error{ErrorKind::Data, std::move(message), false, 0, 0};
    return false;
  }
};

// A list never reserves room for more than this many bytes of elements up front, whatever
// length it announces.
inline constexpr std::size_t kMaxReserveBytes = 1 << 20;

// A type is read and written through its declaration; record headers keep theirs in a *_json.h
// header beside them, so that code without JSON does not compile it.
template <class T>
struct Codec {
  // The condition depends on T, so it is evaluated only when a type without a matching
  // specialization uses this template, not when the header is merely included.
  static_assert(sizeof(T) == 0,
                "no JSON declaration of this type in sight: include the *_json.h header beside the "
                "header of its record or enum");
};

template <>
struct Codec<bool> {
  static std::string expected() { return "a boolean"; }
  static bool read(TextReader& r, bool& out) {
    const int c = r.peek();
    if (c != 't' && c != 'f')
      return r.fail_invalid_type(expected());
    // The first character has already told true from false. Reading the whole literal as a Value
    // leaves the spelling check to the reader and moves it past the word.
    Value v;
    if (!r.read_value(v))
      return false;
    out = c == 't';
    return true;
  }
  static bool from_value(ValueReader& r, Value&& v, bool& out) {
    if (const auto* b = v.get_if<bool>()) {
      out = *b;
      return true;
    }
    return r.fail(invalid_type(found_text(v), expected()));
  }
  static void write(Writer& w, bool b) { w.boolean(b); }
  static Value to_value(bool b) { return Value(b); }
};

template <>
struct Codec<std::string> {
  static std::string expected() { return "a string"; }
  static bool read(TextReader& r, std::string& out) {
    if (r.peek() != '"')
      return r.fail_invalid_type(expected());
    return r.read_string(out);
  }
  static bool from_value(ValueReader& r, Value&& v, std::string& out) {
    if (auto* s = v.get_if<std::string>()) {
      // The string is moved out of v, so the Value must not be used for its content afterwards.
      out = std::move(*s);
      return true;
    }
    return r.fail(invalid_type(found_text(v), expected()));
  }
  static void write(Writer& w, const std::string& s) { w.string(s); }
  static Value to_value(const std::string& s) { return Value(s); }
};

// One codec serves the signed and unsigned widths. bool has its own specialization, and plain char
// is left out because it stands for a character.
template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
struct Codec<I> {
  static std::string expected() {
    // The name comes from signedness and size: std::uint16_t gives "u16" and std::int64_t gives
    // "i64".
    return fmt::format("{}{}", std::is_signed_v<I> ? 'i' : 'u', sizeof(I) * 8);
  }
  // Takes a number token; fails with the message to report, or gives the value.
  static bool convert(const Number& n, I& out, std::string& message) {
    // A floating number is refused even when its value is whole, so nothing is rounded or cut off
    // on the way to an integer.
    if (const auto* f = std::get_if<double>(&n)) {
      message = invalid_type(found_float(*f), expected());
      return false;
    }
    if (const auto* u = std::get_if<std::uint64_t>(&n)) {
      // The comparison is made in 64 bits before narrowing: 200 for an 8-bit signed target is
      // above 127 and fails instead of turning into -56.
      if (*u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        message = invalid_value(found_integer(*u), expected());
        return false;
      }
      out = static_cast<I>(*u);
      return true;
    }
    // Only the signed form is left here. Non-negative integers arrive as u64, so this one is
    // negative and no unsigned target can hold it.
    const auto s = std::get<std::int64_t>(n);
    if constexpr (std::is_unsigned_v<I>) {
      message = invalid_value(found_integer(s), expected());
      return false;
    } else {
      // Only the lower bound needs a test, since a negative number cannot exceed the maximum: for
      // an 8-bit target -128 passes and -129 fails.
      if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
        message = invalid_value(found_integer(s), expected());
        return false;
      }
      out = static_cast<I>(s);
      return true;
    }
  }
  static bool read(TextReader& r, I& out) {
    const int c = r.peek();
    // A token that cannot start a number is reported as a type mismatch before the number reader
    // sees it.
    if (c != '-' && (c < '0' || c > '9'))
      return r.fail_invalid_type(expected());
    Number n;
    if (!r.read_number(n))
      return false;
    std::string message;
    if (!convert(n, out, message))
      return r.fail(ErrorKind::Data, std::move(message));
    return true;
  }
  static bool from_value(ValueReader& r, Value&& v, I& out) {
    // A Value holds one kind at a time, so at most one of the three tests fills n; if it stays
    // empty, the value was not a number.
    std::optional<Number> n;
    if (const auto* u = v.get_if<std::uint64_t>())
      n = *u;
    if (const auto* s = v.get_if<std::int64_t>())
      n = *s;
    if (const auto* f = v.get_if<double>())
      n = *f;
    if (!n)
      return r.fail(invalid_type(found_text(v), expected()));
    std::string message;
    if (!convert(*n, out, message))
      return r.fail(std::move(message));
    return true;
  }
  static void write(Writer& w, I n) {
    if constexpr (std::is_signed_v<I>) {
      w.signed_integer(n);
    } else {
      w.unsigned_integer(n);
    }
  }
  static Value to_value(I n) {
    // A value keeps the form that reading its text would give: non-negative integers are u64.
    if constexpr (std::is_signed_v<I>) {
      if (n < 0)
        return Value(static_cast<std::int64_t>(n));
    }
    return Value(static_cast<std::uint64_t>(n));
  }
};

template <>
struct Codec<double> {
  static std::string expected() { return "f64"; }
  static bool read(TextReader& r, double& out) {
    const int c = r.peek();
    if (c != '-' && (c < '0' || c > '9'))
      return r.fail_invalid_type(expected());
    Number n;
    if (!r.read_number(n))
      return false;
    // Integers are accepted as well. Beyond 2^53 not every integer has an exact double, so a large
    // one may be rounded.
    out = std::visit([](auto x) { return static_cast<double>(x); }, n);
    return true;
  }
  static bool from_value(ValueReader& r, Value&& v, double& out) {
    // The comma operator carries out the assignment first and then makes true the returned value.
    if (const auto* u = v.get_if<std::uint64_t>())
      return out = static_cast<double>(*u), true;
    if (const auto* s = v.get_if<std::int64_t>())
      return out = static_cast<double>(*s), true;
    if (const auto* f = v.get_if<double>())
      return out = *f, true;
    return r.fail(invalid_type(found_text(v), expected()));
  }
  static void write(Writer& w, double d) { w.floating(d); }
  static Value to_value(double d) { return Value(d); }
};

// A Value needs no conversion, so every kind of JSON is accepted and passed through as it is.
template <>
struct Codec<Value> {
  static bool read(TextReader& r, Value& out) { return r.read_value(out); }
  static bool from_value(ValueReader&, Value&& v, Value& out) {
    out = std::move(v);
    return true;
  }
  static void write(Writer& w, const Value& v) { w.value(v); }
  static Value to_value(const Value& v) { return v; }
};

template <class X>
struct Codec<std::optional<X>> {
  // Messages name the inner type alone, although null is accepted too.
  static std::string expected() { return Codec<X>::expected(); }
  static bool read(TextReader& r, std::optional<X>& out) {
    // In JSON only the literal null begins with 'n', so one character decides; read_value then
    // consumes the word and checks it.
    if (r.peek() == 'n') {
      Value v;
      if (!r.read_value(v))
        return false;
      out.reset();
      return true;
    }
    // The inner value is built apart and moved in at the end, so a failed read leaves out as it
    // was. X must be default-constructible for this.
    X x{};
    if (!Codec<X>::read(r, x))
      return false;
    out = std::move(x);
    return true;
  }
  static bool from_value(ValueReader& r, Value&& v, std::optional<X>& out) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    X x{};
    if (!Codec<X>::from_value(r, std::move(v), x))
      return false;
    out = std::move(x);
    return true;
  }
  static void write(Writer& w, const std::optional<X>& o) {
    if (o) {
      Codec<X>::write(w, *o);
    } else {
      w.null();
    }
  }
  static Value to_value(const std::optional<X>& o) { return o ? Codec<X>::to_value(*o) : Value(); }
};

// A nested optional keeps apart a missing key (outer absent, through the field's default) and a
// key holding null (outer present, inner absent).
template <class X>
struct Codec<std::optional<std::optional<X>>> {
  using Inner = std::optional<X>;
  static std::string expected() { return Codec<X>::expected(); }
  static bool read(TextReader& r, std::optional<Inner>& out) {
    // Null is passed to the inner codec, which clears inner and succeeds; the move below then
    // makes the outer optional present. So null gives a present outer with an absent inner, and 5
    // gives both present.
    Inner inner;
    if (!Codec<Inner>::read(r, inner))
      return false;
    out = std::move(inner);
    return true;
  }
  static bool from_value(ValueReader& r, Value&& v, std::optional<Inner>& out) {
    Inner inner;
    if (!Codec<Inner>::from_value(r, std::move(v), inner))
      return false;
    out = std::move(inner);
    return true;
  }
  static void write(Writer& w, const std::optional<Inner>& o) {
    // An absent outer and an absent inner are both written as null.
    if (o) {
      Codec<Inner>::write(w, *o);
    } else {
      w.null();
    }
  }
  static Value to_value(const std::optional<Inner>& o) {
    return o ? Codec<Inner>::to_value(*o) : Value();
  }
};

namespace detail {

// The shared parts of the list and set codecs: `add` takes each element read.
template <class X, class Add>
bool read_elements(TextReader& r, Add&& add) {
  if (r.peek() != '[')
    return r.fail_invalid_type("a sequence");
  // The reader is entered before the bracket is consumed, and leave is called only after a
  // complete list. A failure in between ends the whole read, so the early returns do not call it.
  if (!r.enter())
    return false;
  r.bump();
  bool first = true;
  bool done = false;
  while (true) {
    if (!r.next_element(first, done))
      return false;
    if (done)
      break;
    // A fresh element each time keeps parts of the previous one from carrying over.
    X x{};
    if (!Codec<X>::read(r, x))
      return false;
    add(std::move(x));
  }
  r.leave();
  return true;
}

template <class X, class Reserve, class Add>
bool elements_from_value(ValueReader& r, Value&& v, Reserve&& reserve, Add&& add) {
  auto* items = v.get_if<Array>();
  if (items == nullptr)
    return r.fail(invalid_type(found_text(v), "a sequence"));
  // The count is known before any element is converted, so the caller can make room, or ignore it
  // as the set codec does.
  reserve(items->size());
  // Elements are moved out one by one, so after a failure v is partly emptied and cannot be read
  // again.
  for (auto& item : *items) {
    X x{};
    if (!Codec<X>::from_value(r, std::move(item), x))
      return false;
    add(std::move(x));
  }
  return true;
}

template <class X, class Range>
void write_elements(Writer& w, const Range& items) {
  w.begin_array();
  for (const auto& item : items)
    Codec<X>::write(w, item);
  w.end_array();
}

template <class X, class Range>
Value elements_to_value(const Range& items) {
  Array a;
  a.reserve(items.size());
  for (const auto& item : items)
    a.push_back(Codec<X>::to_value(item));
  return Value(std::move(a));
}

}  // namespace detail

template <class X>
struct Codec<std::vector<X>> {
  static std::string expected() { return "a sequence"; }
  static bool read(TextReader& r, std::vector<X>& out) {
    // Earlier contents are dropped, so reading replaces the list and does not extend it.
    out.clear();
    return detail::read_elements<X>(r, [&](X&& x) { out.push_back(std::move(x)); });
  }
  static bool from_value(ValueReader& r, Value&& v, std::vector<X>& out) {
    out.clear();
    // With 16-byte elements the cap is 1048576 / 16 = 65536 places. Longer lists are still read in
    // full, as push_back grows the vector when needed. Reading from text reserves nothing, because
    // the length is not known there.
    return detail::elements_from_value<X>(
        r, std::move(v),
        [&](std::size_t n) { out.reserve(std::min(n, kMaxReserveBytes / sizeof(X))); },
        [&](X&& x) { out.push_back(std::move(x)); });
  }
  static void write(Writer& w, const std::vector<X>& items) { detail::write_elements<X>(w, items); }
  static Value to_value(const std::vector<X>& items) { return detail::elements_to_value<X>(items); }
};

// An ordered set: read from an array whose repeated elements collapse into one, written in the
// set's order.
template <class X, class Less>
struct Codec<std::set<X, Less>> {
  using Set = std::set<X, Less>;
  static std::string expected() { return "a sequence"; }
  static bool read(TextReader& r, Set& out) {
    out.clear();
    // insert keeps the element already present when an equal one follows, so [2, 1, 2] gives a set
    // of two.
    return detail::read_elements<X>(r, [&](X&& x) { out.insert(std::move(x)); });
  }
  static bool from_value(ValueReader& r, Value&& v, Set& out) {
    out.clear();
    return detail::elements_from_value<X>(
        r, std::move(v), [](std::size_t) {}, [&](X&& x) { out.insert(std::move(x)); });
  }
  static void write(Writer& w, const Set& items) { detail::write_elements<X>(w, items); }
  static Value to_value(const Set& items) { return detail::elements_to_value<X>(items); }
};

template <class X, class Less>
struct Codec<std::map<std::string, X, Less>> {
  using Map = std::map<std::string, X, Less>;
  static std::string expected() { return "a map"; }
  static bool read(TextReader& r, Map& out) {
    if (r.peek() != '{')
      return r.fail_invalid_type(expected());
    if (!r.enter())
      return false;
    r.bump();
    out.clear();
    bool first = true;
    bool done = false;
    std::string_view key_view;
    while (true) {
      if (!r.next_key(first, done, key_view))
        return false;
      if (done)
        break;
      // The key is copied before reading goes on, so it does not depend on the view staying valid
      // while the colon and value are read.
      std::string key(key_view);
      if (!r.expect_colon())
        return false;
      X x{};
      if (!Codec<X>::read(r, x))
        return false;
      // A repeated key is no error here: the later value replaces the earlier one, so
      // {"a":1,"a":2} gives 2 for "a".
      out.insert_or_assign(std::move(key), std::move(x));
    }
    r.leave();
    return true;
  }
  static bool from_value(ValueReader& r, Value&& v, Map& out) {
    auto* members = v.get_if<Object>();
    if (members == nullptr)
      return r.fail(invalid_type(found_text(v), expected()));
    out.clear();
    for (auto& [key, item] : *members) {
      X x{};
      if (!Codec<X>::from_value(r, std::move(item), x))
        return false;
      out.emplace(key, std::move(x));
    }
    return true;
  }
  static void write(Writer& w, const Map& m) {
    w.begin_object();
    // Members come out in the order of the map's comparator, not in the order they were read.
    for (const auto& [key, item] : m) {
      w.key(key);
      Codec<X>::write(w, item);
    }
    w.end_object();
  }
  static Value to_value(const Map& m) {
    Object o;
    for (const auto& [key, item] : m)
      o.emplace(key, Codec<X>::to_value(item));
    return Value(std::move(o));
  }
};

template <DeclaredEnum E>
struct Codec<E> {
  // The Tag argument selects the overload for this enum. Argument-dependent lookup also searches
  // the enum's own namespace, so the declaration can stand beside the type.
  static const auto& decl() { return describe(Tag<E>{}); }
  static std::string expected() { return std::string(decl().expected); }
  // Names must match exactly, including case. On a miss out keeps its old value.
  static bool match(std::string_view text, E& out) {
    for (const auto& [value, name] : decl().cases) {
      if (name == text) {
        out = value;
        return true;
      }
    }
    return false;
  }
  // A wire name, or its one-member object form {"NAME": null}.
  static bool read(TextReader& r, E& out) {
    const int c = r.peek();
    if (c == '{')
      return read_object(r, out);
    if (c != '"')
      return r.fail_invalid_type(expected());
    std::string_view text;
    if (!r.read_string_view(text))
      return false;
    if (match(text, out))
      return true;
    return r.fail(ErrorKind::Data, unknown_variant(text, decl().wire_names));
  }
  // Three steps settle the form: a first key that names a case, a null for its value, and a second
  // next_key that must find the end. Thus {} fails at the first key, and {"A":null,"B":null} at
  // the second.
  static bool read_object(TextReader& r, E& out) {
    if (!r.enter())
      return false;
    r.bump();
    bool first = true;
    bool done = false;
    std::string_view key;
    if (!r.next_key(first, done, key))
      return false;
    if (done)
      return r.fail(ErrorKind::Data, invalid_value("map", kOneMember));
    // The name is matched before the colon is read, while the key view still belongs to the
    // current token.
    if (!match(key, out))
      return r.fail(ErrorKind::Data, unknown_variant(key, decl().wire_names));
    if (!r.expect_colon())
      return false;
    if (r.peek() != 'n')
      return r.fail_invalid_type(kUnit);
    Value null;
    if (!r.read_value(null))
      return false;
    if (!r.next_key(first, done, key))
      return false;
    if (!done)
      return r.fail(ErrorKind::Data, invalid_value("map", kOneMember));
    r.leave();
    return true;
  }
  static bool from_value(ValueReader& r, Value&& v, E& out) {
    if (const auto* members = v.get_if<Object>()) {
      // The size is tested first because begin() of an empty object must not be dereferenced.
      if (members->size() != 1)
        return r.fail(invalid_value("map", kOneMember));
      const auto& [key, item] = *members->begin();
      if (!match(key, out))
        return r.fail(unknown_variant(key, decl().wire_names));
      // out is already set by match when this fails, so the returned false is what tells the
      // caller not to use it.
      if (!item.is_null())
        return r.fail(invalid_type(found_text(item), kUnit));
      return true;
    }
    const auto* text = v.get_if<std::string>();
    if (text == nullptr)
      return r.fail(invalid_type(found_text(v), expected()));
    if (match(*text, out))
      return true;
    return r.fail(unknown_variant(*text, decl().wire_names));
  }
  static constexpr std::string_view kOneMember = "map with a single key";
  static constexpr std::string_view kUnit = "unit variant";
  // Writing uses the plain name in both layouts; the object form is accepted only on input.
  static void write(Writer& w, E e) { w.string(decl().wire_name(e)); }
  static Value to_value(E e) { return Value(std::string(decl().wire_name(e))); }
};

namespace detail {

// Settles the fields that the input did not give, in declared order. `fail` reports a failure.
template <class Decl, class T, std::size_t N, class Fail>
bool settle_missing(const Decl& d, const std::array<bool, N>& seen, T& out, Fail&& fail) {
  std::size_t i = 0;
  bool ok = true;
  for_each_field(d.fields, [&](const auto& f) {
    // The index advances for fields that are then passed over as well, which keeps seen in step
    // with the declared order.
    const bool given = seen[i++];
    // Once a field has failed, the rest are skipped, so the error names the first missing field.
    if (!ok || given)
      return;
    if (f.presence == Presence::Required) {
      ok = fail(missing_field(f.key));
    } else if (f.presence == Presence::Default) {
      out.*f.member = f.default_value;
    } else {
      // A field that is neither required nor given a default is reset to its empty value, so what
      // out held before does not remain.
      out.*f.member = {};
    }
  });
  return ok;
}

// After an array form ended at `count` elements: every later field takes its default, and the
// first one without a default fails the read.
template <class Decl, class T, class Fail>
bool settle_short_array(const Decl& d, std::size_t count, T& out, Fail&& fail) {
  std::size_t i = 0;
  bool ok = true;
  for_each_field(d.fields, [&](const auto& f) {
    const std::size_t position = i++;
    if (!ok || position < count)
      return;
    // Only a declared default lets a field be left off the end. One that may be absent from the
    // object form without a default still fails here. With three fields, one element and a default
    // on the second only, the error gives length 2.
    if (f.presence == Presence::Default) {
      out.*f.member = f.default_value;
    } else {
      ok = fail(invalid_length(position, struct_length_text(d.name, Decl::kFields)));
    }
  });
  return ok;
}

}  // namespace detail

template <DeclaredRecord T>
struct Codec<T> {
  static const auto& decl() { return describe(Tag<T>{}); }
  using Decl = std::remove_cvref_t<decltype(describe(Tag<T>{}))>;
  static constexpr std::size_t N = Decl::kFields;

  static std::string expected() { return fmt::format("struct {}", decl().name); }

  // The first character picks the layout: an object is matched by key in any order, an array by
  // position in declared order.
  static bool read(TextReader& r, T& out) {
    const auto& d = decl();
    const int c = r.peek();
    if (c == '{')
      return read_object(r, d, out);
    if (c == '[')
      return read_array(r, d, out);
    return r.fail_invalid_type(expected());
  }

  static bool read_object(TextReader& r, const Decl& d, T& out) {
    if (!r.enter())
      return false;
    r.bump();
    // One flag for each field serves twice: to catch a repeated key and, at the end, to find the
    // fields not given.
    std::array<bool, N> seen{};
    bool first = true;
    bool done = false;
    std::string_view key;
    while (true) {
      if (!r.next_key(first, done, key))
        return false;
      if (done)
        break;
      const std::size_t index = d.index_of(key);
      // index_of answers N, one past the last field, for a key that is not declared.
      if (index == N) {
        if (d.refuses_unknown)
          return r.fail(ErrorKind::Data, unknown_field(key, d.keys));
        // The value is skipped along with the colon, so that the next call to next_key starts at
        // the comma or the closing brace.
        if (!r.expect_colon() || !r.skip_value())
          return false;
        continue;
      }
      // A second occurrence is refused before its value is read, even if the first one was null.
      if (seen[index])
        return r.fail(ErrorKind::Data, duplicate_field(d.keys[index]));
      seen[index] = true;
      if (!r.expect_colon())
        return false;
      // The index is known only at run time but the member type at compile time. with_field
      // bridges the two by calling the generic lambda with the field at that index, whose Member
      // type picks the codec.
      const bool ok = with_field(d.fields, index, [&](const auto& f) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        return Codec<M>::read(r, out.*f.member);
      });
      if (!ok)
        return false;
    }
    r.leave();
    // Missing fields are looked for only after the closing brace, so an error inside the object is
    // reported first.
    return detail::settle_missing(
        d, seen, out, [&](std::string m) { return r.fail(ErrorKind::Data, std::move(m)); });
  }

  static bool read_array(TextReader& r, const Decl& d, T& out) {
    if (!r.enter())
      return false;
    r.bump();
    bool first = true;
    bool done = false;
    std::size_t count = 0;
    // The loop ends in two ways: done is set when the array was short, or count reaches N with the
    // closing bracket still unread.
    for (; count < N; ++count) {
      if (!r.next_element(first, done))
        return false;
      if (done)
        break;
      const bool ok = with_field(d.fields, count, [&](const auto& f) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        return Codec<M>::read(r, out.*f.member);
      });
      if (!ok)
        return false;
    }
    if (!done) {
      // The record is complete: only the closing bracket may follow.
      const int c = r.peek();
      if (c == ',') {
        r.bump();
        // For a record of two fields, [1,2,] gives the trailing comma message and [1,2,3] the
        // trailing characters one.
        const bool bracket = r.peek() == ']';
        return r.fail_here(ErrorKind::Syntax, bracket ? "trailing comma" : "trailing characters");
      }
      if (c != ']')
        return r.fail_unexpected(c, "EOF while parsing a list", "trailing characters");
      // The bracket is consumed here because next_element was not asked again after the last
      // field.
      r.bump();
    }
    r.leave();
    // With all N elements given no field is left to settle, and this succeeds at once.
    return detail::settle_short_array(
        d, count, out, [&](std::string m) { return r.fail(ErrorKind::Data, std::move(m)); });
  }

  static bool from_value(ValueReader& r, Value&& v, T& out) {
    const auto& d = decl();
    if (auto* members = v.get_if<Object>()) {
      std::array<bool, N> seen{};
      for (auto& [key, item] : *members) {
        const std::size_t index = d.index_of(key);
        if (index == N) {
          if (d.refuses_unknown)
            return r.fail(unknown_field(key, d.keys));
          continue;
        }
        seen[index] = true;
        // Conversion stops at the first bad member, with the fields before it already written to
        // out.
        const bool ok = with_field(d.fields, index, [&](const auto& f) {
          using M = typename std::remove_cvref_t<decltype(f)>::Member;
          return Codec<M>::from_value(r, std::move(item), out.*f.member);
        });
        if (!ok)
          return false;
      }
      return detail::settle_missing(d, seen, out,
                                    [&](std::string m) { return r.fail(std::move(m)); });
    }
    if (auto* items = v.get_if<Array>()) {
      // Elements beyond the last field are not converted. They are reported only after the first N
      // have been read, so a wrong type among those is the error that comes out.
      const std::size_t count = std::min(items->size(), N);
      for (std::size_t i = 0; i < count; ++i) {
        const bool ok = with_field(d.fields, i, [&](const auto& f) {
          using M = typename std::remove_cvref_t<decltype(f)>::Member;
          return Codec<M>::from_value(r, std::move((*items)[i]), out.*f.member);
        });
        if (!ok)
          return false;
      }
      if (!detail::settle_short_array(d, count, out,
                                      [&](std::string m) { return r.fail(std::move(m)); })) {
        return false;
      }
      if (items->size() > N)
        return r.fail(invalid_length(items->size(), "fewer elements in array"));
      return true;
    }
    return r.fail(invalid_type(found_text(v), expected()));
  }

  // Kept apart from the braces so that the tagged codec can write its tag into the same object
  // ahead of these members.
  static void write_members(Writer& w, const T& value) {
    for_each_field(decl().fields, [&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::Member;
      w.key(f.key);
      Codec<M>::write(w, value.*f.member);
    });
  }
  static void write(Writer& w, const T& value) {
    w.begin_object();
    write_members(w, value);
    w.end_object();
  }

  // Fills an object owned by the caller, which lets the tagged codec add its tag to the same
  // members.
  static void add_members(Object& o, const T& value) {
    for_each_field(decl().fields, [&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::Member;
      // The key is copied into a string owned by the object, so the result does not refer to the
      // declaration.
      o.insert_or_assign(std::string(f.key), Codec<M>::to_value(value.*f.member));
    });
  }
  static Value to_value(const T& value) {
    Object o;
    add_members(o, value);
    return Value(std::move(o));
  }
};

// A tagged type wraps a variant of declared records, and this codec only writes. The tag and the
// fields of the held record share one flat object: with tag "kind", a record named "a" and a field
// n of 1, the text is {"kind":"a","n":1}.
template <DeclaredTagged T>
struct Codec<T> {
  static const auto& decl() { return describe(Tag<T>{}); }

  static void write(Writer& w, const T& value) {
    // The lambda is compiled for each alternative, so each must be a declared record with a name
    // and members of its own.
    std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          w.begin_object();
          w.key(decl().tag);
          w.string(Codec<C>::decl().name);
          Codec<C>::write_members(w, c);
          w.end_object();
        },
        value.*decl().member);
  }
  static Value to_value(const T& value) {
    return std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          Object o;
          Codec<C>::add_members(o, c);
          // The tag is set after the members, so in the resulting Value it replaces a member that
          // has the same key.
          o.insert_or_assign(std::string(decl().tag), Value(std::string(Codec<C>::decl().name)));
          return Value(std::move(o));
        },
        value.*decl().member);
  }
};

}  // namespace kovra::core::json
