// The main note in its notebook: the tabs of the known categories and the saved or requested one,
// the quest rows under their headings, the progress log, the quest details (deadline, points,
// mira), the top page, the close with its record, the picture's loads and the page turn; and over
// the sample content the note opened from the field on a new game's first quest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/vrx_hash.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "notemenu/main/notemenu_main_note.h"
#include "notemenu/main/notemenu_main_note_list.h"
#include "notemenu/notemenu_note_menu.h"
#include "notemenu/notemenu_quest_manager.h"
#include "quest/quest_record.h"
#include "savedata/savedata_manager.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_main_note_test {
namespace {

using table_test::Row;
using tenvo::notemenu::MainNote;
using tenvo::notemenu::MainNoteMemory;
using tenvo::notemenu::NoteMenu;
using namespace notemenu_test;

// Byte offset of the main note's record in the play data. The record holds a byte that is 1 once
// written, the category byte, two unused bytes and the quest id as an int32 at offset 4.
constexpr uint32_t kRecordOffset = 2045480;

// One quest as a test states it. It is filled by position, so the order of the fields matters, and
// trailing fields left out take their defaults.
struct Quest {
  uint16_t id;
  uint16_t category;
  uint8_t state;
  // Kind 2 puts a quest under the main heading and 0 under the sub heading. The tests use 1 for a
  // quest that is not listed.
  uint16_t kind = 0;
  uint8_t points = 0;
  int32_t mira = 0;
  // With 1 here the points and the mira stay hidden until the quest is reported.
  uint32_t rewardFlags = 0;
  // A deadline flag of 0 counts as already set. The short flag is looked at before the middle one:
  // 0 gives a short deadline whatever the middle flag holds, and 600 with a middle flag of 0 gives
  // a middle one while 600 is clear.
  uint16_t shortFlag = 0;
  uint16_t middleFlag = 0;
};
// Step 0 is the quest's summary and the later steps are lines of its progress log. A later step is
// shown only when it has been reached and its scenario flag is set.
struct Text {
  uint16_t quest;
  uint16_t step;
  std::string line;
  uint16_t flag = 0;
  std::string picture = "";
};

// Builds the page's layout as JSON text. The page looks its items up by name and parent, so both
// must match what it asks for. Names such as info_texts, text and BP occur under more than one
// parent.
std::string MainLayout() {
  std::string top;
  for (const char* name : {"affiliation", "rank"}) top += (top.empty() ? "" : ", ") + Node(kText, name);
  for (const char* name : {"completed_request", "BP", "wins_count", "enemy_defeat_count"}) top += ", " + Node(kNumber, name);
  std::string info;
  for (const char* name : {"title", "important", "client", "deadline_none", "deadline", "mira", "mira_none", "BP_none",
                           "situation"}) {
    info += (info.empty() ? "" : ", ") + Node(kText, name);
  }
  // The points stand at x 528, the place they keep without a bonus. The details test expects them
  // at 515 once add_bp is shown beside them.
  info += ", " + Node(kNumber, "mira_value") + ", " + Node(kNumber, "BP", "", 528) + ", " +
          Node(kNull, "add_bp", Node(kNumber, "add"));
  const std::string record =
      Node(kNull, "record_list",
           Node(kNull, "items") + ", " +
               Node(kNull, "scroll_bar", Node(kSprite, "bar") + ", " + Node(kSprite, "cursor", Node(kSprite, "scroll_keyhelp"))) +
               ", " + Node(kNull, "scroll_area") + ", " + Node(kNull, "item_template", Node(kText, "text"), 0, 0, true));
  // The stamp and the report comment start hidden, as they belong to a reported quest only.
  const std::string quest = Node(kNull, "quest_contents",
                                 Node(kNull, "info_texts", info) + ", " + Node(kText, "summary") + ", " +
                                     Node(kSprite, "stamp", "", 0, 0, true) + ", " +
                                     Node(kText, "report_comment", "", 0, 0, true) + ", " + record);
  const std::string base = Node(kNull, "note_base",
                                Node(kNull, "base_lines", Node(kSprite, "ruled_line_00")) + ", " +
                                    Node(kSprite, "bracer_badge_0", "", 0, 0, true) + ", " +
                                    Node(kSprite, "bracer_badge_1", "", 0, 0, true));
  std::string list = ListRootJson(Node(kSprite, "mark", "", 0, 0, true));
  // The heading template beside the row template.
  const std::string heading = Node(kNull, "separate_template", Node(kSprite, "sprite") + ", " + Node(kText, "text"), 0, 0, true);
  // The heading template is spliced in just before the tab_root node, found by its exact text. If
  // the list's JSON were written differently, find would return npos and insert would throw.
  list.insert(list.find(R"({"type": )" + std::string(kNull) + R"(, "name": "tab_root")"), heading + ", ");
  std::vector<std::string> clips = PageTurnClips();
  clips.push_back("note_in");
  clips.push_back("note_out");
  return LayoutJson(base + ", " + Node(kNull, "top_page_contents", Node(kNull, "info_texts", top) + ", " + Node(kText, "history")) +
                        ", " + quest + ", " + Node(kSprite, "picture") + ", " + list,
                    clips, 0.5f);
}

class MainNoteTest : public NotePageFixture {
 protected:
  void SetUp() override {
    NotePageFixture::SetUp();
    // The page and the static helpers of MainNote read the quests through this instance, so it is
    // set before any page opens.
    tenvo::quest::Manager::SetInstance(&quests_);
    LoadSoundEffects({10002, 10004, 10029, 40386});
    WritePageLayout(MainNote::kLayoutPath, MainLayout());
  }
  void DestroyPages() override {
    // The pages go first, while the quest manager they read is still set.
    NotePageFixture::DestroyPages();
    tenvo::quest::Manager::SetInstance(nullptr);
  }
  // Tabs of the categories; title and text rows; the states and the steps given.
  void LoadQuests(const std::vector<uint8_t>& categories, const std::vector<Quest>& quests,
                  const std::vector<Text>& texts = {}, const std::vector<Row>& ranks = {}) {
    std::vector<Row> tabs;
    for (uint8_t id : categories) tabs.push_back(Row().U8(0, id).Str(8, "tab " + std::to_string(id)).Str(16, "ruby"));
    LoadSections(tenvo::datatable::kHolderNoteMenu, {{"NoteMainCategory", 24, tabs, {}}});
    std::vector<Row> titles;
    for (const Quest& q : quests) {
      // The numbers are byte offsets into the table's row. They have to agree with the row layout
      // the game reads and stay within the 104 bytes given for QuestTitle below.
      titles.push_back(Row()
                           .U16(0, q.id)
                           .U16(2, q.kind)
                           .Str(8, "quest " + std::to_string(q.id))
                           .Str(16, "client")
                           .U32(24, q.rewardFlags)
                           .U8(40, q.points)
                           .I32(44, q.mira)
                           .U16(60, q.middleFlag)
                           .U16(62, q.shortFlag)
                           .I32(68, 1)
                           .U16(74, q.category)
                           .Str(88, "thanks"));
      // An id without a record still gets its title row but no state. The assignment replaces the
      // whole state and does not add to it.
      if (tenvo::quest::QuestRecord* record = quests_.quests.Find(q.id)) record->state = q.state;
    }
    std::vector<Row> textRows;
    for (const Text& t : texts) {
      Row row;
      row.U16(0, t.quest).U16(2, t.step).Str(8, t.line).U16(16, t.flag);
      // A step without a picture leaves the cell unset, so the page sees a row with no picture
      // name.
      if (!t.picture.empty()) row.Str(24, t.picture);
      textRows.push_back(row);
    }
    LoadSections(tenvo::datatable::kHolderQuest,
                 {{"QuestRank", 24, ranks, {}}, {"QuestTitle", 104, titles, {}}, {"QuestText", 32, textRows, {}}});
  }
  // With -1 no quest is requested, and the page falls back on the saved record, or on the top page
  // when there is none.
  MainNote* Open(int32_t quest = -1) { return OpenPage<MainNote>(NoteMenu::kTypeMain, quest); }
  MainNote* Page() const { return FindPage<MainNote>(); }
  // Valid only while the page is open, since neither the page nor its list is checked for null.
  MainNote::ListMenu& List() const { return *Page()->GetList(); }
  vrx::ui::Item* Find(const char* name) const { return tenvo::notemenu::NoteFind(Page()->GetLayout(), name); }
  // The search goes down one parent at a time, because info_texts exists both here and on the top
  // page, and BP is a name on both.
  vrx::ui::Item* Info(const char* name) const {
    return tenvo::notemenu::NoteChild(tenvo::notemenu::NoteChild(Find("quest_contents"), "info_texts"), name);
  }
  vrx::ui::Item* TopInfo(const char* name) const {
    return tenvo::notemenu::NoteChild(tenvo::notemenu::NoteChild(Find("top_page_contents"), "info_texts"), name);
  }
  std::vector<int32_t> TabCategories() const {
    std::vector<int32_t> ids;
    for (tenvo::ui::TabControllItem* tab : List().tabControll->tabs) ids.push_back(static_cast<MainNote::TabItem*>(tab)->categoryId);
    return ids;
  }
  // Each row: the quest id, or -1 for a heading.
  std::vector<int32_t> Rows() const {
    std::vector<int32_t> rows;
    for (tenvo::ui::ListMenuItem* row : List().rows) {
      // Headings are rows the cursor skips. The flag is tested first so that a quest id is read
      // only from a row that stands for a quest.
      const bool heading = (row->flags & tenvo::ui::ListMenuItem::kFlagSkipped) != 0;
      rows.push_back(heading ? -1 : static_cast<MainNote::ListItemBase*>(row)->quest);
    }
    return rows;
  }
  void Press(int32_t pad) {
    Pad(pad, kFresh);
    Frame();
  }

