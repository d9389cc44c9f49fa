#pragma once

// The news list's commands: read marks, and one post opened in the browser in the screen's
// language, marked read once the browser started.

#include "core/records/settings.h"
#include "runtime/actions/command_frame.h"
#include "runtime/community/news_port.h"

#include <asio/awaitable.hpp>

#include <string>
#include <vector>

namespace kovra::runtime {

// Marks the kept posts among `ids` as read; always answers null.
[[nodiscard]] asio::awaitable<ActionResult> mark_news_read(NewsPort port,
                                                           std::vector<std::string> ids);

// NEWS_NOT_FOUND for a key no kept post has and for a link that may not be opened; else the
// browser's start, answered as a side effect of OPEN_NEWS.
[[nodiscard]] asio::awaitable<ActionResult> open_news(NewsPort port, std::string id,
                                                      core::Language language);

// The body of the `refresh_news` command: wakes the news loop unless a load runs or, without
// `force`, the last load is younger than the minimum interval.
void request_news_refresh(const NewsPort& port, bool force);

}  // namespace kovra::runtime
