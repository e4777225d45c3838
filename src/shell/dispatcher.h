// The dispatcher of the own shell commands.
#pragma once

#include "platform/platform.h"

namespace qp::shell {

// Handles one admitted request; false for a name that is none of the commands.
bool invoke_handler(platform::CommandRequest request);

}  // namespace qp::shell