  tenvo::quest::Manager quests_;
};

using tenvo::quest::kQuestCleared;
using tenvo::quest::kQuestReported;
using tenvo::quest::kQuestStarted;
constexpr uint8_t kAccepted = tenvo::quest::kQuestAccepted;

TEST_F(MainNoteTest, KnownCategoriesGetTabsAndTheRowsStandUnderTheirHeadings) {
  // Category 1 has only an unknown and an unlisted quest; category 2 a main quest then two sub
  // quests; an id of 256 is never listed.
  LoadQuests({0, 1, 2}, {{1, 1, 0}, {2, 1, kQuestStarted, 1}, {3, 2, kAccepted, 2}, {4, 2, kQuestCleared},
                         {5, 2, kQuestReported}, {256, 2, kQuestStarted}});
  // The requested quest picks the tab as well as the row. Quest 4 is in category 2, which is the
  // second tab because category 1 has nothing to list.
  MainNote* page = Open(4);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TabCategories(), (std::vector<int32_t>{0, 2}));
  // The main quest comes first under its heading, then the sub quests under theirs. Quest 4 is
  // therefore at index 3, where the cursor must stand.
  EXPECT_EQ(Rows(), (std::vector<int32_t>{-1, 3, -1, 4, 5}));
  EXPECT_EQ(List().cursorIndex, 3);
  auto headingKey = [this](int index) {
    auto* row = static_cast<MainNote::ListItemBase*>(List().rows[static_cast<uint64_t>(index)]);
    return static_cast<vrx::ui::Text*>(row->item->Find("text", 1, false))->strKeyHash;
  };
  EXPECT_EQ(headingKey(0), vrx::NameHash("TXT_NOTE_MAIN_MAIN_QUEST"));
  EXPECT_EQ(headingKey(2), vrx::NameHash("TXT_NOTE_MAIN_SUB_QUEST"));
  // The marks: cleared cell 2, reported cell 1; an accepted quest keeps the template's hidden mark.
  auto mark = [this](int index) {
    auto* row = static_cast<MainNote::ListItemBase*>(List().rows[static_cast<uint64_t>(index)]);
    return static_cast<vrx::ui::Sprite*>(row->item->Find("mark", 1, false));
  };
  EXPECT_TRUE(mark(1)->IsHidden());
  EXPECT_FLOAT_EQ(mark(3)->textureScroll.current.x, 2.0f);
  EXPECT_FLOAT_EQ(mark(4)->textureScroll.current.x, 1.0f);
  // Moving up skips the heading between the groups.
  Press(259);
  EXPECT_EQ(List().cursorIndex, 1);
  EXPECT_EQ(page->GetQuest(), 3);
  // Rows of a sub quest look the sub quests' way.
  EXPECT_FLOAT_EQ(static_cast<vrx::ui::Sprite*>(List().rows[3]->GetItem()->Find("sprite", 1, false))->textureRect.y, 1125.0f);
}

