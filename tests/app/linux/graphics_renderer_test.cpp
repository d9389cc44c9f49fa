/*
 * Runs is_software_renderer over a table of renderer names and expected answers; a mismatch prints
 * the name that caused it.
 */
#include "app/linux/graphics_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kovra::app {
namespace {

TEST(SoftwareRenderer, IsKnownByTheRasterisersNamesInAnyCapitals) {
  // The radeonsi row contains "LLVM" yet expects false, so matching that word alone instead of
  // "llvmpipe" would fail here.
  const std::pair<std::string, bool> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"LLVMPIPE", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"Software Rasterizer", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"", false},
  };
  for (const auto& [name, software] : cases)
    EXPECT_EQ(is_software_renderer(name), software) << name;
}

}  // namespace
}  // namespace kovra::app
