// Accounts and sign-in: the account list, the browser sign-ins of Google and
// Microsoft, and the accounts added with a password (iCloud, other IMAP).
// Passwords and tokens go to the secret store only; no error text names one.
#include <sodium.h>

#include "accounts/accounts.h"
#include "accounts/mail_servers.h"
#include "accounts/sign_ins.h"
#include "methods/account_admin.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "secrets/random_hex.h"
#include "store/database.h"

namespace qp::sidecar {
namespace {

constexpr std::string_view kGoogleCancelled = "Google sign-in cancelled.";

// `AuthStatus`: whether any account exists, what the sidecar may do, the
// accounts as `AccountInfo` with the signature that applies to each, and
// where secrets are kept.
MethodResult auth_status(MethodContext& ctx, const nlohmann::json&) {
  auto status = ctx.store.run([](Database& db) -> nlohmann::json {
    auto stmt = db.prepare(
        "SELECT a.id, a.email, a.name, a.provider, a.can_modify, a.can_send,"
        " COALESCE((SELECT html FROM signatures WHERE account_id = a.id ORDER BY id LIMIT 1),"
        "          (SELECT html FROM signatures WHERE account_id IS NULL ORDER BY id LIMIT 1))"
        " FROM accounts a ORDER BY a.position, a.id");
    nlohmann::json accounts = nlohmann::json::array();
    bool can_modify = true, can_send = true;
    while (stmt.step()) {
      nlohmann::json account = {
          {"id", stmt.int64(0)},           {"email", stmt.text(1)},
          {"provider", stmt.text(3)},      {"canModify", stmt.int64(4) != 0},
          {"canSend", stmt.int64(5) != 0},
      };
      if (auto name = stmt.text(2); !name.empty()) account["name"] = name;
      if (auto signature = stmt.optional_text(6); signature && !signature->empty()) account["signature"] = *signature;
      can_modify = can_modify && stmt.int64(4) != 0;
      can_send = can_send && stmt.int64(5) != 0;
      accounts.push_back(std::move(account));
    }
    bool any = !accounts.empty();
    return nlohmann::json{
        {"account", any ? nlohmann::json(accounts[0]["email"]) : nlohmann::json(nullptr)},
        {"canModify", any && can_modify},
        {"canSend", any && can_send},
        {"accounts", accounts},
    };
  });
  status["configured"] = ctx.sign_ins && ctx.sign_ins->options().google_configured;
  // Only once known: the first status of a start never waits for the keyring.
  if (auto kind = ctx.secrets->kind_if_known()) status["secretStore"] = std::string(*kind);
  return status;
}

// Keeps the secret first, so a keyring that refuses leaves no account behind.
Status keep_account(MethodContext& ctx, const NewAccount& account, const std::string& secret_key,
                    const std::string& secret) {
  if (auto kept = ctx.secrets->put(secret_key, secret); !kept) return kept;
  int64_t now = ctx.now_ms();
  ctx.store.run([&](Database& db) {
    Transaction tx(db);
    add_or_renew_account(db, account, now);
    tx.commit();
  });
  return {};
}

Result<SignIns*> sign_ins_of(MethodContext& ctx) {
  if (!ctx.sign_ins) return fail("sign-in is not available in this engine");
  return ctx.sign_ins.get();
}

// An account signed in through a provider's browser step, with its token.
MethodResult keep_signed_in(MethodContext& ctx, const std::string& address, const std::string& provider) {
  std::string token = random_hex(32);
  auto kept = keep_account(ctx, {address, provider, "", std::nullopt}, token_secret_key(address), token);
  sodium_memzero(token.data(), token.size());
  if (!kept) return fail(kept.error());
  return nlohmann::json(nullptr);
}

// The same, from a browser step's callback, where nothing may be thrown: a
// store failure reaches the page in words and the log with its detail.
MethodResult keep_signed_in_answer(MethodContext& ctx, const std::string& address, const std::string& provider) {
  try {
    return keep_signed_in(ctx, address, provider);
  } catch (const DatabaseError& e) {
    if (ctx.log) ctx.log("sign-in: mail store error: " + std::string(e.what()));
    return fail(store_error_text(e));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

// auth.start: Google's sign-in, answered once the browser step ends.
void auth_start(MethodContext& ctx, const nlohmann::json&, Reply reply) {
  auto sign_ins = sign_ins_of(ctx);
  if (!sign_ins) return reply(fail(sign_ins.error()));
  if (!(*sign_ins)->options().google_configured) {
    return reply(fail("Google sign-in is not set up in this build of Quillpost."));
  }
  auto addresses = known_addresses(ctx, "gmail", "maya.lindqvist@gmail.com");
  auto step = (*sign_ins)->begin_google(std::move(addresses), [&ctx, reply](ConsentOutcome outcome) {
    switch (outcome.end) {
      case ConsentEnd::allowed: {
        return reply(keep_signed_in_answer(ctx, outcome.address, "gmail"));
      }
      case ConsentEnd::denied: return reply(fail("Google sign-in was denied in the browser."));
      case ConsentEnd::cancelled: return reply(fail(std::string(kGoogleCancelled)));
      case ConsentEnd::expired:
        return reply(fail("Google sign-in timed out before it was finished in the browser. Try again."));
    }
  });
  if (!step) reply(fail(step.error()));
}

// auth.googleLink → {url}: the page of the Google sign-in that waits.
MethodResult auth_google_link(MethodContext& ctx, const nlohmann::json&) {
  auto sign_ins = sign_ins_of(ctx);
  if (!sign_ins) return fail(sign_ins.error());
  auto url = (*sign_ins)->google_link();
  if (!url) return fail("no Google sign-in is waiting");
  return nlohmann::json{{"url", *url}};
}

// auth.googleCancel: every waiting Google sign-in ends as cancelled.
MethodResult auth_google_cancel(MethodContext& ctx, const nlohmann::json&) {
  auto sign_ins = sign_ins_of(ctx);
  if (!sign_ins) return fail(sign_ins.error());
  (*sign_ins)->cancel_google();
  return nlohmann::json(nullptr);
}

// auth.microsoft → {ticket}, once the user has signed in in the browser.
void auth_microsoft(MethodContext& ctx, const nlohmann::json&, Reply reply) {
  auto sign_ins = sign_ins_of(ctx);
  if (!sign_ins) return reply(fail(sign_ins.error()));
  SignIns* flows = *sign_ins;
  auto addresses = known_addresses(ctx, "outlook", "maya.lindqvist@outlook.com");
  auto step = flows->begin_microsoft(std::move(addresses), [flows, reply](ConsentOutcome outcome) {
    switch (outcome.end) {
      case ConsentEnd::allowed: return reply(nlohmann::json{{"ticket", flows->issue_ticket(outcome.address)}});
      case ConsentEnd::denied: return reply(fail("Microsoft sign-in was denied in the browser."));
      case ConsentEnd::cancelled: return reply(fail("Microsoft sign-in was cancelled."));
      case ConsentEnd::expired:
        return reply(fail("Microsoft sign-in timed out before it was finished in the browser. Try again."));
    }
  });
  if (!step) reply(fail(step.error()));
}

// auth.microsoftFinish {ticket}: checks that the mailbox opens, then adds the
// Outlook account. A ticket works once, before it expires.
void auth_microsoft_finish(MethodContext& ctx, const nlohmann::json& params, Reply reply) {
  auto sign_ins = sign_ins_of(ctx);
  if (!sign_ins) return reply(fail(sign_ins.error()));
  auto ticket = string_param(params, "ticket");
  if (!ticket) return reply(fail(ticket.error()));
  auto address = (*sign_ins)->redeem_ticket(*ticket);
  if (!address) return reply(fail("This Microsoft sign-in has expired or was already used. Sign in again."));
  (*sign_ins)->after((*sign_ins)->options().mailbox_check, [&ctx, reply, address = *address] {
    reply(keep_signed_in_answer(ctx, address, "outlook"));
  });
}

// auth.icloudPasswordPage: opens the page where app-specific passwords are made.
MethodResult auth_icloud_password_page(MethodContext& ctx, const nlohmann::json&) {
  auto sign_ins = sign_ins_of(ctx);
  if (!sign_ins) return fail(sign_ins.error());
  auto url = (*sign_ins)->apple_password_page();
  if (!url) return fail(url.error());
  if (auto opened = (*sign_ins)->consent().open(*url); !opened) {
    return fail("could not open the browser: " + opened.error());
  }
  return nlohmann::json(nullptr);
}

Result<std::string> address_param(const nlohmann::json& params) {
  auto email = string_param(params, "email");
  if (!email) return email;
  if (!plausible_address(*email)) return fail("Enter a full email address.");
  return email;
}

// auth.icloud {email, password}: Apple lets mail apps in only with an
// app-specific password.
MethodResult auth_icloud(MethodContext& ctx, const nlohmann::json& params) {
  auto email = address_param(params);
  if (!email) return fail(email.error());
  auto password = string_param(params, "password");
  if (!password) return fail(password.error());
  if (!apple_app_password(*password)) {
    return fail(
        "Apple didn't accept this password. Use an app-specific password (xxxx-xxxx-xxxx-xxxx), not your Apple "
        "Account password.");
  }
  NewAccount account{*email, "icloud", "", MailServers{"imap.mail.me.com", 993, "smtp.mail.me.com", 587, ""}};
  if (auto kept = keep_account(ctx, account, password_secret_key(*email), *password); !kept) return fail(kept.error());
  return nlohmann::json(nullptr);
}

// auth.imapSettings {email} → `ImapSettings`.
MethodResult auth_imap_settings(MethodContext&, const nlohmann::json& params) {
  auto email = string_param(params, "email");
  if (!email) return fail(email.error());
  auto s = suggest_servers(*email);
  nlohmann::json out = {{"known", s.known},
                        {"imapHost", s.servers.imap_host},
                        {"imapPort", s.servers.imap_port},
                        {"smtpHost", s.servers.smtp_host},
                        {"smtpPort", s.servers.smtp_port}};
  if (!s.note.empty()) out["note"] = s.note;
  return out;
}

// auth.imap {imapHost, imapPort, smtpHost, smtpPort, email, password, user?}:
// checks the servers and adds the account.
MethodResult auth_imap(MethodContext& ctx, const nlohmann::json& params) {
  auto email = address_param(params);
  if (!email) return fail(email.error());
  auto password = string_param(params, "password");
  if (!password) return fail(password.error());
  if (password->empty()) return fail("Enter the password.");
  MailServers servers;
  auto imap_host = string_param(params, "imapHost");
  if (!imap_host) return fail(imap_host.error());
  auto smtp_host = string_param(params, "smtpHost");
  if (!smtp_host) return fail(smtp_host.error());
  auto imap_port = int_param(params, "imapPort", 993, 0, 65535);
  if (!imap_port) return fail(imap_port.error());
  auto smtp_port = int_param(params, "smtpPort", 587, 0, 65535);
  if (!smtp_port) return fail(smtp_port.error());
  servers = {*imap_host, *imap_port, *smtp_host, *smtp_port, ""};
  if (auto it = params.find("user"); it != params.end() && !it->is_null()) {
    auto user = string_param(params, "user");
    if (!user) return fail(user.error());
    servers.user = *user;
  }
  if (auto checked = check_servers(servers); !checked) return fail(checked.error());
  NewAccount account{*email, "imap", "", servers};
  if (auto kept = keep_account(ctx, account, password_secret_key(*email), *password); !kept) return fail(kept.error());
  return nlohmann::json(nullptr);
}

// dev.consent {allow?, address?, provider?}: answers the oldest waiting
// browser step (of "google" or "microsoft" when given) as its page would.
MethodResult dev_consent(MethodContext& ctx, const nlohmann::json& params) {
  auto sign_ins = sign_ins_of(ctx);
  if (!sign_ins) return fail(sign_ins.error());
  auto allow = bool_param(params, "allow", true);
  if (!allow) return fail(allow.error());
  std::optional<std::string> address;
  if (auto it = params.find("address"); it != params.end() && !it->is_null()) {
    auto given = string_param(params, "address");
    if (!given) return fail(given.error());
    if (!plausible_address(*given)) return fail("invalid params: address must be a whole email address");
    address = *given;
  }
  std::string provider;
  if (auto it = params.find("provider"); it != params.end() && !it->is_null()) {
    auto given = string_param(params, "provider");
    if (!given) return fail(given.error());
    if (*given == "google") provider = "Google";
    else if (*given == "microsoft") provider = "Microsoft";
    else return fail("invalid params: provider must be \"google\" or \"microsoft\"");
  }
  if (!(*sign_ins)->consent().answer(provider, *allow, address)) {
    return fail("no sign-in is waiting for the browser");
  }
  return nlohmann::json{{"ok", true}};
}

}  // namespace

std::vector<std::string> known_addresses(MethodContext& ctx, std::string_view provider, std::string sample) {
  auto addresses = ctx.store.run([&](Database& db) {
    std::vector<std::string> out;
    auto stmt = db.prepare("SELECT email FROM accounts WHERE provider = ?1 ORDER BY position, id");
    stmt.bind(1, provider);
    while (stmt.step()) out.push_back(stmt.text(0));
    return out;
  });
  if (addresses.empty()) addresses.push_back(std::move(sample));
  return addresses;
}


void add_auth_methods(MethodTable& table) {
  table.add("auth.status", auth_status);
  table.add_async("auth.start", auth_start);
  table.add("auth.googleLink", auth_google_link);
  table.add("auth.googleCancel", auth_google_cancel);
  table.add_async("auth.microsoft", auth_microsoft);
  table.add_async("auth.microsoftFinish", auth_microsoft_finish);
  table.add("auth.icloudPasswordPage", auth_icloud_password_page);
  table.add("auth.icloud", auth_icloud);
  table.add("auth.imapSettings", auth_imap_settings);
  table.add("auth.imap", auth_imap);
  table.add("dev.consent", dev_consent);
}

}  // namespace qp::sidecar
