/*
 * Tests set_tray_agenda and set_tray_unread against a fake application and tray. The TrayFeed
 * fixture builds the tray before each test from state loaded out of an empty directory, so the
 * tray starts with only the fixed entries. The TrayFeedWithoutTray tests skip that build. The fake
 * tray counts set_menu, set_title and set_icon calls and can be made to fail. This lets the tests
 * tell a rebuild from a title-only update and check what is stored after a failure.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "presence/presence.h"
#include "presence/test_files.h"

namespace qp::presence {
namespace {

using platform::MenuEntry;
using platform::fake::FakeApp;
using platform::fake::FakeTray;

class TrayFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    state = load_presence(dir.path());
    app.states().manage(state);
    ASSERT_TRUE(build_tray(app, *state).ok());
    tray = app.fake_tray("main");
  }
  Status send(bool on, std::optional<std::string> title, std::vector<AgendaItem> items) {
    return set_tray_agenda(app, *state, on, std::move(title), std::move(items));
  }
  TrayAgendaState stored() {
    std::lock_guard lock(state->agenda_mutex);
    return state->agenda;
  }
  // The agenda entries the menu shows, by text.
  std::vector<std::string> shown() {
    std::vector<std::string> texts;
    for (const auto& e : tray->menu()) {
      // Stops at the first fixed entry, so the separator that closes the agenda is included and an
      // agenda that is off yields an empty list.
      if (e.id == "open") break;
      texts.push_back(e.kind == MenuEntry::Kind::Separator ? "---" : e.text);
    }
    return texts;
  }
  testing::TempDir dir;
  FakeApp app;
  std::shared_ptr<PresenceState> state;
  std::shared_ptr<FakeTray> tray;
};

// Three items: a note at 0, an event at 1 and a join link at 2, which is why tests read items[1]
// for the start and choose agenda:1.
std::vector<AgendaItem> day(double start = 1000, std::string label = "9:00 Standup") {
  return {AgendaNote{"Today"}, AgendaEvent{std::move(label), start}, AgendaJoin{"Join", "https://meet.test/x"}};
}

// The second send equals the first, so it is stored without set_menu but the title is still set:
// one menu build, two title calls.
TEST_F(TrayFeed, SameAgendaTwiceBuildsTheMenuOnce) {
  ASSERT_TRUE(send(true, "Standup in 5 min", day()).ok());
  ASSERT_TRUE(send(true, "Standup in 5 min", day()).ok());
  EXPECT_EQ(tray->set_menu_calls, 1);
  EXPECT_EQ(tray->set_title_calls, 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Today", "9:00 Standup", "Join", "---"}));
  EXPECT_EQ(tray->title(), "Standup in 5 min");
}

// Each case first sends day() so the next send is compared against it, and only that next send's
// set_menu calls count; an integer start equal to the double start is no change.
TEST_F(TrayFeed, WhatCountsAsAChange) {
  struct Case {
    const char* name;
    std::vector<AgendaItem> next;
    bool rebuilt;
  };
  for (const auto& [name, next, rebuilt] : std::vector<Case>{
           {"same", day(), false},
           {"start_as_integer", {AgendaNote{"Today"}, AgendaEvent{"9:00 Standup", 1000}, AgendaJoin{"Join", "https://meet.test/x"}}, false},
           {"label_only", day(1000, "9:00 Stand-up"), true},
           {"start_only", day(1001), true},
           {"one_item_fewer", {AgendaNote{"Today"}, AgendaEvent{"9:00 Standup", 1000}}, true},
       }) {
    ASSERT_TRUE(send(true, std::nullopt, day()).ok());
    int before = tray->set_menu_calls;
    ASSERT_TRUE(send(true, std::nullopt, next).ok());
    EXPECT_EQ(tray->set_menu_calls - before, rebuilt ? 1 : 0) << name;
  }
}

TEST_F(TrayFeed, TitleOnlyChangeSetsTheTitleWithoutRebuilding) {
  ASSERT_TRUE(send(true, "In 10 min", day()).ok());
  ASSERT_TRUE(send(true, "In 5 min", day()).ok());
  EXPECT_EQ(tray->set_menu_calls, 1);
  EXPECT_EQ(tray->title(), "In 5 min");
  EXPECT_EQ(stored().title, "In 5 min");
}

// Switching off sends no items, so the menu shrinks to the four fixed entries and the title is
// cleared; on, off, on gives three set_menu calls.
TEST_F(TrayFeed, SwitchingOffAndOnAgainRebuildsEachTime) {
  ASSERT_TRUE(send(true, "T", day()).ok());
  ASSERT_TRUE(send(false, std::nullopt, {}).ok());
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(tray->menu().size(), 4u);
  EXPECT_FALSE(tray->title());
  ASSERT_TRUE(send(true, "T", day()).ok());
  EXPECT_EQ(tray->set_menu_calls, 3);
  EXPECT_EQ(shown().size(), 4u);
}

// The title sent while off is stored but not passed to set_title; switching on shows the title
// sent with that call.
TEST_F(TrayFeed, TitleSentWhileOffIsStoredButNotShown) {
  ASSERT_TRUE(send(false, "Hidden", day()).ok());
  EXPECT_FALSE(tray->title());
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(stored().title, "Hidden");
  ASSERT_TRUE(send(true, "Shown", day()).ok());
  EXPECT_EQ(tray->title(), "Shown");
}

// With set_menu failing, neither the new items nor the new title are stored, so agenda:1 still
// emits the old start 1000; the identical agenda sent again counts as changed and rebuilds.
TEST_F(TrayFeed, FailedRebuildKeepsTheOldAgendaSoTheSameOneRetries) {
  ASSERT_TRUE(send(true, "Old", day(1000)).ok());
  tray->fail_set_menu = true;
  auto failed = send(true, "New", day(2000));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "menu failed");
  // The stored agenda is still the one the menu shows, and choices act on it.
  EXPECT_EQ(std::get<AgendaEvent>(stored().items[1]).start, 1000);
  EXPECT_EQ(stored().title, "Old");
  tray->choose("agenda:1");
  ASSERT_EQ(app.emitted().size(), 1u);
  EXPECT_EQ(app.emitted()[0].payload, 1000);

  tray->fail_set_menu = false;
  int before = tray->set_menu_calls;
  ASSERT_TRUE(send(true, "New", day(2000)).ok());
  EXPECT_EQ(tray->set_menu_calls, before + 1);
  EXPECT_EQ(std::get<AgendaEvent>(stored().items[1]).start, 2000);
  EXPECT_EQ(tray->title(), "New");
}

// The switch fails at set_menu, so on stays false and the identical send that follows is again a
// switch that rebuilds.
TEST_F(TrayFeed, FailedRebuildWhenSwitchingOnRetriesToo) {
  tray->fail_set_menu = true;
  ASSERT_FALSE(send(true, "T", day()).ok());
  EXPECT_FALSE(stored().on);
  tray->fail_set_menu = false;
  ASSERT_TRUE(send(true, "T", day()).ok());
  EXPECT_TRUE(stored().on);
  EXPECT_EQ(shown().size(), 4u);
}

// set_title runs after the agenda is stored, so its error is returned while the new menu and on
// flag remain.
TEST_F(TrayFeed, FailedTitleIsAnsweredButTheAgendaIsStored) {
  tray->fail_set_title = true;
  auto failed = send(true, "T", day());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "title failed");
  EXPECT_TRUE(stored().on);
  EXPECT_EQ(shown().size(), 4u);
}

// Switching on first creates the tray from the still-off stored agenda, then rebuilds it: three
// items, a separator and four fixed entries make eight, with the label unescaped.
TEST(TrayFeedWithoutTray, SwitchingOnMakesTheTrayWithTheAgenda) {
  testing::TempDir dir;
  FakeApp app;
  auto state = load_presence(dir.path());
  app.states().manage(state);
  ASSERT_TRUE(set_tray_agenda(app, *state, true, "T", day(1000, "9:00 _Standup_ & <b>")).ok());
  auto tray = app.fake_tray("main");
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->menu().size(), 8u);
  EXPECT_EQ(tray->menu()[1], MenuEntry::item("agenda:1", "9:00 _Standup_ & <b>"));
  EXPECT_EQ(tray->title(), "T");
}

// Neither a registered state nor a tray exists; the agenda is stored anyway and the call succeeds.
TEST(TrayFeedWithoutTray, NoTrayAndNoSwitchIsNoFailure) {
  testing::TempDir dir;
  FakeApp app;
  auto state = load_presence(dir.path());
  ASSERT_TRUE(set_tray_agenda(app, *state, false, "T", day()).ok());
  EXPECT_FALSE(app.fake_tray("main"));
  EXPECT_EQ(state->agenda.items.size(), 3u);
  EXPECT_EQ(state->agenda.title, "T");
}

// The creation error is returned, but the agenda is stored first, so a later build_tray shows all
// eight entries and the title.
TEST(TrayFeedWithoutTray, TrayCreationFailureIsAnsweredAndTheAgendaStored) {
  testing::TempDir dir;
  FakeApp app;
  auto state = load_presence(dir.path());
  app.states().manage(state);
  app.create_tray_error = "no tray";
  auto failed = set_tray_agenda(app, *state, true, "T", day());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no tray");
  EXPECT_TRUE(state->agenda.on);
  // A tray made later shows the stored agenda.
  app.create_tray_error.clear();
  ASSERT_TRUE(build_tray(app, *state).ok());
  EXPECT_EQ(app.fake_tray("main")->menu().size(), 8u);
  EXPECT_EQ(app.fake_tray("main")->title(), "T");
}

// Icon calls trace as 0 to 0 none, 0 to 3 one, 3 to 5 none, 5 to 0 two, 0 to 0 none, 0 to the
// uint32 maximum three, then to 1 none.
TEST_F(TrayFeed, UnreadResetsTheImageOnlyWhenCrossingZero) {
  std::vector<int> icon_calls;
  for (uint32_t count : {0u, 3u, 5u, 0u, 0u, 4294967295u, 1u}) {
    set_tray_unread(app, *state, count);
    icon_calls.push_back(tray->set_icon_calls);
  }
  EXPECT_EQ(icon_calls, (std::vector<int>{0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(state->unread, 1u);
}

// The count is stored even with no tray and no registered state.
TEST(TrayFeedWithoutTray, UnreadWithoutTrayIsStored) {
  testing::TempDir dir;
  FakeApp app;
  auto state = load_presence(dir.path());
  set_tray_unread(app, *state, 7);
  EXPECT_EQ(state->unread, 7u);
}

}  // namespace
}  // namespace qp::presence
