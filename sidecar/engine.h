// The stand-in engine's process: arguments, data directory and lock, store,
// page connection, runtime file, and the ways it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace qp::sidecar {

struct EngineArgs {
  // Exit when standard input reaches end-of-file (the shell holds our stdin).
  // Off with "--no-stdin-watch", for runs by hand and benchmarks.
  bool watch_stdin = true;
  // "--generate N": add N generated threads to the store and exit.
  std::optional<int64_t> generate;
  // "--generate-events year|week": add a year of events, or a week crowded
  // with 2,000, to the store and exit.
  std::optional<std::string> generate_events;
};

Result<EngineArgs> parse_engine_args(const std::vector<std::string>& args);

// Runs until stdin closes, SIGINT or SIGTERM. Returns the process exit code.
// Prints only lifecycle lines: never the token, parameters or mail.
int run_engine(const EngineArgs& args);

}  // namespace qp::sidecar
