// The own origin quillpost://localhost, answered from the asset table compiled
// into the program.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace qp::config {
struct AppDescription;
}

namespace qp::platform::gtk {

// Registers the scheme on `context` (as secure and CORS-enabled) and answers
// every request of it from the description's assets and policy. Main thread.
void register_asset_scheme(WebKitWebContext* context, std::shared_ptr<const config::AppDescription> description);

}  // namespace qp::platform::gtk
