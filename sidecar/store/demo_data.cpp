/*
 * Builds the demo mailbox deterministically: two accounts with their labels, signatures, tags,
 * categories and smart folders, then conversations, newsletters, receipts, notifications,
 * invitations, a forward, drafts, spam, trash and mail in the composer's own markup, all written
 * through MailWriter inside one transaction. Every message is made by a DemoMailBuilder whose
 * splitmix64 Rng is drawn from in a fixed order, so the same seed and now_ms always give the same
 * store, and inserting or reordering any builder call changes everything drawn after it.
 * seed_demo_store also hands the collected invitations to seed_demo_calendars and then adds a spam
 * newsletter, server-held mail and AI usage. generate_threads makes large, lighter stores for
 * benchmarks, and deliver_demo_mail adds one new inbox message.
 */
#include "store/demo_data.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/ai_usage.h"
#include "store/demo_calendar.h"
#include "store/demo_files.h"
#include "store/demo_text.h"
#include "store/html_text.h"
#include "store/mail_text.h"
#include "store/mail_writer.h"

namespace qp::sidecar {
namespace {

using namespace demo;

// Durations in milliseconds, the unit of every timestamp in this file.
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

// splitmix64: small, fast and the same on every platform, so the demo is too.
class Rng {
 public:
  // The seed is the whole state, so two generators made with the same seed return the same
  // sequence.
  explicit Rng(uint64_t seed) : state_(seed) {}
  // Each call advances the state by one fixed increment and mixes it into one 64-bit output.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Returns 0 when n is zero or negative; otherwise a value from 0 to n-1, for example 0, 1 or 2
  // for below(3). Each call takes one draw.
  int64_t below(int64_t n) { return n <= 0 ? 0 : static_cast<int64_t>(next() % static_cast<uint64_t>(n)); }
  // Both ends are included: between(2, 10) takes below(9) and adds 2, giving 2 to 10.
  int64_t between(int64_t lo, int64_t hi) { return lo + below(hi - lo + 1); }
  // True when a draw from 0 to 99 falls below p, so percent(70) holds for 70 of the 100 values.
  bool percent(int p) { return below(100) < p; }
  // Sixteen lowercase hex digits from one draw, written from the lowest nibble at the right end
  // leftwards.
  std::string hex_id() {
    static constexpr char kHex[] = "0123456789abcdef";
    uint64_t v = next();
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kHex[v & 0xF];
    return out;
  }

