// A system library opened when a feature first needs it rather than with the
// program: what is rarely used (the HTTP client, the archive reader) and the
// libraries it brings then cost the start nothing. Opened for good: nothing
// is closed again, so the functions found stay valid for the process's life.
#pragma once

#include <dlfcn.h>

#include <string>

#include "platform/result.h"

namespace qp::platform::posix {

class LoadedLibrary {
 public:
  // `soname` as the dynamic linker looks it up, e.g. "libcurl.so.4".
  static Result<LoadedLibrary> open(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      return fail(std::string(soname) + " could not be loaded: " + (why ? why : "unknown error"));
    }
    return LoadedLibrary(handle);
  }

  // Sets `function` to the library's function `name`; false when it has none.
  template <typename F>
  bool find(const char* name, F& function) const {
    function = reinterpret_cast<F>(dlsym(handle_, name));
    return function != nullptr;
  }

 private:
  explicit LoadedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace qp::platform::posix
