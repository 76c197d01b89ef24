// The enemy information panel on a small "target_info": the efficacy gauge, number, colour and
// arrow of the previewed element, the weakness icons by the row's element count, the stun in
// percent, the panel kept shown but transparent for a target behind the camera, and the long
// look's voice raised once per look at one enemy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/hudinput/battleflow_enemy_info_panel.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/help_window_fixture.h"

namespace battleflow_enemy_info_panel_test {
namespace {

using help_window_test::Node;
using help_window_test::NullNode;
using help_window_test::SpriteNode;
using tenvo::battle::EnemyInfoPanel;

// The node type PanelLayout writes for every "num" and "max" node, the ones the tests read back as
// vrx::ui::Number.
constexpr const char* kNumberType = "1858332061";
// Half a second is exact in binary, so ten steps add up to exactly 5.0 and the dwell test can tell
// the ninth step from the tenth.
constexpr float kFrame = 0.5f;

// Builds the layout as JSON text. "num" and "gauge" each occur in more than one group, so those
// names are unique only inside their parent; a new node has to keep its group's names distinct.
std::string PanelLayout() {
  std::string icons;
  for (int i = 0; i < 7; ++i) icons += (i > 0 ? ", " : "") + SpriteNode("icon" + std::to_string(i));
  const std::string panel = NullNode(
      "target_info",
      help_window_test::TextNode("name") + ", " + SpriteNode("info_key_help") + ", " +
          NullNode("hp", Node(kNumberType, "num") + ", " + Node(kNumberType, "max")) + ", " +
          NullNode("down", SpriteNode("gauge") + ", " + Node(kNumberType, "num")) + ", " + SpriteNode("weak_title") +
          ", " + NullNode("weak_gauge", SpriteNode("gauge") + ", " + Node(kNumberType, "num") + ", " + SpriteNode("up")) +
          ", " + NullNode("weak", icons));
  return std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
         panel + R"(]}, "AnimationClips": []})";
}

class EnemyInfoPanelTest : public game_test::GameFixture {
 protected:
  // The layout file has to be written before RegisterLayout reads it, and CreateLayout has to use
  // the same id, 14. The panel comes after both because it is built on the "target_info" node of
  // the created layout.
  void SetUp() override {
    GameFixture::SetUp();
    WriteLayout("layout/btl_hud.lay", PanelLayout());
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", 14));
    layout_ = ui_->CreateLayout(14, 1, true);
    ASSERT_NE(layout_, nullptr);
    panel_ = std::make_unique<EnemyInfoPanel>(layout_, layout_->root->Find("target_info", vrx::ui::kFindWholeTree, false));
    // Both actors share one battle object and one status row, so a change to status_ or row_
    // applies to either. Switching the candidate therefore changes who is looked at, not the
    // numbers shown.
    for (tenvo::chara::Actor* enemy : {&enemy_, &other_}) {
      enemy->kind = tenvo::chara::kCharaKindMonster;
      enemy->battleObject = &object_;
      enemy->statusParam = &row_;
    }
    status_.hp = 40;
    status_.maxHp = 80;
    // 100 is the neutral value: it gives a half-full gauge with no arrow, and no weakness icon
    // when nothing is previewed. Tests then raise only the elements they care about.
    for (uint32_t element = 1; element <= 7; ++element) SetEfficacy(element, 100);
    frame_.selecting = true;
    frame_.turnBattle = true;
    frame_.candidate = &enemy_;
    // x and y are fractions of the screen, so 0.5 across a 1920 wide layout is 960. A positive w
    // means the point is in front of the camera.
    frame_.head = vmath::Vector4(0.5f, 0.4f, 0.3f, 1.0f);
    frame_.foot = vmath::Vector4(0.5f, 0.6f, 0.3f, 1.0f);
  }
  void DestroyGameObjects() override {
    // Members declared after panel_, such as the actors and skill_, are destroyed before it.
    // Dropping the panel here ends it while everything it may point at still exists.
    panel_.reset();
    // The entity is the test's; an actor frees its own.
    enemy_.battleObject = other_.battleObject = nullptr;
  }
  void SetEfficacy(uint32_t element, uint16_t value) {
    // Efficacies are 16-bit values indexed by element from byte 348, so element 1 sits at 350 and
    // element 3 at 354. Elements run from 1 to 7 here; the offset must follow the layout of
    // StatusParam.
    std::memcpy(reinterpret_cast<uint8_t*>(&row_) + 348 + element * sizeof(uint16_t), &value, sizeof value);
  }
  int32_t ShownIcons() const {
    int32_t shown = 0;
    for (const vrx::ui::Sprite* icon : panel_->weakIcons) shown += icon->IsHidden() ? 0 : 1;
    return shown;
  }
  static const char* NumberText(const vrx::ui::Number* number) { return number->text.CStr(); }
  void Step(float dt = kFrame) {
    panel_->Update(dt, frame_);
    ui_->Update(dt);
  }

  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<EnemyInfoPanel> panel_;
  tenvo::battle::Status status_;
  tenvo::battle::Object object_{&status_, nullptr};
  tenvo::datatable::StatusParam row_{};
  tenvo::chara::Actor enemy_;
  tenvo::chara::Actor other_;
  EnemyInfoPanel::Frame frame_;
  // A previewed skill lives as long as the panel that points at it.
  tenvo::datatable::SkillParam skill_{};
};

vmath::Vector3 Rgb(int r, int g, int b) {
  return vmath::Vector3(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f);
}

TEST_F(EnemyInfoPanelTest, ThePreviewedElementsEfficacyFillsTheGaugeInItsColour) {
  skill_.element = 3;
  panel_->previewSkill = &skill_;
  struct Case {
    uint16_t efficacy;
    float fill;
    vmath::Vector3 colour;
    bool arrowShown;
    bool arrowDown;
  };
  // The expected fills follow two slopes: up to 100 it is efficacy / 200, so 50 gives 0.25; above
  // that it is 0.5 + (efficacy - 100) / 400, so 249 gives 0.5 + 149 / 400 = 0.8725. 300 fills the
  // gauge and 400 stays capped at 1. The pair 249 and 250 pins the step from yellow to orange.
  const Case cases[] = {
      {50, 0.25f, Rgb(128, 128, 128), true, true},  {100, 0.5f, Rgb(255, 255, 255), false, false},
      {249, 0.8725f, Rgb(255, 228, 0), true, false}, {250, 0.875f, Rgb(255, 136, 0), true, false},
      {300, 1.0f, Rgb(255, 136, 0), true, false},    {400, 1.0f, Rgb(255, 136, 0), true, false},
  };
  for (const Case& c : cases) {
    SetEfficacy(3, c.efficacy);
    panel_->ShowTarget(&enemy_);
    EXPECT_FLOAT_EQ(panel_->weakGauge.displayed, c.fill) << c.efficacy;
    EXPECT_STREQ(NumberText(panel_->weakNumber), std::to_string(c.efficacy).c_str());
    const vmath::Vector3 colour = panel_->weakNumber->color.current;
    EXPECT_NEAR(colour.x, c.colour.x, 1e-5f) << c.efficacy;
    EXPECT_NEAR(colour.y, c.colour.y, 1e-5f) << c.efficacy;
    EXPECT_NEAR(colour.z, c.colour.z, 1e-5f) << c.efficacy;
    EXPECT_EQ(!panel_->arrow->IsHidden(), c.arrowShown) << c.efficacy;
    // One panel serves all cases, so the down flag set by 50 has to be cleared again by 100 and
    // the later ones.
    EXPECT_EQ((panel_->arrow->spriteFlags & EnemyInfoPanel::kArrowDown) != 0, c.arrowDown) << c.efficacy;
    EXPECT_FALSE(panel_->weakGaugeGroup->IsHidden());
    // With a preview only that element's icon shows, even at 50 or 100, which would not count as a
    // weakness otherwise.
    EXPECT_EQ(ShownIcons(), 1);
  }
}

TEST_F(EnemyInfoPanelTest, WithoutAnElementTheWeaknessesShowUpToTheRowsElementCount) {
  SetEfficacy(2, 150);
  SetEfficacy(6, 200);
  panel_->ShowTarget(&enemy_);
  EXPECT_TRUE(panel_->weakGaugeGroup->IsHidden());
  EXPECT_EQ(ShownIcons(), 1);
  // Element 6 lies beyond the element count used without this flag, so its 200 adds a second icon
  // only once the flag is set.
  row_.letters |= EnemyInfoPanel::kSevenElements;
  panel_->ShowTarget(&enemy_);
  EXPECT_EQ(ShownIcons(), 2);
  // HP, and the stun in percent of the threshold, capped.
  EXPECT_STREQ(NumberText(panel_->hpNumber), "40");
  EXPECT_STREQ(NumberText(panel_->maxHpNumber), "80");
  // 1.5 of 1.0 would be 150 percent, so the number stops at 100.
  status_.stunGauge = 1.5f;
  status_.stunThreshold = 1.0f;
  panel_->ShowTarget(&enemy_);
  EXPECT_STREQ(NumberText(panel_->downNumber), "100");
  EXPECT_EQ(EnemyInfoPanel::StunPercent(0.5f, 2.0f), 25);
  // A zero threshold yields 0 instead of a division by zero.
  EXPECT_EQ(EnemyInfoPanel::StunPercent(1.0f, 0.0f), 0);
}

TEST_F(EnemyInfoPanelTest, ATargetBehindTheCameraKeepsThePanelShownButTransparent) {
  Step();
  Step();
  EXPECT_FALSE(panel_->panel->IsHidden());
  EXPECT_FLOAT_EQ(panel_->panel->alpha.current, 1.0f);
  // Placed at the foot's x, the head's y 30 above.
  EXPECT_FLOAT_EQ(panel_->panel->translation.current.x, 960.0f);
  // 0.4 of 1080 is 432, less 30 gives 402.
  EXPECT_FLOAT_EQ(panel_->panel->translation.current.y, 0.4f * 1080.0f - 30.0f);
  // A negative w puts the head behind the camera. Only the alpha drops to 0; the node itself must
  // not be hidden.
  frame_.head.w = -1.0f;
  Step();
  EXPECT_FALSE(panel_->panel->IsHidden());
  EXPECT_FLOAT_EQ(panel_->panel->alpha.current, 0.0f);
  // A party member under the cursor hides it; the command selection ending hides it too.
  frame_.head.w = 1.0f;
  enemy_.kind = tenvo::chara::kCharaKindPartyMember;
  Step();
  EXPECT_TRUE(panel_->panel->IsHidden());
  // With the kind back to monster, the ended selection is the only thing left to keep the panel
  // hidden.
  enemy_.kind = tenvo::chara::kCharaKindMonster;
  frame_.selecting = false;
  Step();
  Step();
  EXPECT_TRUE(panel_->panel->IsHidden());
}

// Under the cursor the panel describes only the other side: an NPC by its status row's side byte
// (0 the player's side), everyone else by the chara kind.
TEST_F(EnemyInfoPanelTest, ThePanelShowsOnlyCharasOfTheOtherSide) {
  // The party and reserve rows carry side 1 and still expect a hidden panel, which shows that the
  // side byte counts for NPCs alone.
  const struct {
    const char* what;
    uint32_t kind;
    uint8_t side;
    bool shown;
  } cases[] = {
      {"monster", tenvo::chara::kCharaKindMonster, 1, true},
      {"NPC of the other side", tenvo::chara::kCharaKindNpc, 1, true},
      {"NPC of the player's side", tenvo::chara::kCharaKindNpc, 0, false},
      {"party member", tenvo::chara::kCharaKindPartyMember, 1, false},
      {"reserve member", tenvo::chara::kCharaKindReserve, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    enemy_.kind = c.kind;
    row_.side = c.side;
    Step();
    Step();
    EXPECT_EQ(!panel_->panel->IsHidden(), c.shown);
  }
}

TEST_F(EnemyInfoPanelTest, FiveSecondsOnOneEnemyRaiseTheVoiceOnceAndAnotherLookStartsOver) {
  // The first step only starts the look, with the timer at 0; the twelve that follow make 6
  // seconds, enough to pass the 5 second mark once.
  Step();
  int raised = 0;
  for (int i = 0; i < 12; ++i) {
    Step();
    raised += panel_->TakeVoiceRequest(frame_.turnBattle) ? 1 : 0;
  }
  EXPECT_EQ(raised, 1);
  // Away and back: the timer starts over and the voice is armed again.
  frame_.candidate = &other_;
  Step();
  frame_.candidate = &enemy_;
  Step();
  EXPECT_FLOAT_EQ(panel_->dwellTimer, 0.0f);
  // Nine steps make 4.5 seconds, just short of the mark; the next one reaches 5.0.
  for (int i = 0; i < 9; ++i) Step();
  EXPECT_FALSE(panel_->TakeVoiceRequest(true));
  Step();
  // Asking outside a turn battle returns false without using up the request, so the next call can
  // still take it.
  EXPECT_FALSE(panel_->TakeVoiceRequest(false));
  EXPECT_TRUE(panel_->TakeVoiceRequest(true));
}

}  // namespace
}  // namespace battleflow_enemy_info_panel_test
