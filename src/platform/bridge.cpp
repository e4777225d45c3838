#include "platform/bridge.h"

namespace qp::platform {

BridgeRouter make_bridge_router(BridgeSetup setup) {
  (void)setup;
  return [](AppHandle&, const BridgeCall&, ReplyPtr reply) { reply->reject(Json("not available yet")); };
}

}  // namespace qp::platform
