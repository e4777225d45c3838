/*
 * Holds the store's SQLite schema as numbered steps and brings a database up to the newest one.
 * Each step is a constant SQL text that kMigrations pairs with its version. migrate reads the
 * database's user_version, runs each later step in a transaction of its own and records that
 * step's number as the new user_version. Steps alter tables that earlier steps created, and some
 * copy or recompute rows, so they only make sense applied in order on top of one another.
 */
#include "store/schema.h"

#include <string>

namespace qp::sidecar {
namespace {

// Version 1. A thread row carries the list summary (subject, snippet, participants, counts,
// flags), so a list reads one row per conversation. The thread_labels triggers keep two copies. On
// insert, the label row takes its thread's last_message_at, and in_inbox becomes 1 for a label of
// kind 'inbox'. On delete, in_inbox is worked out again from the remaining labels, and a changed
// last_message_at is copied to the thread's label rows. A thread must therefore exist before its
// labels. Calendars have no foreign key to accounts, so a trigger removes them with the account.
constexpr std::string_view kInitialSchema = R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  provider TEXT NOT NULL CHECK (provider IN ('gmail', 'icloud', 'outlook', 'imap')),
  can_modify INTEGER NOT NULL DEFAULT 1,
  can_send INTEGER NOT NULL DEFAULT 1,
  delimiter TEXT NOT NULL DEFAULT '/',
  position INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);

-- Gmail labels and IMAP folders alike; `kind` marks the system ones.
CREATE TABLE labels (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL DEFAULT 'user' CHECK (kind IN
    ('inbox', 'sent', 'drafts', 'spam', 'trash', 'archive', 'starred', 'important', 'category', 'user')),
  position INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, id)
) WITHOUT ROWID;
CREATE INDEX labels_by_kind ON labels(kind, account_id);

-- One row per conversation, with the summary the lists show kept up to date
-- by whoever changes its messages, so a list never has to read messages.
CREATE TABLE threads (
  id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  subject TEXT NOT NULL DEFAULT '',
  snippet TEXT NOT NULL DEFAULT '',
  summary TEXT,
  from_name TEXT NOT NULL DEFAULT '',
  from_email TEXT NOT NULL DEFAULT '',
  participants TEXT NOT NULL DEFAULT '[]',
  recipients TEXT NOT NULL DEFAULT '[]',
  last_message_at INTEGER NOT NULL,
  message_count INTEGER NOT NULL DEFAULT 0,
  unread INTEGER NOT NULL DEFAULT 0,
  starred INTEGER NOT NULL DEFAULT 0,
  pinned INTEGER NOT NULL DEFAULT 0,
  muted INTEGER NOT NULL DEFAULT 0,
  responded TEXT,
  category TEXT,
  has_attachment INTEGER NOT NULL DEFAULT 0,
  has_invite INTEGER NOT NULL DEFAULT 0,
  in_inbox INTEGER NOT NULL DEFAULT 0,
  translation TEXT
);
CREATE INDEX threads_inbox ON threads(in_inbox, pinned DESC, last_message_at DESC);
CREATE INDEX threads_by_account ON threads(account_id, last_message_at DESC);
CREATE INDEX threads_starred ON threads(last_message_at DESC) WHERE starred = 1;