TEST_F(MainNoteTest, TheSavedCategoryOpensItsOwnTabOrTheClampedIndex) {
  // What is stored before the page opens, the saved category and quest, and the tab index and
  // cursor row expected from them.
  struct Case {
    std::vector<Quest> quests;
    uint8_t saved;
    int32_t savedQuest;
    int32_t tab;
    int32_t cursor;
  };
  // Row 0 is a heading in every case, so the first quest is at row 1. In the first case quests 1
  // and 2 are at rows 1 and 2, and the saved quest 2 gives cursor 2.
  const Case cases[] = {
      // Category 1 has no tab: saved category 2 is tab 1, and its saved quest has the cursor.
      {{{1, 2, kAccepted}, {2, 2, kAccepted}}, 2, 2, 1, 2},
      // Only tabs 0 and 1: saved category 3 opens the last tab; a quest not listed puts the cursor
      // on row 1, as does one of 256 or more.
      {{{1, 1, kAccepted}, {2, 1, kAccepted}}, 3, 7, 1, 1},
      {{{1, 1, kAccepted}, {2, 1, kAccepted}}, 1, 256, 1, 1},
  };
  for (const Case& c : cases) {
    LoadQuests({0, 1, 2, 3}, c.quests);
    // The record has to be in place before the page opens, as it is read on opening when no quest
    // is requested.
    tenvo::notemenu::StoreNoteMemory(MainNoteMemory::kRecord, MainNoteMemory{1, c.saved, {0, 0}, c.savedQuest});
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(List().tabControll->currentTab, c.tab) << int(c.saved);
    EXPECT_EQ(List().cursorIndex, c.cursor) << int(c.saved);
    // Dropping the notebook ends this case's page, so the next pass opens a new one that reads the
    // newly stored record.
    notebook_.reset();
  }
}

