// The moves of UpdateStatus. Each takes the status lock for one short step,
// copies the record, releases the lock, then emits "update-status" with the
// copy and returns it.
#pragma once

#include <string>

#include "update/update.h"

namespace qp::update {

struct CheckStart {
  bool started = false;  // false: skipped, nothing changed and nothing sent
  UpdateStatus status;
};

// The skip test and the move to "checking" under one hold of the status lock,
// so two checks can never run at once: a "dev" build, or a state "checking",
// "downloading" or "ready", skips ("available" does not: the hourly check
// goes on, and finds the next version).
CheckStart set_checking(platform::AppHandle& app, UpdateState& state);
UpdateStatus set_downloading(platform::AppHandle& app, UpdateState& state, const std::string& version);

struct CheckOutcome {
  enum class Kind { NoUpdate, Available, Ready, Failure };
  Kind kind = Kind::NoUpdate;
  std::string text;  // Available, Ready: the found version; Failure: the error
  std::string download_url;  // Available: where the new version's package is

  static CheckOutcome no_update() { return {Kind::NoUpdate, {}, {}}; }
  static CheckOutcome available(std::string version, std::string url) {
    return {Kind::Available, std::move(version), std::move(url)};
  }
  static CheckOutcome ready(std::string version) { return {Kind::Ready, std::move(version), {}}; }
  static CheckOutcome failure(std::string error) { return {Kind::Failure, std::move(error), {}}; }
};
// "current", "available", "ready" or "error"; a failure also goes to the
// diagnostic log as "update check failed: <text>". `downloadUrl` is set in
// "available" only, by this and by every other transition.
UpdateStatus finish_check(platform::AppHandle& app, UpdateState& state, CheckOutcome outcome);

// "error" after a failed install; logged as "update install failed: <text>".
UpdateStatus fail_install(platform::AppHandle& app, UpdateState& state, const std::string& error);

// Hands a line to the diagnostic log hook, when one is set.
void log_warning(const UpdateState& state, const std::string& line);

}  // namespace qp::update
