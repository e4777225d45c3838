/*
 * Turns search-box text into terms, and then into one SQL WHERE fragment over `threads t` that
 * uses positional placeholders. parse_search_query splits the text on white space outside double
 * quotes, takes off a leading "-" and recognises known operators. search_condition maps each term
 * to a condition, wraps negated ones in NOT and joins them all with AND. Unless an "in:" term
 * appeared, it also adds a clause that leaves out Spam and Trash threads. The Builder stores bound
 * values in the order it creates their ?N placeholders, and bind_condition binds them to a
 * statement in that same order, so `where` and `binds` must stay paired.
 */
#include "methods/search_query.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "protocol/shown_input.h"

namespace qp::sidecar {
namespace {

// Operator names, compared after lowering. A prefix not listed here leaves the whole token, colon
// included, as a plain word: "re:lunch" is searched as text.
constexpr std::string_view kOperators[] = {
    "from", "to",     "subject", "is",   "category", "cat",  "tag",        "label",    "account", "after", "since",
    "before", "until", "on",      "date", "has",      "filename", "attachment", "type", "ext",     "filetype", "in"};

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char so that bytes above 127 reach tolower as non-negative values,
  // as the C library requires.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string unquote(std::string_view s) {
  std::string out;
  for (char c : s) {
    // Every double quote is dropped, not only those at the ends, so a"b"c becomes abc.
    if (c != '"') out += c;
  }
  return out;
}

// The text with LIKE's wildcards escaped by "\".
std::string escape_like(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Example: "100%" becomes "100\%", so with ESCAPE '\' the percent is literal. The backslash
    // itself is doubled so a typed "\" cannot escape the character after it.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// LIKE pattern containing the text.
std::string containing(std::string_view text) { return "%" + escape_like(text) + "%"; }

// Threads with a message from a sender that `test` (on `senders s`) accepts.
// The few distinct senders are tested, not every message; CROSS JOIN keeps
// them first, and the unary "+" keeps SQLite reading threads newest first
// (stopping at the page) with the matches as a lookup set.
std::string by_sender(const std::string& test) {
  // `test` is pasted in as SQL text, so any value it compares against must already be a
  // placeholder from the same Builder.
  return "+t.id IN (SELECT m.thread_id FROM senders s CROSS JOIN messages m ON m.from_email = s.email AND"
         " m.from_name = s.name WHERE " + test + ")";
}

// Local midnight of "YYYY-MM-DD" or "YYYY/MM/DD", in ms; -1 when unreadable.
int64_t local_day(const std::string& text, int add_days = 0) {
  int y = 0, m = 0, d = 0;
  char a = 0, b = 0;
  // The widths read at most four year digits and two month and day digits. Both separators must be
  // the same character, so mixing "-" and "/" is refused.
  if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &y, &a, &m, &b, &d) != 5 || a != b || (a != '-' && a != '/')) {
    return -1;
  }
  // Only coarse ranges are checked here. mktime normalises a day past the month's end into the
  // following month.
  if (m < 1 || m > 12 || d < 1 || d > 31) return -1;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  // add_days goes into the day field and mktime carries any overflow into the month and year. With
  // 1 it yields the next local midnight, the end of an "on:" day.
  tm.tm_mday = d + add_days;
  // -1 lets mktime work out daylight saving itself, so the result is local midnight even on a
  // changeover day.
  tm.tm_isdst = -1;
  // mktime gives seconds; multiplying by 1000 gives the millisecond scale compared with
  // t.last_message_at.
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

// Local midnight of a date word or period counted back from `now_ms`: "today",
// "yesterday", "last-week", "last-month", "last-year" or "Nd" (N days ago);
// else the written date; -1 when neither reads.
int64_t day_of(const std::string& text, int64_t now_ms, int add_days = 0) {
  std::string w = lower(text);
  std::time_t now = static_cast<std::time_t>(now_ms / 1000);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Clearing the clock fields makes every word a local midnight: "yesterday" at any hour gives the
  // start of the previous day.
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  if (w == "today") {
  } else if (w == "yesterday") {
    tm.tm_mday -= 1;
  } else if (w == "last-week") {
    tm.tm_mday -= 7;
  } else if (w == "last-month") {
    // Only the month field moves and mktime normalises it, so the 31st minus a month can roll
    // forward into the next month.
    tm.tm_mon -= 1;
  } else if (w == "last-year") {
    tm.tm_year -= 1;
  } else if (w.size() >= 2 && w.size() <= 5 && w.back() == 'd' &&
             std::all_of(w.begin(), w.end() - 1, [](unsigned char c) { return std::isdigit(c) != 0; })) {
    // The size range 2 to 5 allows one to four digits before "d", so stoi cannot overflow. "7d"
    // steps back seven days, while "d" and "123456d" fall through to local_day and fail there.
    tm.tm_mday -= std::stoi(w.substr(0, w.size() - 1));
  } else {
    return local_day(text, add_days);
  }
  // The offset applies after the word's own shift, so "on:3d" with add_days 1 ends at the midnight
  // two days back.
  tm.tm_mday += add_days;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

// "name@domain": one "@" with text on both sides and no white space.
bool is_whole_address(std::string_view v) {
  size_t at = v.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= v.size() || v.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  return std::none_of(v.begin(), v.end(), is_space);
}

// Numbers placeholders from 1 in the order values are added, matching SQLite's ?N. take moves the
// list out, so it is called once, after the last bind.
class Builder {
 public:
  // A placeholder for the value, reusable within one condition.
  std::string bind(SqlValue value) {
    binds_.push_back(std::move(value));
    // Repeating the returned string within one condition binds a single value, as the plain-word
    // search does across five columns.
    return "?" + std::to_string(binds_.size());
  }
  std::vector<SqlValue> take() { return std::move(binds_); }

 private:
  std::vector<SqlValue> binds_;
};

// Never true. It stands for is: and has: values outside the known set; negated, it becomes NOT (0)
// and matches everything.
constexpr const char* kNothing = "0";

}  // namespace

std::vector<SearchTerm> parse_search_query(std::string_view text) {
  std::vector<SearchTerm> terms;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    // Stops once trailing white space is consumed, so blank text yields no terms.
    if (i >= text.size()) break;
    size_t start = i;
    bool quoted = false;
    // Inside quotes white space does not end the token. An unclosed quote runs to the end of the
    // text.
    while (i < text.size() && (quoted || !is_space(text[i]))) {
      if (text[i] == '"') quoted = !quoted;
      ++i;
    }
    std::string_view token = text.substr(start, i - start);
    SearchTerm term;
    // The size check keeps a lone "-" as a word rather than turning it into an empty negation.
    if (token.size() > 1 && token[0] == '-') {
      term.negated = true;
      token.remove_prefix(1);
    }
    size_t colon = token.find(':');
    // The colon needs a name before it and a value after it, so "note:" and ":x" stay plain words.
    if (colon != std::string_view::npos && colon > 0 && colon + 1 < token.size()) {
      std::string op = lower(token.substr(0, colon));
      if (std::find(std::begin(kOperators), std::end(kOperators), op) != std::end(kOperators)) {
        term.op = op;
        // Quotes are stripped from the value only: subject:"big news" gives the value big news.
        term.value = unquote(token.substr(colon + 1));
      }
    }
    // An unknown operator name stays in the value together with its colon.
    if (term.op.empty()) term.value = unquote(token);
    // A token made only of quotes, negated or not, unquotes to nothing and is dropped.
    if (!term.value.empty()) terms.push_back(std::move(term));
  }
  return terms;
}