CREATE TABLE thread_labels (
  thread_id TEXT NOT NULL REFERENCES threads(id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL,
  label_id TEXT NOT NULL,
  last_message_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (thread_id, label_id),
  FOREIGN KEY (account_id, label_id) REFERENCES labels(account_id, id) ON DELETE CASCADE ON UPDATE CASCADE
) WITHOUT ROWID;
CREATE INDEX thread_labels_by_label ON thread_labels(account_id, label_id, last_message_at DESC);

-- threads.in_inbox and thread_labels.last_message_at are copies kept here, so
-- the inbox and folder lists read one index in date order.
CREATE TRIGGER thread_labels_added AFTER INSERT ON thread_labels BEGIN
  UPDATE thread_labels SET last_message_at = (SELECT last_message_at FROM threads WHERE id = NEW.thread_id)
    WHERE thread_id = NEW.thread_id AND label_id = NEW.label_id;
  UPDATE threads SET in_inbox = 1
    WHERE id = NEW.thread_id AND EXISTS
      (SELECT 1 FROM labels WHERE account_id = NEW.account_id AND id = NEW.label_id AND kind = 'inbox');
END;
CREATE TRIGGER thread_labels_removed AFTER DELETE ON thread_labels BEGIN
  UPDATE threads SET in_inbox = EXISTS
      (SELECT 1 FROM thread_labels tl JOIN labels l ON l.account_id = tl.account_id AND l.id = tl.label_id
        WHERE tl.thread_id = OLD.thread_id AND l.kind = 'inbox')
    WHERE id = OLD.thread_id;
END;
CREATE TRIGGER threads_date_changed AFTER UPDATE OF last_message_at ON threads BEGIN
  UPDATE thread_labels SET last_message_at = NEW.last_message_at WHERE thread_id = NEW.id;
END;

CREATE TABLE messages (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES threads(id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  rfc_message_id TEXT,
  in_reply_to TEXT,
  subject TEXT NOT NULL DEFAULT '',
  from_name TEXT NOT NULL DEFAULT '',
  from_email TEXT NOT NULL DEFAULT '',
  to_addrs TEXT NOT NULL DEFAULT '',
  cc_addrs TEXT NOT NULL DEFAULT '',
  bcc_addrs TEXT NOT NULL DEFAULT '',
  reply_to TEXT NOT NULL DEFAULT '',
  date_ms INTEGER NOT NULL,
  text_body TEXT NOT NULL DEFAULT '',
  html_body TEXT NOT NULL DEFAULT '',
  body_pending INTEGER NOT NULL DEFAULT 0,
  images_pending INTEGER NOT NULL DEFAULT 0,
  sent INTEGER NOT NULL DEFAULT 0,
  draft INTEGER NOT NULL DEFAULT 0,
  unread INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX messages_by_thread ON messages(thread_id, date_ms);

-- Attachments and inline (cid:) images; `data` is NULL while not downloaded.
CREATE TABLE attachments (
  message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  filename TEXT NOT NULL DEFAULT '',
  mime_type TEXT NOT NULL DEFAULT '',
  content_id TEXT,
  inline INTEGER NOT NULL DEFAULT 0,
  size INTEGER NOT NULL DEFAULT 0,
  data BLOB,
  UNIQUE (message_id, id)
);

CREATE TABLE invitations (
  message_id TEXT PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,
  method TEXT NOT NULL,
  uid TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  start_at TEXT NOT NULL,
  end_at TEXT NOT NULL,
  all_day INTEGER NOT NULL DEFAULT 0,
  location TEXT NOT NULL DEFAULT '',
  meeting_url TEXT NOT NULL DEFAULT '',
  organizer_name TEXT,
  organizer_email TEXT,
  attendees TEXT NOT NULL DEFAULT '[]',
  organized_by_me INTEGER NOT NULL DEFAULT 0,
  my_response TEXT,
  recurring INTEGER NOT NULL DEFAULT 0,
  ical TEXT NOT NULL DEFAULT ''
);
CREATE INDEX invitations_by_uid ON invitations(uid);

-- Calendars of accounts (account_id > 0) and subscribed calendars (< 0).
CREATE TABLE calendars (
  account_id INTEGER NOT NULL,
  id TEXT NOT NULL,
  name TEXT NOT NULL,
  color TEXT,
  writable INTEGER NOT NULL DEFAULT 1,
  is_primary INTEGER NOT NULL DEFAULT 0,
  subscription_url TEXT,
  PRIMARY KEY (account_id, id)
) WITHOUT ROWID;
CREATE TRIGGER accounts_removed AFTER DELETE ON accounts BEGIN
  DELETE FROM calendars WHERE account_id = OLD.id;
END;

CREATE TABLE events (
  account_id INTEGER NOT NULL,
  id TEXT NOT NULL,
  calendar_id TEXT NOT NULL,
  href TEXT,
  uid TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  start_at TEXT NOT NULL,
  end_at TEXT NOT NULL,
  all_day INTEGER NOT NULL DEFAULT 0,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  response TEXT,
  busy INTEGER NOT NULL DEFAULT 1,
  reminders TEXT NOT NULL DEFAULT '[]',
  meeting_url TEXT,
  location TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  people TEXT NOT NULL DEFAULT '[]',
  organizer TEXT NOT NULL DEFAULT '',
  organized_by_me INTEGER NOT NULL DEFAULT 0,
  recurring INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, id),
  FOREIGN KEY (account_id, calendar_id) REFERENCES calendars(account_id, id) ON DELETE CASCADE
);
CREATE INDEX events_by_time ON events(start_ms, end_ms);
CREATE INDEX events_by_uid ON events(uid);

CREATE TABLE tags (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE thread_tags (
  thread_id TEXT NOT NULL REFERENCES threads(id) ON DELETE CASCADE,
  tag_id TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  PRIMARY KEY (thread_id, tag_id)
) WITHOUT ROWID;
CREATE INDEX thread_tags_by_tag ON thread_tags(tag_id);

-- The user's own categories; the built-in ones are not stored.
CREATE TABLE categories (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  color TEXT NOT NULL DEFAULT 'stone',
  icon TEXT NOT NULL DEFAULT 'tag',
  position INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE smart_folders (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  query TEXT NOT NULL,
  icon TEXT NOT NULL DEFAULT 'tag',
  position INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE snoozes (
  thread_id TEXT PRIMARY KEY REFERENCES threads(id) ON DELETE CASCADE,
  until_ms INTEGER NOT NULL,
  snoozed_at INTEGER NOT NULL
);
CREATE INDEX snoozes_by_time ON snoozes(until_ms);

-- "Remind me if no reply" on threads the user wrote to.
CREATE TABLE follow_ups (
  thread_id TEXT PRIMARY KEY REFERENCES threads(id) ON DELETE CASCADE,
  due_at INTEGER NOT NULL,
  sent_at INTEGER NOT NULL,
  fired_at INTEGER
);

-- account_id NULL: the signature for all accounts.
CREATE TABLE signatures (
  id INTEGER PRIMARY KEY,
  account_id INTEGER REFERENCES accounts(id) ON DELETE CASCADE,
  html TEXT NOT NULL DEFAULT ''
);

CREATE TABLE rules (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  query TEXT NOT NULL DEFAULT '',
  actions TEXT NOT NULL DEFAULT '{}',
  enabled INTEGER NOT NULL DEFAULT 1,
  position INTEGER NOT NULL DEFAULT 0
);

-- Small JSON values by key: AI and mail settings, the sync version.
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// Calendars: repeating events stored once, calendar access per account, and
// the answers given to invitations.
constexpr std::string_view kCalendarSchema = R"sql(
-- A series: `repeat_rule` (an RRULE value), its first occurrence's wall-clock
-- start `local_start` ("YYYY-MM-DDTHH:MM:SS", or the date of an all-day one)
-- in the IANA zone `time_zone`; start/end columns hold the first occurrence.
ALTER TABLE events ADD COLUMN repeat_rule TEXT;
ALTER TABLE events ADD COLUMN time_zone TEXT;
ALTER TABLE events ADD COLUMN local_start TEXT;
CREATE INDEX events_series ON events(start_ms) WHERE repeat_rule IS NOT NULL;

-- All-day dates mean a different span in every zone; their rows cover the
-- span in any zone (UTC midnight less 14 h to UTC midnight of the end plus
-- 14 h), so a range asked for in any zone finds them.
UPDATE events
  SET start_ms = CAST(round((julianday(start_at) - 2440587.5) * 86400000) AS INTEGER) - 50400000,
      end_ms = CAST(round((julianday(end_at) - 2440587.5) * 86400000) AS INTEGER) + 50400000
  WHERE all_day = 1;

-- Without a row an account's calendars are read when its provider has them.
CREATE TABLE calendar_access (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  state TEXT NOT NULL CHECK (state IN ('ready', 'needs-access', 'unsupported')),
  error TEXT
);

ALTER TABLE invitations ADD COLUMN answer_note TEXT;
ALTER TABLE invitations ADD COLUMN answered_at INTEGER;
)sql";

// Occurrences of a series changed or deleted one by one.
constexpr std::string_view kEventExceptionsSchema = R"sql(
-- A JSON list of the occurrences the series no longer yields, each named as
-- its occurrence id ends: UTC "YYYYMMDDTHHMMSSZ" of a timed start, or the
-- date "YYYYMMDD" of an all-day one. A changed occurrence is a row of its own
-- under the occurrence id.
ALTER TABLE events ADD COLUMN exceptions TEXT NOT NULL DEFAULT '[]';
)sql";

// Message bodies as the stand-in translation service gives them, by the
// English name of the language.
constexpr std::string_view kTranslationSchema = R"sql(
CREATE TABLE message_translations (
  message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  language TEXT NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY (message_id, language)
);
)sql";

// Added accounts: the servers of IMAP and iCloud accounts (their passwords are
// in the secret store, never here) and the accounts whose first mail is still
// to come with the next full fetch.
constexpr std::string_view kAddedAccounts = R"sql(
CREATE TABLE account_servers (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  imap_host TEXT NOT NULL,
  imap_port INTEGER NOT NULL,
  smtp_host TEXT NOT NULL,
  smtp_port INTEGER NOT NULL,
  user TEXT NOT NULL DEFAULT ''
);
CREATE TABLE accounts_unfetched (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE
);
)sql";

// Thread actions: a rule acts on the inbox or on Spam, and a category the
// user chose is kept when mail is sorted again.
constexpr std::string_view kThreadActionsSchema = R"sql(
ALTER TABLE rules ADD COLUMN mailbox TEXT NOT NULL DEFAULT 'inbox' CHECK (mailbox IN ('inbox', 'spam'));
ALTER TABLE threads ADD COLUMN sorted_by_user INTEGER NOT NULL DEFAULT 0;
)sql";

