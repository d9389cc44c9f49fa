// The event log on Windows: a channel's records that match a query, newest first, each rendered as
// its XML.

#include <windows.h>

// After windows.h.
#include <winevt.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/base/win32/utf16.h"
#include "platform/os/win32/facilities.h"
#include "platform/os/windows_calls.h"

namespace kovra::platform {

static_assert(kEvtQueryChannelPath == EvtQueryChannelPath);
static_assert(kEvtQueryReverseDirection == EvtQueryReverseDirection);

namespace {

// Event log handles close with their own call.
struct CloseEvent {
  void operator()(EVT_HANDLE handle) const { ::EvtClose(handle); }
};
using EvtHandle = std::unique_ptr<void, CloseEvent>;

// Larger renderings are left out by the reader anyway; they are not even fetched.
constexpr DWORD kMaxRenderBytes = 1048576;
constexpr DWORD kNextTimeoutMs = 1000;

// The record's XML, or none when it cannot be rendered within the limit.
std::optional<std::string> render_xml(EVT_HANDLE event) {
  DWORD used = 0;
  DWORD properties = 0;
  if (::EvtRender(nullptr, event, EvtRenderEventXml, 0, nullptr, &used, &properties) ||
      ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return std::nullopt;
  }
  std::wstring text;
  // The size asked for first is the size needed; a second shortfall asks once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (used == 0 || used > kMaxRenderBytes)
      return std::nullopt;
    text.assign((used + 1) / 2, L'\0');
    const DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::EvtRender(nullptr, event, EvtRenderEventXml, size, text.data(), &used, &properties)) {
      // The text ends at its terminating NUL.
      const std::wstring_view rendered(text.data(), std::min<std::size_t>(text.size(), used / 2));
      return to_utf8(rendered.substr(0, rendered.find(L'\0')));
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return std::nullopt;
  }
  return std::nullopt;
}

class Win32EventCursor final : public EventCursor {
 public:
  explicit Win32EventCursor(EvtHandle query) : query_(std::move(query)) {}

  EventStep next() override {
    EVT_HANDLE raw = nullptr;
    DWORD returned = 0;
    if (!::EvtNext(query_.get(), 1, &raw, kNextTimeoutMs, 0, &returned)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_ITEMS)
        return {EventStep::End{}};
      return {EventStep::Broken{static_cast<std::uint32_t>(error)}};
    }
    const EvtHandle event(raw);
    if (returned == 0 || !event)
      return {EventStep::End{}};
    return {EventStep::Record{render_xml(event.get())}};
  }

 private:
  EvtHandle query_;
};

class Win32EventLog final : public EventLog {
 public:
  std::unique_ptr<EventCursor> query(std::string_view channel,
                                     std::string_view query) const override {
    const EventQuery asked = newest_first_query(channel, query);
    EvtHandle handle(::EvtQuery(nullptr, to_utf16(asked.path).c_str(),
                                to_utf16(asked.query).c_str(), asked.flags));
    if (!handle)
      return nullptr;
    return std::make_unique<Win32EventCursor>(std::move(handle));
  }
};

}  // namespace

std::shared_ptr<const EventLog> win32_event_log() {
  return std::make_shared<Win32EventLog>();
}

}  // namespace kovra::platform
