/*
 * Checks a pasted calendar link and turns it into the URL to fetch, downloads that URL within the
 * feed limits, and re-reads every subscription that is due. The download turns each HTTP outcome
 * into a sentence the page can show. The refresh takes the feeds' refreshing mutex without waiting
 * and collects the due rows in one store call. It then downloads and parses each one with the
 * store lock let go, and writes each result in its own transaction after checking that the
 * calendar still exists.
 */
#include "methods/calendar_feeds.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "methods/method_table.h"
#include "methods/params.h"
#include "store/mail_text.h"
#include "store/ics_events.h"
#include "store/sync_state.h"
#include "store/zone_time.h"
#include "update/http_client.h"

namespace qp::sidecar {
namespace {

// One subscription to read, copied out of the query so that the store lock can be let go before
// any download starts.
struct Due {
  int64_t account_id;
  std::string calendar_id;
  std::string url;
};

}  // namespace

// The text is parsed before its scheme is checked, and the host is taken from the parsed URL; a
// webcal link with a fragment is read as the same https link without the fragment.
Result<CalendarLink> check_calendar_link(std::string_view text) {
  std::string given = trimmed_text(text);
  if (given.empty()) return fail("Paste the calendar's link.");
  auto parsed = boost::urls::parse_uri(given);
  if (!parsed) return fail("This is not a link: " + given);
  boost::urls::url url(*parsed);
  // The scheme is compared in lower case, so WEBCAL or Https links pass.
  std::string scheme = lower_ascii(url.scheme());
  if (scheme != "http" && scheme != "https" && scheme != "webcal") {
    return fail("Quillpost reads calendars from webcal://, https:// and http:// links.");
  }
  std::string host(url.encoded_host());
  // A URI can parse with an empty host; it is refused because the host names the server in every
  // later message.
  if (host.empty()) return fail("This link names no server: " + given);
  // webcal is the same file over the web; https keeps it private on the way.
  if (scheme == "webcal") url.set_scheme("https");
  url.remove_fragment();
  // given keeps the trimmed text as written, which is what subscriptions store and compare; host
  // is lowered for messages.
  return CalendarLink{given, std::string(url.buffer()), lower_ascii(host)};
}

// Makes one blocking GET per call with a client built fresh from the CA bundle, so concurrent
// calls share only the limits.
Result<std::string> CalendarFeeds::download(const CalendarLink& link) const {
  update::HttpRequest request;
  request.url = link.read_url;
  request.accept = "text/calendar, */*;q=0.5";
  request.user_agent = "Quillpost/" QP_SIDECAR_VERSION;
  request.connect_timeout = limits_.connect_timeout;
  request.total_timeout = limits_.total_timeout;
  request.stall_timeout = limits_.stall_timeout;
  request.max_body_bytes = limits_.max_bytes;
  request.redirect_schemes = "https,http";
  update::HttpClient client(ca_bundle_);
  auto answer = client.get(request);
  using Kind = update::HttpResult::Kind;
  switch (answer.kind) {
    case Kind::Response:
      // Any status outside 2xx becomes a sentence; a 404, for example, gives the host, "answered
      // 404" and that status's reason phrase.
      if (answer.status < 200 || answer.status > 299) {
        return fail(link.host + " answered " + std::to_string(answer.status) + " " +
                    update::reason_phrase(answer.status) + ".");
      }
      return std::string(answer.body.begin(), answer.body.end());
    case Kind::TooLarge:
      return fail("The calendar is larger than 5 MB.");
    case Kind::BodyFailed:
      return fail("The calendar from " + link.host + " broke off while downloading.");
    case Kind::SetupFailed:
      return fail("Quillpost couldn't start the download.");
    case Kind::SendFailed:
      // A send failure is sorted below by the client's detail text.
      break;
  }
  // Time-outs and stalls get their own sentence; every other send failure reads as unreachable.
  if (answer.detail.find("timed out") != std::string::npos || answer.detail.find("too slow") != std::string::npos) {
    return fail(link.host + " didn't answer in time.");
  }
  return fail("Couldn't reach " + link.host + ".");
}

// Returns 0 at once when another refresh holds the mutex, without reading anything.
int refresh_due_subscriptions(MethodContext& ctx) {
  std::unique_lock running(ctx.feeds->refreshing(), std::try_to_lock);
  if (!running.owns_lock()) return 0;
  // One now serves both to choose the due rows and as read_at for every calendar read in this
  // round.
  int64_t now = ctx.now_ms();
  auto due = ctx.store.run([&](Database& db) {
    std::vector<Due> list;
    auto q = db.prepare(
        "SELECT account_id, id, subscription_url FROM calendars WHERE subscription_url IS NOT NULL"
        " AND (read_at IS NULL OR read_at + ?1 <= ?2 OR read_at > ?2) ORDER BY account_id DESC, id");
    q.bind_all(kSubscriptionEveryMs, now);
    while (q.step()) list.push_back({q.int64(0), q.text(1), q.text(2)});
    return list;
  });
  // The host zone is looked up once and used to read every file in the round.
  std::string zone = ZoneClock::host().id();
  for (const auto& d : due) {
    std::optional<IcsFile> file;
    std::optional<std::string> error;
    auto link = check_calendar_link(d.url);
    // A stored link that no longer passes the check becomes the error without any download.
    auto text = link ? ctx.feeds->download(*link) : Result<std::string>(fail(link.error()));
    if (!text) {
      error = text.error();
    } else {
      file = read_ics(*text, zone);
      if (!file) error = "The link no longer leads to a calendar.";
    }
    if (error) ctx.log("subscribed calendar " + std::to_string(d.account_id) + " not read: " + *error);
    ctx.store.run([&](Database& db) {
      Transaction tx(db);
      auto still = db.prepare("SELECT 1 FROM calendars WHERE account_id = ?1 AND id = ?2");
      still.bind_all(d.account_id, d.calendar_id);
      // Unsubscribed while it was read.
      if (!still.step()) return;
      // Events are replaced only after a successful read; on failure the old events stay and only
      // read_at and read_error change, so a failing link waits a full hour before it is tried
      // again.
      if (file) {
        db.prepare("DELETE FROM events WHERE account_id = ?1 AND calendar_id = ?2")
            .bind_all(d.account_id, d.calendar_id)
            .run();
        add_ics_events(db, d.account_id, d.calendar_id, *file, false);
      }
      // error is empty after a successful read and holds the sentence otherwise.
      db.prepare("UPDATE calendars SET read_at = ?1, read_error = ?2 WHERE account_id = ?3 AND id = ?4")
          .bind_all(now, error, d.account_id, d.calendar_id)
          .run();
      bump_sync_version(db);
      tx.commit();
    });
  }
  // Counts every due subscription, whether it was read, failed, or was gone by the time of
  // writing.
  return static_cast<int>(due.size());
}

}  // namespace qp::sidecar
