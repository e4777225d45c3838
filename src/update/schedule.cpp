/*
 * Runs update checks on a timer: run_update_loop waits first_wait, calls check, then ticks until
 * the wall clock shows a full hour since the check returned, or a time before it.
 * start_update_checks runs that loop on a detached thread that looks UpdateState up again for each
 * check; update_check runs one check on demand.
 */
#include "update/schedule.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "update/check.h"
#include "update/status_transitions.h"

namespace qp::update {

void run_update_loop(const LoopTiming& timing, const std::function<void()>& check) {
  using namespace std::chrono;
  auto wait = [&](milliseconds d) {
    if (timing.wait) return timing.wait(d);
    std::this_thread::sleep_for(d);
    return true;
  };
  auto wall_now = [&] { return timing.wall_clock ? timing.wall_clock() : system_clock::now(); };

  if (!wait(timing.first_wait)) return;
  for (;;) {
    check();
    const auto last_check = wall_now();
    for (;;) {
      const auto now = wall_now();
      // Whole seconds are truncated, so 3599.9 s is not yet due. With 300 s ticks and a check
      // ending at 70 s, the tick at 3670 s sees 3600 s and checks. A clock set back also counts as
      // due.
      if (now < last_check || duration_cast<seconds>(now - last_check).count() > 3599) break;
      if (!wait(timing.tick)) return;
    }
  }
}

void start_update_checks(platform::AppHandle& app, LoopTiming timing) {
  auto state = app.states().get<UpdateState>();
  try {
    // Detached: the loop lives as long as the process, like the handle it uses.
    std::thread([&app, timing = std::move(timing)] {
      run_update_loop(timing, [&app] {
        if (auto s = app.states().get<UpdateState>()) (void)check_for_update(app, *s);
      });
    }).detach();
  } catch (const std::system_error& e) {
    if (state) log_warning(*state, std::string("update loop could not be started: ") + e.what());
  }
}

UpdateStatus update_check(platform::AppHandle& app) {
  auto state = app.states().get<UpdateState>();
  // With no UpdateState, a default status is returned.
  if (!state) return {};
  return check_for_update(app, *state);
}

}  // namespace qp::update
