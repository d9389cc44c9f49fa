#include "app/win32/png_icons.h"

#include "app/embedded.h"

#include <array>
#include <cstring>
#include <vector>

namespace kovra::app {

namespace {

// CreateIconFromResourceEx's format version for icons of Windows 3 and later.
constexpr DWORD kIconFormat = 0x00030000;

}  // namespace

int png_width(std::span<const unsigned char> png) {
  static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};
  if (png.size() < 24 || std::memcmp(png.data(), kSignature.data(), kSignature.size()) != 0 ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(png[i]); };
  const unsigned width = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
  return width > 4096 ? 0 : static_cast<int>(width);
}

HICON embedded_icon(int pixels) {
  const std::vector<std::span<const unsigned char>> images = embedded_icons();
  std::span<const unsigned char> chosen;
  int chosen_width = 0;
  for (const auto& image : images) {
    const int width = png_width(image);
    const bool fits = width >= pixels;
    const bool chosen_fits = chosen_width >= pixels;
    // The smallest that is large enough; while none is, the largest.
    if (width > 0 && (chosen.empty() || (fits && (!chosen_fits || width < chosen_width)) ||
                      (!fits && !chosen_fits && width > chosen_width))) {
      chosen = image;
      chosen_width = width;
    }
  }
  if (chosen.empty())
    return nullptr;
  // The function takes the bytes as writable but only reads them.
  std::vector<BYTE> bytes(chosen.begin(), chosen.end());
  return ::CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE,
                                    kIconFormat, pixels, pixels, LR_DEFAULTCOLOR);
}

}  // namespace kovra::app
