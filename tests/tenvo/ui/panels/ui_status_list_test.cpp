// The status list: which party members get rows, the low-HP cover, the scroll bar's length, rows
// shown at once or eased with the list's update, members without roster status, refused decisions,
// the cursor callback and the fade-in.
#include "ui/panels/ui_status_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "fieldmap/party/fieldmap_party.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"
#include "tenvo/support/ui/status_widget_fixture.h"

namespace ui_status_list_test {
namespace {

using game_test::kNullType;
using game_test::kSpriteType;
using status_widget_test::Bar;
using status_widget_test::Node;
using status_widget_test::Number;
using tenvo::fieldmap::Party;
using tenvo::ui::StatusList;
using tenvo::ui::StatusListItem;

constexpr int32_t kLayoutId = 501;

// The HP and EP blocks use the same child names, so a part is told apart by the root it sits
// under. The CP block differs: it has a second bar and no maximum number.
std::string ListLayout() {
  const std::string gaugeRoot = Bar("gauge") + ", " + Number("num") + ", " + Number("max");
  const std::string row =
      Node(kNullType, "face", "", Node(kSpriteType, "image")) + ", " + Node(kSpriteType, "cover") + ", " +
      Node(kNullType, "hp_root", "", gaugeRoot) + ", " + Node(kNullType, "ep_root", "", gaugeRoot) + ", " +
      Node(kNullType, "cp_root", "", Bar("gauge") + ", " + Bar("gauge2") + ", " + Number("num"));
  // The scroll bar starts 10 high, so a later height of 560 can only come from the list sizing it.
  const std::string list = Node(kNullType, "items") + ", " + Node(kNullType, "cursor", "", Node(kNullType, "pivot")) +
                           ", " + Node(kNullType, "item_template", "", row) + ", " +
                           Node(kNullType, "scroll_bar", "", Node(kSpriteType, "bar", R"("width": 8, "height": 10)"));
  return status_widget_test::LayoutOf(Node(kNullType, "frame", "", Node(kNullType, "list", "", list)));
}

// The cast is unchecked, so pass number items only. A null item gives "(none)", which makes a
// comparison fail with a readable text instead of crashing the test.
std::string Text(vrx::ui::Item* item) {
  return item != nullptr ? static_cast<vrx::ui::Number*>(item)->text.CStr() : "(none)";
}

class StatusListTest : public status_widget_test::StatusWidgetFixture {
 protected:
  void SetUp() override {
    StatusWidgetFixture::SetUp();
    // Ids 11 to 15 have a row without a face name and still get rows in the list. Id 16 is the one
    // with the flag "I", and the row test expects it to be left out.
    LoadNames({{10, "", "", "ada"}, {11}, {12}, {13}, {14}, {15}, {16, "I"}});
    LoadFaces({{"ada", "ada"}});
    WriteTexture("fc_ada", 8, 8);
    Register(ListLayout(), kLayoutId);
    for (int32_t id = 10; id <= 16; ++id) {
      // Character ids 10 to 16 go to roster slots 1 to 7, which is why the tests below reach
      // character 10 through roster[1].
      tenvo::battle::Status& status = Roster(static_cast<uint32_t>(id - 9), id);
      status.hp = status.maxHp = 100;
      status.ep = 50;
      status.maxEp = 80;
      status.cp = 150;
      status.maxCp = 200;
    }
    list_ = std::make_unique<StatusList>();
    // The layout id has to be set before Create, which looks the layout up by it.
    list_->layoutId = kLayoutId;
    ASSERT_TRUE(list_->Create());
  }
  // Left to the unique_ptr's own destructor, the list would live on past TearDown, because gtest
  // destroys the fixture object after that.
  void DestroyGameObjects() override { list_.reset(); }

  // Entries past the new count keep their old contents, so the list has to respect the count. The
  // members given must fit in the party's entries. The front value may be larger than their
  // number; one case below relies on that.
  void SetParty(uint32_t index, const std::vector<tenvo::fieldmap::PartyMember>& members, int32_t front) {
    Party& party = field_.parties[index];
    party.count = static_cast<uint32_t>(members.size());
    for (size_t i = 0; i < members.size(); ++i) party.entries[i] = members[i];
    party.memberLimit = front;
  }
  std::vector<int32_t> RowIds() const {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list_->menu->GetRowCount(); ++i) ids.push_back(list_->GetRow(i)->charaId);
    return ids;
  }
  // The reference points into the list, so don't use it after another SetupItems. The check inside
  // is an EXPECT because gtest's fatal assertions need a function that returns void.
  StatusListItem& OneRow(int32_t chrId) {
    SetParty(0, {{chrId, 0}}, 1);
    list_->SetupItems(nullptr, 0, [] {});
    EXPECT_EQ(list_->menu->GetRowCount(), 1);
    return *list_->GetRow(0);
  }

