// When checks run: one minute after start, then about hourly by the wall
// clock, tested every five minutes.
#pragma once

#include <functional>

#include "update/update.h"

namespace qp::update {

// Waits `first_wait`, checks, then at every `tick` runs the next check once
// 3600 seconds or more have passed on the wall clock since the last one ended,
// or the clock went back. Returns only when `timing.wait` says stop.
void run_update_loop(const LoopTiming& timing, const std::function<void()>& check);

}  // namespace qp::update
