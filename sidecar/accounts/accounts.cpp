/*
 * Creates and renews mail accounts in the store and writes the first mail they bring in.
 * add_or_renew_account looks the address up without regard to case, then either refreshes the
 * existing row or inserts a new one with its system folders, a primary calendar and an optional
 * server row, and queues the new id in accounts_unfetched. fetch_first_mail later drains that
 * queue: for each queued account it writes a fixed set of one-message threads through MailWriter
 * and removes the queue entry. Both run their statements in order on the caller's Database and
 * open no transaction of their own.
 */
#include "accounts/accounts.h"

#include "secrets/random_hex.h"
#include "store/html_text.h"
#include "store/mail_writer.h"

namespace qp::sidecar {
namespace {

// A folder as it is written to labels: the label id the account stores and the kind the page sorts
// it by.
struct Folder {
  const char* id;
  const char* kind;
};

// Gmail names its system labels in capitals; IMAP servers use plain names.
constexpr Folder kGmailFolders[] = {{"INBOX", "inbox"}, {"SENT", "sent"},     {"DRAFT", "drafts"},
                                    {"SPAM", "spam"},   {"TRASH", "trash"},   {"STARRED", "starred"},
                                    {"IMPORTANT", "important"}};
// Used for every provider other than "gmail", so "outlook", "icloud" and "imap" accounts all get
// these six folders.
constexpr Folder kImapFolders[] = {{"INBOX", "inbox"}, {"Sent", "sent"}, {"Drafts", "drafts"},
                                   {"Trash", "trash"}, {"Junk", "spam"}, {"Archive", "archive"}};

// An upsert keyed on account_id, so an account keeps at most one server row and a second call
// replaces all five columns.
void write_servers(Database& db, int64_t id, const MailServers& s) {
  db.prepare(
        "INSERT INTO account_servers (account_id, imap_host, imap_port, smtp_host, smtp_port, user)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (account_id) DO UPDATE SET imap_host = excluded.imap_host,"
        " imap_port = excluded.imap_port, smtp_host = excluded.smtp_host, smtp_port = excluded.smtp_port,"
        " user = excluded.user")
      .bind_all(id, s.imap_host, s.imap_port, s.smtp_host, s.smtp_port, s.user)
      .run();
}

// One message of the first mail: sender, subject, plain-text body and an optional category written
// onto its thread.
struct Welcome {
  Address from;
  std::string subject;
  std::string text;
  std::optional<std::string> category;
};

// The provider's own notice of the new connection, then two ordinary messages.
std::vector<Welcome> welcome_mail(const std::string& provider, const std::string& email) {
  // The provider's notice comes first, and any provider string not matched below, such as "imap",
  // gets the postmaster notice; the two ordinary messages follow in every case, so each account
  // gets three.
  std::vector<Welcome> mail;
  if (provider == "gmail") {
    mail.push_back({{"Google", "no-reply@accounts.google.com"},
                    "Security alert: Quillpost was granted access",
                    "Quillpost was granted access to your Google Account " + email +
                        ".\n\nIf you did not grant access, check your account's third-party connections.",
                    "notifications"});
  } else if (provider == "outlook") {
    mail.push_back({{"Microsoft account team", "account-security-noreply@accountprotection.microsoft.com"},
                    "New app connected to your Microsoft account",
                    "Quillpost now has access to your Microsoft account " + email +
                        ".\n\nYou can remove access at any time from your account's privacy settings.",
                    "notifications"});
  } else if (provider == "icloud") {
    mail.push_back({{"Apple", "noreply@email.apple.com"},
                    "An app-specific password was used",
                    "An app-specific password was used to sign in to iCloud Mail for " + email + " from Quillpost.",
                    "notifications"});
  } else {
    mail.push_back({{"Postmaster", "postmaster@example.net"},
                    "Your mailbox is ready",
                    "Your mailbox " + email + " is set up for IMAP and SMTP. Welcome aboard.",
                    "notifications"});
  }
  mail.push_back({{"Jonas Berg", "jonas.berg@example.org"},
                  "Lunch on Thursday?",
                  "Hi,\n\nAre you free for lunch on Thursday? The new place by the river opens that week.\n\nJonas",
                  "needs-reply"});
  mail.push_back({{"Ines Duarte", "ines.duarte@example.com"},
                  "Notes from Tuesday",
                  "Hello,\n\nHere are my notes from Tuesday's call. The next review is in two weeks.\n\nInes",
                  "other"});
  return mail;
}

}  // namespace

std::string password_secret_key(const std::string& email) { return "password:" + email; }
std::string token_secret_key(const std::string& email) { return "token:" + email; }

int64_t add_or_renew_account(Database& db, const NewAccount& a, int64_t now_ms) {
  auto existing = db.prepare("SELECT id FROM accounts WHERE email = ?1 COLLATE NOCASE");
  existing.bind(1, a.email);
  if (existing.step()) {
    int64_t id = existing.int64(0);
    db.prepare("UPDATE accounts SET can_modify = 1, can_send = 1, provider = ?2 WHERE id = ?1")
        .bind_all(id, a.provider)
        .run();
    // An empty name leaves the stored name as it was.
    if (!a.name.empty()) db.prepare("UPDATE accounts SET name = ?2 WHERE id = ?1").bind_all(id, a.name).run();
    // A renewal without servers deletes the old server row, so no stale settings remain from an
    // earlier way in.
    if (a.servers) write_servers(db, id, *a.servers);
    else db.prepare("DELETE FROM account_servers WHERE account_id = ?1").bind(1, id).run();
    return id;
  }
  // One past the highest position; with no accounts MAX is NULL and COALESCE gives 0. Positions 0,
  // 1 and 2 give 3.
  int64_t position = db.query_int("SELECT COALESCE(MAX(position) + 1, 0) FROM accounts").value_or(0);
  db.prepare(
        "INSERT INTO accounts (email, name, provider, can_modify, can_send, delimiter, position, created_at)"
        " VALUES (?1, ?2, ?3, 1, 1, ?4, ?5, ?6)")
      .bind_all(a.email, a.name, a.provider, a.provider == "gmail" ? "/" : ".", position, now_ms)
      .run();
  // Read straight after the INSERT, before any other insert on this connection can change it.
  int64_t id = db.last_insert_rowid();
  // ?2 is bound once and used for both id and name, so every system folder is named by its id;
  // positions count from 0 in table order.
  auto label = db.prepare("INSERT INTO labels (account_id, id, name, kind, position) VALUES (?1, ?2, ?2, ?3, ?4)");
  int folder_position = 0;
  if (a.provider == "gmail") {
    for (const auto& f : kGmailFolders) label.bind_all(id, f.id, f.kind, folder_position++).run();
  } else {
    for (const auto& f : kImapFolders) label.bind_all(id, f.id, f.kind, folder_position++).run();
  }
  // Every new account gets exactly one calendar, with id 'primary' and the address as its name.
  db.prepare("INSERT INTO calendars (account_id, id, name, color, writable, is_primary) VALUES (?1, 'primary', ?2, NULL, 1, 1)")
      .bind_all(id, a.email)
      .run();
  if (a.servers) write_servers(db, id, *a.servers);
  // Only new accounts are queued, so a renewal never brings the welcome mail again.
  db.prepare("INSERT INTO accounts_unfetched (account_id) VALUES (?1)").bind(1, id).run();
  return id;
}

// The queue is read in full, ordered by account id, before any thread is written or any queue row
// deleted.
std::vector<ArrivedMail> fetch_first_mail(Database& db, int64_t now_ms) {
  struct Pending {
    int64_t id;
    std::string email, provider;
  };
  std::vector<Pending> pending;
  auto list = db.prepare(
      "SELECT a.id, a.email, a.provider FROM accounts_unfetched u JOIN accounts a ON a.id = u.account_id"
      " ORDER BY a.id");
  while (list.step()) pending.push_back({list.int64(0), list.text(1), list.text(2)});
  std::vector<ArrivedMail> arrived;
  MailWriter writer(db);
  for (const auto& account : pending) {
    auto mail = welcome_mail(account.provider, account.email);
    // Dates start mail.size() minutes before now_ms and advance one minute per message: with three
    // messages they fall at now minus 3, 2 and 1 minute, newest last.
    int64_t when = now_ms - static_cast<int64_t>(mail.size()) * 60'000;
    for (auto& w : mail) {
      NewThread t;
      t.id = random_hex(8);
      t.account_id = account.id;
      t.label_ids = {"INBOX"};
      t.category = w.category;
      NewMessage m;
      m.id = random_hex(8);
      // The Message-ID takes the domain after the sender's '@', wrapped in angle brackets around a
      // random part.
      m.rfc_message_id = "<" + random_hex(8) + "@" + w.from.email.substr(w.from.email.find('@') + 1) + ">";
      m.subject = w.subject;
      m.from = w.from;
      m.to = {{"", account.email}};
      m.date_ms = when;
      m.text = w.text;
      m.html = text_to_html(w.text);
      m.unread = true;
      t.messages.push_back(std::move(m));
      writer.add_thread(t);
      arrived.push_back({account.id, w.from.name, w.subject});
      when += 60'000;
    }
    // The entry is removed only after all its threads are written, so each account's first mail is
    // written once.
    db.prepare("DELETE FROM accounts_unfetched WHERE account_id = ?1").bind(1, account.id).run();
  }
  return arrived;
}

}  // namespace qp::sidecar
