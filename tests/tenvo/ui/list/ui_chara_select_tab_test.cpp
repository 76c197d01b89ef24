// The character tab strip: which party members get a tab, the arrows and scroll bar of one tab
// and of five, scrolling by shoulder buttons, the wheel and a drag of the scroll cursor, the fades
// of tabs leaving the visible slots, the highlight, the mouse switch and what destruction gives
// back.
#include "ui/list/ui_chara_select_tab.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/input_mouse_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_window.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/support/field/chara_image_fixture.h"
#include "tenvo/support/fake_input.h"
#include "ui/panels/ui_plugin.h"

namespace ui_chara_select_tab_test {
namespace {

using tenvo::fieldmap::Party;
using tenvo::ui::CharaSelectTab;

constexpr int32_t kLayoutId = 40;
constexpr const char* kWindowType = "1941373716";  // the name hash of "Window"
constexpr const char* kMouse = R"(, "mouse_control": {"control_type": 0, "flag": 2})";
constexpr uint8_t kFresh = 1 | 2 | 4;

std::string Item(const char* type, const std::string& name, const std::string& extra = "",
                 const std::string& children = "") {
  return R"({"type": )" + std::string(type) + R"(, "name": ")" + name + R"(", "alpha": 1)" +
         (extra.find("\"flag\"") == std::string::npos ? R"(, "flag": 0)" : "") + extra + R"(, "children": [)" +
         children + "]}";
}

// A face 128 wide, a bar 400 long, mouse controls on the tree, the arrows, the cursor and the
// wheel area.
std::string StripLayout() {
  const char* null = game_test::kNullType;
  const std::string face = Item(game_test::kSpriteType, "face", R"(, "uv": {"x": 0, "y": 0, "z": 128, "w": 128})");
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1)" + std::string(kMouse) +
         R"(, "children": [)" + Item(null, "item_template", R"(, "flag": 1)", face) + "," +
         Item(null, "frame", "", Item(null, "items")) + "," +
         Item(null, "key_icon", "", Item(null, "key_l", kMouse) + "," + Item(null, "key_r", kMouse)) + "," +
         Item(null, "scroll_bar", "",
              Item(kWindowType, "bar", R"(, "width": 10, "height": 400)") + "," +
                  Item(kWindowType, "cursor", R"(, "width": 10, "height": 10)" + std::string(kMouse)) + "," +
                  Item(null, "mouse_wheel", kMouse)) +
         "]}}";
}

class StillMouse : public vrx::MouseDevice {
 public:
  void Update(float) override {}
};

class CharaSelectTabTest : public chara_image_test::CharaImageFixture {
 protected:
  void SetUp() override {
    CharaImageFixture::SetUp();
    input_.mouse = new StillMouse;
    input_.mouseCount = 1;
    vrx::Input::SetInstance(&input_);
    WriteLayout(CharaSelectTab::kLayoutPath, StripLayout());
    // Ids 1 to 7 have rows and faces; 8 has a row flagged out of the strip; 9 has no row.
    std::vector<chara_image_test::Chara> charas;
    for (uint16_t id = 1; id <= 7; ++id) {
      charas.emplace_back(id, std::string("s").append(std::to_string(id)), std::string("f").append(std::to_string(id)));
      WriteTexture("fc_f" + std::to_string(id), 8, 8);
    }
    charas.emplace_back(8, "s8", "f8", "I");
    LoadCharas(charas);
  }
  void DestroyGameObjects() override {
    DestroyStrip();
    vrx::Input::SetInstance(nullptr);
    CharaImageFixture::DestroyGameObjects();
  }

