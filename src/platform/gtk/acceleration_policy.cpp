#include "platform/gtk/acceleration_policy.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace qp::platform::gtk {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it != text.end();
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] && std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
}

bool gpu_device_present() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The renderer of an OpenGL ES context made without a window, as WebKit's web
// process makes its own: on Mesa's surfaceless platform when there is one.
std::optional<std::string> egl_renderer() {
  EGLDisplay display = EGL_NO_DISPLAY;
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (client && std::strstr(client, "EGL_MESA_platform_surfaceless"))
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;

  std::optional<std::string> renderer;
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  // Mesa's surfaceless display offers no configuration to choose; a context
  // needs none where EGL_KHR_no_config_context is offered.
  EGLConfig config = EGL_NO_CONFIG_KHR;
  bool usable = extensions && std::strstr(extensions, "EGL_KHR_no_config_context");
  if (!usable) {
    const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLint configs = 0;
    usable = eglChooseConfig(display, config_attributes, &config, 1, &configs) && configs > 0;
  }
  if (usable && eglBindAPI(EGL_OPENGL_ES_API)) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context != EGL_NO_CONTEXT) {
      if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        using GetString = const unsigned char* (*)(unsigned);
        auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
        const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
        if (text) renderer = reinterpret_cast<const char*>(text);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(display, context);
    }
  }
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

GlFacts look_at_gl() {
  GlFacts facts;
  facts.forced_software = env_set("LIBGL_ALWAYS_SOFTWARE");
  facts.gpu_device = gpu_device_present();
  // Without a GPU device the answer is known; loading a GL driver to confirm
  // it would cost the start time and memory this policy is there to save.
  if (facts.gpu_device && !facts.forced_software) facts.renderer = egl_renderer();
  return facts;
}

}  // namespace

bool software_renderer(std::string_view renderer) {
  for (std::string_view word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (contains_ignoring_case(renderer, word)) return true;
  return false;
}

bool software_gl(const GlFacts& facts) {
  if (facts.forced_software || !facts.gpu_device) return true;
  // A device on which no context can be made gives WebKit no GPU either.
  return !facts.renderer || software_renderer(*facts.renderer);
}

void apply_acceleration_policy(WebKitSettings* settings) {
  static const bool software = software_gl(look_at_gl());
  if (software) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace qp::platform::gtk
