// Changes the sidebar makes: folders created, renamed and deleted; the user's
// categories and smart folders created, renamed, deleted and given an icon.
// Each answers the whole new list of its kind.
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "methods/categories.h"
#include "methods/folders.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/thread_params.h"
#include "store/sync_state.h"

namespace qp::sidecar {
namespace {

// A text parameter without its surrounding white space; blank fails with `blank`.
Result<std::string> text_param(const nlohmann::json& params, std::string_view key, std::string_view blank) {
  auto value = string_param(params, key);
  if (!value) return fail(value.error());
  std::string text = trimmed_text(*value);
  if (text.empty()) return fail(std::string(blank));
  return text;
}

// A lower-case id made of the name's letters and digits, words joined by "-".
std::string slug_of(std::string_view name, std::string_view fallback) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 0x80) {
      out.push_back(static_cast<char>(std::tolower(u)));
    } else if (!out.empty() && out.back() != '-') {
      out.push_back('-');
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? std::string(fallback) : out;
}

// `base`, else `base` followed by "-2", "-3", … : the first that `taken` refuses.
template <class Taken>
std::string first_free(const std::string& base, Taken&& taken) {
  if (!taken(base)) return base;
  for (int n = 2;; ++n) {
    std::string id = base + "-" + std::to_string(n);
    if (!taken(id)) return id;
  }
}

// ------------------------------------------------------------------ folders

struct AccountRow {
  int64_t id = 0;
  std::string provider;
  std::string delimiter;
};

// The given account, or the first one when none is given.
std::optional<AccountRow> find_account(Database& db, std::optional<int64_t> id) {
  auto stmt = id ? db.prepare("SELECT id, provider, delimiter FROM accounts WHERE id = ?1")
                 : db.prepare("SELECT id, provider, delimiter FROM accounts ORDER BY position, id LIMIT 1");
  if (id) stmt.bind(1, *id);
  if (!stmt.step()) return std::nullopt;
  return AccountRow{stmt.int64(0), stmt.text(1), stmt.text(2)};
}

struct LabelRow {
  int64_t account_id = 0;
  std::string id;
  std::string name;
  std::string kind;
  std::string delimiter;
};

// The folder with this id in the given account; without an account, the one
// folder of any account with this id (two accounts holding it need the account).
Result<std::optional<LabelRow>> find_label(Database& db, const std::string& id, std::optional<int64_t> account) {
  auto stmt = db.prepare(
      "SELECT l.account_id, l.id, l.name, l.kind, a.delimiter FROM labels l JOIN accounts a ON a.id = l.account_id"
      " WHERE l.id = ?1 AND (?2 IS NULL OR l.account_id = ?2)");
  stmt.bind(1, id).bind(2, account);
  std::vector<LabelRow> found;
  while (stmt.step()) found.push_back({stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4)});
  if (found.size() > 1) return fail("invalid params: accountId is needed for this folder");
  if (found.empty()) return std::optional<LabelRow>();
  return std::optional<LabelRow>(found.front());
}

// Whether a folder of the account other than `except` has this name (letter case ignored).
bool folder_name_taken(Database& db, int64_t account, const std::string& name, const std::set<std::string>& except) {
  auto stmt = db.prepare("SELECT id FROM labels WHERE account_id = ?1 AND name = ?2 COLLATE NOCASE");
  stmt.bind(1, account).bind(2, name);
  while (stmt.step()) {
    if (!except.count(stmt.text(0))) return true;
  }
  return false;
}

bool folder_id_taken(Database& db, int64_t account, const std::string& id) {
  auto stmt = db.prepare("SELECT 1 FROM labels WHERE account_id = ?1 AND id = ?2");
  stmt.bind(1, account).bind(2, id);
  return stmt.step();
}

// Gmail names its labels "Label_<n>"; folder servers name a folder by its path.
// Ids stay when a folder is renamed, so a path may already be another's id.
std::string new_folder_id(Database& db, const AccountRow& account, const std::string& name) {
  if (account.provider != "gmail" && !folder_id_taken(db, account.id, name)) return name;
  auto stmt = db.prepare("SELECT id FROM labels WHERE account_id = ?1 AND substr(id, 1, 6) = 'Label_'");
  stmt.bind(1, account.id);
  int64_t highest = 0;
  while (stmt.step()) {
    std::string digits = stmt.text(0).substr(6);
    if (!digits.empty() && digits.size() < 18 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      highest = std::max<int64_t>(highest, std::stoll(digits));
    }
  }
  return "Label_" + std::to_string(highest + 1);
}

std::string taken_text(const std::string& name) { return "A folder named \"" + name + "\" already exists."; }

// Only the user's own folders change; the system folders are the server's.
bool user_folder(const LabelRow& label) { return label.kind == "user"; }

