/*
 * Checks the two pure decisions of the acceleration policy against tables of cases, so no EGL
 * display, GPU device or environment variable is touched.
 */
#include "platform/gtk/acceleration_policy.h"

#include <gtest/gtest.h>

namespace qp::platform::gtk {
namespace {

// The renderer names are matched as case-insensitive substrings, so the upper-case "LLVMPIPE" line
// must count as software, while GPU names that merely mention LLVM must not; the empty name
// contains no listed word and is not software.
TEST(AccelerationPolicy, TellsSoftwareRenderersFromGpus) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"LLVMPIPE (LLVM 17.0.0, 128 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) Xe Graphics)", false},
      {"", false},
  };
  // Streaming the renderer name makes a failing expectation say which row broke.
  for (const auto& c : cases) EXPECT_EQ(software_renderer(c.renderer), c.software) << c.renderer;
}

// Each row fills GlFacts in field order: forced_software, gpu_device, renderer.
TEST(AccelerationPolicy, UsesTheGpuOnlyWhenAContextOnItIsHardware) {
  struct Case {
    GlFacts facts;
    bool software;
  };
  const Case cases[] = {
      {{false, false, std::nullopt}, true},                     // no GPU device: nothing to look at
      {{false, true, std::string("Mesa Intel(R) Arc")}, false}, // a GPU
      {{false, true, std::string("llvmpipe (LLVM 15)")}, true}, // a device Mesa does not drive
      {{false, true, std::nullopt}, true},                      // no context could be made
      {{true, true, std::string("Mesa Intel(R) Arc")}, true},   // LIBGL_ALWAYS_SOFTWARE
  };
  // Rows without a renderer are labelled "(none)" in a failure message.
  for (const auto& c : cases) EXPECT_EQ(software_gl(c.facts), c.software) << c.facts.renderer.value_or("(none)");
}

}  // namespace
}  // namespace qp::platform::gtk
