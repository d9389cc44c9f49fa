/*
 * Reads a signed news document into posts and answers later questions about their links and texts.
 * The envelope is opened first, then the data goes through the reader for its source, which checks
 * and converts one post at a time and gives up at the first bad one. Only after that are ids
 * compared, posts sorted and the list cut to its limit. check_news_link underlies nearly every
 * host rule here: it yields a view into the text it was given, so that text must outlive the host.
 * Text selection works on finished posts and falls back to English.
 */
#include "core/community/news_feed.h"

#include <algorithm>
#include <set>

#include "core/catalog/signed.h"
#include "core/community/newest_first.h"
#include "core/community/text_checks.h"
#include "core/encoding/utc_time.h"
#include "core/encoding/utf8.h"
#include "core/records/text_ops.h"
#include "core/records/text_rules.h"

namespace kovra::core {
namespace {

constexpr std::size_t kMaxLinkBytes = 2048;
constexpr std::size_t kMaxSitePostIdBytes = 100;
constexpr std::size_t kMaxSteamPostIdBytes = 20;
constexpr std::size_t kMaxTitleChars = 300;
constexpr std::size_t kMaxSummaryChars = 600;
// Version 2 differs in carrying a cover or image field, which the post readers demand there and
// refuse in version 1.
constexpr VersionRange kFeedVersions{1, 2};

// Steam's public host names.
constexpr std::string_view kSteamWebDomain = "steampowered.com";
constexpr std::string_view kSteamCommunityDomain = "steamcommunity.com";
constexpr std::string_view kSteamStoreHost = "store.steampowered.com";
constexpr std::string_view kSteamStoreCdnHost = "store.akamai.steamstatic.com";
constexpr std::string_view kSteamStaticSuffix = ".steamstatic.com";

bool is_lower_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `host` is `domain` or lies below it; a suffix counts only after a dot.
bool is_below(std::string_view host, std::string_view domain) {
  // The size test comes first so that the index of the dot cannot fall before the start. "xab.c"
  // ends with "ab.c" but is not below it, while "x.ab.c" is.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool is_on_domain(std::string_view host, std::string_view domain) {
  return host == domain || is_below(host, domain);
}

// Line and paragraph separators become spaces in site texts, which are written in an editor that
// produces them; Steam texts keep them and so fail the text rule.
std::string separators_to_spaces(std::string_view text) {
  std::string out;
  // The result is never longer than the input, as each three-byte separator shrinks to one space,
  // so one reservation suffices.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Step step = utf8_step(text, pos);
    if (step.valid && (step.code_point == 0x2028 || step.code_point == 0x2029)) {
      out.push_back(' ');
    } else {
      // Bytes that do not decode are copied unchanged.
      out.append(text.substr(pos, step.length));
    }
    pos += step.length;
  }
  return out;
}

std::optional<FeedPost> site_post(RawSitePost& raw, std::uint64_t version) {
  if (!is_site_post_id(raw.id))
    return std::nullopt;
  // The field must be present exactly when the version calls for it: a version 1 post with a cover
  // is refused, and so is a version 2 post without one.
  if (raw.cover.has_value() != (version >= 2))
    return std::nullopt;
  // Rewrites the raw texts in place, before the checks below, which would otherwise meet the
  // separators.
  for (auto& [tag, text] : raw.texts) {
    text.title = separators_to_spaces(text.title);
    text.summary = separators_to_spaces(text.summary);
  }
  const auto en = raw.texts.find("en");
  // English is the fallback for all other languages, so it must exist and may not itself be marked
  // untranslated.
  if (en == raw.texts.end() || en->second.untranslated)
    return std::nullopt;
  // The English link sets the host that each other link and the cover must share exactly; a
  // subdomain does not count.
  const auto host = check_news_link(en->second.url);
  if (!host)
    return std::nullopt;
  const auto on_host = [&](std::string_view link) {
    const auto h = check_news_link(link);
    return h && *h == *host;
  };
  // The date stays 0 until it has been parsed at the end; no post leaves this function before
  // that.
  FeedPost post{raw.id, NewsSource::Site, 0, raw.cover, {}};
  for (const auto& [tag, text] : raw.texts) {
    if (!is_language_tag(tag) || !check_post_text(text.title, kMaxTitleChars) ||
        !check_post_text(text.summary, kMaxSummaryChars) || !on_host(text.url)) {
      return std::nullopt;
    }
    // The link is copied, not moved: `host` points into the English entry's link and is still
    // needed for later entries and the cover.
    post.texts.emplace(
        tag, PostText{std::string(trim_white_space(text.title)),
                      std::string(trim_white_space(text.summary)), text.url, text.untranslated});
  }
  if (raw.cover && !on_host(*raw.cover))
    return std::nullopt;
  const auto date = parse_utc_timestamp(raw.date);
  if (!date)
    return std::nullopt;
  post.date = *date;
  return post;
}

// An image on Steam's static-content hosts; anything else is dropped, not refused.
bool is_steam_image(std::string_view address) {
  const auto host = check_news_link(address);
  // The suffix begins with a dot and accepted hosts have no empty label, so a match always has a
  // name in front of it.
  return host && host->size() >= kSteamStaticSuffix.size() && host->ends_with(kSteamStaticSuffix);
}

std::optional<FeedPost> steam_post(const RawSteamPost& raw, std::uint64_t version,
                                   std::size_t& refused_images) {
  // The emptiness test is needed because all_of is true for an empty id.
  if (raw.id.empty() || raw.id.size() > kMaxSteamPostIdBytes ||
      !std::ranges::all_of(raw.id, is_ascii_digit)) {
    return std::nullopt;
  }
  if (!check_post_text(raw.title, kMaxTitleChars))
    return std::nullopt;
  const auto host = check_news_link(raw.url);
  if (!host || !is_steam_link_host(*host))
    return std::nullopt;
  // Only the presence of the field is tied to the version; in version 2 it may still be there
  // without an address.
  if (raw.image.has_value() != (version >= 2))
    return std::nullopt;
  std::optional<std::string> cover;
  // The outer optional tells whether the field was there, the inner one whether it holds an
  // address.
  if (raw.image && *raw.image) {
    if (is_steam_image(**raw.image)) {
      cover = **raw.image;
    } else {
      // An unusable image costs the post its cover but not its place. The count goes up through
      // the caller's reference and ends in the feed's refused_images.
      ++refused_images;
    }
  }
  const auto date = parse_utc_timestamp(raw.date);
  if (!date)
    return std::nullopt;
  FeedPost post{raw.id, NewsSource::Steam, *date, std::move(cover), {}};
  post.texts.emplace("en", PostText{std::string(trim_white_space(raw.title)), "", raw.url, false});
  return post;
}

std::optional<std::vector<FeedPost>> site_posts(json::Value data, std::uint64_t version) {
  auto raw = raw_site_from_value(std::move(data));
  if (!raw)
    return std::nullopt;
  std::vector<FeedPost> posts;
  posts.reserve(raw->news.size());
  // The reference is not const because site_post rewrites the separators in the raw texts.
  for (RawSitePost& r : raw->news) {
    auto post = site_post(r, version);
    if (!post)
      return std::nullopt;
    posts.push_back(std::move(*post));
  }
  return posts;
}

std::optional<std::vector<FeedPost>> steam_posts(json::Value data, std::uint64_t version,
                                                 std::size_t& refused_images) {
  auto raw = raw_steam_from_value(std::move(data));
  if (!raw)
    return std::nullopt;
  std::vector<FeedPost> posts;
  posts.reserve(raw->news.size());
  for (const RawSteamPost& r : raw->news) {
    auto post = steam_post(r, version, refused_images);
    if (!post)
      return std::nullopt;
    posts.push_back(std::move(*post));
  }
  return posts;
}

// Yields a pointer into the post, valid only while the post and its texts stay put. An entry
// marked untranslated is passed over in favour of the English one.
const PostText* entry_for_language(const FeedPost& post, Language language) {
  const auto wanted = post.texts.find(std::string(language_code(language)));
  if (wanted != post.texts.end() && !wanted->second.untranslated)
    return &wanted->second;
  const auto en = post.texts.find("en");
  return en != post.texts.end() ? &en->second : nullptr;
}

}  // namespace

