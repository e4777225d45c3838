// The GTK 3 + WebKitGTK 4.1 backend.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace qp::platform::gtk {

// A builder for the real desktop. `argv` is kept as the program's arguments.
std::unique_ptr<AppBuilder> make_builder(int argc, char** argv);

}  // namespace qp::platform::gtk
