/*
 * Holds the update status and every change made to it. Each transition edits the status under
 * status_mutex and takes a copy while still locked. It then sends that copy as an "update-status"
 * event after the lock is released, so the event and the returned value always agree. set_checking
 * is the gate that starts a check; set_downloading, finish_check and fail_install move the state
 * on, and each failure is also written to the diagnostic log.
 */
#include <utility>

#include "config/app_description.h"
#include "update/status_transitions.h"
#include "update/update.h"

namespace qp::update {

namespace {

// An absent text becomes JSON null rather than being left out, so every key is always present.
nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// The copy taken inside the lock is what both the event and the return value carry; the emit runs
// only after the lock is released.
template <class Change>
UpdateStatus transition(platform::AppHandle& app, UpdateState& state, Change change) {
  UpdateStatus copy;
  {
    std::lock_guard lock(state.status_mutex);
    change(state.status);
    copy = state.status;
  }
  app.emit("update-status", platform::Json(to_json(copy)));
  return copy;
}

}  // namespace

nlohmann::ordered_json to_json(const UpdateStatus& s) {
  // Keys are added one by one to an ordered_json object, so they serialize in exactly this order.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["current"] = s.current;
  j["kind"] = s.kind;
  j["state"] = s.state;
  j["version"] = text_or_null(s.version);
  j["error"] = text_or_null(s.error);
  j["downloadUrl"] = text_or_null(s.download_url);
  return j;
}

UpdateState::UpdateState(const std::string& version, UpdatePlatform platform_, UpdaterOptions options_,
                         HttpClient http_, DiagnosticLog log_)
    : platform(std::move(platform_)), options(options_), http(std::move(http_)), log(std::move(log_)) {
  status.current = version;
  // 1.0.0-devel counts as "dev" as well, while a prerelease such as 1.0.0-beta.1 takes the
  // platform's kind.
  status.kind = version.find("-dev") != std::string::npos ? "dev" : platform.kind;
  status.state = "idle";
}

std::shared_ptr<UpdateState> update_kind(platform::AppHandle& app) {
  return std::make_shared<UpdateState>(app.description().version, this_platform());
}

UpdateStatus update_status(UpdateState& state) {
  std::lock_guard lock(state.status_mutex);
  return state.status;
}

CheckStart set_checking(platform::AppHandle& app, UpdateState& state) {
  CheckStart start;
  {
    std::lock_guard lock(state.status_mutex);
    const auto& s = state.status;
    // A dev build, a check or download under way, or a ready update refuses the start. The current
    // status comes back with started false and no event is sent. The test and the set happen under
    // one lock, so only one of many simultaneous callers can start.
    if (s.kind == "dev" || s.state == "checking" || s.state == "downloading" || s.state == "ready") {
      start.status = s;
      return start;
    }
    state.status.state = "checking";
    // Entering "checking" drops the last error and the link but keeps version.
    state.status.error.reset();
    state.status.download_url.reset();
    start.status = state.status;
  }
  start.started = true;
  app.emit("update-status", platform::Json(to_json(start.status)));
  return start;
}

UpdateStatus set_downloading(platform::AppHandle& app, UpdateState& state, const std::string& version) {
  return transition(app, state, [&](UpdateStatus& s) {
    s.state = "downloading";
    s.version = version;
    s.download_url.reset();
  });
}

UpdateStatus finish_check(platform::AppHandle& app, UpdateState& state, CheckOutcome outcome) {
  // The warning is logged before the transition and outside the status lock.
  if (outcome.kind == CheckOutcome::Kind::Failure) log_warning(state, "update check failed: " + outcome.text);
  return transition(app, state, [&](UpdateStatus& s) {
    // Every outcome clears the link first, and only Available sets it again. Failure leaves
    // version as it was, so an error while fetching 1.2.0 still shows 1.2.0.
    s.download_url.reset();
    switch (outcome.kind) {
      case CheckOutcome::Kind::NoUpdate:
        s.state = "current";
        s.version.reset();
        break;
      case CheckOutcome::Kind::Available:
        s.state = "available";
        s.version = std::move(outcome.text);
        s.download_url = std::move(outcome.download_url);
        break;
      case CheckOutcome::Kind::Ready:
        s.state = "ready";
        s.version = std::move(outcome.text);
        break;
      case CheckOutcome::Kind::Failure:
        s.state = "error";
        s.error = std::move(outcome.text);
        break;
    }
  });
}

UpdateStatus fail_install(platform::AppHandle& app, UpdateState& state, const std::string& error) {
  log_warning(state, "update install failed: " + error);
  // version is kept, so a failed install of a ready 1.3.0 shows "error" with 1.3.0.
  return transition(app, state, [&](UpdateStatus& s) {
    s.state = "error";
    s.error = error;
    s.download_url.reset();
  });
}

void log_warning(const UpdateState& state, const std::string& line) {
  // When no log was given, the warning is dropped.
  if (state.log) state.log(line);
}

}  // namespace qp::update
