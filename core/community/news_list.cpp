/*
 * Two steps turn the feeds into rows: sorted_post_refs orders pointers to the posts, then
 * build_news_items writes one NewsPost for each pointer. The pointers lead into the storage behind
 * the two spans, so that storage must stay in place until the items are filled. Read marks and
 * cached cover names are only looked up here.
 */
#include "core/community/news_list.h"

#include <algorithm>
#include <cstddef>

#include "core/community/news_covers.h"

namespace kovra::core {

namespace {

void fill_local_text(LocalText& out, const FeedPost& post, Language language) {
  const auto chosen = post_text_ref_for_language(post, language);
  if (chosen.text == nullptr) {
    // The item may still hold texts from the post that last stood at this index, so a missing text
    // has to clear them.
    out = {};
    return;
  }
  out.title = chosen.text->title;
  out.summary = chosen.text->summary;
  out.fallback = chosen.fallback;
}

void fill_news_post(NewsPost& item, const FeedPost& post,
                    const std::set<std::string>& cached_covers, const ReadState& marks) {
  item.id = news_post_key(post);
  item.source = post.source;
  item.date = post.date;
  fill_local_text(item.en, post, Language::En);
  fill_local_text(item.ru, post, Language::Ru);
  fill_local_text(item.uk, post, Language::Uk);
  fill_local_text(item.pl, post, Language::Pl);
  fill_local_text(item.cs, post, Language::Cs);
  fill_local_text(item.de, post, Language::De);
  // Cleared first, because a post without a cover, or with one not cached, leaves the field
  // untouched below.
  item.cover.reset();
  if (post.cover && !cached_covers.empty()) {
    auto name = cover_cache_name(post.id, *post.cover);
    if (cached_covers.contains(name)) {
      item.cover = std::move(name);
    }
  }
  // Looks up the key stored in item.id above, so the id must be filled before this.
  item.unread = !marks.read.contains(item.id);
}

}  // namespace

std::vector<const FeedPost*> sorted_post_refs(std::span<const FeedPost> site,
                                              std::span<const FeedPost> steam) {
  // The position in this list is the last tie-break, which keeps the sort stable.
  struct Ref {
    const FeedPost* post;
    std::size_t position;
  };
  std::vector<Ref> refs;
  refs.reserve(site.size() + steam.size());
  for (const auto feed : {site, steam}) {
    for (const auto& post : feed) {
      // The size is read before the push: with two site posts, the first Steam post gets position
      // 2.
      refs.push_back({&post, refs.size()});
    }
  }
  std::ranges::sort(refs, [](const Ref& a, const Ref& b) {
    if (a.post->date != b.post->date) {
      return a.post->date > b.post->date;
    }
    if (a.post->source != b.post->source) {
      return a.post->source < b.post->source;
    }
    return a.position < b.position;
  });
  std::vector<const FeedPost*> sorted;
  sorted.reserve(refs.size());
  for (const auto& ref : refs) {
    sorted.push_back(ref.post);
  }
  return sorted;
}

void build_news_items(std::vector<NewsPost>& items, std::span<const FeedPost* const> sorted,
                      const std::set<std::string>& cached_covers, const ReadState& marks) {
  // Items that remain keep their old contents, so fill_news_post has to overwrite each field it is
  // responsible for.
  items.resize(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    fill_news_post(items[i], *sorted[i], cached_covers, marks);
  }
}

}  // namespace kovra::core
