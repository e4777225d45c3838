/*
 * Reads and writes the settings row "mail" as JSON holding only readOnArchive, falling back to the
 * MailSettings defaults.
 */
#include "store/mail_settings.h"

namespace qp::sidecar {

MailSettings load_mail_settings(Database& db) {
  MailSettings settings;
  auto stmt = db.prepare("SELECT value FROM settings WHERE key = 'mail'");
  if (!stmt.step()) return settings;
  // Parsing without exceptions yields a discarded value on bad JSON, which then fails the object
  // check.
  auto stored = nlohmann::json::parse(stmt.text(0), nullptr, false);
  if (!stored.is_object()) return settings;
  auto read = stored.find("readOnArchive");
  // A missing or non-boolean field keeps the default.
  if (read != stored.end() && read->is_boolean()) settings.read_on_archive = read->get<bool>();
  return settings;
}

void save_mail_settings(Database& db, const MailSettings& settings) {
  auto stmt = db.prepare(
      "INSERT INTO settings (key, value) VALUES ('mail', ?1) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  stmt.bind(1, mail_settings_json(settings).dump()).run();
}

nlohmann::json mail_settings_json(const MailSettings& settings) {
  return nlohmann::json{{"readOnArchive", settings.read_on_archive}};
}

}  // namespace qp::sidecar