  std::unique_ptr<StatusList> list_;
};

TEST_F(StatusListTest, RowsAreTheFrontLineMembersWithANameRowThatAllowsAFace) {
  struct Case {
    const char* what;
    std::vector<tenvo::fieldmap::PartyMember> members;
    int32_t front;
    std::vector<int32_t> rows;
  };
  // In the first case character 14 stands fifth with a front line of four and gets no row. In the
  // second the front line takes in all five, so the flags alone remove 11, 12 and 13.
  const Case cases[] = {
      {"five with four in front", {{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}}, 4, {10, 11, 12, 13}},
      {"benched, guest and companion", {{10, 0}, {11, Party::kReserve}, {12, Party::kGuest}, {13, Party::kCompanion}, {14, 0}}, 5, {10, 14}},
      {"no name row, no face, no chara", {{10, 0}, {99, 0}, {16, 0}, {Party::kNoChara, 0}, {11, 0}}, 5, {10, 11}},
      {"front line above the count", {{12, 0}, {13, 0}}, 8, {12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetParty(2, c.members, c.front);
    list_->SetupItems(nullptr, 2, [] {});
    EXPECT_EQ(RowIds(), c.rows);
    for (int32_t i = 0; i < list_->menu->GetRowCount(); ++i) {
      // These rows are for display: they carry the not-selectable flag, and a later test finds
      // that deciding on one is refused.
      EXPECT_NE(list_->GetRow(i)->flags & tenvo::ui::ListMenuItem::kFlagNotSelectable, 0u);
    }
  }
  // -1 reads the current party.
  SetParty(1, {{15, 0}}, 1);
  // The current party is 1 while the cases above used 2, so a list that kept its earlier index
  // would show the wrong rows.
  field_.partyIndex = 1;
  list_->SetupItems(nullptr, -1, [] {});
  EXPECT_EQ(RowIds(), std::vector<int32_t>{15});
  EXPECT_EQ(list_->party, &field_.parties[1]);
  // A party index out of range shows no rows.
  list_->SetupItems(nullptr, 4, [] {});
  EXPECT_EQ(list_->menu->GetRowCount(), 0);
}

TEST_F(StatusListTest, TheCoverWarnsAtFortyAndTwentyPercentOfTheMaximum) {
  struct Case {
    int32_t hp;
    int32_t maxHp;
    bool shown;
    float cell;
  };
  // Both limits include their own value: 40 of 100 and 2 of 5 are exactly 40 percent and show cell
  // 0, while 20 of 100 and 1 of 5 are exactly 20 percent and show cell 1. Zero HP still warns, but
  // a maximum of 0 or a negative HP hides the cover.
  const Case cases[] = {{40, 100, true, 0.0f},  {21, 100, true, 0.0f},  {20, 100, true, 1.0f}, {0, 100, true, 1.0f},
                        {41, 100, false, 0.0f}, {100, 100, false, 0.0f}, {2, 5, true, 0.0f},  {1, 5, true, 1.0f},
                        {0, 0, false, 0.0f},    {-1, 100, false, 0.0f}};
  StatusListItem& row = OneRow(10);
  auto* cover = static_cast<vrx::ui::Sprite*>(row.cover);
  ASSERT_NE(cover, nullptr);
  for (const Case& c : cases) {
    tenvo::battle::Status& status = save_.roster[1];
    status.hp = c.hp;
    status.maxHp = c.maxHp;
    // The scroll is first set to a value no case expects, so a refresh that failed to write the
    // cell can't pass on what the case before left there.
    cover->textureScroll.Set(vrx::Vector2(7.0f, 7.0f));
    row.Refresh(0.0f);
    EXPECT_EQ(cover->alpha.current, c.shown ? 1.0f : 0.0f) << c.hp << " of " << c.maxHp;
    // A zero duration means the cover was switched at once, not faded.
    EXPECT_EQ(cover->alpha.duration, 0.0f);
    if (c.shown) {
      EXPECT_EQ(cover->textureScroll.current.x, c.cell) << c.hp << " of " << c.maxHp;
      EXPECT_EQ(cover->textureScroll.current.y, 0.0f);
    }
  }
}

TEST_F(StatusListTest, FourRowsOfPitch145GiveABarOf560AndTheCursorSitsOnTheRow) {
  SetParty(0, {{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}}, 4);
  list_->SetupItems(nullptr, 0, [] {});
  auto* bar = static_cast<vrx::ui::Sprite*>(list_->listRoot->Find("bar", vrx::ui::kFindWholeTree, false));
  // Four rows of 145 make 580, and the bar is 20 shorter than that. The fifth member is behind the
  // front line and adds nothing.
  EXPECT_EQ(bar->height, 560.0f);
  ASSERT_NE(list_->menu->cursorItem, nullptr);
  ASSERT_NE(list_->menu->pivotItem, nullptr);
  EXPECT_EQ(list_->menu->cursorItem->translation.current.y, 0.0f);
  // The rows stand 145 apart.
  EXPECT_EQ(list_->GetRow(2)->rowRoot->translation.current.y, 290.0f);
}

TEST_F(StatusListTest, RefreshShowsAtOnceOrEasesWhileTheListUpdates) {
  StatusListItem& row = OneRow(10);
  EXPECT_EQ(Text(row.hpGauge.number), "100");
  EXPECT_EQ(Text(row.hpMaxNumber), "100");
  EXPECT_EQ(Text(row.epGauge.number), "50");
  EXPECT_EQ(Text(row.epMaxNumber), "80");
  EXPECT_EQ(Text(row.cpGauge.number), "150");
  // CP of 150 fills the lower bar completely with the first 100, and the upper bar by half with
  // the other 50.
  EXPECT_EQ(row.cpGauge.bar->textureScale.current.x, 1.0f);
  EXPECT_EQ(row.cpGauge.upperBar->textureScale.current.x, 0.5f);
  // The rows' bars keep two pixels off both ends.
  EXPECT_EQ(row.hpGauge.minFillPx, 2.0f);
  EXPECT_EQ(row.hpGauge.endGapPx, 2.0f);

  tenvo::battle::Status& status = save_.roster[1];
  status.hp = 50;
  status.maxHp = 200;
  status.ep = 80;
  // Changing the roster shows nothing by itself; the row reads it in Refresh, and a time of 0
  // writes the result at once.
  row.Refresh(0.0f);
  EXPECT_EQ(Text(row.hpGauge.number), "50");
  EXPECT_EQ(Text(row.hpMaxNumber), "200");
  // 50 of 200 is a quarter of the bar.
  EXPECT_EQ(row.hpGauge.bar->textureScale.current.x, 0.25f);
  EXPECT_FALSE(row.hpGauge.IsAnimating());

  status.hp = 150;
  row.Refresh(0.5f);
  EXPECT_TRUE(row.hpGauge.IsAnimating());
  // Refresh with a time only starts the easing. The number keeps the old 50 until the list is
  // updated.
  EXPECT_EQ(Text(row.hpGauge.number), "50");
  list_->Update(0.25f);
  EXPECT_GT(row.hpGauge.displayed, 50.0f);
  EXPECT_LT(row.hpGauge.displayed, 150.0f);
  // Together with the 0.25 s before, this passes the 0.5 s of the easing, so the gauge must have
  // stopped on the exact end value, 150 of 200 or 0.75.
  list_->Update(0.3f);
  EXPECT_FALSE(row.hpGauge.IsAnimating());
  EXPECT_EQ(Text(row.hpGauge.number), "150");
  EXPECT_EQ(row.hpGauge.bar->textureScale.current.x, 0.75f);

  // A member who lost its roster record keeps what the row showed.
  status.chrId = tenvo::battle::Status::kUnusedChrId;
  // The row finds its status by character id. With the record marked unused there is nothing to
  // read, so Refresh has to leave the numbers alone.
  row.Refresh(0.0f);
  EXPECT_EQ(Text(row.hpGauge.number), "150");
  EXPECT_EQ(Text(row.epGauge.number), "80");
}

TEST_F(StatusListTest, CursorMovesGlideTheCursorAndCallTheOwnerOnlyWhenSet) {
  SetParty(0, {{10, 0}, {11, 0}, {12, 0}}, 3);
  // The callback is null here, so the cursor move below must not try to call it.
  list_->SetupItems(nullptr, 0, nullptr);
  list_->Open(0.0f);
  list_->menu->MoveCursor(1, true);
  EXPECT_EQ(list_->menu->cursorIndex, 1);
  // One row down is one pitch, 145. The target is checked, not the current place, because the
  // cursor glides there over 0.1 s.
  EXPECT_EQ(list_->menu->cursorItem->translation.target.y, 145.0f);
  EXPECT_EQ(list_->menu->cursorItem->translation.duration, 0.1f);

  int moves = 0;
  list_->SetupItems(nullptr, 0, [&moves] { ++moves; });
  list_->Open(0.0f);
  list_->menu->MoveCursor(1, true);
  EXPECT_EQ(moves, 1);
  // Deciding on a row is refused.
  EXPECT_FALSE(list_->menu->Decide());
}

TEST_F(StatusListTest, FacesComeFromTheHolderAndBlinkOnlyOnTheCursorRow) {
  tenvo::ui::CharaResourceHolder faces;
  // The holder loads the face of character 10 alone, which leaves row 11 as the case without an
  // image.
  ASSERT_TRUE(faces.Load(10));
  SetParty(0, {{10, 0}, {11, 0}}, 2);
  list_->SetupItems(&faces, 0, [] {});
  StatusListItem& ada = *list_->GetRow(0);
  StatusListItem& other = *list_->GetRow(1);
  ASSERT_NE(ada.faceImage, nullptr);
  EXPECT_EQ(ada.faceImage->texture, faces.Find(10));
  // Without an image the template's stays.
  EXPECT_EQ(other.faceImage->texture, nullptr);
  ASSERT_NE(ada.faceBlink, nullptr);
  // The row keeps its own pointer to the blink, and it must be the same object the face image
  // runs; otherwise setting stop would have no visible effect.
  EXPECT_EQ(ada.faceImage->FindPlugin(tenvo::ui::plugin::kTypeBlinkColor), ada.faceBlink);
  EXPECT_EQ(ada.faceBlink->mode, 2);
  // After setup the blink stands still, even on the first row. It takes Open and the cursor moves
  // below to start one.
  EXPECT_TRUE(ada.faceBlink->stop);
  list_->Open(0.0f);
  list_->menu->MoveCursor(1, true);
  EXPECT_TRUE(ada.faceBlink->stop);
  EXPECT_FALSE(other.faceBlink->stop);
  list_->menu->MoveCursor(-1, true);
  EXPECT_FALSE(ada.faceBlink->stop);
  EXPECT_TRUE(other.faceBlink->stop);
  // The rows give their images back before the holder goes.
  list_.reset();
}

TEST_F(StatusListTest, OpenFadesTheListInAndADisplayListTakesNoInput) {
  SetParty(0, {{10, 0}}, 1);
  list_->SetupItems(nullptr, 0, [] {});
  // After setup the list is invisible through its alpha and not through the hidden flag, so that
  // Open has something to fade.
  EXPECT_EQ(list_->listRoot->alpha.current, 0.0f);
  EXPECT_FALSE(list_->listRoot->IsHidden());
  // Replacing the flags with the scroll bar alone takes away the input that a list has by default,
  // as the second list shows. It has to be done before Open, which applies the flags.
  list_->listFlags = StatusList::kListScrollBar;
  list_->Open(0.2f);
  EXPECT_FALSE(list_->menu->inputEnabled);
  EXPECT_EQ(list_->listRoot->alpha.target, 1.0f);
  EXPECT_EQ(list_->listRoot->alpha.duration, 0.2f);

  // Being a local, this list is destroyed at the end of the test body, before the fixture is torn
  // down. Both lists use the same layout id while they are alive.
  StatusList withInput;
  withInput.layoutId = kLayoutId;
  ASSERT_TRUE(withInput.Create());
  withInput.SetupItems(nullptr, 0, [] {});
  withInput.Open(0.0f);
  EXPECT_TRUE(withInput.menu->inputEnabled);
  // Opening with a time of 0 skips the fade and leaves the list fully visible without an update.
  EXPECT_EQ(withInput.listRoot->alpha.current, 1.0f);
}

TEST_F(StatusListTest, ALayoutWithoutAListIsRefused) {
  Register(status_widget_test::LayoutOf(Node(kNullType, "frame")), kLayoutId + 1);
  StatusList list;
  list.layoutId = kLayoutId + 1;
  EXPECT_FALSE(list.Create());
  EXPECT_EQ(list.menu, nullptr);
  // Create failed and there is no menu, so the calls from here on must do nothing and not crash.
  list.SetupItems(nullptr, 0, [] {});
  list.Open(0.0f);
  list.Update(0.1f);
}

}  // namespace
}  // namespace ui_status_list_test
