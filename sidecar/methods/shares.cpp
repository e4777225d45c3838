// Files too large to attach go out as links to the user's cloud storage: the
// page uploads them in chunks and puts the link in the message. The storage is
// this engine's store; connecting one goes through the provider's consent
// page, and its made-up token is kept in the secret store.
#include <sodium.h>

#include "accounts/sign_ins.h"
#include "methods/account_admin.h"
#include "methods/method_table.h"
#include "methods/outgoing_mail.h"
#include "methods/params.h"
#include "methods/reader.h"
#include "secrets/random_hex.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kChunkBytes = 10 * 1024 * 1024;
constexpr int64_t kMaxShareBytes = int64_t{4} << 30;

struct Cloud {
  std::string_view id;
  std::string_view name;
  std::string_view host;
  // Whose consent page it is, the mail provider whose accounts it offers, and what it asks for.
  std::string_view brand;
  std::string_view mail_provider;
  std::string_view sample_address;
  std::string_view access;
};

constexpr Cloud kClouds[] = {
    {"drive", "Google Drive", "drive.quillpost.example", "Google", "gmail", "maya.lindqvist@gmail.com",
     "See, edit, create and delete only the specific Google Drive files you use with this app"},
    {"onedrive", "OneDrive", "onedrive.quillpost.example", "Microsoft", "outlook", "maya.lindqvist@outlook.com",
     "Have full access to all files you have access to"},
};

const Cloud* cloud_of(std::string_view id) {
  for (const auto& c : kClouds) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// files.shareStart {accountId, filename, mimeType, size} → {uploadId, cloud},
// or {connect: true} while the account has no storage connected.
MethodResult share_start(MethodContext& ctx, const nlohmann::json& params) {
  auto account_id = int_param(params, "accountId", -1);
  if (!account_id) return fail(account_id.error());
  auto filename = string_param(params, "filename");
  if (!filename) return fail(filename.error());
  auto size = int_param(params, "size", -1, 0, kMaxShareBytes);
  if (!size) return fail(size.error());
  if (*size < 0) return fail("invalid params: size must be given");
  std::string mime = params.value("mimeType", "");
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto sender = account_sender(db, *account_id, false);
    if (!sender) return fail(sender.error());
    // The drive of the sending account's own address when there is one, else the newest.
    auto storage = db.prepare(
        "SELECT cloud FROM cloud_drives"
        " ORDER BY email = (SELECT email FROM accounts WHERE id = ?1) COLLATE NOCASE DESC, connected_at DESC, id DESC"
        " LIMIT 1");
    storage.bind(1, *account_id);
    if (!storage.step()) return nlohmann::json{{"connect", true}};
    const Cloud* cloud = cloud_of(storage.text(0));
    if (!cloud) return nlohmann::json{{"connect", true}};
    std::string id = "up" + random_hex(12);
    auto add = db.prepare(
        "INSERT INTO share_uploads (id, account_id, cloud, filename, mime_type, size, created_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    add.bind_all(id, *account_id, cloud->id, safe_base_name(*filename, "file"),
                 mime.empty() ? "application/octet-stream" : mime, *size, ctx.now_ms())
        .run();
    return nlohmann::json{{"uploadId", id}, {"cloud", cloud->name}};
  });
}

struct Upload {
  int64_t size = 0;
  int64_t received = 0;
  bool finished = false;
  std::string cloud;
};

std::optional<Upload> upload_of(Database& db, const std::string& id) {
  auto stmt = db.prepare("SELECT size, received, url IS NOT NULL, cloud FROM share_uploads WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  return Upload{stmt.int64(0), stmt.int64(1), stmt.int64(2) != 0, stmt.text(3)};
}

// files.shareChunk {uploadId, offset, data} → {received}: the next piece of
// the file, at most 10 MiB, right after the bytes already received.
MethodResult share_chunk(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "uploadId");
  if (!id) return fail(id.error());
  auto offset = int_param(params, "offset", -1, 0, kMaxShareBytes);
  if (!offset) return fail(offset.error());
  auto data = string_param(params, "data");
  if (!data) return fail(data.error());
  // Decoded before the lock is taken: it is the slow part.
  auto bytes = base64_decode(*data);
  if (!bytes) return fail("invalid params: data is not Base64");
  if (static_cast<int64_t>(bytes->size()) > kChunkBytes) return fail("a piece of an upload may hold at most 10 MiB");
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto upload = upload_of(db, *id);
    if (!upload) return fail("this upload no longer exists");
    if (upload->finished) return fail("this upload is already finished");
    if (*offset != upload->received) return fail("a piece of the upload came out of order; upload the file again");
    if (upload->received + static_cast<int64_t>(bytes->size()) > upload->size) {
      return fail("the upload is larger than the file it was started for");
    }
    Transaction tx(db);
    auto chunk = db.prepare("INSERT INTO share_chunks (upload_id, start_byte, data) VALUES (?1, ?2, ?3)");
    chunk.bind_all(*id, *offset);
    chunk.bind_blob(3, *bytes);
    chunk.run();
    int64_t received = upload->received + static_cast<int64_t>(bytes->size());
    auto update = db.prepare("UPDATE share_uploads SET received = ?2 WHERE id = ?1");
    update.bind_all(*id, received).run();
    tx.commit();
    return nlohmann::json{{"received", received}};
  });
}

