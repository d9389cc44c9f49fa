#pragma once

// Newest first, items of one date keeping their order. Written over an index sort because
// std::stable_sort's temporary buffer is deprecated under clang with libstdc++ 12.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace kovra::core {

template <class T, class DateOf>
void sort_newest_first(std::vector<T>& items, DateOf date_of) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    const auto da = date_of(items[a]);
    const auto db = date_of(items[b]);
    return da != db ? da > db : a < b;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const std::size_t i : order)
    sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace kovra::core