std::expected<NewsFeed, FeedProblem> read_news_document(NewsSource source, std::string_view bytes,
                                                        std::string_view key_text) {
  // The schema name keeps the feeds apart: a correctly signed Steam document is refused when the
  // site's news was asked for.
  const std::string_view schema = source == NewsSource::Site ? "news" : "steam-news";
  auto opened = open_signed_document(bytes, key_text, schema, kFeedVersions);
  if (!opened)
    return std::unexpected(opened.error());
  // Created before the posts are read so that steam_posts can count dropped images straight into
  // it. The site reader has no such count, so it stays 0.
  NewsFeed feed{{}, opened->published_at, 0};
  auto posts = source == NewsSource::Site
                   ? site_posts(std::move(opened->data), opened->version)
                   : steam_posts(std::move(opened->data), opened->version, feed.refused_images);
  if (!posts)
    return std::unexpected(FeedProblem::BadData);
  // Holds views into the posts' ids, so it must be finished with before the sort moves the posts.
  // Checking before the cut also catches a repeat among posts that would be dropped.
  std::set<std::string_view> ids;
  for (const FeedPost& post : *posts) {
    if (!ids.insert(post.id).second)
      return std::unexpected(FeedProblem::BadData);
  }
  // Sorting has to precede the cut, so that the posts lost beyond the limit are the oldest.
  sort_newest_first(*posts, [](const FeedPost& p) { return p.date; });
  if (posts->size() > kMaxFeedPosts)
    posts->resize(kMaxFeedPosts);
  feed.posts = std::move(*posts);
  return feed;
}