MethodResult labels_create(MethodContext& ctx, const nlohmann::json& params) {
  auto name = text_param(params, "name", "A folder needs a name.");
  if (!name) return fail(name.error());
  auto account_id = account_param(params, "accountId");
  if (!account_id) return fail(account_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    auto account = find_account(db, *account_id);
    if (!account) return fail(*account_id ? "unknown account" : "There is no account to hold the folder.");
    if (folder_name_taken(db, account->id, *name, {})) return fail(taken_text(*name));
    auto position = db.prepare("SELECT coalesce(max(position) + 1, 0) FROM labels WHERE account_id = ?1");
    position.bind(1, account->id);
    position.step();
    int64_t next = position.int64(0);
    auto insert = db.prepare("INSERT INTO labels (account_id, id, name, kind, position) VALUES (?1, ?2, ?3, 'user', ?4)");
    insert.bind_all(account->id, new_folder_id(db, *account, *name), *name, next).run();
    tx.commit();
    return nlohmann::json{{"labels", folder_list(db)}};
  });
}

// Renames a folder to a full new path; the folders below it move with it, as
// on the servers. Ids stay, so open views and the threads' labels follow.
MethodResult labels_rename(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  auto name = text_param(params, "name", "A folder needs a name.");
  if (!name) return fail(name.error());
  auto account_id = account_param(params, "accountId");
  if (!account_id) return fail(account_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    auto found = find_label(db, *id, *account_id);
    if (!found) return fail(found.error());
    if (!*found) return fail("This folder no longer exists.");
    const LabelRow& label = **found;
    if (!user_folder(label)) return fail("This folder belongs to the mail system and cannot be renamed.");

    // The folder and everything below it, with their new names.
    std::vector<std::pair<std::string, std::string>> renames{{label.id, *name}};
    if (!label.delimiter.empty()) {
      std::string prefix = label.name + label.delimiter;
      auto below = db.prepare(
          "SELECT id, name FROM labels WHERE account_id = ?1 AND length(name) > length(?2)"
          " AND substr(name, 1, length(?2)) = ?2");
      below.bind(1, label.account_id).bind(2, prefix);
      while (below.step()) {
        renames.emplace_back(below.text(0), *name + label.delimiter + below.text(1).substr(prefix.size()));
      }
    }
    std::set<std::string> moving;
    for (const auto& [folder, _] : renames) moving.insert(folder);
    for (const auto& [_, new_name] : renames) {
      if (folder_name_taken(db, label.account_id, new_name, moving)) return fail(taken_text(new_name));
    }
    auto update = db.prepare("UPDATE labels SET name = ?3 WHERE account_id = ?1 AND id = ?2");
    for (const auto& [folder, new_name] : renames) {
      update.reset();
      update.bind_all(label.account_id, folder, new_name).run();
    }
    tx.commit();
    return nlohmann::json{{"labels", folder_list(db)}};
  });
}

// Deletes a folder: it leaves every thread it was on; the threads stay. A
// folder that is already gone counts as deleted.
MethodResult labels_delete(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  auto account_id = account_param(params, "accountId");
  if (!account_id) return fail(account_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    auto found = find_label(db, *id, *account_id);
    if (!found) return fail(found.error());
    if (*found) {
      const LabelRow& label = **found;
      if (!user_folder(label)) return fail("This folder belongs to the mail system and cannot be deleted.");
      // thread_labels rows go with it (foreign key cascade).
      auto drop = db.prepare("DELETE FROM labels WHERE account_id = ?1 AND id = ?2");
      drop.bind_all(label.account_id, label.id).run();
      bump_sync_version(db);
    }
    tx.commit();
    return nlohmann::json{{"labels", folder_list(db)}};
  });
}

// ------------------------------------------------------------------ categories

// An icon name as the page stores it: a short non-empty text.
Result<std::string> icon_param(const nlohmann::json& params, bool required) {
  auto it = params.find("icon");
  if (it == params.end() || it->is_null()) {
    if (required) return fail("invalid params: icon must be a text");
    return std::string("tag");
  }
  if (!it->is_string()) return fail("invalid params: icon must be a text");
  std::string icon = trimmed_text(it->get<std::string>());
  if (icon.empty() || icon.size() > 64) return fail("invalid params: icon must be an icon name");
  return icon;
}

std::string optional_text(const nlohmann::json& params, std::string_view key, std::string_view fallback) {
  auto it = params.find(key);
  return it != params.end() && it->is_string() ? trimmed_text(it->get<std::string>()) : std::string(fallback);
}

int64_t next_position(Database& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  stmt.step();
  return stmt.int64(0);
}

bool row_exists(Database& db, const char* sql, const std::string& id) {
  auto stmt = db.prepare(sql);
  stmt.bind(1, id);
  return stmt.step();
}

bool category_exists(Database& db, const std::string& id) {
  return row_exists(db, "SELECT 1 FROM categories WHERE id = ?1", id);
}