TEST_F(MainNoteTest, TheProgressLogShowsTheReachedStepsWithSetFlagsFromItsEnd) {
  // Flag 501 is never set, so step 2 of quest 1 stays out of the log even though the quest reaches
  // it below.
  std::vector<Text> texts = {{1, 0, "summary"}, {1, 1, "a\nb", 500}, {1, 2, "never shown", 501}, {2, 0, "summary"}};
  for (uint16_t step = 1; step <= 21; ++step) texts.push_back({2, step, "line " + std::to_string(step), 500});
  LoadQuests({0, 1}, {{1, 1, kQuestStarted}, {2, 1, kQuestStarted}}, texts);
  scripts_->SetScenarioFlag(500);
  quests_.AddQuestStep(1, 1);
  quests_.AddQuestStep(1, 2);
  // Step 21 has a row and a set flag but is not reached yet, which leaves the log at twenty lines
  // until it is added further down.
  for (uint32_t step = 1; step <= 20; ++step) quests_.AddQuestStep(2, step);
  MainNote* page = Open(1);
  ASSERT_NE(page, nullptr);
  // The page refills this one list whenever the shown quest changes, so the reference stays good
  // for the whole test.
  MainNote::RecordListMenu& log = *page->GetRecordList();
  // Step 2's flag is clear; step 1's line holds a line break.
  ASSERT_EQ(log.GetRowCount(), 2);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(log.rows[1]->GetItem()->Find("text", 1, false))->GetText(), "b");
  // The log opens on its last row, so the newest entry is in view: index 1 of two rows, and later
  // index 20 of twenty-one.
  EXPECT_EQ(log.cursorIndex, 1);
  EXPECT_TRUE(log.GetScrollBar()->IsHidden());
  // Twenty lines keep the bar hidden; the twenty-first shows it.
  Press(261);
  ASSERT_EQ(page->GetQuest(), 2);
  EXPECT_EQ(log.GetRowCount(), 20);
  EXPECT_TRUE(log.GetScrollBar()->IsHidden());
  quests_.AddQuestStep(2, 21);
  // Adding a step does not refresh the open page by itself here. Showing the same quest again
  // rebuilds the log.
  page->ShowQuest(2);
  EXPECT_EQ(log.GetRowCount(), 21);
  EXPECT_EQ(log.cursorIndex, 20);
  EXPECT_FALSE(log.GetScrollBar()->IsHidden());
}

