/*
 * Tests for the agenda items the page sends to the tray. read_agenda_items turns a JSON array into
 * AgendaItem variants or fails with a reason. agenda_item_json writes one item back in the shape
 * the reader accepts. same_agenda_item compares two items, judging an event's start as a number.
 * agenda_changed uses those comparisons, together with the on flag, to decide whether a stored
 * TrayAgendaState differs from new input.
 */
#include "presence/agenda.h"

#include <gtest/gtest.h>

namespace qp::presence {
namespace {

using nlohmann::json;

TEST(AgendaReader, ReadsEveryKind) {
  auto items = read_agenda_items(json::parse(R"([
    {"kind":"note","label":"Today"},
    {"kind":"event","label":"9:00 Standup","start":1700000000000},
    {"kind":"join","label":"Join","url":"https://meet.test/x"},
    {"kind":"copy","label":"Copy link","url":"https://meet.test/x"},
    {"kind":"separator"}
  ])"));
  // Streaming items.error() into the assertion prints the reader's reason whenever the read fails.
  ASSERT_TRUE(items.ok()) << items.error();
  ASSERT_EQ(items->size(), 5u);
  EXPECT_EQ(std::get<AgendaNote>((*items)[0]).label, "Today");
  const auto& e = std::get<AgendaEvent>((*items)[1]);
  EXPECT_EQ(e.label, "9:00 Standup");
  // The start value needs more than 32 bits, so this checks that it comes back as the full 64-bit
  // number.
  EXPECT_EQ(e.start, 1700000000000);
  // The extra parentheses keep the comma inside the braced AgendaJoin from splitting the macro's
  // arguments.
  EXPECT_EQ(std::get<AgendaJoin>((*items)[2]), (AgendaJoin{"Join", "https://meet.test/x"}));
  EXPECT_EQ(std::get<AgendaCopy>((*items)[3]), (AgendaCopy{"Copy link", "https://meet.test/x"}));
  EXPECT_TRUE(std::holds_alternative<AgendaSeparator>((*items)[4]));
}

// Keys a kind does not use are ignored (colour on a note, label and start on a separator), and key
// order does not matter. A label is kept byte for byte with its blanks, an empty label is
// accepted, and a start may be negative and fractional.
TEST(AgendaReader, AcceptsLooseButValidItems) {
  auto items = read_agenda_items(json::parse(R"([
    {"label":"  spaced _x_ ","kind":"note","colour":"red"},
    {"kind":"event","label":"","start":-1.25},
    {"kind":"separator","label":"ignored","start":"ignored"}
  ])"));
  ASSERT_TRUE(items.ok()) << items.error();
  EXPECT_EQ(std::get<AgendaNote>((*items)[0]).label, "  spaced _x_ ");
  EXPECT_EQ(std::get<AgendaEvent>((*items)[1]).start, -1.25);
  EXPECT_TRUE(std::holds_alternative<AgendaSeparator>((*items)[2]));
  // An empty array is a valid, empty agenda.
  EXPECT_TRUE(read_agenda_items(json::array()).ok());
}

// Each reason names the first failing item by its zero-based index, then the field and the JSON
// type found. In the last case a valid separator and a valid note come before the bad event, so
// the index is 2. The "Note" case shows that kind matching is case-sensitive.
TEST(AgendaReader, RejectsWithAReasonNamingTheProblem) {
  struct Case {
    const char* items;
    const char* reason;
  };
  for (auto [items, reason] : std::vector<Case>{
           {R"({"kind":"note","label":"x"})", "invalid type: object, expected an array of agenda items"},
           {R"(null)", "invalid type: null, expected an array of agenda items"},
           {R"(["note"])", "item 0: invalid type: string, expected an agenda item object"},
           {R"([["note","x"]])", "item 0: invalid type: array, expected an agenda item object"},
           {R"([{"label":"x"}])", "item 0: missing field `kind`"},
           {R"([{"kind":1}])", "item 0: invalid type for `kind`: number, expected a string"},
           {R"([{"kind":"Note","label":"x"}])",
            "item 0: unknown kind \"Note\", expected one of `note`, `event`, `join`, `copy`, `separator`"},
           {R"([{"kind":"note"}])", "item 0: missing field `label` for kind `note`"},
           {R"([{"kind":"note","label":null}])", "item 0: invalid type for `label` of kind `note`: null, expected a string"},
           {R"([{"kind":"event","label":"x"}])", "item 0: missing field `start` for kind `event`"},
           {R"([{"kind":"event","label":"x","start":"1700000000000"}])",
            "item 0: invalid type for `start` of kind `event`: string, expected a number"},
           {R"([{"kind":"join","label":"x"}])", "item 0: missing field `url` for kind `join`"},
           {R"([{"kind":"copy","label":"x","url":5}])", "item 0: invalid type for `url` of kind `copy`: number, expected a string"},
           {R"([{"kind":"separator"},{"kind":"note","label":"ok"},{"kind":"event","label":"x","start":true}])",
            "item 2: invalid type for `start` of kind `event`: boolean, expected a number"},
       }) {
    auto read = read_agenda_items(json::parse(items));
    ASSERT_FALSE(read.ok()) << items;
    EXPECT_EQ(read.error(), reason) << items;
  }
}

// nlohmann::json keeps object keys sorted, so each dump lists kind, then label, then start or url;
// the expected text relies on that order.
TEST(AgendaJson, WritesWhatTheReaderReads) {
  std::vector<AgendaItem> items = {AgendaNote{"n"}, AgendaEvent{"e", 1.5}, AgendaJoin{"j", "https://x.test"},
                                   AgendaCopy{"c", "u"}, AgendaSeparator{}};
  json array = json::array();
  for (const auto& item : items) array.push_back(agenda_item_json(item));
  EXPECT_EQ(array.dump(),
            R"([{"kind":"note","label":"n"},{"kind":"event","label":"e","start":1.5},)"
            R"({"kind":"join","label":"j","url":"https://x.test"},{"kind":"copy","label":"c","url":"u"},)"
            R"({"kind":"separator"}])");
  auto back = read_agenda_items(array);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back->size(), items.size());
  // The round trip is checked with same_agenda_item, so an event's start is judged as a number and
  // not by its JSON form.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_TRUE(same_agenda_item((*back)[i], items[i])) << i;
}

TEST(AgendaComparison, ItemEquality) {
  struct Case {
    AgendaItem a, b;
    bool same;
  };
  // An integer 5 and a double 5.0 count as the same start. A differing label, url or kind makes
  // two items differ, even a join and a copy with equal fields. A separator differs from a note
  // with an empty label.
  for (const auto& [a, b, same] : std::vector<Case>{
           {AgendaEvent{"e", 5}, AgendaEvent{"e", 5.0}, true},
           {AgendaEvent{"e", 5}, AgendaEvent{"e", 6}, false},
           {AgendaEvent{"e", 5}, AgendaEvent{"f", 5}, false},
           {AgendaEvent{"e", "5"}, AgendaEvent{"e", "5"}, false},  // a start that is no number never equals
           {AgendaEvent{"e", nullptr}, AgendaEvent{"e", nullptr}, false},
           {AgendaNote{"n"}, AgendaNote{"n"}, true},
           {AgendaNote{"n"}, AgendaNote{"N"}, false},
           {AgendaJoin{"j", "u"}, AgendaJoin{"j", "v"}, false},
           {AgendaJoin{"j", "u"}, AgendaCopy{"j", "u"}, false},
           {AgendaCopy{"c", "u"}, AgendaCopy{"c", "u"}, true},
           {AgendaSeparator{}, AgendaSeparator{}, true},
           {AgendaSeparator{}, AgendaNote{""}, false},
       })
    EXPECT_EQ(same_agenda_item(a, b), same) << agenda_item_json(a).dump() << " vs " << agenda_item_json(b).dump();
}

// agenda_changed takes no title, so the stored "Title" cannot affect the answer. Only the on flag
// and the items, compared one by one with same_agenda_item, decide it. A longer list, a shorter
// list or one changed start each counts as a change.
TEST(AgendaComparison, ChangedByOnOrItemsButNotTitle) {
  TrayAgendaState stored{{AgendaNote{"n"}, AgendaEvent{"e", 5}}, "Title", true};
  EXPECT_FALSE(agenda_changed(stored, true, {AgendaNote{"n"}, AgendaEvent{"e", 5.0}}));
  EXPECT_TRUE(agenda_changed(stored, false, stored.items));
  EXPECT_TRUE(agenda_changed(stored, true, {AgendaNote{"n"}}));
  EXPECT_TRUE(agenda_changed(stored, true, {AgendaNote{"n"}, AgendaEvent{"e", 5}, AgendaSeparator{}}));
  EXPECT_TRUE(agenda_changed(stored, true, {AgendaNote{"n"}, AgendaEvent{"e", 6}}));
  // A default TrayAgendaState is off with no items, so turning it on with no items is a change,
  // while staying off is not.
  EXPECT_TRUE(agenda_changed(TrayAgendaState{}, true, {}));
  EXPECT_FALSE(agenda_changed(TrayAgendaState{}, false, {}));
}

}  // namespace
}  // namespace qp::presence