 private:
  uint64_t state_;
};

// Truncates to whole seconds and breaks the instant down in the zone this process runs in.
std::tm local_tm(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

// Setting tm_isdst to -1 lets mktime decide daylight saving itself; mktime also normalizes fields
// out of range, such as a day 32 or a negative month.
int64_t local_ms(std::tm tm) {
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

// Local midnight `days` days after the day of `ms` (DST-safe).
int64_t day_plus(int64_t ms, int days, int hour = 0, int minute = 0) {
  std::tm tm = local_tm(ms);
  // Adding to the day field and letting mktime normalize it keeps the wall-clock hour across month
  // ends and DST changes: 30 March plus 3 days at 09:00 becomes 2 April at 09:00 local time, even
  // if the offset changed in between.
  tm.tm_mday += days;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  return local_ms(tm);
}

// Pads a single digit to two: 7 gives "07", while 12 stays "12".
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Local calendar date as YYYY-MM-DD.
std::string iso_date(int64_t ms) {
  std::tm tm = local_tm(ms);
  return std::to_string(tm.tm_year + 1900) + "-" + two(tm.tm_mon + 1) + "-" + two(tm.tm_mday);
}

std::string iso_local(int64_t ms) {
  std::tm tm = local_tm(ms);
  // tm_gmtoff is seconds east of UTC; as minutes, 3600 gives 60 and prints "+01:00", and -16200
  // gives -270 and prints "-04:30".
  long off = tm.tm_gmtoff / 60;
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  return iso_date(ms) + "T" + two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec) + sign +
         two(static_cast<int>(off / 60)) + ":" + two(static_cast<int>(off % 60));
}

// UTC in the compact form yyyymmddThhmmssZ, as the iCalendar text below uses.
std::string ical_utc(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return std::to_string(tm.tm_year + 1900) + two(tm.tm_mon + 1) + two(tm.tm_mday) + "T" + two(tm.tm_hour) +
         two(tm.tm_min) + two(tm.tm_sec) + "Z";
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not replaced again; "{n} of {n}" with "42" gives "42 of 42".
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

// Copies both views into owned strings.
Address address(const Person& p) { return {std::string(p.name), std::string(p.email)}; }

// Words for one language: weekdays are indexed by tm_wday with Sunday at 0, months by tm_mon with
// January at 0.
struct LangWords {
  std::string_view lang;
  std::string_view weekdays[7];  // Sunday first
  std::string_view months[12];
  std::string_view reply_prefix;
};

constexpr LangWords kLangs[] = {
    {"en", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}, "Re: "},
    {"de", {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."},
     {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."}, "AW: "},
    {"fr", {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
     {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."}, "RE: "},
    {"sv", {"sön", "mån", "tis", "ons", "tors", "fre", "lör"},
     {"jan.", "feb.", "mars", "apr.", "maj", "juni", "juli", "aug.", "sep.", "okt.", "nov.", "dec."}, "SV: "},
    {"es", {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"},
     {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"}, "RE: "},
};

// A language not in the table falls back to the first entry, English.
const LangWords& words_for(std::string_view lang) {
  for (const auto& w : kLangs) {
    if (w.lang == lang) return w;
  }
  return kLangs[0];
}

// The "On … wrote:" line in the quoting sender's language.
std::string quote_header(std::string_view lang, int64_t ms, const Address& from) {
  const auto& w = words_for(lang);
  std::tm tm = local_tm(ms);
  std::string day(w.weekdays[tm.tm_wday]);
  std::string month(w.months[tm.tm_mon]);
  std::string date = std::to_string(tm.tm_mday);
  std::string year = std::to_string(tm.tm_year + 1900);
  std::string time = two(tm.tm_hour) + ":" + two(tm.tm_min);
  std::string who = from.name + " <" + from.email + ">";
  // Each language has its own word order; Spanish puts the email in parentheses after the name,
  // and every language not matched here gets the English line.
  if (lang == "de") return "Am " + day + ", " + date + ". " + month + " " + year + " um " + time + " Uhr schrieb " + who + ":";
  if (lang == "fr") return "Le " + day + " " + date + " " + month + " " + year + " à " + time + ", " + who + " a écrit :";
  if (lang == "sv") return "Den " + day + " " + date + " " + month + " " + year + " kl " + time + " skrev " + who + ":";
  if (lang == "es") {
    return "El " + day + ", " + date + " " + month + " " + year + " a las " + time + ", " + from.name + " (<" +
           from.email + ">) escribió:";
  }
  return "On " + day + ", " + date + " " + month + " " + year + " at " + time + ", " + who + " wrote:";
}

constexpr std::string_view kGmailSignatureText = "Maya";
constexpr std::string_view kStudioSignatureText =
    "Maya Lindqvist\nLindqvist Studio · Design & illustration\nlindqvist.studio";
constexpr std::string_view kGmailSignatureHtml = "<p>Maya</p>";
constexpr std::string_view kStudioSignatureHtml =
    "<p>Maya Lindqvist<br>Lindqvist Studio · Design &amp; illustration<br>"
    "<a href=\"https://lindqvist.studio\">lindqvist.studio</a></p>";

// Builds every kind of demo conversation; one per store write.
class DemoMailBuilder {
 public:
  // With light set, attach adds nothing and no inline image markup is written, which keeps
  // generated stores small; receipt PDFs and invite files are still added.
  DemoMailBuilder(uint64_t seed, int64_t now_ms, bool light) : rng_(seed), now_(now_ms), light_(light) {}

  Rng& rng() { return rng_; }

  NewThread conversation(const Script& s, int64_t start) {
    // Account 1 writes as one identity and any other account as the other.
    const Person& me = s.account == 1 ? kMeGmail : kMeStudio;
    const Person& them = people()[static_cast<size_t>(s.person)];
    const Person* second = s.second >= 0 ? &people()[static_cast<size_t>(s.second)] : nullptr;
    NewThread t = thread(s.account);
    int64_t when = start;
    bool any_mine = false, replied = false;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      const Line& line = s.lines[i];
      // who 1 is me, 2 is the second person when the script has one, and anything else, including
      // 2 without a second person, is the main person.
      const Person& from = line.who == 1 ? me : line.who == 2 && second ? *second : them;
      NewMessage m = message(t, address(from), when);
      if (line.who == 1) {
        m.to = {address(them)};
        if (second) m.cc = {address(*second)};
        m.sent = true;
        any_mine = true;
        replied = replied || i > 0;
      } else {
        m.to = {address(me)};
        // When the second person writes, the main person is copied; when the main person writes,
        // the second is.
        if (second) m.cc = {address(line.who == 2 ? them : *second)};
      }
      std::string subject(s.subject);
      // The first message keeps the bare subject; later ones get the reply prefix of the other
      // person's language, for example "AW: " for "de".
      m.subject = i == 0 ? subject : std::string(words_for(them.lang).reply_prefix) + subject;
      m.text = std::string(line.text);
      std::string body_html = text_to_html(line.text);
      if (!line.english.empty()) m.translations.push_back({"English", std::string(line.english)});
      if (line.who == 1) {
        m.text += "\n\n-- \n" + std::string(s.account == 1 ? kGmailSignatureText : kStudioSignatureText);
        body_html += "<div class=\"gmail_signature\">-- <br>" +
                     std::string(s.account == 1 ? kGmailSignatureHtml : kStudioSignatureHtml) + "</div>";
      }
      // attach must run first: the inline image markup below reads the content id of the
      // attachment it just added, and that attachment exists only outside light mode.
      attach(m, line, from);
      if (line.attach == Attach::inline_png && !light_) {
        body_html += "<p><img src=\"cid:" + *m.attachments.back().content_id +
                     "\" alt=\"" + html_escape(line.attachment_name) + "\" width=\"200\" height=\"130\"></p>";
      }
      if (i > 0) {
        // prev is the message pushed in the previous turn, whose html already holds its own quote,
        // so each reply nests the whole chain before it.
        const NewMessage& prev = t.messages.back();
        // The conversation's language, as both sides' mail programs are set up here.
        std::string header = quote_header(them.lang, prev.date_ms, prev.from);
        m.text += "\n\n" + header + "\n" + quote_text(prev.text);
        m.in_reply_to = prev.rfc_message_id;
        // A plain-text message has empty html, so its quote is built from its text.
        std::string prev_html = prev.html.empty() ? text_to_html(prev.text) : prev.html;
        body_html += "<div class=\"gmail_quote\"><div dir=\"ltr\" class=\"gmail_attr\">" + html_escape(header) +
                     "<br></div><blockquote class=\"gmail_quote\" style=\"margin:0px 0px 0px 0.8ex;"
                     "border-left:1px solid rgb(204,204,204);padding-left:1ex\">" +
                     prev_html + "</blockquote></div>";
      }
      // In a plain-text script only the other side writes without HTML; my own messages always
      // carry HTML with the signature.
      bool writes_plain = s.plain_text && line.who != 1;
      m.html = writes_plain ? "" : "<div dir=\"ltr\">" + body_html + "</div>";
      t.messages.push_back(std::move(m));
      // The next message follows 25 minutes to 20 hours later; any that would fall within ten
      // minutes of now is pulled back to 2 to 10 minutes before now.
      when += rng_.between(25 * kMinute, 20 * kHour);
      if (when > now_ - 10 * kMinute) when = now_ - rng_.between(2, 10) * kMinute;
    }
    const NewMessage& last = t.messages.back();
    // Only a received last message from the past three days is left unread.
    if (!last.sent && last.date_ms > now_ - 3 * kDay) t.messages.back().unread = true;
    t.category = std::string(s.category);
    if (replied) t.responded = "replied";
    bool sent_only = std::all_of(s.lines.begin(), s.lines.end(), [](const Line& l) { return l.who == 1; });
    if (s.account == 1) {
      if (!sent_only) t.label_ids.push_back("INBOX");
      t.label_ids.push_back("CATEGORY_PERSONAL");
      if (any_mine) t.label_ids.push_back("SENT");
      if (!s.folder.empty()) t.label_ids.push_back(std::string(s.folder));
    } else if (sent_only) {
      t.label_ids.push_back("Sent");
    } else if (s.category == "needs-reply" || s.folder.empty()) {
      t.label_ids.push_back("INBOX");
    } else {
      t.label_ids.push_back(std::string(s.folder));
    }
    return t;
  }

  NewThread newsletter(int account, const Publisher& p, int issue, int64_t when) {
    NewThread t = thread(account);
    Address from{std::string(p.name), std::string(p.email)};
    NewMessage m = message(t, from, when);
    m.to = {address(account == 1 ? kMeGmail : kMeStudio)};
    const auto& lines = p.headlines;
    // Headlines rotate with the issue number: issue 140 with three headlines leads with headline
    // 140 % 3 = 2.
    std::string_view lead = lines[static_cast<size_t>(issue) % lines.size()];
    m.subject = std::string(lead) + " · Issue " + std::to_string(issue);
    std::string site(p.site);
    std::string campaign = "?utm_source=newsletter&utm_medium=email&utm_campaign=issue-" + std::to_string(issue);
    std::string text = std::string(p.blurb) + "\n\n";
    std::string html =
        "<table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
        "style=\"background:#f4f1ec;font-family:Georgia,serif\"><tr><td align=\"center\" style=\"padding:24px\">"
        "<table role=\"presentation\" width=\"600\" style=\"background:#ffffff;border-radius:8px\">"
        "<tr><td style=\"padding:24px 32px\"><a href=\"" + site + "/" + campaign + "\"><img src=\"" + site +
        "/assets/logo.png\" width=\"180\" height=\"40\" alt=\"" + html_escape(p.name) + "\"></a></td></tr>"
        "<tr><td><img src=\"" + site + "/issues/" + std::to_string(issue) + "/hero.jpg\" width=\"600\" "
        "height=\"280\" alt=\"\" style=\"display:block;width:100%;height:auto\"></td></tr>";
    // Three stories continue the rotation from the lead headline, and only the second gets a
    // picture; each link carries the campaign query plus the story number.
    for (size_t k = 0; k < 3; ++k) {
      std::string_view headline = lines[(static_cast<size_t>(issue) + k) % lines.size()];
      std::string slug = "story-" + std::to_string(issue) + "-" + std::to_string(k + 1);
      text += std::string(headline) + "\n" + site + "/" + slug + "\n\n";
      html += "<tr><td style=\"padding:16px 32px\"><h2 style=\"font-size:22px;margin:0 0 8px\">" +
              html_escape(headline) + "</h2>";
      if (k == 1) {
        html += "<img src=\"" + site + "/issues/" + std::to_string(issue) + "/" + slug +
                ".jpg\" width=\"536\" height=\"300\" alt=\"\" style=\"width:100%;height:auto;border-radius:4px\">";
      }
      html += "<p style=\"font-size:16px;line-height:1.5;color:#333\">" + html_escape(p.blurb) +
              "</p><a href=\"" + site + "/" + slug + campaign + "&utm_content=story-" + std::to_string(k + 1) +
              "\" style=\"color:#b4532a\">Read more →</a></td></tr>";
    }
    html += "<tr><td style=\"padding:24px 32px;font-size:12px;color:#888\">You receive this because you signed up "
            "at " + html_escape(site) + ". <a href=\"" + site + "/unsubscribe?e=maya\">Unsubscribe</a></td></tr>"
            "</table></td></tr></table><img src=\"" + std::string(p.pixel) + "\" width=\"1\" height=\"1\" "
            "alt=\"\" style=\"display:block;border:0\">";
    text += "Unsubscribe: " + site + "/unsubscribe";
    m.text = text;
    m.html = html;
    // The && short-circuits, so the draw is taken only for mail from the past four days; older
    // newsletters leave the sequence one draw shorter.
    m.unread = when > now_ - 4 * kDay && rng_.percent(70);
    t.messages.push_back(std::move(m));
    t.category = std::string(p.category);
    if (account == 1) {
      t.label_ids = {std::string(p.gmail_label)};
      // Label-based account 1 keeps the publisher's label and adds INBOX for the past three weeks
      // or on a 30% draw; other accounts get a single Inbox or Archive folder.
      if (when > now_ - 21 * kDay || rng_.percent(30)) t.label_ids.push_back("INBOX");
    } else {
      t.label_ids = {when > now_ - 21 * kDay ? "INBOX" : "Archive"};
    }
    return t;
  }

  NewThread receipt(const Shop& shop, int n, int64_t when) {
    NewThread t = thread(1);
    NewMessage m = message(t, {std::string(shop.name), std::string(shop.email)}, when);
    m.to = {address(kMeGmail)};
    // The product is taken modulo 900000 before adding 100000, so the order number always has six
    // digits: n = 1 gives 7919, then 107919.
    std::string order = std::to_string(100000 + n * 7919 % 900000);
    // A whole amount from 49 to 2400 with either no cents or 50; a draw of 12 gives 1200 or 1250
    // cents, printed "12.00" or "12.50" followed by the currency.
    int64_t cents = rng_.between(49, 2400) * 100 + (rng_.percent(50) ? 0 : 50);
    std::string total = std::to_string(cents / 100) + "." + two(static_cast<int>(cents % 100)) + " " +
                        std::string(shop.currency);
    m.subject = "Your receipt from " + std::string(shop.name) + " (order " + order + ")";
    m.text = "Thank you for your order!\n\nOrder: " + order + "\nItem: " + std::string(shop.item) +
             "\nTotal: " + total + "\n\n" + std::string(shop.name);
    m.html = "<div style=\"font-family:Helvetica,Arial,sans-serif;max-width:560px\"><h1 style=\"font-size:20px\">"
             "Thank you for your order!</h1><table style=\"width:100%;border-collapse:collapse\">"
             "<tr><td style=\"padding:6px 0;color:#666\">Order</td><td style=\"text-align:right\">" + order +
             "</td></tr><tr><td style=\"padding:6px 0;color:#666\">Item</td><td style=\"text-align:right\">" +
             html_escape(shop.item) + "</td></tr><tr><td style=\"padding:6px 0;border-top:1px solid #ddd\">"
             "<b>Total</b></td><td style=\"text-align:right;border-top:1px solid #ddd\"><b>" + total +
             "</b></td></tr></table><p style=\"color:#888;font-size:12px\">" + html_escape(shop.name) +
             "</p></div>";
    // Added directly rather than through attach, so receipt PDFs appear in light mode as well.
    if (shop.pdf) {
      m.attachments.push_back(
          {"a" + rng_.hex_id(), "receipt-" + order + ".pdf", "application/pdf", std::nullopt, false,
           demo_pdf({std::string(shop.name), "Receipt for order " + order, std::string(shop.item), "Total: " + total})});
    }
    m.unread = when > now_ - 2 * kDay;
    t.messages.push_back(std::move(m));
    t.category = "receipts";
    t.label_ids = {"CATEGORY_UPDATES"};
    // Receipts older than two weeks move from the inbox to Label_5, named Receipts in
    // insert_accounts.
    if (when > now_ - 14 * kDay) {
      t.label_ids.push_back("INBOX");
    } else {
      t.label_ids.push_back("Label_5");
    }
    return t;
  }

  NewThread notification(int account, const Notifier& source, int n, int64_t when) {
    NewThread t = thread(account);
    NewMessage m = message(t, {std::string(source.name), std::string(source.email)}, when);
    m.to = {address(account == 1 ? kMeGmail : kMeStudio)};
    std::string number = std::to_string(n);
    // The subject is chosen by n modulo the number of subjects, and every "{n}" in subject, body
    // and tracking pixel becomes the same number.
    m.subject = replace_all(std::string(source.subjects[static_cast<size_t>(n) % source.subjects.size()]), "{n}", number);
    m.text = replace_all(std::string(source.body), "{n}", number);
    m.html = "<div style=\"font-family:-apple-system,Segoe UI,Helvetica,Arial,sans-serif;font-size:14px\">" +
             text_to_html(m.text) + "</div>";
    if (!source.pixel.empty()) {
      m.html += "<img src=\"" + replace_all(std::string(source.pixel), "{n}", number) +
                "\" height=\"1\" width=\"1\" alt=\"\">";
    }
    m.unread = when > now_ - 2 * kDay && rng_.percent(60);
    t.messages.push_back(std::move(m));
    t.category = "notifications";
    // Notifications from the past ten days stay in the inbox; on account 1, older ones still get
    // INBOX on a 25% draw.
    bool recent = when > now_ - 10 * kDay;
    if (account == 1) {
      t.label_ids = {std::string(source.gmail_label)};
      if (recent || rng_.percent(25)) t.label_ids.push_back("INBOX");
    } else {
      t.label_ids = {recent ? "INBOX" : "Archive"};
    }
    return t;
  }

  // An invitation from `from` to me, with the matching text/calendar part.
  NewThread invitation(int account, const Person& from, std::string_view title, int64_t start, int64_t end,
                       std::string_view meeting_url, int64_t when) {
    const Person& me = account == 1 ? kMeGmail : kMeStudio;
    NewThread t = thread(account);
    NewMessage m = message(t, address(from), when);
    m.to = {address(me)};
    // The subject and text describe the start in English words and local time, for example "Tue 11
    // Mar 10:00".
    std::tm tm = local_tm(start);
    const auto& w = words_for("en");
    std::string date_words = std::string(w.weekdays[tm.tm_wday]) + " " + std::to_string(tm.tm_mday) + " " +
                             std::string(w.months[tm.tm_mon]) + " " + two(tm.tm_hour) + ":" + two(tm.tm_min);
    m.subject = "Invitation: " + std::string(title) + " @ " + date_words;
    m.text = std::string(from.name) + " has invited you to " + std::string(title) + ".\n\nWhen: " + date_words +
             "\nJoin: " + std::string(meeting_url) + "\n\nReply for " + std::string(me.email) +
             ": Yes / No / Maybe";
    m.html = "<div style=\"font-family:Helvetica,Arial,sans-serif\"><p><b>" + html_escape(from.name) +
             "</b> has invited you to <b>" + html_escape(title) + "</b>.</p><p>When: " + html_escape(date_words) +
             "<br>Join: <a href=\"" + std::string(meeting_url) + "\">" + std::string(meeting_url) +
             "</a></p><div class=\"calendar-rsvp\"><p>Reply for " + std::string(me.email) +
             ": <a href=\"https://calendar.example.invalid/rsvp?r=yes\">Yes</a> · "
             "<a href=\"https://calendar.example.invalid/rsvp?r=no\">No</a> · "
             "<a href=\"https://calendar.example.invalid/rsvp?r=maybe\">Maybe</a></p></div></div>";
    m.unread = true;
    // The invitation record and the ics text describe the same event with the same uid: the record
    // in local ISO time with offset, the ics in UTC.
    NewInvitation inv;
    inv.uid = rng_.hex_id() + "@quillpost-demo";
    inv.title = std::string(title);
    inv.start = iso_local(start);
    inv.end = iso_local(end);
    inv.location = std::string(meeting_url);
    inv.meeting_url = std::string(meeting_url);
    inv.organizer = address(from);
    inv.attendees = nlohmann::json::array({
        {{"name", from.name}, {"email", from.email}, {"response", "accepted"}},
        {{"name", me.name}, {"email", me.email}, {"response", "needs-action"}},
    });
    inv.my_response = "needs-action";
    // iCalendar lines end in CRLF; METHOD:REQUEST and the attendee's NEEDS-ACTION match
    // my_response above.
    inv.ical = "BEGIN:VCALENDAR\r\nPRODID:-//Quillpost demo//EN\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\n"
               "BEGIN:VEVENT\r\nUID:" + inv.uid + "\r\nDTSTAMP:" + ical_utc(when) + "\r\nDTSTART:" +
               ical_utc(start) + "\r\nDTEND:" + ical_utc(end) + "\r\nSUMMARY:" + std::string(title) +
               "\r\nLOCATION:" + std::string(meeting_url) + "\r\nORGANIZER;CN=" + std::string(from.name) +
               ":mailto:" + std::string(from.email) + "\r\nATTENDEE;CN=" + std::string(me.name) +
               ";PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:" + std::string(me.email) +
               "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The same bytes go out as an invite.ics attachment, with the method in the content type.
    m.attachments.push_back({"a" + rng_.hex_id(), "invite.ics", "text/calendar; method=REQUEST", std::nullopt, false,
                             std::vector<uint8_t>(inv.ical.begin(), inv.ical.end())});
    m.invitation = std::move(inv);
    t.messages.push_back(std::move(m));
    // Invitations always sit in the inbox as needing a reply; account 1 adds its primary category.
    t.category = "needs-reply";
    t.label_ids = {"INBOX"};
    if (account == 1) t.label_ids.push_back("CATEGORY_PERSONAL");
    return t;
  }

  // Me forwarding a mail from `original_from` to `to`.
  NewThread forward(const Address& original_from, const std::string& subject, const std::string& body,
                    const Person& to, std::string_view note, int64_t when) {
    // Forwards are always sent from account 1 and carry only the SENT label.
    NewThread t = thread(1);
    NewMessage m = message(t, address(kMeGmail), when);
    m.to = {address(to)};
    m.subject = "Fwd: " + subject;
    // The quoted original is dated three hours before the forward.
    std::tm tm = local_tm(when - 3 * kHour);
    const auto& w = words_for("en");
    std::string date = std::string(w.weekdays[tm.tm_wday]) + ", " + std::to_string(tm.tm_mday) + " " +
                       std::string(w.months[tm.tm_mon]) + " " + std::to_string(tm.tm_year + 1900) + " at " +
                       two(tm.tm_hour) + ":" + two(tm.tm_min);
    std::string header = "---------- Forwarded message ---------\nFrom: " + format_address(original_from) +
                         "\nDate: " + date +
                         "\nSubject: " + subject + "\nTo: " + format_address(address(kMeGmail)) + "\n";
    m.text = std::string(note) + "\n\n" + header + "\n" + body;
    m.html = "<div dir=\"ltr\">" + text_to_html(note) + "<br><div class=\"gmail_quote\">" +
             text_to_html(header) + "<br>" + text_to_html(body) + "</div></div>";
    m.sent = true;
    t.messages.push_back(std::move(m));
    t.responded = "forwarded";
    t.category = "other";
    t.label_ids = {"SENT"};
    return t;
  }

  // One message with a plain HTML copy of the text; no labels, category or flags, which every
  // caller sets afterwards.
  NewThread simple(int account, const Address& from, const std::vector<Address>& to, const std::string& subject,
                   const std::string& text, int64_t when) {
    NewThread t = thread(account);
    NewMessage m = message(t, from, when);
    m.to = to;
    m.subject = subject;
    m.text = text;
    m.html = "<div>" + text_to_html(text) + "</div>";
    t.messages.push_back(std::move(m));
    return t;
  }

 private:
  NewThread thread(int account) {
    NewThread t;
    // Each thread id takes one draw.
    t.id = rng_.hex_id();
    t.account_id = account;
    return t;
  }

  NewMessage message(const NewThread&, const Address& from, int64_t when) {
    NewMessage m;
    m.id = rng_.hex_id();
    // The domain is what follows the @; an address without one makes find return npos, and adding
    // 1 wraps it to 0, so the whole address is used.
    std::string domain = from.email.substr(from.email.find('@') + 1);
    m.rfc_message_id = "<" + rng_.hex_id() + "." + std::to_string(when / 1000) + "@" + domain + ">";
    m.from = from;
    m.date_ms = when;
    return m;
  }

  void attach(NewMessage& m, const Line& line, const Person& from) {
    // Lines without an attachment, and every line in light mode, add nothing and take no draws.
    if (line.attach == Attach::none || light_) return;
    std::string name(line.attachment_name);
    uint32_t colours[][2] = {{0x1f4e79, 0xf2c14e}, {0x2d6a4f, 0xd8f3dc}, {0x7b2cbf, 0xffd6a5}};
    // One draw picks one of the three colour pairs for the picture.
    auto& c = colours[rng_.below(3)];
    if (line.attach == Attach::png) {
      m.attachments.push_back({"a" + rng_.hex_id(), name, "image/png", std::nullopt, false,
                               demo_png(200, 130, c[0], c[1])});
    } else if (line.attach == Attach::pdf) {
      m.attachments.push_back({"a" + rng_.hex_id(), name, "application/pdf", std::nullopt, false,
                               demo_pdf({name, "From: " + std::string(from.name), "Prepared with care.",
                                         "Page 1 of 1"})});
    } else {
      // The inline image gets a content id at the sender's domain, which the body's cid: link
      // refers to, and the message is marked as having images pending.
      std::string cid = rng_.hex_id() + "@" + std::string(from.email.substr(from.email.find('@') + 1));
      m.attachments.push_back({"a" + rng_.hex_id(), name, "image/png", cid, true, demo_png(200, 130, c[0], c[1])});
      m.images_pending = true;
    }
  }

  Rng rng_;
  int64_t now_;
  bool light_;
};

// Mail written with this program's own composer markup: a signature block
// (div[data-signature]) and a block of time buttons (div[data-time-buttons]).
namespace composer_markup {

constexpr std::string_view kInk = "#262626";
constexpr std::string_view kLinkAttrs = " target=\"_blank\" rel=\"noopener noreferrer\"";
constexpr std::string_view kTableAttrs = " role=\"presentation\" cellspacing=\"0\" cellpadding=\"0\"";

// One offered day: its heading and its times, each an href with its label.
struct OfferedDay {
  std::string label;
  std::vector<std::pair<std::string, std::string>> times;  // href, label
};

// Each part carries a data-* attribute (title, length, zone, url, day, time) that marks it within
// the block; times are laid out in rows of three with 8px spacer cells between them and an 8px
// spacer row after each row.
std::string time_buttons_html(const std::string& title, const std::string& length, const std::string& zone,
                              const std::string& url, const std::vector<OfferedDay>& days) {
  std::string ink(kInk);
  std::string link_attrs(kLinkAttrs);
  std::string table_attrs(kTableAttrs);
  std::string html =
      "<div data-time-buttons=\"\" style=\"margin:12px 0\"><table" + table_attrs +
      " style=\"border-collapse:separate;width:100%;max-width:340px\"><tbody><tr><td style=\"border:1px solid #a19c96;"
      "border-radius:12px;padding:20px 20px 12px\"><p data-title=\"\" style=\"margin:0;font-size:1.2em;line-height:1.3;"
      "font-weight:600;color:" + ink + "\">" + html_escape(title) + "</p><p data-length=\"\" style=\"margin:4px 0 0;"
      "color:#6b6763\">" + html_escape(length) + "</p><p data-where=\"\" style=\"margin:0;color:#6b6763\"><span "
      "data-zone=\"\">" + html_escape(zone) + "</span> time. <a data-url=\"\" href=\"" + html_escape(url) +
      "\" style=\"color:#1f74c9\"" + link_attrs + ">See in yours</a></p>";
  for (const auto& day : days) {
    html += "<p data-day=\"\" style=\"margin:18px 0 6px;font-weight:600\"><a href=\"" + html_escape(url) +
            "\" style=\"color:" + ink + ";text-decoration:none\"" + link_attrs + ">" + html_escape(day.label) +
            "</a></p><table" + table_attrs + " style=\"border-collapse:separate;margin:0\"><tbody>";
    // Four times give a row of indices 0 to 2 and a row holding index 3 alone.
    for (size_t i = 0; i < day.times.size(); i += 3) {
      html += "<tr>";
      for (size_t k = i; k < std::min(i + 3, day.times.size()); ++k) {
        if (k > i) html += "<td width=\"8\" style=\"padding:0;border:0;width:8px\"></td>";
        html += "<td width=\"88\" align=\"center\" bgcolor=\"#ececec\" style=\"background-color:rgba(128,128,128,0.16);"
                "border:0;border-radius:6px;text-align:center;padding:0\"><a data-time=\"\" href=\"" +
                html_escape(day.times[k].first) + "\" style=\"color:" + ink +
                ";text-decoration:none;display:block;padding:7px 0;line-height:20px;white-space:nowrap\"" + link_attrs +
                ">" + html_escape(day.times[k].second) + "</a></td>";
      }
      html += "</tr><tr><td height=\"8\" style=\"padding:0;border:0;height:8px;line-height:8px;font-size:1px\"></td></tr>";
    }
    html += "</tbody></table>";
  }
  return html + "</td></tr></tbody></table></div>";
}

std::string time_buttons_text(const std::string& title, const std::string& length, const std::string& zone,
                              const std::string& url, const std::vector<OfferedDay>& days) {
  // The plain-text form lists each day on one line, such as "Wed 12 Mar: 10:00, 10:30", then the
  // link.
  std::string text = title + "\n" + length + ", " + zone;
  for (const auto& day : days) {
    text += "\n" + day.label + ": ";
    for (size_t k = 0; k < day.times.size(); ++k) text += (k ? ", " : "") + day.times[k].second;
  }
  return text + "\nPick a time: " + url;
}

// "Tue 4 Mar" for the local day of `ms`.
std::string day_label(int64_t ms) {
  std::tm tm = local_tm(ms);
  const auto& w = words_for("en");
  return std::string(w.weekdays[tm.tm_wday]) + " " + std::to_string(tm.tm_mday) + " " + std::string(w.months[tm.tm_mon]);
}

// Marta, who writes with this program too, signs with her studio's logo
// alone; my reply, a draft sent without my own signature, quotes her message
// with that signature block inside the quote.
NewThread reply_quoting_a_signature(DemoMailBuilder& mail, int64_t now_ms) {
  const Person& marta = people()[5];
  std::string subject = "Logo files for the spring catalogue";
  std::string their_text = "Hi Maya,\n\nThe logo files are in the shared folder, in colour and in black. "
                           "Could you check the black one on the cover proof?";
  // The received message is 30 hours old; its html is replaced afterwards to append the signature
  // block.
  NewThread t = mail.simple(1, address(marta), {address(kMeGmail)}, subject, their_text, now_ms - 30 * kHour);
  NewMessage& theirs = t.messages.back();
  theirs.html = text_to_html(their_text) +
                "<div data-signature=\"\" style=\"margin-top:1.25em\"><p><img src=\"https://fjordwork.se/mail/"
                "signature-logo.png\" alt=\"Fjordwork\" width=\"120\" height=\"32\"></p></div>";
  // The reply is built by hand so it can be a draft answering theirs, dated two hours ago with an
  // id at gmail.com.
  NewMessage reply;
  reply.id = mail.rng().hex_id();
  reply.rfc_message_id = "<" + mail.rng().hex_id() + "." + std::to_string(now_ms / 1000) + "@gmail.com>";
  reply.in_reply_to = theirs.rfc_message_id;
  reply.subject = "Re: " + subject;
  reply.from = address(kMeGmail);
  reply.to = {address(marta)};
  reply.date_ms = now_ms - 2 * kHour;
  std::string header = quote_header("en", theirs.date_ms, theirs.from);
  std::string mine = "Thanks Marta, the black one works on the cover. One question on the spine:";
  reply.text = mine + "\n\n" + header + "\n" + quote_text(their_text);
  // The quote wraps their full html, so their signature block ends up inside the blockquote, while
  // the reply has none of its own.
  reply.html = text_to_html(mine) + "<p>" + html_escape(header) + "</p><blockquote>" + theirs.html + "</blockquote>";
  reply.draft = true;
  t.messages.push_back(std::move(reply));
  t.label_ids = {"DRAFT", "CATEGORY_PERSONAL"};
  t.category = "other";
  return t;
}

// A sent offer of times as a block of time buttons.
NewThread sent_time_buttons(DemoMailBuilder& mail, int64_t now_ms) {
  const Person& tom = people()[9];
  // The picking link takes two draws for its path.
  std::string url = "https://pick.quillpost.example/p/" + mail.rng().hex_id() + mail.rng().hex_id();
  std::vector<OfferedDay> days;
  // Days two and three after now: four times on the first, two on the second.
  for (int d : {2, 3}) {
    OfferedDay day{day_label(day_plus(now_ms, d)), {}};
    for (auto [hour, minute] : d == 2 ? std::vector<std::pair<int, int>>{{10, 0}, {10, 30}, {11, 0}, {14, 0}}
                                      : std::vector<std::pair<int, int>>{{9, 30}, {15, 0}}) {
      int64_t start = day_plus(now_ms, d, hour, minute);
      // Each time's link carries its start instant in milliseconds as the t parameter.
      day.times.emplace_back(url + "?t=" + std::to_string(start), two(hour) + ":" + two(minute));
    }
    days.push_back(std::move(day));
  }
  std::string title = "Catalogue review";
  std::string length = "30 min video call";
  std::string zone = "Europe/Stockholm";
  std::string intro = "Hi Tom,\n\nHere are a few times for the catalogue review; pick whichever suits you.";
  NewThread t = mail.simple(1, address(kMeGmail), {address(tom)}, "Times for the catalogue review", intro,
                            now_ms - 20 * kHour);
  NewMessage& m = t.messages.back();
  // The text and the HTML each carry the time block and a signature, the HTML one inside a
  // data-signature div.
  m.text = intro + "\n\n" + time_buttons_text(title, length, zone, url, days) + "\n\n-- \n" +
           std::string(kGmailSignatureText);
  m.html = text_to_html(intro) + time_buttons_html(title, length, zone, url, days) +
           "<div data-signature=\"\"><p>Maya</p></div>";
  m.sent = true;
  t.label_ids = {"SENT"};
  t.category = "other";
  return t;
}

}  // namespace composer_markup

// Account 1 is label based with "/" as delimiter, account 2 folder based with "."; their positions
// 0 and 1 order them.
void insert_accounts(Database& db, int64_t now_ms) {
  auto account = db.prepare(
      "INSERT INTO accounts (id, email, name, provider, delimiter, position, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  account.bind_all(1, kMeGmail.email, "", "gmail", "/", 0, now_ms).run();
  account.bind_all(2, kMeStudio.email, "Lindqvist Studio", "imap", ".", 1, now_ms).run();

  auto label = db.prepare("INSERT INTO labels (account_id, id, name, kind, position) VALUES (?1, ?2, ?3, ?4, ?5)");
  struct L {
    int account;
    const char* id;
    const char* name;
    const char* kind;
  };
  const L labels[] = {
      {1, "INBOX", "INBOX", "inbox"}, {1, "SENT", "SENT", "sent"}, {1, "DRAFT", "DRAFT", "drafts"},
      {1, "SPAM", "SPAM", "spam"}, {1, "TRASH", "TRASH", "trash"}, {1, "STARRED", "STARRED", "starred"},
      {1, "IMPORTANT", "IMPORTANT", "important"}, {1, "CATEGORY_PERSONAL", "Primary", "category"},
      {1, "CATEGORY_PROMOTIONS", "Promotions", "category"}, {1, "CATEGORY_SOCIAL", "Social", "category"},
      {1, "CATEGORY_UPDATES", "Updates", "category"}, {1, "CATEGORY_FORUMS", "Forums", "category"},
      {1, "Label_1", "Family", "user"}, {1, "Label_2", "Travel", "user"}, {1, "Label_3", "Work", "user"},
      {1, "Label_4", "Work/Portfolio", "user"}, {1, "Label_5", "Receipts", "user"},
      {1, "Label_6", "Travel/Lisbon", "user"},
      {2, "INBOX", "INBOX", "inbox"}, {2, "Sent", "Sent", "sent"}, {2, "Drafts", "Drafts", "drafts"},
      {2, "Trash", "Trash", "trash"}, {2, "Spam", "Spam", "spam"}, {2, "Archive", "Archive", "archive"},
      {2, "Clients", "Clients", "user"}, {2, "Clients.Acme", "Clients.Acme", "user"},
      {2, "Clients.Northwind", "Clients.Northwind", "user"}, {2, "Invoices", "Invoices", "user"},
  };
  // One counter runs over both accounts: account 1's 18 labels take positions 0 to 17 and account
  // 2's ten take 18 to 27.
  int position = 0;
  for (const auto& l : labels) label.bind_all(l.account, l.id, l.name, l.kind, position++).run();

  // The statement is reused: the first row binds account_id to NULL, the second binds account 2.
  auto signature = db.prepare("INSERT INTO signatures (account_id, html) VALUES (?1, ?2)");
  signature.bind_null(1).bind(2, kGmailSignatureHtml).run();
  signature.bind(1, 2).bind(2, kStudioSignatureHtml).run();

  // Several statements run in one call: three tags, one category and two smart folders.
  db.exec(
      "INSERT INTO tags (id, name) VALUES ('tag-follow-up', 'Follow up'), ('tag-taxes', 'Taxes'),"
      " ('tag-inspiration', 'Inspiration');"
      "INSERT INTO categories (id, name, description, color, icon, position) VALUES"
      " ('travel', 'Travel', 'Bookings, tickets and itineraries', 'stone', 'plane', 0);"
      "INSERT INTO smart_folders (id, name, query, icon, position) VALUES"
      " ('sf-clients', 'Clients', 'account:maya@lindqvist.studio -from:forgehub.dev', 'briefcase', 0),"
      " ('sf-attachments', 'With attachments', 'has:attachment', 'file-text', 1);");
}

// A newsletter that landed in Spam, its pictures on a remote host: they stay
// blocked there until the user asks for them.
constexpr std::string_view kDealHeadlines[] = {"Flash sale: 90% off designer watches",
                                               "Your exclusive voucher expires tonight",
                                               "Members only: luxury for less"};
// The spam publisher's images and pixel are remote URLs.
constexpr Publisher kSpamPublisher{"Mega Deals Club", "deals@megadeals.example", "https://img.megadeals.example",
                                   "https://img.megadeals.example/open.gif", "", "", kDealHeadlines,
                                   "Unbeatable offers, today only."};

NewThread spam_newsletter(DemoMailBuilder& mail, int64_t now_ms) {
  // Issue 7 from five days ago; the newsletter's own labels and category are replaced, leaving it
  // unread in Spam only.
  NewThread t = mail.newsletter(1, kSpamPublisher, 7, now_ms - 5 * kDay);
  t.messages.back().unread = true;
  t.category.reset();
  t.label_ids = {"SPAM"};
  return t;
}


// Older mail that only the server search finds: invoices and a report from
// more than a year back, held on the server.
void add_server_held(Database& db, int64_t now_ms) {
  // These threads have fixed ids and take no draws, so they leave every random sequence unchanged.
  struct Old {
    const char* id;
    const char* subject;
    const char* text;
    int days_back;
  };
  const Old old[] = {
      {"server-held-1", "Invoice LS-2291 for the spring catalogue", "The invoice for the spring catalogue is attached.", 420},
      {"server-held-2", "Invoice LS-2140 for the autumn posters", "Here is the invoice for the autumn posters.", 510},
      {"server-held-3", "Annual report, first draft", "The first draft of the annual report, for comments.", 600},
  };
  MailWriter writer(db);
  auto hold = db.prepare("INSERT INTO server_held (thread_id) VALUES (?1)");
  for (const auto& o : old) {
    NewThread t;
    t.id = o.id;
    t.account_id = 1;
    t.label_ids = {"CATEGORY_PERSONAL"};
    NewMessage m;
    m.id = std::string(o.id) + "-m";
    m.rfc_message_id = "<" + std::string(o.id) + "@lindqvist.studio>";
    m.subject = o.subject;
    m.from = {"Lindqvist Studio Accounts", "accounts@lindqvist.studio"};
    m.to = {{"Maya Lindqvist", "maya@lindqvist.studio"}};
    m.date_ms = now_ms - o.days_back * kDay;
    m.text = o.text;
    t.messages.push_back(std::move(m));
    writer.add_thread(t);
    // Each thread written is also listed in server_held by its id.
    hold.bind_all(std::string(o.id)).run();
  }
}

}  // namespace

// What the AI requests of the three months before this one used, the oldest
// first so that the record begins with it.
void add_demo_ai_usage(Database& db, int64_t now_ms) {
  struct Month {
    int back;
    AiCall call;
  };
  const Month months[] = {
      {3, {"anthropic", "quill-haiku-2", 412'000, 38'500, 61}},
      {2, {"anthropic", "quill-haiku-2", 1'180'000, 96'000, 174}},
      {2, {"anthropic", "quill-sonnet-2", 84'000, 9'200, 12}},
      {1, {"anthropic", "quill-haiku-2", 905'000, 71'000, 133}},
      {1, {"custom", "local-small", 120'000, 15'000, 40}},
  };
  for (const auto& m : months) {
    // Subtracting months from tm_mon and letting mktime normalize crosses year ends: in January,
    // back 3 gives October of the year before. The oldest month is recorded on day 3, the others
    // on day 15, all at noon.
    std::tm tm = local_tm(now_ms);
    tm.tm_mon -= m.back;
    tm.tm_mday = m.back == 3 ? 3 : 15;
    tm.tm_hour = 12;
    tm.tm_min = tm.tm_sec = 0;
    record_ai_usage(db, local_ms(tm), m.call);
  }
}

bool ensure_demo_accounts(Database& db, int64_t now_ms) {
  // Any existing account, of whatever kind, counts as already set up, and nothing is inserted.
  if (db.query_int("SELECT count(*) FROM accounts").value_or(0) > 0) return false;
  insert_accounts(db, now_ms);
  return true;
}

// Everything is written in one transaction, committed at the end.
void seed_demo_store(Database& db, int64_t now_ms) {
  Transaction tx(db);
  ensure_demo_accounts(db, now_ms);
  // The fixed seed makes the demo identical for the same now_ms.
  DemoMailBuilder mail(0x51DECA12ull, now_ms, false);
  Rng& rng = mail.rng();
  MailWriter writer(db);
  std::vector<NewThread> threads;

  // Conversations, spread over six weeks, the later ones in the list most recent.
  const auto all_scripts = scripts();
  for (size_t i = 0; i < all_scripts.size(); ++i) {
    // Integer arithmetic spreads scripts from 24 days back to the most recent: with 12 scripts,
    // the first is 12 * 24 / 12 = 24 days back and the last 1 * 24 / 12 = 2. Each start then moves
    // back another 1 to 10 hours.
    int64_t days_back = static_cast<int64_t>(all_scripts.size() - i) * 24 / static_cast<int64_t>(all_scripts.size());
    int64_t start = now_ms - days_back * kDay - rng.between(1, 10) * kHour;
    threads.push_back(mail.conversation(all_scripts[i], start));
  }

  for (size_t p = 0; p < publishers().size(); ++p) {
    for (int week = 0; week < 7; ++week) {
      // Publisher p sends weekly, p days earlier than the weekly date and at (6 + p):30: p = 1,
      // week 0 is yesterday at 07:30. A time later than now is skipped, and issues count down from
      // 140.
      int64_t when = day_plus(now_ms, -week * 7 - static_cast<int>(p), 6 + static_cast<int>(p), 30);
      if (when > now_ms) continue;
      // That one publisher writes to account 2; all others write to account 1.
      int account = publishers()[p].name == "Stackframe Weekly" ? 2 : 1;
      threads.push_back(mail.newsletter(account, publishers()[p], 140 - week, when));
    }
  }

  // n keeps counting across shops, so every receipt gets a different order number.
  int n = 1;
  for (const auto& shop : shops()) {
    for (int k = 0; k < 3; ++k, ++n) {
      threads.push_back(mail.receipt(shop, n, now_ms - rng.between(2 * kHour, 42 * kDay)));
    }
  }

  // Counts are indexed by notifier; notifier 0 writes to account 2, and every fifth message from
  // notifier 4 is muted.
  const int counts[] = {40, 30, 30, 25, 25};
  for (size_t s = 0; s < notifiers().size(); ++s) {
    for (int k = 0; k < counts[s]; ++k) {
      int account = s == 0 ? 2 : 1;
      int64_t when = now_ms - rng.between(20 * kMinute, 42 * kDay);
      threads.push_back(mail.notification(account, notifiers()[s], 37 + k * 3, when));
      if (s == 4 && k % 5 == 0) threads.back().muted = true;
    }
  }

  // Invitations to the coming days wait for an answer in each inbox.
  std::vector<std::pair<NewInvitation, int>> invitations;
  auto invite = [&](int account, const Person& from, std::string_view title, int day, int hour, int minutes,
                    std::string_view link) {
    // Invitations start on the hour, day days after now; each is kept with its account for the
    // calendar copies seeded later.
    int64_t start = day_plus(now_ms, day, hour, 0);
    threads.push_back(mail.invitation(account, from, title, start, start + minutes * kMinute, link,
                                      now_ms - rng.between(3, 30) * kHour));
    // The invitation is read back from the message just pushed, so the calendar copy matches the
    // mail.
    invitations.emplace_back(*threads.back().messages.back().invitation, account);
  };
  invite(1, people()[6], "Quarterly planning", 1, 10, 60, "https://meet.google.com/bfd-ouyw-mza");
  invite(2, people()[8], "Northwind kickoff", 2, 13, 90, "https://northwind-labs.zoom.us/j/93018447201");

  threads.push_back(mail.forward({"Nordbanan", "no-reply@nordbanan.se"}, "Your ticket: Stockholm C – Göteborg C",
                                 "Departure 07:05 from Stockholm C, car 4, seat 62.\nBooking reference: NB-48XK2.",
                                 people()[0], "Here's the ticket for Saturday, see you on the train!",
                                 now_ms - 5 * kDay));

  // Drafts, spam and trash.
  {
    NewThread d = mail.simple(1, address(kMeGmail), {address(people()[5])}, "Case study text for the portfolio",
                              "Hi Marta,\n\nHere's a first go at the case study text for the Acme catalogue. "
                              "I kept it short — tell me if it needs",
                              now_ms - 3 * kHour);
    // The draft text stops in mid-sentence, as an unfinished draft.
    d.messages.back().draft = true;
    d.label_ids = {"DRAFT"};
    threads.push_back(std::move(d));
    // A draft on account 2 with no recipients, subject or text.
    NewThread blank = mail.simple(2, address(kMeStudio), {}, "", "", now_ms - 2 * kDay);
    blank.messages.back().draft = true;
    blank.label_ids = {"Drafts"};
    threads.push_back(std::move(blank));
  }
  const char* spam[][3] = {
      {"Prize Center", "winner@prize-center.top", "Congratulations! You have won a €500 gift card"},
      {"Account Security", "security@verify-mailbox.help", "Urgent: verify your mailbox within 24 hours"},
      {"Crypto Daily", "alerts@crypto-daily-gains.biz", "This coin will 100x next week"},
      {"Dr. Pharma", "offers@pharma-discount.shop", "Lowest prices, no prescription"},
  };
  for (const auto& s : spam) {
    // The claim link uses the domain of the sender's address.
    NewThread t = mail.simple(1, {s[0], s[1]}, {address(kMeGmail)}, s[2],
                              std::string(s[2]) + "\n\nClick here to claim: https://" +
                                  std::string(std::string_view(s[1]).substr(std::string_view(s[1]).find('@') + 1)) +
                                  "/claim",
                              now_ms - rng.between(1, 20) * kDay);
    t.messages.back().unread = true;
    t.label_ids = {"SPAM"};
    threads.push_back(std::move(t));
  }
  for (int k = 0; k < 3; ++k) {
    // Three old newsletters of the third publisher, 45 to 47 days back, sit in Trash only.
    NewThread t = mail.newsletter(1, publishers()[2], 120 + k, now_ms - (45 + k) * kDay);
    t.label_ids = {"TRASH"};
    threads.push_back(std::move(t));
  }

  // Mail in the composer's own markup, from a builder of its own so the
  // draws above and below stay as they were.
  {
    // A second builder with its own seed, so the draws of mail above and below stay the same.
    DemoMailBuilder composer_mail(0xC0DE5161ull, now_ms, false);
    threads.push_back(composer_markup::reply_quoting_a_signature(composer_mail, now_ms));
    threads.push_back(composer_markup::sent_time_buttons(composer_mail, now_ms));
  }

  // Flags, tags, snoozes and a follow-up on some of them.
  for (auto& t : threads) {
    // Flags are keyed on substrings of each thread's first subject.
    const std::string& subject = t.messages.front().subject;
    auto has = [&](std::string_view part) { return subject.find(part) != std::string::npos; };
    if (has("moodboards") || has("feedback round") || has("Angebot")) t.starred = true;
    if (has("print deadline")) t.pinned = true;
    if (has("feedback round")) t.tag_ids.push_back("tag-follow-up");
    if (has("Invoice LS")) t.tag_ids.push_back("tag-taxes");
    if (has("Granada") || has("Nordic design") || has("Wayfinding")) t.tag_ids.push_back("tag-inspiration");
    // A ticket mail becomes "other" unless it is already a receipt.
    if (has("Your ticket") || has("Nordbanan")) t.category = t.category == "receipts" ? t.category : "other";
    if (has("risografía")) {
      // Snoozing until tomorrow at 08:00 takes the thread out of the inbox.
      t.snoozed_until = day_plus(now_ms, 1, 8, 0);
      std::erase(t.label_ids, std::string("INBOX"));
    }
    if (has("Lunch on Wednesday")) t.follow_up_due = day_plus(now_ms, 2, 9, 0);
    // STARRED is a label only on the label-based account 1; other accounts keep just the starred
    // flag.
    if (t.starred && t.account_id == 1) t.label_ids.push_back("STARRED");
  }
  for (const auto& t : threads) writer.add_thread(t);
  // Calendars are seeded after the mail, with the invitations gathered above.
  seed_demo_calendars(db, now_ms, invitations);
  // Made last, so the random draws of everything above stay as they were.
  writer.add_thread(spam_newsletter(mail, now_ms));
  add_server_held(db, now_ms);
  add_demo_ai_usage(db, now_ms);
  tx.commit();
}

// Adds count threads in one transaction, making the two demo accounts first if no account exists.
int64_t generate_threads(Database& db, int64_t count, int64_t now_ms) {
  Transaction tx(db);
  ensure_demo_accounts(db, now_ms);
  // The seed mixes now_ms with the current thread count, so repeated calls at the same time still
  // make different mail.
  uint64_t seed = static_cast<uint64_t>(now_ms) ^
                  static_cast<uint64_t>(db.query_int("SELECT count(*) FROM threads").value_or(0) * 7919);
  // Light mode: conversation attachments and inline images are left out to keep large stores
  // small.
  DemoMailBuilder mail(seed, now_ms, true);
  Rng& rng = mail.rng();
  MailWriter writer(db);
  int64_t when = now_ms;
  for (int64_t i = 0; i < count; ++i) {
    // Each thread is dated 30 seconds to 15 minutes before the previous one, walking back from
    // now.
    when -= rng.between(30 * 1000, 15 * kMinute);
    // One draw picks the kind: 45% notifications, 30% newsletters, 10% receipts, 15%
    // conversations.
    int64_t kind = rng.below(100);
    NewThread t;
    if (kind < 45) {
      const auto& source = notifiers()[static_cast<size_t>(rng.below(static_cast<int64_t>(notifiers().size())))];
      // One notification in five goes to account 2.
      t = mail.notification(rng.percent(20) ? 2 : 1, source, static_cast<int>(rng.below(100000)), when);
    } else if (kind < 75) {
      const auto& pub = publishers()[static_cast<size_t>(rng.below(static_cast<int64_t>(publishers().size())))];
      t = mail.newsletter(1, pub, static_cast<int>(rng.below(400)), when);
    } else if (kind < 85) {
      const auto& shop = shops()[static_cast<size_t>(rng.below(static_cast<int64_t>(shops().size())))];
      t = mail.receipt(shop, static_cast<int>(i), when);
    } else {
      const auto& script = scripts()[static_cast<size_t>(rng.below(static_cast<int64_t>(scripts().size())))];
      t = mail.conversation(script, when);
      // A conversation's first message is dated when and later ones move forward, so the running
      // time never moves later.
      when = std::min(when, t.messages.front().date_ms);
    }
    // Generated mail is mostly still in the inbox, so the inbox list has depth.
    if (t.account_id == 1 && std::find(t.label_ids.begin(), t.label_ids.end(), "INBOX") == t.label_ids.end() &&
        rng.percent(70)) {
      t.label_ids.push_back("INBOX");
    }
    writer.add_thread(t);
  }
  tx.commit();
  return count;
}

DeliveredMail deliver_demo_mail(Database& db, int64_t now_ms) {
  // The first account by position, then id; with no account, nothing is delivered and an error is
  // thrown.
  auto first = db.query_int("SELECT id FROM accounts ORDER BY position, id LIMIT 1");
  if (!first) throw DatabaseError("there is no account to deliver to");
  auto email_stmt = db.prepare("SELECT email FROM accounts WHERE id = ?1");
  email_stmt.bind(1, *first);
  // If the account row is gone, the recipient address is empty.
  std::string me = email_stmt.step() ? email_stmt.text(0) : std::string();
  // Seeded from the time and the thread count, so deliveries at the same instant into different
  // stores still differ.
  DemoMailBuilder mail(static_cast<uint64_t>(now_ms) * 31 + static_cast<uint64_t>(
                           db.query_int("SELECT count(*) FROM threads").value_or(0)),
                       now_ms, true);
  const Person& from = people()[static_cast<size_t>(mail.rng().below(static_cast<int64_t>(people().size())))];
  static constexpr std::string_view kSubjects[] = {"Quick question", "Photos from the weekend", "Are you around "
                                                   "tomorrow?", "Draft for review", "Coffee this week?"};
  std::string subject(kSubjects[static_cast<size_t>(mail.rng().below(std::size(kSubjects)))]);
  // The sign-off is the sender's name up to the first space, or the whole name when there is none.
  NewThread t = mail.simple(static_cast<int>(*first), address(from), {{"", me}}, subject,
                            "Hi Maya,\n\nDo you have a minute later today? Nothing urgent.\n\n" +
                                std::string(from.name.substr(0, from.name.find(' '))),
                            now_ms);
  t.messages.back().unread = true;
  t.category = "needs-reply";
  t.label_ids = {"INBOX"};
  auto inbox = db.prepare("SELECT id FROM labels WHERE account_id = ?1 AND kind = 'inbox' LIMIT 1");
  inbox.bind(1, *first);
  // The account's own inbox label id is used, so a folder-based account gets its inbox name;
  // "INBOX" is used when the account has no inbox label.
  t.label_ids = {inbox.step() ? inbox.text(0) : std::string("INBOX")};
  MailWriter(db).add_thread(t);
  // Returns the new thread id, the account it went to, the sender's name and the subject.
  return {t.id, *first, std::string(from.name), subject};
}

}  // namespace qp::sidecar