TEST_F(MainNoteTest, TheDetailsShowTheDeadlinePointsAndMiraByTheRules) {
  // 1: short flag 0 (short); 2: a main quest (none); 3: a bonus; 4: a hidden reward not reported;
  // 5: middle flag 0 with a clear short flag (middle); 6: both flags clear (long).
  LoadQuests({0, 1}, {{1, 1, kQuestStarted, 0, 10, 500},
                      {2, 1, kQuestStarted, 2, 10, 500},
                      {3, 1, kQuestStarted, 0, 10, 500},
                      {4, 1, kQuestStarted, 0, 10, 500, 1},
                      {5, 1, kQuestStarted, 0, 10, 500, 0, 600},
                      {6, 1, kQuestStarted, 0, 10, 500, 0, 600, 601}},
             {{1, 0, "one"}, {2, 0, "two"}});
  // Only quest 3 gets bonus points. It otherwise has the same points and mira as quest 1, so the
  // moved number and the visible add_bp come from the bonus alone.
  quests_.AddBonusPoints(3, 5);
  MainNote* page = Open(1);
  ASSERT_NE(page, nullptr);
  auto* deadline = static_cast<vrx::ui::Text*>(Info("deadline"));
  EXPECT_FALSE(deadline->IsHidden());
  EXPECT_TRUE(Info("deadline_none")->IsHidden());
  EXPECT_EQ(deadline->strKeyHash, vrx::NameHash("TXT_QUEST_DEADLINE_SHORT"));
  EXPECT_FLOAT_EQ(deadline->textColor[0], 1.0f);
  EXPECT_FLOAT_EQ(deadline->textColor[1], 58.0f / 255.0f);
  EXPECT_FLOAT_EQ(Info("BP")->translation.current.x, 528.0f);
  EXPECT_TRUE(Info("add_bp")->IsHidden());
  EXPECT_EQ(static_cast<vrx::ui::Text*>(Info("situation"))->strKeyHash, vrx::NameHash("TXT_QUEST_STATE_START"));
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find("summary"))->GetText(), "one");
  page->ShowQuest(2);
  EXPECT_TRUE(Info("deadline")->IsHidden());
  EXPECT_FALSE(Info("deadline_none")->IsHidden());
  page->ShowQuest(3);
  EXPECT_FLOAT_EQ(Info("BP")->translation.current.x, 515.0f);
  EXPECT_FALSE(Info("add_bp")->IsHidden());
  // Quest 4 is only started and its reward flag is 1, so the two placeholder texts take the place
  // of the numbers.
  page->ShowQuest(4);
  for (const char* shown : {"BP_none", "mira_none"}) EXPECT_FALSE(Info(shown)->IsHidden()) << shown;
  for (const char* hidden : {"BP", "mira", "mira_value"}) EXPECT_TRUE(Info(hidden)->IsHidden()) << hidden;
  // A missing step-0 row leaves the summary empty.
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find("summary"))->GetText(), "");
  EXPECT_EQ(MainNote::GetDeadlineKind(5), 2);
  EXPECT_EQ(MainNote::GetDeadlineKind(6), 3);
  // Setting 600 turns quest 6 from long to short although 601 is still clear, which shows that the
  // short flag is decided first.
  scripts_->SetScenarioFlag(600);
  EXPECT_EQ(MainNote::GetDeadlineKind(6), 1);
  // Reported, the reward shows with the stamp and the comment.
  quests_.SetQuestState(4, kQuestReported);
  page->ShowQuest(4);
  EXPECT_FALSE(Info("BP")->IsHidden());
  EXPECT_FALSE(Find("stamp")->IsHidden());
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find("report_comment"))->GetText(), "thanks");
  EXPECT_EQ(static_cast<vrx::ui::Text*>(Info("situation"))->strKeyHash, vrx::NameHash("TXT_QUEST_STATE_REPORT"));
  // Being reported comes before the flags: the short flag of quest 4 is 0, which would otherwise
  // make its deadline kind 1.
  EXPECT_EQ(MainNote::GetDeadlineKind(4), 0);
}

