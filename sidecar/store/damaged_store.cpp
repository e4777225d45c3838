#include "store/damaged_store.h"

#include <cerrno>
#include <ctime>
#include <filesystem>

namespace qp::sidecar {

Result<std::string> set_damaged_store_aside(const std::string& dir, const std::string& stem, int64_t now_ms) {
  namespace fs = std::filesystem;
  std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);

  std::string base = stem + ".damaged-" + stamp;
  std::string name = base + ".db";
  std::error_code ec;
  for (int n = 2; fs::exists(dir + "/" + name, ec) || fs::exists(dir + "/" + name + "-wal", ec); ++n) {
    name = base + "-" + std::to_string(n) + ".db";
  }
  fs::rename(dir + "/" + stem + ".db", dir + "/" + name, ec);
  if (ec) return fail("cannot move the damaged mail store aside: " + ec.message());
  // The write-ahead log may hold the newest changes: it goes along. The shared
  // index is rebuilt from it, but is moved too so no stale one meets a new store.
  // A log left behind would be replayed into the fresh store, so failing to
  // move it fails the whole step.
  for (const char* companion : {"-wal", "-shm"}) {
    std::string from = dir + "/" + stem + ".db" + companion;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, dir + "/" + name + companion, ec);
    if (ec) return fail("cannot move the damaged mail store's " + std::string(companion + 1) + " file aside: " + ec.message());
  }
  return name;
}

}  // namespace qp::sidecar
