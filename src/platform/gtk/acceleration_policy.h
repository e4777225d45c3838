// Works around WebKitGTK's compositing on a software OpenGL. WebKitGTK
// composites pages with OpenGL by default and treats whatever GL it finds as
// a GPU; on a software GL (Mesa's llvmpipe, as in virtual machines, remote
// sessions and under Xvfb) every composited frame is rasterised and then
// composited again by the GL emulation on the CPU, several times the work of
// WebKit's own CPU renderer, and the compositor's buffers sit in ordinary
// memory. Where the GL is software the web views are told never to use
// hardware acceleration; on a real GPU WebKit's default stays.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace qp::platform::gtk {

// What start-up learns about the machine's OpenGL.
struct GlFacts {
  bool forced_software = false;  // LIBGL_ALWAYS_SOFTWARE asks Mesa for its software renderer
  bool gpu_device = false;       // a DRM render node (or NVIDIA's control device) exists
  // GL_RENDERER of a context made on that device; nullopt when none could be made.
  std::optional<std::string> renderer;
};

// True when GL_RENDERER names a renderer that draws on the CPU.
bool software_renderer(std::string_view renderer);

// True when web views should not use hardware acceleration: the GL is
// software, or there is no GL to use.
bool software_gl(const GlFacts& facts);

// Sets the hardware-acceleration policy of `settings` from the machine's GL.
// The GL is looked at once per process (on the first call), on the main
// thread; on a machine without a GPU device no GL library is touched.
void apply_acceleration_policy(WebKitSettings* settings);

}  // namespace qp::platform::gtk
