#include "shell/dispatcher.h"

namespace qp::shell {

bool invoke_handler(platform::CommandRequest) { return false; }

}  // namespace qp::shell
