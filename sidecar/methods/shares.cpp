// Files too large to attach go out as links to the user's cloud storage: the
// page uploads them in chunks and puts the link in the message. The storage is
// this engine's store; "connecting" one is remembered per account.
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
};

constexpr Cloud kClouds[] = {
    {"drive", "Google Drive", "drive.quillpost.example"},
    {"onedrive", "OneDrive", "onedrive.quillpost.example"},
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
    auto storage = db.prepare("SELECT cloud FROM cloud_storage WHERE account_id = ?1");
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

// files.connectStorage {cloud: "drive" | "onedrive", accountId?} → null: the
// storage large files of the account (of every account when none is named)
// are shared from. The sign-in is simulated: it always succeeds.
MethodResult connect_storage(MethodContext& ctx, const nlohmann::json& params) {
  auto cloud = string_param(params, "cloud");
  if (!cloud) return fail(cloud.error());
  if (!cloud_of(*cloud)) return fail("invalid params: cloud must be drive or onedrive");
  auto account_id = int_param(params, "accountId", -1);
  if (!account_id) return fail(account_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto connect = db.prepare(
        "INSERT INTO cloud_storage (account_id, cloud, connected_at) SELECT id, ?2, ?3 FROM accounts"
        " WHERE ?1 < 0 OR id = ?1"
        " ON CONFLICT (account_id) DO UPDATE SET cloud = excluded.cloud, connected_at = excluded.connected_at");
    connect.bind_all(*account_id, *cloud, ctx.now_ms()).run();
    if (db.changes() == 0) return fail("this account no longer exists");
    return nlohmann::json(nullptr);
  });
}

}  // namespace

void add_share_methods(MethodTable& table) {
  table.add("files.shareStart", share_start);
  table.add("files.shareChunk", share_chunk);
  table.add("files.shareFinish", share_finish);
  table.add("files.connectStorage", connect_storage);
}

}  // namespace qp::sidecar
