/*
 * Runs one update check. It reads the updater settings, asks the endpoints for a manifest,
 * compares its version with the running one and picks this build's package. It then either offers
 * the package's link (package builds) or downloads it, checks its signature and stores it as the
 * pending update. check_for_update brackets run_check between set_checking and finish_check, and
 * failures come back as CheckOutcome texts.
 */
#include "update/check.h"

#include <string>
#include <utility>

#include "config/app_description.h"
#include "platform/url_normaliser.h"
#include "update/http_client.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/status_transitions.h"
#include "update/update_target.h"

namespace qp::update {

namespace {

// For example, version "1.4.0" gives "quillpost-updater/1.4.0".
std::string user_agent(const platform::AppHandle& app) { return "quillpost-updater/" + app.description().version; }

// Used for both manifest and package send failures.
std::string send_error(const std::string& url) { return "error sending request for url (" + url + ")"; }

// Shared by manifest and package requests; each caller then adds the accept type, the timeouts,
// the size cap and the allowed redirect schemes.
HttpRequest request_for(const UpdaterOptions& options, const platform::AppHandle& app, std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  r.user_agent = user_agent(app);
  r.connect_timeout = options.connect_timeout;
  return r;
}

// Each factory sets exactly one of the three: a manifest, the 204 flag or a failure text.
struct ManifestOutcome {
  std::optional<UpdateManifest> manifest;
  bool no_update = false;  // the endpoint answered 204
  std::optional<std::string> failure;