MethodResult categories_create(MethodContext& ctx, const nlohmann::json& params) {
  auto name = text_param(params, "name", "A view needs a name.");
  if (!name) return fail(name.error());
  auto icon = icon_param(params, false);
  if (!icon) return fail(icon.error());
  std::string description = optional_text(params, "description", "");
  std::string color = optional_text(params, "color", "stone");
  if (color.empty()) color = "stone";
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    std::string id = first_free(slug_of(*name, "view"), [&](const std::string& candidate) {
      return category_exists(db, candidate) || is_built_in_category(candidate);
    });
    int64_t position = next_position(db, "SELECT coalesce(max(position) + 1, 0) FROM categories");
    auto insert = db.prepare(
        "INSERT INTO categories (id, name, description, color, icon, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind_all(id, *name, description, color, *icon, position).run();
    tx.commit();
    return nlohmann::json{{"categories", category_list(db)}, {"id", id}};
  });
}

// Deletes a category; its threads are left without one. Already gone counts as deleted.
MethodResult categories_delete(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    if (category_exists(db, *id)) {
      auto drop = db.prepare("DELETE FROM categories WHERE id = ?1");
      drop.bind(1, *id).run();
      auto threads = db.prepare("UPDATE threads SET category = NULL WHERE category = ?1");
      threads.bind(1, *id).run();
      if (db.changes() > 0) bump_sync_version(db);
    }
    tx.commit();
    return nlohmann::json{{"categories", category_list(db)}};
  });
}

// A view's new icon, for categories and smart folders alike: `update` sets
// ?2 on the row of id ?1, and the answer is that kind's list under `key`.
template <typename List>
MethodResult set_view_icon(MethodContext& ctx, const nlohmann::json& params, const char* update_sql, const char* key,
                           List list) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  auto icon = icon_param(params, true);
  if (!icon) return fail(icon.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto update = db.prepare(update_sql);
    update.bind_all(*id, *icon).run();
    if (db.changes() == 0) return fail("This view no longer exists.");
    return nlohmann::json{{key, list(db)}};
  });
}

MethodResult categories_set_icon(MethodContext& ctx, const nlohmann::json& params) {
  return set_view_icon(ctx, params, "UPDATE categories SET icon = ?2 WHERE id = ?1", "categories",
                       [](Database& db) { return category_list(db); });
}

// ------------------------------------------------------------------ smart folders

bool smart_folder_exists(Database& db, const std::string& id) {
  return row_exists(db, "SELECT 1 FROM smart_folders WHERE id = ?1", id);
}

MethodResult smart_folders_create(MethodContext& ctx, const nlohmann::json& params) {
  auto name = text_param(params, "name", "A view needs a name.");
  if (!name) return fail(name.error());
  auto query = text_param(params, "query", "A view needs a search.");
  if (!query) return fail(query.error());
  auto icon = icon_param(params, false);
  if (!icon) return fail(icon.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    std::string id = first_free("sf-" + slug_of(*name, "view"),
                                [&](const std::string& candidate) { return smart_folder_exists(db, candidate); });
    int64_t position = next_position(db, "SELECT coalesce(max(position) + 1, 0) FROM smart_folders");
    auto insert =
        db.prepare("INSERT INTO smart_folders (id, name, query, icon, position) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind_all(id, *name, *query, *icon, position).run();
    tx.commit();
    return nlohmann::json{{"smartFolders", smart_folder_list(db)}};
  });
}

MethodResult smart_folders_rename(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  auto name = text_param(params, "name", "A view needs a name.");
  if (!name) return fail(name.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto update = db.prepare("UPDATE smart_folders SET name = ?2 WHERE id = ?1");
    update.bind_all(*id, *name).run();
    if (db.changes() == 0) return fail("This view no longer exists.");
    return nlohmann::json{{"smartFolders", smart_folder_list(db)}};
  });
}

// Forgets a smart folder; the mail it found stays. Already gone counts as deleted.
MethodResult smart_folders_delete(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto drop = db.prepare("DELETE FROM smart_folders WHERE id = ?1");
    drop.bind(1, *id).run();
    return nlohmann::json{{"smartFolders", smart_folder_list(db)}};
  });
}

MethodResult smart_folders_set_icon(MethodContext& ctx, const nlohmann::json& params) {
  return set_view_icon(ctx, params, "UPDATE smart_folders SET icon = ?2 WHERE id = ?1", "smartFolders",
                       [](Database& db) { return smart_folder_list(db); });
}

}  // namespace

void add_folder_change_methods(MethodTable& table) {
  table.add("labels.create", labels_create);
  table.add("labels.rename", labels_rename);
  table.add("labels.delete", labels_delete);
  table.add("categories.create", categories_create);
  table.add("categories.delete", categories_delete);
  table.add("categories.setIcon", categories_set_icon);
  table.add("smartFolders.create", smart_folders_create);
  table.add("smartFolders.rename", smart_folders_rename);
  table.add("smartFolders.delete", smart_folders_delete);
  table.add("smartFolders.setIcon", smart_folders_set_icon);
}

}  // namespace qp::sidecar
