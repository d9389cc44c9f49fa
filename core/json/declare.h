#pragma once

// Record and enum declarations. One declaration per type drives both reading roads and both
// writing layouts, so every key and wire name is spelled once. A type is declared by a function
// `describe(json::Tag<T>)` in the type's own namespace, found by argument-dependent lookup:
//
//   inline const auto& describe(json::Tag<LaunchIntent>) {
//     static const auto d = json::record<LaunchIntent>("LaunchIntent",
//         json::required("server_id", &LaunchIntent::server_id),
//         json::required("started_unix", &LaunchIntent::started_unix));
//     return d;
//   }
//
// Each declaration instantiates its fields' copies, so a record header keeps its declarations in
// a `<name>_json.h` beside it: code that only builds, compares or passes the records never compiles
// them, and code that reads, writes or prints them includes that header.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kovra::core::json {

template <class T>
struct Tag {};

enum class Presence {
  Required,  // the key must be there
  Optional,  // missing or null: absent (the field's type is std::optional)
  Default,   // missing: the declared default
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T, class M>
struct Field {
  using Record = T;
  using Member = M;
  std::string_view key;
  M T::* member;
  Presence presence;
  M default_value{};
};

template <class T, class M>
[[nodiscard]] Field<T, M> required(std::string_view key, M T::* member) {
  return {key, member, Presence::Required, M{}};
}

template <class T, class M>
[[nodiscard]] Field<T, M> optional(std::string_view key, M T::* member) {
  static_assert(IsOptional<M>::value, "an optional field holds a std::optional");
  return {key, member, Presence::Optional, M{}};
}

template <class T, class M, class D>
[[nodiscard]] Field<T, M> with_default(std::string_view key, M T::* member, D&& value) {
  return {key, member, Presence::Default, M(std::forward<D>(value))};
}

template <class T, class... Fs>
struct RecordDecl {
  using Type = T;
  static constexpr std::size_t kFields = sizeof...(Fs);

  std::string_view name;  // the name failure texts use: "struct {name}"
  std::tuple<Fs...> fields;
  std::array<std::string_view, sizeof...(Fs)> keys;
  bool refuses_unknown = false;

  // Undeclared keys fail the read instead of being passed over.
  [[nodiscard]] RecordDecl refuse_unknown() const {
    RecordDecl copy = *this;
    copy.refuses_unknown = true;
    return copy;
  }

  [[nodiscard]] std::size_t index_of(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key)
        return i;
    }
    return keys.size();
  }
};

// Members of a record that its declaration leaves out on purpose: they are never read, written or
// printed, but they count, so that a member added later and forgotten in the declaration fails to
// compile instead of silently missing from the files.
template <class T, class... Ms>
struct KeptOut {
  static constexpr std::size_t kCount = sizeof...(Ms);
};

template <class T, class... Ms>
[[nodiscard]] KeptOut<T, Ms...> kept_out(Ms T::*...) {
  return {};
}

namespace detail {

// Converts to any member type, so that whether `T{AnyMember{}, …}` compiles tells how many members
// an aggregate has.
struct AnyMember {
  template <class U>
  operator U() const;
};

template <class T, std::size_t... I>
constexpr bool initializes_from(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), AnyMember{})...}; };
}

// The number of members of the aggregate T (a base class counts as one).
template <class T, std::size_t N = 0>
constexpr std::size_t member_count() {
  if constexpr (initializes_from<T>(std::make_index_sequence<N + 1>{})) {
    return member_count<T, N + 1>();
  } else {
    return N;
  }
}

// Whether `counted` (declared fields and members kept out) accounts for every member of T. A record
// declared without fields, such as a case of a tagged enum, has no members at all.
template <class T, std::size_t counted>
constexpr bool counts_every_member() {
  if constexpr (counted == 0) {
    return std::is_empty_v<T>;
  } else {
    return std::is_aggregate_v<T> && member_count<T>() == counted;
  }
}

}  // namespace detail

