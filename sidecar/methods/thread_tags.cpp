// What the user files threads under: tags, added by name and removed by id,
// and categories chosen by hand (which sorting again leaves alone).
#include "methods/categories.h"
#include "methods/thread_batch.h"
#include "protocol/shown_input.h"

namespace qp::sidecar {
namespace {

constexpr size_t kMaxTagName = 100;

// {threadIds, name} → {label: the tag as stored, tags: every tag}.
MethodResult threads_tag(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto raw = string_param(params, "name");
  if (!raw) return fail(raw.error());
  std::string name = trimmed_text(*raw);
  if (name.empty()) return fail("a tag needs a name");
  if (name.size() > kMaxTagName) return fail("a tag name can be at most 100 characters long");
  nlohmann::json label;
  auto changed = change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
    if (label.is_null()) label = tag_named(db, name);
    add_thread_tag(db, id, label["id"]);
  });
  if (!changed) return fail(changed.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    // None of the ids was stored: the tag is still made, as the user asked for it by name.
    if (label.is_null()) {
      Transaction tx(db);
      label = tag_named(db, name);
      tx.commit();
    }
    return nlohmann::json{{"label", label}, {"tags", tag_list(db)}};
  });
}

// {threadIds, labelId}: the tag leaves the threads; the tag itself stays.
MethodResult threads_untag(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto tag = string_param(params, "labelId");
  if (!tag) return fail(tag.error());
  return change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) { remove_thread_tag(db, id, *tag); });
}

Result<std::string> category_param(MethodContext& ctx, const nlohmann::json& params) {
  auto category = string_param(params, "category");
  if (!category) return fail(category.error());
  bool known = ctx.store.run([&](Database& db) { return category_known(db, *category); });
  if (!known) return fail("there is no category " + shown_input(*category));
  return *category;
}

MethodResult thread_categorize(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = one_thread_param(params);
  if (!ids) return fail(ids.error());
  auto category = category_param(ctx, params);
  if (!category) return fail(category.error());
  return change_threads(ctx, *ids, true,
                        [&](Database& db, const std::string& id) { set_thread_category(db, id, *category, true); });
}

MethodResult threads_categorize(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto category = category_param(ctx, params);
  if (!category) return fail(category.error());
  return change_threads(ctx, *ids, false,
                        [&](Database& db, const std::string& id) { set_thread_category(db, id, *category, true); });
}

}  // namespace

void add_thread_tag_methods(MethodTable& table) {
  table.add("threads.tag", threads_tag);
  table.add("threads.untag", threads_untag);
  table.add("thread.categorize", thread_categorize);
  table.add("threads.categorize", threads_categorize);
}

}  // namespace qp::sidecar