void bind_condition(Statement& stmt, const SqlCondition& condition) {
  // Placeholders start at 1, so the i-th stored value goes to ?i. Only a date bound as int64 takes
  // the first branch.
  int i = 0;
  for (const auto& value : condition.binds) {
    ++i;
    if (const auto* n = std::get_if<int64_t>(&value)) stmt.bind(i, *n);
    else stmt.bind(i, std::get<std::string>(value));
  }
}

Result<SqlCondition> search_condition(const std::vector<SearchTerm>& terms, int64_t now_ms) {
  // A negative now_ms, which is the header's default, takes the current wall-clock second.
  if (now_ms < 0) now_ms = static_cast<int64_t>(std::time(nullptr)) * 1000;
  Builder b;
  std::vector<std::string> parts;
  // Any in: term sets this, even in:all or a negated one, and that turns off the Spam/Trash
  // exclusion added at the end.
  bool placed = false;
  for (const auto& term : terms) {
    const std::string& op = term.op;
    const std::string v = term.value;
    const std::string lv = lower(v);
    // SQLite reads a LIKE pattern only up to a NUL, so "a<NUL>b" would match
    // all that contains "a": such a term is refused, not half-searched.
    if (v.find('\0') != std::string::npos) return fail("a search term cannot contain a NUL character (\\u0000)");
    std::string cond;
    if (op.empty()) {
      std::string p = b.bind(containing(v));
      cond = "(t.subject LIKE " + p + " ESCAPE '\\' OR t.snippet LIKE " + p + " ESCAPE '\\' OR t.from_name LIKE " +
             p + " ESCAPE '\\' OR t.from_email LIKE " + p + " ESCAPE '\\' OR t.participants LIKE " + p +
             " ESCAPE '\\')";
    } else if (op == "from" && is_whole_address(v)) {
      // A whole address means that sender only: "e@x.co" must not find "joe@x.com".
      cond = by_sender("s.email = " + b.bind(v) + " COLLATE NOCASE");
    } else if (op == "from") {
      std::string p = b.bind(containing(v));
      cond = by_sender("s.email LIKE " + p + " ESCAPE '\\' OR s.name LIKE " + p + " ESCAPE '\\'");
    } else if (op == "to") {
      std::string p = b.bind(containing(v));
      // Reads the distinct To/Cc pairs first and then the messages that carry a matching pair, in
      // the same way as by_sender.
      cond = "+t.id IN (SELECT m.thread_id FROM recipient_lists r CROSS JOIN messages m ON m.to_addrs = r.to_addrs AND"
             " m.cc_addrs = r.cc_addrs WHERE r.to_addrs LIKE " + p + " ESCAPE '\\' OR r.cc_addrs LIKE " + p +
             " ESCAPE '\\')";
    } else if (op == "subject") {
      cond = "t.subject LIKE " + b.bind(containing(v)) + " ESCAPE '\\'";
    } else if (op == "is") {
      if (lv == "unread") cond = "t.unread = 1";
      else if (lv == "read") cond = "t.unread = 0";
      else if (lv == "starred") cond = "t.starred = 1";
      else if (lv == "pinned") cond = "t.pinned = 1";
      else if (lv == "muted") cond = "t.muted = 1";
      else if (lv == "snoozed") cond = "EXISTS (SELECT 1 FROM snoozes s WHERE s.thread_id = t.id)";
      else cond = kNothing;
    } else if (op == "has") {
      if (lv == "attachment" || lv == "attachments") cond = "t.has_attachment = 1";
      else if (lv == "invite" || lv == "invitation") cond = "t.has_invite = 1";
      else cond = kNothing;
    } else if (op == "category" || op == "cat") {
      cond = "t.category = " + b.bind(v) + " COLLATE NOCASE";
    } else if (op == "tag") {
      cond = "EXISTS (SELECT 1 FROM thread_tags tt JOIN tags g ON g.id = tt.tag_id WHERE tt.thread_id = t.id"
             " AND g.name = " + b.bind(v) + " COLLATE NOCASE)";
    } else if (op == "label") {
      // One placeholder is compared with both the label's name and its id.
      std::string p = b.bind(v);
      cond = "EXISTS (SELECT 1 FROM thread_labels tl JOIN labels l ON l.account_id = tl.account_id AND"
             " l.id = tl.label_id WHERE tl.thread_id = t.id AND (l.name = " + p + " COLLATE NOCASE OR l.id = " + p +
             "))";
    } else if (op == "in") {
      placed = true;
      if (lv == "inbox") {
        cond = "t.in_inbox = 1";
      } else if (lv == "anywhere" || lv == "all") {
        cond = "1";
      } else {
        // Only "draft" is renamed; any other word is used in lower case as the label kind, so
        // in:spam looks for kind 'spam'.
        std::string kind = lv == "draft" ? "drafts" : lv;
        cond = "EXISTS (SELECT 1 FROM thread_labels tl JOIN labels l ON l.account_id = tl.account_id AND"
               " l.id = tl.label_id WHERE tl.thread_id = t.id AND l.kind = " + b.bind(kind) + ")";
      }
    } else if (op == "account") {
      std::string p = b.bind(v);
      // An account matches by email, by name, or by its numeric id written as text.
      cond = "t.account_id IN (SELECT id FROM accounts WHERE email = " + p + " COLLATE NOCASE OR name = " + p +
             " COLLATE NOCASE OR CAST(id AS TEXT) = " + p + ")";
    } else if (op == "after" || op == "since" || op == "before" || op == "until" || op == "on" || op == "date") {
      int64_t day = day_of(v, now_ms);
      if (day < 0) {
        // An unreadable date fails the whole search instead of the term being dropped.
        return fail("cannot read the date " + shown_input(v) + ": write it as 2026-11-20, today, yesterday or 7d");
      }
      if (op == "after" || op == "since") {
        cond = "t.last_message_at >= " + b.bind(day);
      } else if (op == "before" || op == "until") {
        cond = "t.last_message_at < " + b.bind(day);
      } else {
        // Covers one local day: from its midnight to the next one, which the second call with
        // add_days 1 yields.
        cond = "(t.last_message_at >= " + b.bind(day) + " AND t.last_message_at < " + b.bind(day_of(v, now_ms, 1)) + ")";
      }
    } else {  // filename, attachment, type, ext, filetype
      // filename: and attachment: match anywhere in the name. type:, ext: and filetype: match the
      // end after a dot, so ext:pdf binds "%.pdf".
      std::string p = op == "filename" || op == "attachment" ? b.bind(containing(v)) : b.bind("%." + escape_like(lv));
      // a.inline = 0 means only non-inline attachments count.
      cond = "EXISTS (SELECT 1 FROM attachments a JOIN messages m ON m.id = a.message_id WHERE m.thread_id = t.id"
             " AND a.inline = 0 AND a.filename LIKE " + p + " ESCAPE '\\')";
    }
    parts.push_back(term.negated ? "NOT (" + cond + ")" : cond);
  }
  if (!placed) {
    // The threads in Spam and Trash, gathered once as a set to look each
    // thread up in, not sought label by label for every thread.
    parts.push_back(
        "+t.id NOT IN (SELECT tl.thread_id FROM labels l CROSS JOIN thread_labels tl ON tl.account_id = l.account_id"
        " AND tl.label_id = l.id WHERE l.kind IN ('spam', 'trash'))");
  }
  std::string where;
  // With no terms at all, `where` holds only the Spam/Trash clause.
  for (const auto& part : parts) where += (where.empty() ? "" : " AND ") + part;
  return SqlCondition{where, b.take()};
}

}  // namespace qp::sidecar