  // The party list 0 of the members, with the member limit.
  void SetParty(const std::vector<tenvo::fieldmap::PartyMember>& members, int32_t limit = 8) {
    Party& party = field_.parties[0];
    party.count = static_cast<uint32_t>(members.size());
    for (size_t i = 0; i < members.size(); ++i) party.entries[i] = members[i];
    party.memberLimit = limit;
  }
  void SetMembers(int count) {
    std::vector<tenvo::fieldmap::PartyMember> members;
    for (int i = 1; i <= count; ++i) members.push_back({i, 0});
    SetParty(members);
  }
  CharaSelectTab& Make(int32_t listIndex = 0) {
    DestroyStrip();
    strip_ = std::make_unique<CharaSelectTab>(listIndex);
    strip_->Load(kLayoutId);
    strip_->Create();
    EXPECT_NE(strip_->tree, nullptr);
    return *strip_;
  }
  // The strip goes before its tree, as an owner's layout outlives the strip.
  void DestroyStrip() {
    vrx::ui::Item* tree = strip_ != nullptr ? strip_->tree : nullptr;
    strip_.reset();
    delete tree;
  }
  std::vector<int32_t> TabIds() const {
    std::vector<int32_t> ids;
    for (const CharaSelectTab::TabItem* tab : strip_->tabs) ids.push_back(tab->chrId);
    return ids;
  }
  // The pointer at window x (the viewport is the design size unless set), read by the mouse
  // dispatcher.
  void PointAt(float x) {
    vrx::ui::MouseDispatcher* dispatcher = ui_->GetMouseDispatcher();
    dispatcher->enabled = true;
    if (dispatcher->viewportWidth == 0) dispatcher->viewportWidth = 1920;
    dispatcher->viewportHeight = 1080;
    input_.mouse->position.x = x;
    input_.mouse->position.y = 500.0f;
    dispatcher->Update(0.0f);
  }
  static vrx::ui::MouseAction Action(uint32_t bits) { return static_cast<vrx::ui::MouseAction>(bits); }
  // A press on the scroll cursor at window x `from`, then the pointer held and moved to `to`.
  void Drag(CharaSelectTab& strip, float from, float to) {
    PointAt(from);
    strip.OnCursorMouse(nullptr, Action(vrx::ui::kMouseButtonDown), nullptr);
    PointAt(to);
    strip.OnCursorMouse(nullptr, Action(vrx::ui::kMouseHeld | vrx::ui::kMouseMoved), nullptr);
  }

