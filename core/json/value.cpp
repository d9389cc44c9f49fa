/*
 * Looks up a member of an object and words a found value for failure messages, both by asking the
 * variant which alternative it holds.
 */
#include "core/json/value.h"

#include "core/json/error.h"

namespace kovra::core::json {

const Value* Value::find(std::string_view key) const {
  const auto* o = get_if<Object>();
  if (o == nullptr)
    return nullptr;
  // Object compares with std::less<>, so the view is looked up without building a std::string.
  auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

// The last branch takes whatever is left, so a new Storage alternative would be called a map.
std::string found_text(const Value& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::nullptr_t>) {
          return "null";
        } else if constexpr (std::is_same_v<X, bool>) {
          return found_bool(x);
        } else if constexpr (std::is_same_v<X, std::uint64_t> || std::is_same_v<X, std::int64_t>) {
          return found_integer(x);
        } else if constexpr (std::is_same_v<X, double>) {
          return found_float(x);
        } else if constexpr (std::is_same_v<X, std::string>) {
          return found_string(x);
        } else if constexpr (std::is_same_v<X, Array>) {
          return "sequence";
        } else {
          return "map";
        }
      },
      v.storage());
}

}  // namespace kovra::core::json
