/*
 * Suggests and checks the server settings of accounts added by address. suggest_servers lowercases
 * the text after the last '@' and returns the matching row of a fixed provider table, or guesses
 * "imap." and "smtp." hosts on 993 and 587. check_servers lowercases both hosts and applies fixed
 * rules in a set order, shape first, then reserved suffixes, then ports, returning the text of the
 * first rule broken. The helpers only read their arguments and keep no state.
 */
#include "accounts/mail_servers.h"

#include <algorithm>
#include <cctype>

namespace qp::sidecar {
namespace {

// One row of the provider table; note is shown to the user and is empty when there is nothing to
// say.
struct KnownProvider {
  std::string_view domain;
  std::string_view imap_host;
  int64_t imap_port;
  std::string_view smtp_host;
  int64_t smtp_port;
  std::string_view note;
};

constexpr KnownProvider kKnown[] = {
    {"fastmail.com", "imap.fastmail.com", 993, "smtp.fastmail.com", 465,
     "Fastmail needs an app password: make one under Settings, Privacy & Security."},
    {"yahoo.com", "imap.mail.yahoo.com", 993, "smtp.mail.yahoo.com", 465,
     "Yahoo needs an app password: make one under Account Security."},
    {"aol.com", "imap.aol.com", 993, "smtp.aol.com", 465, "AOL needs an app password: make one under Account Security."},
    {"gmx.com", "imap.gmx.com", 993, "mail.gmx.com", 587, ""},
    {"gmx.net", "imap.gmx.net", 993, "mail.gmx.net", 587, ""},
    {"gmx.de", "imap.gmx.net", 993, "mail.gmx.net", 587, ""},
    {"web.de", "imap.web.de", 993, "smtp.web.de", 587, ""},
    {"posteo.de", "posteo.de", 993, "posteo.de", 465, ""},
    {"mailbox.org", "imap.mailbox.org", 993, "smtp.mailbox.org", 465, ""},
    {"zoho.com", "imap.zoho.com", 993, "smtp.zoho.com", 465, ""},
    {"yandex.com", "imap.yandex.com", 993, "smtp.yandex.com", 465, ""},
    {"proton.me", "127.0.0.1", 1143, "127.0.0.1", 1025,
     "Proton Mail works through Proton Mail Bridge, which must be running on this computer."},
    {"protonmail.com", "127.0.0.1", 1143, "127.0.0.1", 1025,
     "Proton Mail works through Proton Mail Bridge, which must be running on this computer."},
};

// Each byte goes through unsigned char so tolower never sees a negative value from a non-ASCII
// byte.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool plausible_host(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.' || host.front() == '-') return false;
  bool letters = false;
  for (char c : host) {
    if (std::isalpha(static_cast<unsigned char>(c))) letters = true;
    else if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  // A name needs a dot; an IPv4 address is fine too.
  return host.find('.') != std::string_view::npos && (letters || std::count(host.begin(), host.end(), '.') == 3);
}

// A suffix test on the whole label: "imap.example" matches ".example", while "example.org" matches
// nothing.
bool reserved(std::string_view host) {
  for (std::string_view tld : {".invalid", ".test", ".example", ".localhost"}) {
    if (host.size() >= tld.size() && host.substr(host.size() - tld.size()) == tld) return true;
  }
  return false;
}

}  // namespace

ServerSuggestion suggest_servers(std::string_view email) {
  auto at = email.rfind('@');
  std::string domain = lower(at == std::string_view::npos ? std::string_view() : email.substr(at + 1));
  for (const auto& k : kKnown) {
    if (domain == k.domain) {
      return {true, std::string(k.note),
              {std::string(k.imap_host), k.imap_port, std::string(k.smtp_host), k.smtp_port, ""}};
    }
  }
  return {false, "", {"imap." + domain, 993, "smtp." + domain, 587, ""}};
}

Status check_servers(const MailServers& s) {
  // The rules test the lowercased hosts, while the messages quote the hosts as typed.
  std::string imap = lower(s.imap_host), smtp = lower(s.smtp_host);
  if (!plausible_host(imap)) return fail("\"" + s.imap_host + "\" is not a server name. Check the incoming server.");
  if (!plausible_host(smtp)) return fail("\"" + s.smtp_host + "\" is not a server name. Check the outgoing server.");
  if (reserved(imap)) return fail("Couldn't reach " + s.imap_host + ". Check the incoming server's name.");
  if (reserved(smtp)) return fail("Couldn't reach " + s.smtp_host + ". Check the outgoing server's name.");
  // Only the IMAP host decides this, and it lifts both port rules below.
  bool local = imap == "127.0.0.1";  // a bridge on this computer listens where it likes
  if (!local && s.imap_port != 993 && s.imap_port != 143) {
    return fail(s.imap_host + " doesn't answer IMAP on port " + std::to_string(s.imap_port) + ". Most servers use 993.");
  }
  if (!local && s.smtp_port != 465 && s.smtp_port != 587 && s.smtp_port != 25) {
    return fail(s.smtp_host + " doesn't answer SMTP on port " + std::to_string(s.smtp_port) + ". Most servers use 465 or 587.");
  }
  // An empty Status is success.
  return {};
}

}  // namespace qp::sidecar
