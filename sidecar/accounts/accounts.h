// Accounts the user adds: writing or renewing the account row with its
// folders and calendar, and the first mail a new account brings in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace qp::sidecar {

struct MailServers {
  std::string imap_host;
  int64_t imap_port = 993;
  std::string smtp_host;
  int64_t smtp_port = 587;
  std::string user;  // empty: the address itself
};

struct NewAccount {
  std::string email;
  std::string provider;  // "gmail", "outlook", "icloud" or "imap"
  std::string name;      // may be empty
  std::optional<MailServers> servers;
};

// Adds the account with its system folders and its calendar, or, when an
// account with that address exists, renews it: the rights come back on and the
// way in (provider, servers) is replaced; never a second row. Returns the id.
// Caller holds the store lock and a transaction.
int64_t add_or_renew_account(Database& db, const NewAccount& account, int64_t now_ms);

// Where an account's password or token is kept in the secret store.
std::string password_secret_key(const std::string& email);
std::string token_secret_key(const std::string& email);

struct ArrivedMail {
  int64_t account_id = 0;
  std::string from;
  std::string subject;
};

// Writes the first conversations of every account added since the last full
// fetch (a few fixed ones per account, dated just before now_ms), newest last.
// Caller holds the store lock and a transaction.
std::vector<ArrivedMail> fetch_first_mail(Database& db, int64_t now_ms);

}  // namespace qp::sidecar