TEST_F(MainNoteTest, TheTopPageShowsTheRecordAndTheCloseHookDecidesTheCloseAndItsRecord) {
  LoadHooks();
  // A rank's last cell is the points it needs. The two reported quests give 10 + 3 = 13, which
  // passes the 12 of the second row.
  const std::vector<Row> ranks = {Row().I32(0, 1).Str(8, "Ninth").U32(16, 0), Row().I32(0, 2).Str(8, "Eighth").U32(16, 12)};
  LoadQuests({0, 1}, {{1, 1, kQuestReported, 0, 10}, {2, 1, kQuestReported, 0, 3}, {3, 1, kQuestStarted}}, {}, ranks);
  // This load comes after LoadQuests, which fills the same holder with the category table alone.
  // The top page also needs the affiliation, history and badge tables.
  LoadSections(tenvo::datatable::kHolderNoteMenu,
               {{"NoteMainCategory", 24, {Row().U8(0, 0).Str(8, "top"), Row().U8(0, 1).Str(8, "quests")}, {}},
                {"NoteMainAffiliation", 16, {Row().Str(0, "first").U16(8, 700), Row().Str(0, "second").U16(8, 701)}, {}},
                {"NoteMainHistory", 16, {Row().Str(0, "h1").U16(8, 700), Row().Str(0, "h2").U16(8, 0)}, {}},
                {"NoteMainBadge", 4, {Row().U8(0, 1).U16(2, 700)}, {}}});
  // Flag 700 opens the first affiliation, the first history line and badge 1. Flag 701 stays
  // clear, and a history row with flag 0 is not shown, unlike a deadline flag of 0.
  scripts_->SetScenarioFlag(700);
  // The defeat count is capped for display: 120000 is shown as 99999. The wins count of 4 is shown
  // as it is.
  Scripts()->SetGlobalWork(87, Int(120000));
  Scripts()->SetGlobalWork(182, Int(4));
  MainNote* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetCategory(), 0);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(TopInfo("affiliation"))->GetText(), "first");
  EXPECT_STREQ(page->GetRankText(), "Eighth");
  EXPECT_EQ(MainNote::GetTotalBracerPoints(), 13u);
  // Only the two reported quests count as completed. The started third one does not.
  EXPECT_STREQ(static_cast<vrx::ui::Number*>(TopInfo("completed_request"))->text.CStr(), "2");
  EXPECT_STREQ(static_cast<vrx::ui::Number*>(TopInfo("enemy_defeat_count"))->text.CStr(), "99999");
  EXPECT_STREQ(static_cast<vrx::ui::Number*>(TopInfo("wins_count"))->text.CStr(), "4");
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find("history"))->GetText(), "h1\n");
  EXPECT_FALSE(Find("bracer_badge_1")->IsHidden());
  EXPECT_TRUE(Find("bracer_badge_0")->IsHidden());
  // The quest tab, then cancel: a hook answering 0 keeps the page, one answering 1 closes it.
  Frame();  // the next-tab button up: the strip takes it
  Press(268);
  ASSERT_EQ(page->GetQuest(), 1);
  // The hook's answer decides whether the page may close, so both answers are tried on the same
  // open page.
  SetCloseHook(0, 0);
  Action(21, kFresh);
  Frame(3);
  // The hook was called with the main note's page number, which proves the page stayed open
  // because of the answer and not because the key was missed.
  EXPECT_EQ(Work(2), MainNote::kHookPage);
  EXPECT_EQ(page->GetState(), tenvo::notemenu::kNoteMain);
  SetCloseHook(1, 1);
  // Sounds from opening, changing the tab and the refused close are dropped, so the list below
  // holds only what the accepted close plays.
  ClearSoundEffects();
  Action(21, kFresh);
  ASSERT_TRUE(RunUntilClosed<MainNote>());
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{40386});
  const uint8_t* data = save_->GetPlayData();
  int32_t quest = 0;
  // The saved bytes are read without the note's own struct, so a change to the record's layout in
  // the save shows up here. The copy avoids reading an int32 through a byte pointer.
  std::memcpy(&quest, data + kRecordOffset + 4, sizeof quest);
  EXPECT_EQ(data[kRecordOffset], 1);
  EXPECT_EQ(data[kRecordOffset + 1], 1);
  EXPECT_EQ(quest, 1);
  EXPECT_EQ(notebook_->resultFlags & 1u, 1u);
}

