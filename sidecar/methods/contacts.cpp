// Contacts: the people of the stored mail, suggested while an address is typed.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "methods/method_table.h"
#include "methods/params.h"
#include "store/mail_text.h"

namespace qp::sidecar {
namespace {

constexpr size_t kMaxSuggestions = 20;


std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A LIKE pattern matching `q` anywhere, with LIKE's wildcards escaped.
std::string like_pattern(std::string_view q) {
  std::string out = "%";
  for (char c : q) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

struct Seen {
  Address contact;
  int64_t count = 0;
  int64_t last_ms = 0;
};

// contacts.suggest {q} → [{email, name}]: people of the stored mail whose
// name or address holds the text, the ones written with most first (then the
// most recent). Texts shorter than 2 characters find nobody; the user's own
// addresses are never suggested.
MethodResult contacts_suggest(MethodContext& ctx, const nlohmann::json& params) {
  auto q = string_param(params, "q");
  if (!q) return fail(q.error());
  std::string needle = lower_ascii(trim(*q));
  if (needle.size() < 2) return nlohmann::json::array();
  return ctx.store.run([&](Database& db) -> MethodResult {
    std::unordered_set<std::string> mine;
    auto accounts = db.prepare("SELECT email FROM accounts");
    while (accounts.step()) mine.insert(lower_ascii(accounts.text(0)));

    std::unordered_map<std::string, Seen> seen;
    auto note = [&](const Address& c, int64_t when) {
      std::string key = lower_ascii(c.email);
      if (mine.count(key) || (lower_ascii(c.name).find(needle) == std::string::npos && key.find(needle) == std::string::npos)) {
        return;
      }
      auto& s = seen[key];
      if (s.contact.email.empty() || (s.contact.name.empty() && !c.name.empty())) s.contact = {c.name, key};
      ++s.count;
      s.last_ms = std::max(s.last_ms, when);
    };
    // Drafts are not mail anyone exchanged; Bcc of the user's sent mail counts.
    auto rows = db.prepare(
        "SELECT from_name, from_email, to_addrs, cc_addrs, bcc_addrs, date_ms FROM messages"
        " WHERE draft = 0 AND (from_email LIKE ?1 ESCAPE '\\' OR from_name LIKE ?1 ESCAPE '\\'"
        "    OR to_addrs LIKE ?1 ESCAPE '\\' OR cc_addrs LIKE ?1 ESCAPE '\\' OR bcc_addrs LIKE ?1 ESCAPE '\\')");
    rows.bind(1, like_pattern(needle));
    while (rows.step()) {
      int64_t when = rows.int64(5);
      note({rows.text(0), rows.text(1)}, when);
      for (int column : {2, 3, 4}) {
        for (const auto& c : parse_address_list(rows.text(column))) {
          if (is_email_address(c.email)) note(c, when);
        }
      }
    }
    std::vector<Seen> ranked;
    ranked.reserve(seen.size());
    for (auto& [key, s] : seen) ranked.push_back(std::move(s));
    std::sort(ranked.begin(), ranked.end(), [](const Seen& a, const Seen& b) {
      if (a.count != b.count) return a.count > b.count;
      if (a.last_ms != b.last_ms) return a.last_ms > b.last_ms;
      return a.contact.email < b.contact.email;
    });
    nlohmann::json out = nlohmann::json::array();
    for (size_t i = 0; i < ranked.size() && i < kMaxSuggestions; ++i) {
      out.push_back({{"email", ranked[i].contact.email}, {"name", ranked[i].contact.name}});
    }
    return out;
  });
}

}  // namespace

void add_contact_methods(MethodTable& table) { table.add("contacts.suggest", contacts_suggest); }

}  // namespace qp::sidecar
