#pragma once

// Tables of (value, compact JSON, value form, log form) for the enums of the snapshot tree.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json.h"
#include "core/json/log_form.h"

namespace kovra::core::testing {

// Drops the whitespace that stands outside texts, which turns the indented layout into the
// compact one when both hold the same members in the same order.
[[nodiscard]] inline std::string squeeze(std::string_view text) {
  std::string out;
  bool in_text = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_text) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_text = false;
      }
    } else if (c == '"') {
      in_text = true;
    } else if (c == ' ' || c == '\n') {
      continue;
    }
    out.push_back(c);
  }
  return out;
}

template <class T>
struct FormRow {
  T value;
  std::string compact;
  std::string value_form;  // empty: the same text as the compact form
  std::string log;
};

// The position of a value among its type's cases in declared order.
template <class T>
[[nodiscard]] std::size_t case_index(const T& value) {
  if constexpr (requires { value.value.index(); }) {
    return value.value.index();
  } else {
    return static_cast<std::size_t>(value);
  }
}

template <class T>
[[nodiscard]] std::size_t case_count() {
  if constexpr (requires { typename T::Case; }) {
    return std::variant_size_v<typename T::Case>;
  } else {
    return describe(json::Tag<T>{}).cases.size();
  }
}

// Each row is one case, in declared order, so the table covers every case exactly once.
template <class T>
void expect_every_case_once(const std::vector<FormRow<T>>& rows) {
  ASSERT_EQ(rows.size(), case_count<T>());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(case_index(rows[i].value), i) << "row " << i;
}

// Writes each value compact, indented and as a value, and in its log form.
template <class T>
void check_json_table(const std::vector<FormRow<T>>& rows) {
  expect_every_case_once(rows);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.compact);
    EXPECT_EQ(json::to_compact(row.value), row.compact);
    EXPECT_EQ(squeeze(json::to_indented(row.value)), row.compact);
    const std::string& value_form = row.value_form.empty() ? row.compact : row.value_form;
    EXPECT_EQ(json::to_text(json::to_value(row.value), json::Layout::Compact), value_form);
    EXPECT_EQ(log_form(row.value), row.log);
  }
}

}  // namespace kovra::core::testing