// Outgoing mail: the reply headers a draft keeps, and the cloud storage that
// large attachments are shared from, with the uploads under way.
constexpr std::string_view kOutgoingSchema = R"sql(
ALTER TABLE messages ADD COLUMN refs TEXT NOT NULL DEFAULT '';

CREATE TABLE cloud_storage (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  cloud TEXT NOT NULL CHECK (cloud IN ('drive', 'onedrive')),
  connected_at INTEGER NOT NULL
);

-- `received` bytes have arrived, in order; `url` is set once finished.
CREATE TABLE share_uploads (
  id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  cloud TEXT NOT NULL,
  filename TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  received INTEGER NOT NULL DEFAULT 0,
  url TEXT,
  created_at INTEGER NOT NULL
);

CREATE TABLE share_chunks (
  upload_id TEXT NOT NULL REFERENCES share_uploads(id) ON DELETE CASCADE,
  start_byte INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE (upload_id, start_byte)
);
)sql";

// Muted conversations list when they were muted.
constexpr std::string_view kMutedAtSchema = R"sql(
ALTER TABLE threads ADD COLUMN muted_at INTEGER;
)sql";

// Threads the stand-in holds "on the server only": the local search leaves
// them out until a server search finds and keeps them.
constexpr std::string_view kServerHeldSchema = R"sql(
CREATE TABLE server_held (
  thread_id TEXT PRIMARY KEY REFERENCES threads(id) ON DELETE CASCADE
);
)sql";

