// What the list asks of a thread without opening it: invite.peek {threadId}
// (its newest invitation, for the day panel) and thread.people {threadId}
// (who takes part, for an event made from the email).
#include <set>

#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/reader.h"
#include "store/mail_writer.h"
#include "store/mail_text.h"

namespace qp::sidecar {
namespace {

constexpr const char* kGone = "this conversation no longer exists";

// → {invite: `InvitationInfo` or null}.
MethodResult invite_peek(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto exists = db.prepare("SELECT 1 FROM threads WHERE id = ?1");
    exists.bind(1, *thread_id);
    if (!exists.step()) return fail(kGone);
    auto stmt = db.prepare(
        "SELECT i.method, i.uid, i.title, i.start_at, i.end_at, i.all_day, i.location, i.meeting_url,"
        " i.organizer_name, i.organizer_email, i.attendees, i.organized_by_me, i.my_response, i.recurring"
        " FROM messages m JOIN invitations i ON i.message_id = m.id WHERE m.thread_id = ?1 AND m.draft = 0"
        " ORDER BY m.date_ms DESC, m.id DESC LIMIT 1");
    stmt.bind(1, *thread_id);
    return nlohmann::json{{"invite", stmt.step() ? invitation_json(stmt, 0) : nlohmann::json(nullptr)}};
  });
}

// → `ThreadPeople` {subject, people: [{email, name}], accountId}: the
// senders and recipients of its messages, the user's own addresses left out,
// each once, in the order they first appear.
MethodResult thread_people(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto thread = db.prepare("SELECT subject, account_id FROM threads WHERE id = ?1");
    thread.bind(1, *thread_id);
    if (!thread.step()) return fail(kGone);
    std::set<std::string> seen;
    auto own = db.prepare("SELECT email FROM accounts");
    while (own.step()) seen.insert(lower_ascii(own.text(0)));
    nlohmann::json people = nlohmann::json::array();
    auto add = [&](const Address& a) {
      // Only real addresses can be invited.
      if (!is_email_address(a.email) || !seen.insert(lower_ascii(a.email)).second) return;
      people.push_back({{"email", a.email}, {"name", a.name}});
    };
    auto messages = db.prepare(
        "SELECT from_name, from_email, to_addrs, cc_addrs FROM messages WHERE thread_id = ?1 AND draft = 0"
        " ORDER BY date_ms, id");
    messages.bind(1, *thread_id);
    while (messages.step()) {
      if (!messages.text(1).empty()) add({messages.text(0), messages.text(1)});
      for (const auto& a : parse_address_list(messages.text(2))) add(a);
      for (const auto& a : parse_address_list(messages.text(3))) add(a);
    }
    return nlohmann::json{{"subject", thread.text(0)}, {"people", people}, {"accountId", thread.int64(1)}};
  });
}

}  // namespace

void add_thread_lookup_methods(MethodTable& table) {
  table.add("invite.peek", invite_peek);
  table.add("thread.people", thread_people);
}

}  // namespace qp::sidecar
