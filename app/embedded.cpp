#include "app/embedded.h"

#include <cstddef>

// Each file becomes a read-only symbol pair; CMake rebuilds this file when one of them changes.
// KOVRA_EMBED_SECTION names the system's read-only data section (".rodata" in ELF, ".rdata" in a
// Windows program file); the section stack's push and pop are what both assemblers take.
#define KOVRA_EMBED_TEXT(x) #x
#define KOVRA_EMBED_NAME(x) KOVRA_EMBED_TEXT(x)
#define KOVRA_RODATA KOVRA_EMBED_NAME(KOVRA_EMBED_SECTION)
#define KOVRA_EMBED(name, file)                  \
  asm(".pushsection " KOVRA_RODATA               \
      "\n.balign 16\n"                           \
      ".globl " #name "_start\n" #name           \
      "_start:\n"                                \
      ".incbin \"" file                          \
      "\"\n"                                     \
      ".globl " #name "_end\n" #name             \
      "_end:\n"                                  \
      ".byte 0\n.popsection\n");                 \
  extern "C" const unsigned char name##_start[]; \
  extern "C" const unsigned char name##_end[];

KOVRA_EMBED(kovra_page, KOVRA_PAGE_FILE)
KOVRA_EMBED(kovra_icon16, KOVRA_ICON_DIR "/icon-16.png")
KOVRA_EMBED(kovra_icon24, KOVRA_ICON_DIR "/icon-24.png")
KOVRA_EMBED(kovra_icon32, KOVRA_ICON_DIR "/icon-32.png")
KOVRA_EMBED(kovra_icon48, KOVRA_ICON_DIR "/icon-48.png")
KOVRA_EMBED(kovra_icon64, KOVRA_ICON_DIR "/icon-64.png")
KOVRA_EMBED(kovra_icon256, KOVRA_ICON_DIR "/icon-256.png")

namespace kovra::app {

namespace {

std::span<const unsigned char> bytes(const unsigned char* start, const unsigned char* end) {
  return {start, static_cast<std::size_t>(end - start)};
}

}  // namespace

std::string_view embedded_page() {
  auto b = bytes(kovra_page_start, kovra_page_end);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::vector<std::span<const unsigned char>> embedded_icons() {
  return {
      bytes(kovra_icon16_start, kovra_icon16_end), bytes(kovra_icon24_start, kovra_icon24_end),
      bytes(kovra_icon32_start, kovra_icon32_end), bytes(kovra_icon48_start, kovra_icon48_end),
      bytes(kovra_icon64_start, kovra_icon64_end), bytes(kovra_icon256_start, kovra_icon256_end)};
}

}  // namespace kovra::app