// Subscribed calendars: when each was last read and why that reading failed.
constexpr std::string_view kSubscriptionReadsSchema = R"sql(
ALTER TABLE calendars ADD COLUMN read_at INTEGER;
ALTER TABLE calendars ADD COLUMN read_error TEXT;
)sql";

// Pick-a-time offers and the notices of the picks made on them.
constexpr std::string_view kOffersSchema = R"sql(
CREATE TABLE offers (
  id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  url TEXT NOT NULL,
  title TEXT NOT NULL,
  sender TEXT NOT NULL,
  video TEXT NOT NULL DEFAULT '',
  slots TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE pick_notices (
  id TEXT PRIMARY KEY,
  pick_id TEXT NOT NULL,
  offer_id TEXT NOT NULL REFERENCES offers(id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL,
  state TEXT NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  email TEXT NOT NULL,
  title TEXT NOT NULL,
  no_meet INTEGER NOT NULL DEFAULT 0,
  clash TEXT NOT NULL DEFAULT '',
  answer TEXT,
  closed INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
)sql";

// What the AI requests used, per month ("YYYY-MM", local time), provider and
// model; the cost is worked out from the model's price when read.
constexpr std::string_view kAiUsageSchema = R"sql(
CREATE TABLE ai_usage (
  month TEXT NOT NULL,
  provider TEXT NOT NULL,
  model TEXT NOT NULL,
  input_tokens INTEGER NOT NULL DEFAULT 0,
  output_tokens INTEGER NOT NULL DEFAULT 0,
  calls INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (month, provider, model)
);
)sql";

// A drive belongs to whoever allowed it on the consent page, not to a mail
// account: it stays when a mail account is removed. The ids stay the same, so
// the tokens kept under them still match.
constexpr std::string_view kDrivesSchema = R"sql(
CREATE TABLE cloud_drives (
  id INTEGER PRIMARY KEY,
  cloud TEXT NOT NULL CHECK (cloud IN ('drive', 'onedrive')),
  email TEXT NOT NULL,
  connected_at INTEGER NOT NULL,
  UNIQUE (cloud, email)
);
INSERT OR IGNORE INTO cloud_drives (id, cloud, email, connected_at)
  SELECT c.account_id, c.cloud, a.email, c.connected_at FROM cloud_storage c JOIN accounts a ON a.id = c.account_id;
DROP TABLE cloud_storage;
)sql";