  test::FakeInput input_;
  std::unique_ptr<CharaSelectTab> strip_;
};

TEST_F(CharaSelectTabTest, TheTabsAreTheMembersThePartyFlagsList) {
  struct Case {
    const char* name;
    std::vector<tenvo::fieldmap::PartyMember> members;
    int32_t limit;
    std::vector<int32_t> want;
  } cases[] = {
      {"guests and companions never", {{1, 0}, {2, Party::kGuest}, {3, Party::kCompanion}, {4, 0}}, 8, {1, 4}},
      {"reserve beyond the limit unless never reserve",
       {{1, 0}, {2, 0}, {3, Party::kReserve}, {4, Party::kReserve | Party::kNeverReserve}},
       2,
       {1, 2, 3}},
      {"never reserve within the limit", {{1, Party::kNeverReserve}, {2, Party::kNeverReserve}}, 1, {1}},
      {"reserve within the limit", {{1, Party::kReserve | Party::kNeverReserve}, {2, Party::kReserve}}, 8, {2}},
      {"no chara, no name row, a row flagged out", {{0xFFFF, 0}, {9, 0}, {8, 0}, {5, 0}}, 8, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetParty(c.members, c.limit);
    Make();
    EXPECT_EQ(TabIds(), c.want);
  }
  // -1 reads the current list; a list index above 3 gives no tabs.
  SetParty({{6, 0}, {7, 0}});
  field_.parties[2].count = 1;
  field_.parties[2].entries[0] = {5, 0};
  field_.partyIndex = 2;
  Make(-1);
  EXPECT_EQ(TabIds(), std::vector<int32_t>{5});
  EXPECT_EQ(Make(0).GetTabCount(), 2);
  EXPECT_EQ(Make(4).GetTabCount(), 0);
  EXPECT_EQ(strip_->GetCurrentChrId(), CharaSelectTab::kNoChara);
  EXPECT_FALSE(strip_->Update(0.0f));
}

TEST_F(CharaSelectTabTest, APartyOfOneHasStillArrowsNoScrollBarAndIgnoresWheelAndDrag) {
  SetMembers(1);
  CharaSelectTab& strip = Make();
  ASSERT_EQ(strip.GetTabCount(), 1);
  ASSERT_NE(strip.leftMotion, nullptr);
  ASSERT_NE(strip.rightBlink, nullptr);
  EXPECT_TRUE(strip.leftMotion->hold && strip.rightMotion->hold);
  EXPECT_TRUE(strip.leftBlink->stop && strip.rightBlink->stop);
  EXPECT_TRUE(strip.scrollBar->IsHidden());
  EXPECT_EQ(strip.rightArrow->translation.current.x, 104.0f + 24.0f);
  EXPECT_FLOAT_EQ(strip.stripWidth, 104.0f + 24.0f + 12.0f);
  const vrx::ui::Item* tree = strip.tree;
  strip.Create();
  EXPECT_EQ(strip.tree, tree) << "built once";

  strip.OnWheelMouse(nullptr, Action(vrx::ui::kMouseWheelDown), nullptr);
  EXPECT_FALSE(strip.Update(0.1f));
  Drag(strip, 100.0f, 400.0f);
  EXPECT_FALSE(strip.Update(0.1f));
  EXPECT_EQ(strip.firstVisible, 0);
  EXPECT_EQ(strip.GetCurrentIndex(), 0);
  EXPECT_EQ(strip.GetCurrentChrId(), 1);
}

TEST_F(CharaSelectTabTest, WithFiveMembersTheWheelMovesTheViewAndTheSelectionTogetherUpToTheLastView) {
  SetMembers(5);
  CharaSelectTab& strip = Make();
  EXPECT_FALSE(strip.scrollBar->IsHidden());
  EXPECT_FALSE(strip.leftMotion->hold || strip.leftBlink->stop);
  EXPECT_EQ(strip.bar->width, 4 * 104.0f + 70.0f);
  EXPECT_FLOAT_EQ(strip.cursor->height, 4.0f / 5.0f * (4 * 104.0f + 70.0f));
  // The first tab is raised and pulses.
  EXPECT_EQ(strip.tabs[0]->face->translation.target.y, -15.0f);
  EXPECT_FALSE(strip.tabs[0]->blink->stop);
  EXPECT_TRUE(strip.tabs[1]->blink->stop);

  struct Step {
    uint32_t wheel;
    bool changed;
    int32_t first;
    int32_t current;
  } steps[] = {
      {vrx::ui::kMouseWheelDown, true, 1, 1},
      {vrx::ui::kMouseWheelDown, false, 1, 1},  // the last view already
      {vrx::ui::kMouseWheelUp, true, 0, 0},
      {vrx::ui::kMouseWheelUp, false, 0, 0},
  };
  for (const Step& step : steps) {
    strip.OnWheelMouse(nullptr, Action(step.wheel), nullptr);
    EXPECT_EQ(strip.Update(0.0f), step.changed);
    EXPECT_EQ(strip.firstVisible, step.first);
    EXPECT_EQ(strip.GetCurrentIndex(), step.current);
    EXPECT_EQ(strip.tabHolder->translation.target.x, -104.0f * static_cast<float>(step.first));
    EXPECT_EQ(strip.tabs[static_cast<uint64_t>(step.current)]->face->translation.target.y, -15.0f);
  }
}

TEST_F(CharaSelectTabTest, TheShoulderButtonToTheLastTabMakesItTheRightmost) {
  SetMembers(5);
  CharaSelectTab& strip = Make();
  input_.states[{267, false}] = kFresh;  // previous, fresh: wraps from tab 0 to the last
  EXPECT_TRUE(strip.Update(0.0f));
  input_.states.clear();
  EXPECT_EQ(strip.GetCurrentIndex(), 4);
  EXPECT_EQ(strip.GetCurrentChrId(), 5);
  EXPECT_EQ(strip.firstVisible, 1);
  EXPECT_EQ(strip.tabHolder->translation.target.x, -104.0f);
  EXPECT_FLOAT_EQ(strip.cursor->translation.target.y, 400.0f - strip.cursorHeight);
  // Back to the first tab scrolls back to it.
  input_.states[{268, false}] = kFresh;
  EXPECT_TRUE(strip.Update(0.0f));
  EXPECT_EQ(strip.GetCurrentIndex(), 0);
  EXPECT_EQ(strip.firstVisible, 0);
}

TEST_F(CharaSelectTabTest, ADragByHalfTheFreeBarRoundsToOneTab) {
  SetMembers(5);
  CharaSelectTab& strip = Make();
  // A free length of 60, and a viewport of 1024 so that window x 16 is layout x 30 exactly.
  strip.cursorHeight = strip.barLength - 60.0f;
  const float freeLength = 60.0f;
  ui_->GetMouseDispatcher()->viewportWidth = 1024;
  Drag(strip, 0.0f, 16.0f);
  EXPECT_EQ(strip.dragStep, 1);
  EXPECT_TRUE(strip.Update(0.0f));
  EXPECT_EQ(strip.firstVisible, 1);
  EXPECT_EQ(strip.GetCurrentIndex(), 1);
  EXPECT_FLOAT_EQ(strip.cursor->translation.current.y, freeLength / 2.0f);
  // Held still, the drag ends; a release ends it too.
  strip.OnCursorMouse(nullptr, Action(vrx::ui::kMouseHeld), nullptr);
  EXPECT_FALSE(strip.dragging);

  // Half again from the last view is a step of 0; a bar no longer than its cursor drags nothing.
  Drag(strip, 16.0f, 17.0f);
  EXPECT_EQ(strip.dragStep, 0);
  strip.OnCursorMouse(nullptr, Action(vrx::ui::kMouseReleased), nullptr);
  EXPECT_FALSE(strip.dragging);
  strip.barLength = strip.cursorHeight;
  Drag(strip, 16.0f, 0.0f);
  EXPECT_EQ(strip.dragStep, 0);
  EXPECT_FALSE(strip.Update(0.0f));
  EXPECT_EQ(strip.firstVisible, 1);
}

TEST_F(CharaSelectTabTest, TabsLeavingTheVisibleSlotsFadeByTheirDistance) {
  SetMembers(5);
  CharaSelectTab& strip = Make();
  struct Case {
    float holderX;
    float alphas[5];
  } cases[] = {
      {0.0f, {1, 1, 1, 1, 0}},
      {-52.0f, {0.5f, 1, 1, 1, 0.5f}},
      {-26.0f, {0.75f, 1, 1, 1, 0.25f}},
      {-104.0f, {0, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holderX);
    strip.tabHolder->translation.Set(vmath::Vector3(c.holderX, 0.0f, 0.0f));
    strip.Update(0.0f);
    for (int i = 0; i < 5; ++i) {
      EXPECT_FLOAT_EQ(strip.tabs[static_cast<uint64_t>(i)]->root->alpha.current, c.alphas[i]) << i;
      EXPECT_FALSE(strip.tabs[static_cast<uint64_t>(i)]->root->IsHidden()) << i;
    }
  }
  // Past a slot's width beyond either end the tab is hidden; the update reads where the holder's
  // slide will be after this frame.
  strip.tabHolder->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  strip.tabHolder->StartTranslation(vmath::Vector3(-208.0f, 0.0f, 0.0f), 1.0f, vrx::kEasingLinear);
  strip.Update(1.0f);
  EXPECT_TRUE(strip.tabs[0]->root->IsHidden());
  EXPECT_EQ(strip.tabs[0]->root->alpha.current, 0.0f);
  EXPECT_EQ(strip.tabs[1]->root->alpha.current, 0.0f);
}

TEST_F(CharaSelectTabTest, TheHighlightGreysTheOtherTabsAndInputCanBeSwitchedOff) {
  SetMembers(3);
  CharaSelectTab& strip = Make();
  input_.states[{268, false}] = kFresh;
  strip.Update(0.0f);
  input_.states.clear();
  ASSERT_EQ(strip.GetCurrentIndex(), 1);
  for (const bool on : {true, false}) {
    strip.SetHighlight(on);
    for (int i = 0; i < 3; ++i) {
      const float want = on && i != 1 ? 0.5f : 1.0f;
      const vmath::Vector3 color = strip.tabs[static_cast<uint64_t>(i)]->root->color.current;
      EXPECT_TRUE(color.x == want && color.y == want && color.z == want) << on << " " << i;
    }
  }
  std::vector<vrx::ui::Item*> controlled = {strip.tree, strip.leftArrow, strip.rightArrow, strip.cursor,
                                            strip.scrollBar->Find("mouse_wheel", vrx::ui::kFindWholeTree, false)};
  for (const bool on : {false, true}) {
    strip.SetInputEnable(on);
    for (const vrx::ui::Item* item : controlled) {
      ASSERT_NE(item->mouseControl, nullptr) << item->name.CStr();
      EXPECT_EQ((item->mouseControl->flags & vrx::ui::kMouseControlDisabled) != 0, !on) << item->name.CStr();
    }
  }
}

TEST_F(CharaSelectTabTest, DestructionGivesTheFacesBackAndUnregistersTheLayout) {
  SetMembers(2);
  Make();
  EXPECT_EQ(TextureRefs("fc_f1"), 1);
  EXPECT_EQ(TextureRefs("fc_f2"), 1);
  DestroyStrip();
  EXPECT_EQ(TextureRefs("fc_f1"), 0);
  EXPECT_EQ(TextureRefs("fc_f2"), 0);
  ui_->DestroyReleasedLayouts();
  EXPECT_EQ(ui_->CreateLayout(kLayoutId, 1, false), nullptr);
  // A strip that was loaded but never created gives its faces back too.
  auto unused = std::make_unique<CharaSelectTab>(0);
  unused->Load(kLayoutId);
  EXPECT_EQ(TextureRefs("fc_f1"), 1);
  unused.reset();
  EXPECT_EQ(TextureRefs("fc_f1"), 0);
}

}  // namespace
}  // namespace ui_chara_select_tab_test