std::optional<std::string_view> check_news_link(std::string_view text) {
  constexpr std::string_view kScheme = "https://";
  if (text.size() > kMaxLinkBytes || !text.starts_with(kScheme))
    return std::nullopt;
  for (const char ch : text) {
    // Without the cast, bytes from 0x80 up could be negative; with it the range test leaves only
    // 0x21 to 0x7E.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '\\')
      return std::nullopt;
  }
  const std::string_view rest = text.substr(kScheme.size());
  // The host ends at the first "/" or "?", or runs to the end of the text. A port or user
  // information stays inside it and fails the label test on ":" or "@".
  const std::string_view host = rest.substr(0, rest.find_first_of("/?"));
  if (host.empty())
    return std::nullopt;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    // On the last label `dot` is npos, and the huge length is clamped to the end of the host.
    const std::string_view label = host.substr(start, dot - start);
    // Refusing empty labels rules out leading, trailing and doubled dots. drop_posts_off_domain
    // and is_steam_image depend on this.
    if (label.empty() ||
        !std::ranges::all_of(label, [](char c) { return is_lower_alnum(c) || c == '-'; })) {
      return std::nullopt;
    }
    if (dot == std::string_view::npos)
      return host;
    start = dot + 1;
  }
}

bool check_post_text(std::string_view text, std::size_t max_chars) {
  return check_shown_text(text, max_chars, ShownTextRule::PostText);
}

bool is_language_tag(std::string_view text) {
  const std::size_t dash = text.find('-');
  // Without a dash this takes the whole text, since npos as a length means up to the end.
  const std::string_view language = text.substr(0, dash);
  if (language.size() < 2 || language.size() > 3 ||
      !std::ranges::all_of(language, [](char c) { return c >= 'a' && c <= 'z'; })) {
    return false;
  }
  if (dash == std::string_view::npos)
    return true;
  const std::string_view rest = text.substr(dash + 1);
  // A second dash fails here because it is neither a letter nor a digit, so at most one subtag is
  // accepted.
  return rest.size() >= 2 && rest.size() <= 8 && std::ranges::all_of(rest, is_lower_alnum);
}

bool is_steam_link_host(std::string_view host) {
  // The bare community domain is accepted, but the bare "steampowered.com" is not: is_below needs
  // a label in front.
  return host == kSteamCommunityDomain || host == kSteamStoreHost || host == kSteamStoreCdnHost ||
         is_below(host, kSteamWebDomain) || is_below(host, kSteamCommunityDomain);
}

bool is_site_post_id(std::string_view text) {
  if (text.empty() || text.size() > kMaxSitePostIdBytes)
    return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = text.find('-', start);
    const std::string_view piece = text.substr(start, dash - start);
    // An empty piece means a dash at either end or two in a row. Together with the character set
    // this keeps dots and slashes out of names built from the id.
    if (piece.empty() || !std::ranges::all_of(piece, is_lower_alnum))
      return false;
    if (dash == std::string_view::npos)
      return true;
    start = dash + 1;
  }
}

std::size_t drop_posts_off_domain(std::vector<FeedPost>& posts,
                                  std::optional<std::string_view> site_url) {
  const auto site_host = site_url ? check_news_link(*site_url) : std::nullopt;
  if (!site_host)
    return 0;
  std::string_view domain = *site_host;
  // For "a.b.c" the dots are at 1 and 3, so two characters go and "b.c" remains. A host with one
  // dot or none is kept whole. `last - 1` cannot wrap, as no accepted host starts with a dot.
  if (const std::size_t last = domain.rfind('.'); last != std::string_view::npos) {
    if (const std::size_t before = domain.rfind('.', last - 1); before != std::string_view::npos)
      domain.remove_prefix(before + 1);
  }
  const auto on_domain = [&](std::string_view link) {
    const auto host = check_news_link(link);
    return host && is_on_domain(*host, domain);
  };
  const auto off_domain = [&](const FeedPost& post) {
    if (post.source != NewsSource::Site)
      return false;
    // One stray cover or link, in any language, removes the whole post.
    if (post.cover && !on_domain(*post.cover))
      return true;
    return std::ranges::any_of(post.texts,
                               [&](const auto& entry) { return !on_domain(entry.second.url); });
  };
  return static_cast<std::size_t>(std::erase_if(posts, off_domain));
}

ChosenTextRef post_text_ref_for_language(const FeedPost& post, Language language) {
  const PostText* text = entry_for_language(post, language);
  if (text == nullptr)
    return {};
  const auto en = post.texts.find("en");
  // Comparing addresses tells whether the English entry itself was chosen, whatever led to it.
  // Steam posts are never marked as a fallback, since they exist only in English.
  const bool in_english = en != post.texts.end() && text == &en->second;
  return {text, in_english && post.source == NewsSource::Site && language != Language::En};
}

ChosenText post_text_for_language(const FeedPost& post, Language language) {
  const auto chosen = post_text_ref_for_language(post, language);
  if (chosen.text == nullptr)
    return {};
  // Copies the text, so the result stays usable after the post is gone, unlike the reference form.
  return {*chosen.text, chosen.fallback};
}

std::string post_link_for_language(const FeedPost& post, Language language) {
  const PostText* text = entry_for_language(post, language);
  // Follows the same choice as the text, so link and text come from one entry; without any entry
  // the link is empty.
  return text != nullptr ? text->url : std::string();
}

}  // namespace kovra::core