// files.shareFinish {uploadId} → {url, cloud} once every byte has arrived.
MethodResult share_finish(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "uploadId");
  if (!id) return fail(id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto upload = upload_of(db, *id);
    if (!upload) return fail("this upload no longer exists");
    if (upload->received != upload->size) return fail("the upload is incomplete; upload the file again");
    const Cloud* cloud = cloud_of(upload->cloud);
    if (!cloud) return fail("the storage of this upload is no longer connected");
    std::string url = "https://" + std::string(cloud->host) + "/s/" + *id;
    auto update = db.prepare("UPDATE share_uploads SET url = ?2 WHERE id = ?1");
    update.bind_all(*id, url).run();
    return nlohmann::json{{"url", url}, {"cloud", cloud->name}};
  });
}

// Keeps the drive the user allowed: its row (one per cloud and address; a
// second consent renews it) and then its token. A keyring that refuses leaves
// no new drive behind.
MethodResult keep_drive(MethodContext& ctx, const Cloud& cloud, const std::string& address) {
  auto kept = ctx.store.run([&](Database& db) {
    Transaction tx(db);
    auto find = db.prepare("SELECT id FROM cloud_drives WHERE cloud = ?1 AND email = ?2 COLLATE NOCASE");
    find.bind_all(cloud.id, address);
    std::pair<int64_t, bool> out{0, false};
    if (find.step()) {
      out.first = find.int64(0);
      auto renew = db.prepare("UPDATE cloud_drives SET connected_at = ?2 WHERE id = ?1");
      renew.bind_all(out.first, ctx.now_ms()).run();
    } else {
      auto add = db.prepare("INSERT INTO cloud_drives (cloud, email, connected_at) VALUES (?1, ?2, ?3) RETURNING id");
      add.bind_all(cloud.id, address, ctx.now_ms());
      add.step();
      out = {add.int64(0), true};
    }
    tx.commit();
    return out;
  });
  std::string token = random_hex(32);
  auto put = ctx.secrets->put(drive_secret_key(kept.first), token);
  sodium_memzero(token.data(), token.size());
  if (!put) {
    if (kept.second) {
      ctx.store.run([&](Database& db) {
        auto remove = db.prepare("DELETE FROM cloud_drives WHERE id = ?1");
        remove.bind(1, kept.first);
        remove.run();
      });
    }
    return fail(put.error());
  }
  return nlohmann::json(nullptr);
}

// The same, from the consent server's thread, where nothing may be thrown.
MethodResult keep_drive_answer(MethodContext& ctx, const Cloud& cloud, const std::string& address) {
  try {
    return keep_drive(ctx, cloud, address);
  } catch (const DatabaseError& e) {
    if (ctx.log) ctx.log("drive connection: mail store error: " + std::string(e.what()));
    return fail(store_error_text(e));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

// files.connectStorage {cloud: "drive" | "onedrive"} → null, answered once
// the drive's owner has allowed access on the provider's consent page (or
// refused, cancelled or let it time out). The drive is the person's who
// allowed it, not a mail account's: it stays when a mail account goes.
void connect_storage(MethodContext& ctx, const nlohmann::json& params, Reply reply) {
  auto id = string_param(params, "cloud");
  if (!id) return reply(fail(id.error()));
  const Cloud* cloud = cloud_of(*id);
  if (!cloud) return reply(fail("invalid params: cloud must be drive or onedrive"));
  if (!ctx.sign_ins) return reply(fail("connecting a drive is not available in this engine"));
  ConsentPage page;
  page.provider = std::string(cloud->brand);
  page.access = {std::string(cloud->access)};
  page.addresses = known_addresses(ctx, cloud->mail_provider, std::string(cloud->sample_address));
  auto step = ctx.sign_ins->consent().begin(std::move(page), [&ctx, reply, cloud](ConsentOutcome outcome) {
    std::string name(cloud->name);
    switch (outcome.end) {
      case ConsentEnd::allowed: return reply(keep_drive_answer(ctx, *cloud, outcome.address));
      case ConsentEnd::denied: return reply(fail("Access to " + name + " was denied in the browser."));
      case ConsentEnd::cancelled: return reply(fail("Connecting " + name + " was cancelled."));
      case ConsentEnd::expired:
        return reply(fail("Connecting " + name + " timed out before it was finished in the browser. Try again."));
    }
  });
  if (!step) reply(fail(step.error()));
}

}  // namespace

void add_share_methods(MethodTable& table) {
  table.add("files.shareStart", share_start);
  table.add("files.shareChunk", share_chunk);
  table.add("files.shareFinish", share_finish);
  table.add_async("files.connectStorage", connect_storage);
}

}  // namespace qp::sidecar
