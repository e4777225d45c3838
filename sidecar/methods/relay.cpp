// The image relay's availability.
#include <cctype>
#include <string>
#include <string_view>

#include "methods/method_table.h"
#include "methods/params.h"

namespace qp::sidecar {
namespace {

// An https address with a host; the relay is never probed over anything else.
bool is_https_endpoint(const std::string& url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  char first = url[kScheme.size()];
  return first != '/' && first != '?' && first != '#';
}

// relay.check {url} → {up}. This engine has no network to probe with: the relay
// counts as up unless the settings key "relay" holds {"up": false}, which lets
// tests and demos take it down.
MethodResult relay_check(MethodContext& ctx, const nlohmann::json& params) {
  auto url = string_param(params, "url");
  if (!url.ok()) return fail(url.error());
  if (!is_https_endpoint(*url)) return nlohmann::json{{"up", false}};
  bool up = ctx.store.run([](Database& db) {
    auto stmt = db.prepare("SELECT value FROM settings WHERE key = 'relay'");
    if (!stmt.step()) return true;
    auto value = nlohmann::json::parse(stmt.text(0), nullptr, false);
    return !(value.is_object() && value.value("up", true) == false);
  });
  return nlohmann::json{{"up", up}};
}

}  // namespace

void add_relay_methods(MethodTable& table) { table.add("relay.check", relay_check); }

}  // namespace qp::sidecar