// Every thread by time: a search that many threads match reads them newest
// first and stops at the page it was asked for, instead of sorting them all.
constexpr std::string_view kThreadsByTimeSchema = R"sql(
CREATE INDEX threads_by_time ON threads(last_message_at DESC);
)sql";

// Each distinct sender and recipient list, so that "from:" and "to:" test
// every text once and then reach the threads through the messages' index,
// instead of reading every message of every thread. A row goes with the last
// message that has it.
constexpr std::string_view kSenderIndexSchema = R"sql(
CREATE TABLE senders (
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (email, name)
) WITHOUT ROWID;
CREATE TABLE recipient_lists (
  to_addrs TEXT NOT NULL,
  cc_addrs TEXT NOT NULL,
  PRIMARY KEY (to_addrs, cc_addrs)
) WITHOUT ROWID;
CREATE INDEX messages_by_sender ON messages(from_email, from_name, date_ms, thread_id);
CREATE INDEX messages_by_recipients ON messages(to_addrs, cc_addrs, date_ms, thread_id);
INSERT OR IGNORE INTO senders (email, name) SELECT from_email, from_name FROM messages;
INSERT OR IGNORE INTO recipient_lists (to_addrs, cc_addrs) SELECT to_addrs, cc_addrs FROM messages;

CREATE TRIGGER messages_parties_added AFTER INSERT ON messages BEGIN
  INSERT OR IGNORE INTO senders (email, name) VALUES (new.from_email, new.from_name);
  INSERT OR IGNORE INTO recipient_lists (to_addrs, cc_addrs) VALUES (new.to_addrs, new.cc_addrs);
END;
CREATE TRIGGER messages_parties_changed AFTER UPDATE OF from_email, from_name, to_addrs, cc_addrs ON messages BEGIN
  INSERT OR IGNORE INTO senders (email, name) VALUES (new.from_email, new.from_name);
  INSERT OR IGNORE INTO recipient_lists (to_addrs, cc_addrs) VALUES (new.to_addrs, new.cc_addrs);
  DELETE FROM senders WHERE email = old.from_email AND name = old.from_name AND NOT EXISTS
    (SELECT 1 FROM messages WHERE from_email = old.from_email AND from_name = old.from_name);
  DELETE FROM recipient_lists WHERE to_addrs = old.to_addrs AND cc_addrs = old.cc_addrs AND NOT EXISTS
    (SELECT 1 FROM messages WHERE to_addrs = old.to_addrs AND cc_addrs = old.cc_addrs);
