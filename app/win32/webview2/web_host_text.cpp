/*
 * Turns what WebView2 and the loader hand over (result codes, allocated texts, addresses, key
 * codes) into plain strings and decisions, and builds the header, filter and colour strings they
 * take. The functions keep no state between calls, so they can be called in any order. Failure
 * wording comes together in one place: a result code goes through the system's message table, with
 * the bare number as the fallback, and both the runtime query and the creation steps build on
 * that.
 */
#include "app/win32/webview2/web_host_text.h"

#include "platform/base/win32/utf16.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cwctype>

namespace kovra::app {

namespace {

constexpr std::string_view no_runtime = "no WebView2 Runtime is installed";

// The cast matters because HRESULT is signed: 0x80070002 is negative as such and would print with
// a minus sign.
std::string hresult_number(HRESULT result) {
  return fmt::format("0x{:08X}", static_cast<std::uint32_t>(result));
}

// The system's text for a message number, without its closing line break and full stop.
std::wstring system_text(DWORD message) {
  std::array<wchar_t, 512> buffer{};
  // The flag leaves placeholders such as %1 as they stand, since no arguments are passed for them.
  // A length of 0, for an unknown number or a text too long for the buffer, ends as an empty
  // string.
  DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, message,
                       0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  while (length > 0 && (std::iswspace(static_cast<wint_t>(buffer[length - 1])) != 0 ||
                        buffer[length - 1] == L'.'))
    --length;
  return {buffer.data(), length};
}

bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front())))
    return false;
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

}  // namespace

std::string header_block(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string block;
  for (const auto& [name, value] : headers)
    block += fmt::format("{}: {}\r\n", name, value);
  return block;
}

std::string served_host_filter(std::string_view host) {
  return fmt::format("http://{}/*", host);
}

std::string origin_of(std::string_view uri) {
  const std::size_t separator = uri.find("://");
  if (separator == std::string_view::npos)
    return {};
  const std::string_view scheme = uri.substr(0, separator);
  if (!is_scheme(scheme))
    return {};
  std::string_view authority = uri.substr(separator + 3);
  // Cut before the search for "@": otherwise a path such as "/a@b" would make "b" the host.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (authority.empty())
    return {};
  return fmt::format("{}://{}", scheme, authority);
}

std::string hresult_words(HRESULT result) {
  std::wstring text = system_text(static_cast<DWORD>(result));
  // A Win32 error carried in an HRESULT has the text of the error itself.
  if (text.empty() && HRESULT_FACILITY(result) == FACILITY_WIN32)
    text = system_text(static_cast<DWORD>(HRESULT_CODE(result)));
  if (text.empty())
    return hresult_number(result);
  return fmt::format("{} ({})", hresult_number(result), platform::to_utf8(text));
}

// The pointer is dead after this call. Null gives an empty string, so callers start from nullptr
// and need not check the getter.
std::string take_text(wchar_t* text) {
  if (text == nullptr)
    return {};
  std::string out = platform::to_utf8(text);
  ::CoTaskMemFree(text);
  return out;
}

// Only reads `version`; freeing it stays with the caller.
std::expected<std::string, Webview2RuntimeFailure> runtime_answer(HRESULT result,
                                                                  const wchar_t* version) {
  using Kind = Webview2RuntimeFailure::Kind;
  // The loader answers "file not found" where no runtime is installed; older loaders answered
  // success without a version.
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    return std::unexpected(Webview2RuntimeFailure{Kind::NoRuntime, std::string(no_runtime)});
  if (FAILED(result))
    return std::unexpected(Webview2RuntimeFailure{
        Kind::Failed,
        fmt::format("the WebView2 loader could not find a runtime: {}", hresult_words(result))});
  if (version == nullptr || *version == L'\0')
    return std::unexpected(Webview2RuntimeFailure{Kind::NoRuntime, std::string(no_runtime)});
  return platform::to_utf8(version);
}

WebHostFailure creation_failure(std::string_view step, HRESULT result) {
  WebHostFailure failure{.result = result};
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    failure.words = fmt::format("{}: {} ({})", step, no_runtime, hresult_number(result));
  else
    failure.words = fmt::format("{}: {}", step, hresult_words(result));
  return failure;
}

// Letters are compared as virtual key codes, which are the capitals whether or not Shift is held.
bool browser_key(unsigned key, KeyModifiers held) {
  switch (key) {
    case VK_F3:   // find again
    case VK_F5:   // reload
    case VK_F7:   // caret browsing
    case VK_F12:  // developer tools
    case VK_BROWSER_BACK:
    case VK_BROWSER_FORWARD:
    case VK_BROWSER_REFRESH:
    case VK_BROWSER_STOP:
    case VK_BROWSER_SEARCH:
    case VK_BROWSER_FAVORITES:
    case VK_BROWSER_HOME:
    case VK_PRINT:
      return true;
    case VK_LEFT:  // back and forward
    case VK_RIGHT:
    case VK_HOME:  // the home page
      return held.alt && !held.control;
    default:
      break;
  }
  // AltGr arrives as Control and Alt together, so characters typed with it are left to the page.
  if (!held.control || held.alt)
    return false;
  switch (key) {
    case 'R':  // reload
    case 'P':  // print
    case 'F':  // find
    case 'G':  // find again
    case 'S':  // save the page
    case 'U':  // the page's source
    case '0':  // zoom
    case VK_NUMPAD0:
    case VK_OEM_PLUS:
    case VK_OEM_MINUS:
    case VK_ADD:
    case VK_SUBTRACT:
      return true;
    case 'I':  // developer tools
    case 'J':
    case 'C':
      // Without Shift these stay with the page; Ctrl+C is copying.
      return held.shift;
    default:
      return false;
  }
}

// COLORREF keeps red in its lowest byte, so printing the number whole would swap red and blue:
// RGB(16, 32, 48) is 0x00302010 but gives "FF102030".
std::string background_variable(COLORREF color) {
  return fmt::format("FF{:02X}{:02X}{:02X}", GetRValue(color), GetGValue(color), GetBValue(color));
}

}  // namespace kovra::app
