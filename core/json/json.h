#pragma once

// The JSON engine's entry points: the two reading roads, the two layouts and the value form.

#include <expected>
#include <string>
#include <string_view>

#include "core/json/codec.h"
#include "core/json/declare.h"
#include "core/json/error.h"
#include "core/json/value.h"
#include "core/json/writer.h"

namespace kovra::core::json {

// First road: the text must hold exactly one value of type T, with only whitespace around it.
template <class T>
[[nodiscard]] std::expected<T, Error> from_text(std::string_view text) {
  TextReader r(text);
  T out{};
  if (!Codec<T>::read(r, out) || !r.finish())
    return std::unexpected(std::move(*r.error()));
  return out;
}

// Parses a whole document into a value, for the second road.
[[nodiscard]] std::expected<Value, Error> parse(std::string_view text);

// Second road: reads T from a parsed value, which the read consumes. Failures carry no position.
template <class T>
[[nodiscard]] std::expected<T, Error> from_value(Value v) {
  ValueReader r;
  T out{};
  if (!Codec<T>::from_value(r, std::move(v), out))
    return std::unexpected(std::move(*r.error));
  return out;
}

template <class T>
[[nodiscard]] std::string to_text(const T& value, Layout layout) {
  Writer w(layout);
  Codec<T>::write(w, value);
  return w.take();
}

template <class T>
[[nodiscard]] std::string to_compact(const T& value) {
  return to_text(value, Layout::Compact);
}

template <class T>
[[nodiscard]] std::string to_indented(const T& value) {
  return to_text(value, Layout::Indented);
}

// The content of a stored file: the indented form and one final line feed.
template <class T>
[[nodiscard]] std::string to_stored_file(const T& value) {
  std::string text = to_text(value, Layout::Indented);
  text.push_back('\n');
  return text;
}

// The value form: objects hold their keys in ascending byte order, nested ones too.
template <class T>
[[nodiscard]] Value to_value(const T& value) {
  return Codec<T>::to_value(value);
}

}  // namespace kovra::core::json
