#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kovra::core::json {

class Value;

// An object keeps each key once, in ascending byte order of the keys (std::string compares its
// bytes as unsigned char), which is also the order in which a value's members are visited and
// written.
using Object = std::map<std::string, Value, std::less<>>;
using Array = std::vector<Value>;

// A parsed JSON value. Numbers keep the form the text gave them: a non-negative integer is held as
// u64, a negative one as i64, anything with a fraction or exponent (or an integer that fits
// neither) as f64.
class Value {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
                               std::string, Array, Object>;

  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(bool b) : v_(b) {}
  Value(std::uint64_t n) : v_(n) {}
  Value(std::int64_t n) : v_(n) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}
  // Ints of other widths would be ambiguous among the three number forms.
  Value(int n) = delete;

  [[nodiscard]] bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
  [[nodiscard]] bool is_object() const { return std::holds_alternative<Object>(v_); }
  [[nodiscard]] bool is_array() const { return std::holds_alternative<Array>(v_); }

  template <class T>
  [[nodiscard]] const T* get_if() const {
    return std::get_if<T>(&v_);
  }
  template <class T>
  [[nodiscard]] T* get_if() {
    return std::get_if<T>(&v_);
  }

  [[nodiscard]] const Storage& storage() const { return v_; }
  [[nodiscard]] Storage& storage() { return v_; }

  // Member of an object, or nullptr when this is no object or has no such key.
  [[nodiscard]] const Value* find(std::string_view key) const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage v_;
};

// The found-value text of failure messages: "null", "boolean `true`", "integer `-1`",
// "floating point `1.0`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string found_text(const Value& v);

// The log form of a value (core/json/log_form.h): its compact JSON text.
void log_form_append(std::string& out, const Value& v);

}  // namespace kovra::core::json
