#pragma once

// Walks every leaf of a declared record tree and changes it, one at a time: each change is made,
// handed to a callback, and undone. A test of an equality uses it to show that no field of any
// record, at any depth, is left out of the comparison.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json.h"

namespace kovra::core::testing {

template <class T>
struct IsVec : std::false_type {};
template <class T>
struct IsVec<std::vector<T>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class L>
struct IsSet<std::set<T, L>> : std::true_type {};

// The default value of the variant's alternative at `index`.
template <class V, std::size_t... I>
V variant_at(std::size_t index, std::index_sequence<I...>) {
  V out;
  static_cast<void>(((index == I ? (out.template emplace<I>(), true) : false) || ...));
  return out;
}

// Calls `changed(path)` once for every leaf of `value` while that leaf holds another value.
// `value` is as it was when the walk returns.
template <class T, class F>
void for_each_leaf_change(T& value, const std::string& path, F&& changed) {
  if constexpr (std::is_same_v<T, bool>) {
    value = !value;
    changed(path);
    value = !value;
  } else if constexpr (std::is_integral_v<T>) {
    const T kept = value;
    value = static_cast<T>(value + 1);
    changed(path);
    value = kept;
  } else if constexpr (std::is_same_v<T, std::string>) {
    value.push_back('x');
    changed(path);
    value.pop_back();
  } else if constexpr (json::IsOptional<T>::value) {
    if (value) {
      auto kept = std::move(value);
      value.reset();
      changed(path + "=absent");
      value = std::move(kept);
      for_each_leaf_change(*value, path, changed);
    } else {
      value.emplace();
      changed(path + "=present");
      value.reset();
    }
  } else if constexpr (IsVec<T>::value) {
    value.emplace_back();
    changed(path + "+1");
    value.pop_back();
    for (std::size_t i = 0; i < value.size(); ++i) {
      for_each_leaf_change(value[i], path + "[" + std::to_string(i) + "]", changed);
    }
  } else if constexpr (IsSet<T>::value) {
    static_assert(sizeof(T) == 0, "no set in the snapshot tree");
  } else if constexpr (json::DeclaredEnum<T>) {
    const T kept = value;
    for (const auto& [other, name] : describe(json::Tag<T>{}).cases) {
      if (other == kept)
        continue;
      value = other;
      changed(path + "=" + std::string(name));
      break;
    }
    value = kept;
  } else if constexpr (json::DeclaredTagged<T>) {
    auto& cases = value.*describe(json::Tag<T>{}).member;
    using V = std::remove_cvref_t<decltype(cases)>;
    constexpr std::size_t n = std::variant_size_v<V>;
    auto kept = cases;
    cases = variant_at<V>((kept.index() + 1) % n, std::make_index_sequence<n>());
    changed(path + "=case" + std::to_string((kept.index() + 1) % n));
    cases = std::move(kept);
    std::visit([&](auto& c) { for_each_leaf_change(c, path, changed); }, cases);
  } else if constexpr (json::DeclaredRecord<T>) {
    json::for_each_field(describe(json::Tag<T>{}).fields, [&](const auto& f) {
      for_each_leaf_change(value.*f.member, path + "." + std::string(f.key), changed);
    });
  } else {
    static_assert(sizeof(T) == 0, "a leaf type without a change");
  }
}

}  // namespace kovra::core::testing
