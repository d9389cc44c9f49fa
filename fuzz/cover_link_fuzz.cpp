// Feeds arbitrary text to the cover-link rules and the address judgement. A link that may be
// fetched from a public address is a news link whose host is no literal of this computer or a
// private network; an admitted link lies below an admitted origin; the address judgement agrees
// with the strict parsers: what does not read counts as local.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/community/news_covers.h"
#include "core/community/news_feed.h"
#include "core/encoding/ip_address.h"
#include "core/network/address_scope.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovra::core;
  using kovra::fuzz::check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> admitted = {"https://127.0.0.1:8443"};
  switch (cover_fetch_route(text, admitted)) {
    case CoverFetchRoute::PublicOnly:
      check(check_news_link(text).has_value() && is_fetchable_cover_url(text));
      break;
    case CoverFetchRoute::Admitted:
      check(text.starts_with("https://127.0.0.1:8443/"));
      break;
    case CoverFetchRoute::Refused:
      check(!is_fetchable_cover_url(text));
      break;
  }

  const bool local = is_local_ip_text(text);
  const auto address = parse_ip_address(text.substr(0, text.find('%')));
  check(address ? local == is_local_ip(*address) : local);
  return 0;
}
