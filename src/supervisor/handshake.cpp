/*
 * Hands out a copy of the kept handshake under SidecarState's lock, or the error
 * "sidecar-not-ready" when none is kept.
 */
#include <mutex>

#include "supervisor/sidecar.h"

namespace qp::supervisor {

Result<nlohmann::ordered_json> get_handshake(SidecarState& state) {
  std::lock_guard lock(state.mutex);
  if (!state.handshake) return fail("sidecar-not-ready");
  return *state.handshake;
}

}  // namespace qp::supervisor
