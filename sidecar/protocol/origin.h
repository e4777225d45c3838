// Which pages may open the sidecar's WebSocket: the shell's own origin and
// the local development and preview servers.
#pragma once

#include <optional>
#include <string_view>

namespace qp::sidecar {

// True for no Origin header (a program, not a browser page),
// "quillpost://localhost", and "http://127.0.0.1" or "http://localhost" with
// an optional port. Everything else, "null" included, is refused.
bool origin_allowed(std::optional<std::string_view> origin);

}  // namespace qp::sidecar
