#pragma once

// The joins and races that the loops' rounds share: fetches side by side, and the checkup's probes
// raced against the cancel signal.

#include "runtime/async/cancel_signal.h"
#include "runtime/async/waits.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <tuple>
#include <utility>

namespace kovra::runtime {

// A document and its signature (the same address and ".sig"), fetched side by side: both outcomes.
template <class Document, class Signature>
asio::awaitable<std::pair<Document, Signature>> fetch_with_signature(
    asio::awaitable<Document> document, asio::awaitable<Signature> signature) {
  auto both = async::join_pair(std::move(document), std::move(signature));
  auto outcomes = co_await std::move(both);
  co_return outcomes;
}

// The two news feeds ("news" and "steam-news"), fetched side by side: both outcomes.
template <class Site, class Steam>
asio::awaitable<std::pair<Site, Steam>> fetch_news_pair(asio::awaitable<Site> site,
                                                        asio::awaitable<Steam> steam) {
  auto both = async::join_pair(std::move(site), std::move(steam));
  auto outcomes = co_await std::move(both);
  co_return outcomes;
}

// The six probes of the connection checkup side by side, or none when the cancel signal comes
// first (the probes are then abandoned; each owns what it uses).
template <class... Probe>
asio::awaitable<std::optional<std::tuple<Probe...>>> checkup_join(
    async::CancelSignal cancel, asio::awaitable<Probe>... probes) {
  static_assert(sizeof...(Probe) == 6, "the checkup has six probes");
  auto all = async::join_all(std::move(probes)...);
  auto raced = async::until_cancelled(std::move(cancel), std::move(all));
  auto results = co_await std::move(raced);
  co_return results;
}

}  // namespace kovra::runtime