TEST_F(MainNoteTest, ThePictureIsTheLastReachedStepsAndASameNameAsksForNoLoad) {
  LoadQuests({0, 1}, {{1, 1, kQuestStarted}, {2, 1, kQuestStarted}, {3, 1, kQuestStarted}},
             {{1, 0, "one", 0, "first"},
              {1, 2, "two", 500, "second"},
              {1, 3, "three", 500},
              {2, 0, "two", 0, "second"},
              {3, 0, "three"}});
  scripts_->SetScenarioFlag(500);
  // Steps 2 and 3 are both reached, but step 3 has no picture. The page keeps the one from step 2,
  // which also replaces the summary's first.
  quests_.AddQuestStep(1, 2);
  quests_.AddQuestStep(1, 3);
  WriteTexture("second", 16, 16);
  MainNote* page = Open(1);
  ASSERT_NE(page, nullptr);
  Frame(2);
  EXPECT_STREQ(page->GetPictureLoader().GetName(), "second");
  EXPECT_NE(page->GetPicture()->texture, nullptr);
  // The count is taken once the first picture is in. Quest 2 names the same picture, so moving to
  // it must leave both the count and the texture as they are.
  const size_t loads = loader_->GetRequests().GetCount();
  Press(261);
  Frame(2);
  ASSERT_EQ(page->GetQuest(), 2);
  EXPECT_EQ(loader_->GetRequests().GetCount(), loads);
  EXPECT_NE(page->GetPicture()->texture, nullptr);
  // Quest 3 has none: cleared at once.
  Pad(261, kFresh);
  // The menus are updated directly, and only once, so the checks see the state right after the key
  // and no later frame can have cleared the picture.
  notebook_->UpdateMenus(kFrame);
  ReleaseAll();
  EXPECT_EQ(page->GetPicture()->texture, nullptr);
  EXPECT_FLOAT_EQ(page->GetPicture()->alpha.current, 0.0f);
}

TEST_F(MainNoteTest, BackToTheTopPageFadesTheQuestPageOutAndTurnsThePageBack) {
  LoadQuests({0, 1}, {{1, 1, kQuestStarted}}, {{1, 0, "one"}});
  MainNote* page = Open(1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetCategory(), 1);
  Frame();
  ClearSoundEffects();
  // Goes one tab back, from the quest tab to the top page.
  Press(267);
  ASSERT_EQ(page->GetCategory(), 0);
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10004, 10029}));
  // One frame is shorter than the 0.15 second fade, so the tween's target and duration are checked
  // and not the current alpha.
  for (const char* name : {"quest_contents", "picture"}) {
    const vrx::ui::Item* item = Find(name);
    EXPECT_FLOAT_EQ(item->alpha.target, 0.0f) << name;
    EXPECT_FLOAT_EQ(item->alpha.duration, 0.15f) << name;
  }
  EXPECT_FLOAT_EQ(Find("top_page_contents")->alpha.target, 1.0f);
  EXPECT_EQ(page->GetShownCategory(), 0u);
  // A page turn back is a clip played at negative speed, so it is enough that one of the playing
  // clips has such a speed.
  bool backwards = false;
  for (const vrx::ui::AnimationClipPlayer& player : page->GetLayout()->players) {
    backwards = backwards || ((player.flags & vrx::ui::kClipPlaying) != 0 && player.speed < 0.0f);
  }
  EXPECT_TRUE(backwards);
}

// Over the program's content: a new game's first quest in the note opened from the field.
using MainNoteContentTest = NoteContentFixture;

TEST_F(MainNoteContentTest, TheFishingNetIsListedOnTheVillageTabAndTheNoteClosesBackToTheField) {
  // The manager is local to the test, so the note must be closed and the instance cleared before
  // the test returns.
  tenvo::quest::Manager quests;
  tenvo::quest::Manager::SetInstance(&quests);
  // With flag 63 clear and no quest known, the field refuses to open the note.
  EXPECT_FALSE(Field().OpenNoteMenu(NoteMenu::kTypeMain, -1));
  // What the new game's script does for the main note, and what Mira's first word does.
  scripts_->SetScenarioFlag(63);
  quests.SetQuestState(1, kAccepted);
  // The started bit is added to the accepted one. An assignment would lose the accepted state set
  // on the line before.
  quests.quests.Find(1)->state |= kQuestStarted;
  ASSERT_TRUE(Field().OpenNoteMenu(NoteMenu::kTypeMain, 1));
  // Opening is only a request at first. The page appears after some frames of the field, so they
  // are run until it can be found.
  MainNote* page = RunUntilFieldPage<MainNote>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetCategory(), 1);
  EXPECT_EQ(page->GetQuest(), 1);
  // The top page's tab and the one for the quest's category. Categories without a known quest get
  // none.
  EXPECT_EQ(page->GetList()->tabControll->tabs.GetCount(), 2u);
  EXPECT_STREQ(page->GetPictureLoader().GetName(), "quest_net");
  EXPECT_TRUE(CloseToTheField());
  tenvo::quest::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace notemenu_main_note_test