END;
CREATE TRIGGER messages_parties_removed AFTER DELETE ON messages BEGIN
  DELETE FROM senders WHERE email = old.from_email AND name = old.from_name AND NOT EXISTS
    (SELECT 1 FROM messages WHERE from_email = old.from_email AND from_name = old.from_name);
  DELETE FROM recipient_lists WHERE to_addrs = old.to_addrs AND cc_addrs = old.cc_addrs AND NOT EXISTS
    (SELECT 1 FROM messages WHERE to_addrs = old.to_addrs AND cc_addrs = old.cc_addrs);
END;
)sql";

// Versions run from 1 upward without gaps, and the last entry sets schema_version, so a new step
// is appended with the next number. A step already applied is never rerun where user_version is
// past it. Some steps rewrite data. Step 2 widens all-day events: start_at "2025-03-04" gives
// 20151 days × 86,400,000 − 50,400,000 = 1,740,996,000,000 ms. Step 13 copies cloud_storage into
// cloud_drives under the same ids before dropping it. Step 15 fills senders and recipient_lists
// from the existing messages before its triggers take over.
constexpr Migration kMigrations[] = {
    {1, kInitialSchema},
    {2, kCalendarSchema},
    {3, kEventExceptionsSchema},
    {4, kTranslationSchema},
    {5, kAddedAccounts},
    {6, kThreadActionsSchema},
    {7, kOutgoingSchema},
    {8, kMutedAtSchema},
    {9, kServerHeldSchema},
    {10, kSubscriptionReadsSchema},
    {11, kOffersSchema},
    {12, kAiUsageSchema},
    {13, kDrivesSchema},
    {14, kThreadsByTimeSchema},
    {15, kSenderIndexSchema},
};

}  // namespace

// Exposes the table as a span over the constant array, in its order and without a copy.
std::span<const Migration> migrations() { return kMigrations; }

// The version of the last entry, 15 here. This holds only while the table stays in ascending
// order.
int schema_version() { return kMigrations[std::size(kMigrations) - 1].version; }

// Returns the version found before any step ran: 0 for a database that had none, otherwise the
// version it was upgraded from or already had.
int migrate(Database& db) {
  // user_version is the integer SQLite keeps in the database header, and a fresh database reports
  // 0, so every step runs on it. value_or(0) also reads an empty result as 0.
  int found = static_cast<int>(db.query_int("PRAGMA user_version").value_or(0));
  // A store written with a newer schema is refused before any step runs, so no step here touches
  // tables it does not describe.
  if (found > schema_version()) {
    throw DatabaseError("the mail store has schema version " + std::to_string(found) +
                        ", newer than this quillpost-sidecar knows (" + std::to_string(schema_version()) + ")");
  }
  // Steps are taken in table order; a step's version only decides whether it is skipped, never
  // when it runs.
  for (const auto& step : migrations()) {
    // Steps up to the found version are already in the database; for found = 13, only 14 and 15
    // run.
    if (step.version <= found) continue;
    // With one transaction per step, a store stopped between steps keeps the versions already
    // committed, and the next call goes on from there.
    Transaction tx(db);
    // The step's SQL and the new user_version are committed together. If either throws, commit is
    // never reached and the loop stops, so no later step runs on top of an unfinished one.
    db.exec(step.sql);
    // PRAGMA takes no bound parameters; the version is our own constant.
    db.exec("PRAGMA user_version = " + std::to_string(step.version));
    tx.commit();
  }
  // On a normal return the database is at schema_version(); the value returned is the earlier
  // version, not the one reached.
  return found;
}

}  // namespace qp::sidecar
