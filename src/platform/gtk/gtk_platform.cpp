#include "platform/gtk/gtk_platform.h"

namespace qp::platform::gtk {

std::unique_ptr<AppBuilder> make_builder(int, char**) { return nullptr; }

}  // namespace qp::platform::gtk
