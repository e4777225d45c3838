// The mail settings the page shows on its General page.
#include "methods/method_table.h"
#include "methods/params.h"
#include "store/mail_settings.h"

namespace qp::sidecar {
namespace {

// mail.settings → {readOnArchive}
MethodResult mail_settings(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) { return mail_settings_json(load_mail_settings(db)); });
}

// mail.setSettings {readOnArchive?} → the settings now in force. A key left
// out keeps its stored value.
MethodResult mail_set_settings(MethodContext& ctx, const nlohmann::json& params) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    MailSettings settings = load_mail_settings(db);
    auto read = bool_param(params, "readOnArchive", settings.read_on_archive);
    if (!read) return fail(read.error());
    settings.read_on_archive = *read;
    save_mail_settings(db, settings);
    return mail_settings_json(settings);
  });
}

}  // namespace

void add_mail_settings_methods(MethodTable& table) {
  table.add("mail.settings", mail_settings);
  table.add("mail.setSettings", mail_set_settings);
}

}  // namespace qp::sidecar
