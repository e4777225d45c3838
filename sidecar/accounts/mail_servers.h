// Mail servers of the accounts added by address: the settings suggested for
// an address, and the stand-in's check of the servers at connect.
#pragma once

#include <string>
#include <string_view>

#include "accounts/accounts.h"
#include "platform/result.h"

namespace qp::sidecar {

struct ServerSuggestion {
  bool known = false;  // from the table of providers; false: guessed from the domain
  std::string note;    // a remark for the user, may be empty
  MailServers servers;
};

// The servers of the address's provider when its domain is in the table, else
// "imap." and "smtp." before the domain on the usual secure ports.
ServerSuggestion suggest_servers(std::string_view email);

// The stand-in's connection check, by fixed rules: a host must be a plausible
// name outside the reserved test domains, IMAP answers on 993 or 143 and SMTP
// on 465, 587 or 25. Fails with the text the page shows.
Status check_servers(const MailServers& servers);

}  // namespace qp::sidecar
