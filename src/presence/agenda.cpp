// The tray agenda's items: their JSON form, the strict reader, and comparison.
#include "presence/agenda.h"

#include <array>

namespace qp::presence {

namespace {

using Json = nlohmann::json;

constexpr std::array<const char*, 5> kKinds = {"note", "event", "join", "copy", "separator"};

std::string quoted(const std::string& text) { return Json(text).dump(); }

// The one field `key` of kind `kind`, of the JSON type that `is_type` accepts.
Result<const Json*> field(const Json& object, const char* kind, const char* key, bool (Json::*is_type)() const noexcept,
                          const char* expected) {
  auto it = object.find(key);
  if (it == object.end()) return fail(std::string("missing field `") + key + "` for kind `" + kind + "`");
  if (!((*it).*is_type)())
    return fail(std::string("invalid type for `") + key + "` of kind `" + kind + "`: " + it->type_name() +
                ", expected " + expected);
  return &*it;
}

Result<std::string> text_field(const Json& object, const char* kind, const char* key) {
  auto value = field(object, kind, key, &Json::is_string, "a string");
  if (!value) return fail(value.error());
  return (*value)->get<std::string>();
}

Result<AgendaItem> read_item(const Json& element) {
  if (!element.is_object())
    return fail(std::string("invalid type: ") + element.type_name() + ", expected an agenda item object");
  auto kind_entry = element.find("kind");
  if (kind_entry == element.end()) return fail("missing field `kind`");
  if (!kind_entry->is_string())
    return fail(std::string("invalid type for `kind`: ") + kind_entry->type_name() + ", expected a string");
  const auto& kind = kind_entry->get_ref<const std::string&>();

  if (kind == "note") {
    auto label = text_field(element, "note", "label");
    if (!label) return fail(label.error());
    return AgendaItem{AgendaNote{std::move(*label)}};
  }
  if (kind == "event") {
    auto label = text_field(element, "event", "label");
    if (!label) return fail(label.error());
    auto start = field(element, "event", "start", &Json::is_number, "a number");
    if (!start) return fail(start.error());
    return AgendaItem{AgendaEvent{std::move(*label), **start}};
  }
  if (kind == "join" || kind == "copy") {
    const char* name = kind == "join" ? "join" : "copy";
    auto label = text_field(element, name, "label");
    if (!label) return fail(label.error());
    auto url = text_field(element, name, "url");
    if (!url) return fail(url.error());
    if (kind == "join") return AgendaItem{AgendaJoin{std::move(*label), std::move(*url)}};
    return AgendaItem{AgendaCopy{std::move(*label), std::move(*url)}};
  }
  // A separator has no fields; whatever else the object holds is ignored.
  if (kind == "separator") return AgendaItem{AgendaSeparator{}};

  std::string known;
  for (const char* k : kKinds) known += std::string(known.empty() ? "" : ", ") + "`" + k + "`";
  return fail("unknown kind " + quoted(kind) + ", expected one of " + known);
}

bool same_start(const Json& a, const Json& b) {
  return a.is_number() && b.is_number() && a.get<double>() == b.get<double>();
}

}  // namespace

Result<std::vector<AgendaItem>> read_agenda_items(const Json& items) {
  if (!items.is_array())
    return fail(std::string("invalid type: ") + items.type_name() + ", expected an array of agenda items");
  std::vector<AgendaItem> out;
  out.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    auto item = read_item(items[i]);
    if (!item) return fail("item " + std::to_string(i) + ": " + item.error());
    out.push_back(std::move(*item));
  }
  return out;
}

Json agenda_item_json(const AgendaItem& item) {
  struct Writer {
    Json operator()(const AgendaNote& n) const { return {{"kind", "note"}, {"label", n.label}}; }
    Json operator()(const AgendaEvent& e) const { return {{"kind", "event"}, {"label", e.label}, {"start", e.start}}; }
    Json operator()(const AgendaJoin& j) const { return {{"kind", "join"}, {"label", j.label}, {"url", j.url}}; }
    Json operator()(const AgendaCopy& c) const { return {{"kind", "copy"}, {"label", c.label}, {"url", c.url}}; }
    Json operator()(const AgendaSeparator&) const { return {{"kind", "separator"}}; }
  };
  return std::visit(Writer{}, item);
}

bool same_agenda_item(const AgendaItem& a, const AgendaItem& b) {
  if (a.index() != b.index()) return false;
  if (auto* ea = std::get_if<AgendaEvent>(&a)) {
    const auto& eb = std::get<AgendaEvent>(b);
    return ea->label == eb.label && same_start(ea->start, eb.start);
  }
  if (auto* na = std::get_if<AgendaNote>(&a)) return *na == std::get<AgendaNote>(b);
  if (auto* ja = std::get_if<AgendaJoin>(&a)) return *ja == std::get<AgendaJoin>(b);
  if (auto* ca = std::get_if<AgendaCopy>(&a)) return *ca == std::get<AgendaCopy>(b);
  return true;  // two separators
}

bool agenda_changed(const TrayAgendaState& stored, bool on, const std::vector<AgendaItem>& items) {
  if (stored.on != on) return true;
  if (stored.items.size() != items.size()) return true;
  for (size_t i = 0; i < items.size(); ++i)
    if (!same_agenda_item(stored.items[i], items[i])) return true;
  return false;
}

}  // namespace qp::presence