  static ManifestOutcome found(UpdateManifest m) { return {std::move(m), false, std::nullopt}; }
  static ManifestOutcome none() { return {std::nullopt, true, std::nullopt}; }
  static ManifestOutcome failed(std::string text) { return {std::nullopt, false, std::move(text)}; }
};

// Asks the endpoints in order until one answers with a manifest or 204.
ManifestOutcome fetch_manifest(platform::AppHandle& app, UpdateState& state, const UpdaterSettings& settings) {
  const auto& description = app.description();
  const UpdatePlatform& build = state.platform;
  std::optional<std::string> last_error;
  for (const auto& endpoint : settings.endpoints) {
    // The address is built for each endpoint from the running version and the build's target, arch
    // and packaging kind, with "unknown" when there is no kind.
    const std::string url = endpoint_address(endpoint, description.version, build.target, build.arch,
                                             build.packaging_kind.value_or("unknown"));
    // A bad address stops the whole check rather than moving on to the next endpoint.
    if (auto s = check_url(url); !s) return ManifestOutcome::failed(s.error());

    HttpRequest request = request_for(state.options, app, url);
    request.accept = "application/json";
    request.total_timeout = state.options.manifest_timeout;
    request.max_body_bytes = state.options.max_manifest_bytes;
    // A manifest fetched over https is never handed down to plain http.
    request.redirect_schemes = url.starts_with("http:") ? "http,https" : "https";
    HttpResult answer = state.http.get(request);
    switch (answer.kind) {
      case HttpResult::Kind::SetupFailed:
        // Setup failures and unreadable or oversized bodies end the check; only send failures,
        // non-2xx statuses and invalid manifests move on to the next endpoint.
        return ManifestOutcome::failed("builder error");
      case HttpResult::Kind::SendFailed:
        log_warning(state, "update endpoint " + url + " could not be reached: " + answer.detail);
        last_error = send_error(url);
        continue;
      case HttpResult::Kind::BodyFailed:
      case HttpResult::Kind::TooLarge:
        log_warning(state, "update endpoint " + url + ": the body could not be read: " + answer.detail);
        return ManifestOutcome::failed("error decoding response body");
      case HttpResult::Kind::Response:
        break;
    }
    if (answer.status < 200 || answer.status > 299) {
      log_warning(state, "update endpoint " + url + " answered " + std::to_string(answer.status));
      // A non-2xx status leaves last_error as it was; if no endpoint ever sets it, the generic
      // text at the end is returned.
      continue;
    }
    // 204 is tested after the 2xx range check, so any other 2xx status goes on to have its body
    // parsed.
    if (answer.status == 204) return ManifestOutcome::none();

    auto json = platform::read_json_document<nlohmann::json>(
        std::string_view(reinterpret_cast<const char*>(answer.body.data()), answer.body.size()));
    if (!json) return ManifestOutcome::failed("error decoding response body");
    auto manifest = read_manifest(*json);
    if (!manifest) {
      log_warning(state, "update endpoint " + url + " served no valid manifest: " + manifest.error());
      last_error = manifest.error();
      continue;
    }
    return ManifestOutcome::found(std::move(*manifest));
  }
  if (last_error) return ManifestOutcome::failed(*last_error);
  return ManifestOutcome::failed("Could not fetch a valid release JSON from the remote");
}

// Fetches the package and has its signature checked; the verified bytes, or
// the failure's text.
Result<std::vector<uint8_t>> download_package(platform::AppHandle& app, UpdateState& state, const PlatformEntry& entry,
                                              const std::string& version, const std::string& public_key) {
  // Only a warning; the download still goes ahead.
  if (entry.url.starts_with("http:"))
    log_warning(state, "update package address is not https; the signature check decides: " + entry.url);
  HttpRequest request = request_for(state.options, app, entry.url);
  request.accept = "application/octet-stream";
  request.total_timeout = state.options.package_timeout;
  request.stall_timeout = state.options.package_stall_timeout;
  request.max_body_bytes = state.options.max_package_bytes;
  // Unlike the manifest, the package may be redirected to http from either scheme, because the
  // signature check covers the bytes.
  request.redirect_schemes = "http,https";
  HttpResult answer = state.http.get(request);
  switch (answer.kind) {
    case HttpResult::Kind::SetupFailed:
      return fail("builder error");
    case HttpResult::Kind::SendFailed:
      log_warning(state, "update package request failed: " + answer.detail);
      return fail(send_error(entry.url));
    case HttpResult::Kind::BodyFailed:
      log_warning(state, "update package could not be read: " + answer.detail);
      return fail("error decoding response body");
    case HttpResult::Kind::TooLarge:
      return fail("the update package is larger than the limit of " + std::to_string(state.options.max_package_bytes) +
                  " bytes");
    case HttpResult::Kind::Response:
      break;
  }
  // The status and its reason phrase, wrapped in backticks.
  if (answer.status < 200 || answer.status > 299)
    return fail("`Download request failed with status: " + std::to_string(answer.status) + " " +
                reason_phrase(answer.status) + "`");
  // The signature is checked over the exact bytes received, together with the manifest version and
  // the configured public key; only verified bytes are returned.
  if (auto s = verify_package_signature(answer.body, entry.signature, version, public_key); !s) return fail(s.error());
  return std::move(answer.body);
}

CheckOutcome run_check(platform::AppHandle& app, UpdateState& state) {
  const UpdaterSettings settings = updater_settings(app);
  if (settings.endpoints.empty()) return CheckOutcome::failure("Updater does not have any endpoints set.");

  ManifestOutcome fetched = fetch_manifest(app, state, settings);
  if (fetched.failure) return CheckOutcome::failure(std::move(*fetched.failure));
  if (fetched.no_update) return CheckOutcome::no_update();
  const UpdateManifest& manifest = *fetched.manifest;
  // A manifest whose version is not newer than the running one counts as no update, like a 204.
  if (!is_newer(manifest.semver, app.description().semver)) return CheckOutcome::no_update();

  const UpdatePlatform& build = state.platform;
  // platform_keys derives the candidate keys from the target, arch and packaging kind, and
  // select_package's error becomes the check's failure text.
  auto entry = select_package(manifest, platform_keys(build.target, build.arch, build.packaging_kind));
  if (!entry) return CheckOutcome::failure(entry.error());
  if (build.kind == "package") {
    // Nothing is fetched: the page offers the link, which the desktop's
    // browser opens, so it must be a web address a browser may be sent to.
    auto link = platform::normalise_url(entry->url);
    // A link that does not normalise, or that normalises to any scheme but https (http included),
    // fails the check.
    if (!link || link->scheme != "https") return CheckOutcome::failure("not a web link");
    return CheckOutcome::available(manifest.version, entry->url);
  }

  set_downloading(app, state, manifest.version);
  auto package = download_package(app, state, *entry, manifest.version, settings.public_key);
  if (!package) return CheckOutcome::failure(package.error());

  // Built in full before the lock, so the lock is held only to replace any earlier pending update.
  auto pending = std::make_unique<PendingUpdate>();
  pending->update =
      FoundUpdate{manifest.version, entry->url, entry->signature, app.description().version, settings.install_mode};
  pending->package = std::move(*package);
  {
    std::lock_guard lock(state.pending_mutex);
    state.pending = std::move(pending);
  }
  return CheckOutcome::ready(manifest.version);
}

}  // namespace

UpdaterSettings updater_settings(const platform::AppHandle& app) {
  UpdaterSettings settings;
  // "passive" stays whenever windows.installMode is absent or is not a string.
  settings.install_mode = "passive";
  const auto& facilities = app.description().facility_settings;
  // Each missing or wrongly typed entry falls back silently, and non-string endpoints are skipped
  // rather than reported.
  if (!facilities.is_object()) return settings;
  auto updater = facilities.find("updater");
  if (updater == facilities.end() || !updater->is_object()) return settings;
  if (auto e = updater->find("endpoints"); e != updater->end() && e->is_array())
    for (const auto& endpoint : *e)
      if (endpoint.is_string()) settings.endpoints.push_back(endpoint.get<std::string>());
  if (auto k = updater->find("pubkey"); k != updater->end() && k->is_string())
    settings.public_key = k->get<std::string>();
  if (auto w = updater->find("windows"); w != updater->end() && w->is_object())
    if (auto m = w->find("installMode"); m != w->end() && m->is_string()) settings.install_mode = m->get<std::string>();
  return settings;
}

UpdateStatus check_for_update(platform::AppHandle& app, UpdateState& state) {
  CheckStart start = set_checking(app, state);
  // A refused start returns the status as set_checking left it, and run_check is never called.
  if (!start.started) return start.status;
  return finish_check(app, state, run_check(app, state));
}

}  // namespace qp::update
