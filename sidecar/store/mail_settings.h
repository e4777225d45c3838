// The user's mail settings that the engine itself acts on, kept as one JSON
// record under the settings key "mail".
#pragma once

#include <nlohmann/json.hpp>

#include "store/database.h"

namespace qp::sidecar {

struct MailSettings {
  // Archiving a thread also marks it read.
  bool read_on_archive = false;
};

// The stored settings; a missing or unreadable record gives the defaults.
// Caller holds the store lock.
MailSettings load_mail_settings(Database& db);

// Replaces the stored record. Caller holds the store lock.
void save_mail_settings(Database& db, const MailSettings& settings);

// The page's shape: {readOnArchive}.
nlohmann::json mail_settings_json(const MailSettings& settings);

}  // namespace qp::sidecar