template <class T, class... Fs>
[[nodiscard]] RecordDecl<T, Fs...> record(std::string_view name, Fs... fields) {
  static_assert((std::is_same_v<typename Fs::Record, T> && ...),
                "every field belongs to the record");
  static_assert(detail::counts_every_member<T, sizeof...(Fs)>(),
                "every member of a declared record has a field, or is named in json::kept_out");
  return RecordDecl<T, Fs...>{name, std::tuple<Fs...>(fields...), {fields.key...}, false};
}

template <class T, class... Ms, class... Fs>
[[nodiscard]] RecordDecl<T, Fs...> record(std::string_view name, KeptOut<T, Ms...>, Fs... fields) {
  static_assert((std::is_same_v<typename Fs::Record, T> && ...),
                "every field belongs to the record");
  static_assert(detail::counts_every_member<T, sizeof...(Fs) + sizeof...(Ms)>(),
                "every member of a declared record has a field, or is named in json::kept_out");
  return RecordDecl<T, Fs...>{name, std::tuple<Fs...>(fields...), {fields.key...}, false};
}

// An enum written as one of its wire names.
template <class E>
struct EnumDecl {
  using Type = E;
  std::string_view expected;  // the expected text of a value that is not a string
  std::vector<std::pair<E, std::string_view>> cases;
  std::vector<std::string_view> wire_names;

  [[nodiscard]] std::string_view wire_name(E e) const {
    for (const auto& [value, name] : cases) {
      if (value == e)
        return name;
    }
    return {};
  }
};

template <class E>
[[nodiscard]] EnumDecl<E> enumeration(std::string_view expected,
                                      std::initializer_list<std::pair<E, std::string_view>> cases) {
  EnumDecl<E> d{expected, cases, {}};
  for (const auto& c : cases)
    d.wire_names.push_back(c.second);
  return d;
}

// A tagged enum: `member` is a std::variant whose every alternative is a declared record; the
// record's declared name is the case's wire name, written under the tag key before its fields.
template <class T, class V>
struct TaggedDecl {
  using Type = T;
  std::string_view tag;
  V T::* member;
};

template <class T, class V>
[[nodiscard]] TaggedDecl<T, V> tagged(std::string_view tag, V T::* member) {
  return {tag, member};
}

template <class Decl>
struct DeclKind {
  static constexpr int value = 0;
};
template <class T, class... Fs>
struct DeclKind<RecordDecl<T, Fs...>> {
  static constexpr int value = 1;
};
template <class E>
struct DeclKind<EnumDecl<E>> {
  static constexpr int value = 2;
};
template <class T, class V>
struct DeclKind<TaggedDecl<T, V>> {
  static constexpr int value = 3;
};

template <class T>
concept Declared = requires { describe(Tag<T>{}); };

template <class T>
using DeclOf = std::remove_cvref_t<decltype(describe(Tag<T>{}))>;

template <class T>
concept DeclaredRecord = Declared<T> && DeclKind<DeclOf<T>>::value == 1;
template <class T>
concept DeclaredEnum = Declared<T> && DeclKind<DeclOf<T>>::value == 2;
template <class T>
concept DeclaredTagged = Declared<T> && DeclKind<DeclOf<T>>::value == 3;

// Calls `f(field)` for the field at `index`; gives what `f` gives.
template <class Tuple, class F>
bool with_field(const Tuple& fields, std::size_t index, F&& f) {
  return std::apply(
      [&](const auto&... fs) {
        bool result = true;
        std::size_t i = 0;
        (void)((i++ == index ? (result = f(fs), true) : false) || ...);
        return result;
      },
      fields);
}

template <class Tuple, class F>
void for_each_field(const Tuple& fields, F&& f) {
  std::apply([&](const auto&... fs) { (f(fs), ...); }, fields);
}

}  // namespace kovra::core::json
