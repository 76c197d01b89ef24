// The condition icon row over a layout built here: the upper row's four visible icons scrolling
// and wrapping, a short row standing still, conditions of neither row never shown, a permanent
// reflect drawn faint while stone holds, the two-digit turn warning and the owner change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"

namespace battleflow_condition_icon_test {
namespace {

using tenvo::battle::ConditionEntry;
using tenvo::battle::ConditionIconList;

constexpr const char* kNumberType = "1858332061";

std::string IconNode(const char* type, const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 0, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

class ConditionIconTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const std::string icon = IconNode(game_test::kSpriteType, "icon") + ", " +
                             IconNode(game_test::kSpriteType, "level_mark") + ", " + IconNode(kNumberType, "count");
    WriteLayout("layout/btl_condition_icon.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    IconNode(game_test::kNullType, "condition_icon", icon) + R"(]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_condition_icon.lay", ConditionIconList::kLayoutId));
    object_ = std::make_unique<tenvo::battle::Object>(&status_, &chara_);
    chara_.battleObject = object_.get();
    ASSERT_TRUE(row_.Create(&chara_, ConditionIconList::kModePlate, nullptr));
  }
  void DestroyGameObjects() override {
    row_.Destroy();
    chara_.battleObject = nullptr;
  }
  ConditionEntry* Add(uint32_t type, uint32_t letters, int32_t turns = 3, uint8_t keep = 0) {
    ConditionEntry* entry = object_->conditions.Add(type, 100, turns, 0);
    entry->iconId = 100 + type;
    entry->infoFlags = letters;
    entry->keep = keep;
    return entry;
  }
  // The slots drawn (alpha above 0, shown) in slot order, as their condition types.
  std::vector<uint32_t> Drawn() const {
    std::vector<uint32_t> drawn;
    for (const ConditionIconList::Slot& slot : row_.slots) {
      if (slot.root != nullptr && !slot.root->IsHidden() && slot.root->alpha.current > 0.0f) drawn.push_back(slot.shownType);
    }
    return drawn;
  }
  float XOf(uint32_t type) const {
    for (const ConditionIconList::Slot& slot : row_.slots) {
      if (slot.shownType == type) return slot.root->translation.current.x;
    }
    return -1000.0f;
  }

  tenvo::battle::Status status_;
  tenvo::chara::Actor chara_;
  std::unique_ptr<tenvo::battle::Object> object_;
  ConditionIconList row_;
};

TEST_F(ConditionIconTest, FiveUpperConditionsShowFourAndSlideLeftWrappingThreeStandStill) {
  for (uint32_t type : {20u, 21u, 22u}) Add(type, ConditionIconList::kLetterUpper);
  row_.Update(0.0f);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{20, 21, 22}));
  const float x = XOf(20);
  EXPECT_FLOAT_EQ(x, -90.0f);
  row_.Update(0.5f);
  row_.Update(0.0f);
  EXPECT_FLOAT_EQ(XOf(20), x);

  Add(24, ConditionIconList::kLetterUpper);
  Add(25, ConditionIconList::kLetterUpper);
  row_.refresh = 1;
  row_.scrollTime = 0.0f;
  row_.Update(0.0f);
  // Four drawn; the fourth comes in as the first goes out.
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{20, 21, 22}));
  EXPECT_FLOAT_EQ(XOf(20), 15.0f - 120.0f);
  row_.Update(0.5f);
  EXPECT_FLOAT_EQ(XOf(20), 15.0f - 120.0f);  // placed before the time moved
  row_.Update(0.0f);
  EXPECT_FLOAT_EQ(XOf(20), -120.0f);  // 15 further left after half a second
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{20, 21, 22, 24}));
  row_.Update(0.6f);
  row_.Update(0.0f);
  // A second later the row starts one further on: 21 leads.
  EXPECT_EQ(row_.rowStart[0], 1u);
  EXPECT_FLOAT_EQ(XOf(21), 15.0f - 120.0f);
  for (int i = 0; i < 4; ++i) row_.Update(1.01f);
  EXPECT_EQ(row_.rowStart[0], 0u);  // wrapped round the five
}

TEST_F(ConditionIconTest, OnlyRowLettersShowAndAPermanentReflectUnderStoneIsFaint) {
  Add(30, 0);  // neither "P" nor "N"
  Add(16, ConditionIconList::kLetterLower, 0, 1);
  Add(3, ConditionIconList::kLetterLower);
  row_.Update(0.0f);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{16, 3}));
  for (const ConditionIconList::Slot& slot : row_.slots) {
    if (slot.shownType == 16) {
      EXPECT_FLOAT_EQ(slot.root->alpha.current, 0.2f);
    }
    if (slot.shownType == 3) {
      EXPECT_FLOAT_EQ(slot.root->alpha.current, 1.0f);
    }
  }
  EXPECT_TRUE(row_.layout->visible);
  // Without stone the reflect acts and is drawn in full.
  object_->conditions.RemoveEntry(2);
  row_.refresh = 1;
  row_.Update(0.0f);
  EXPECT_FLOAT_EQ(row_.slots[1].root->alpha.current, 1.0f);
}

TEST_F(ConditionIconTest, TwoDigitTurnsWarnAndAnOwnerChangeEmptiesTheRow) {
  test::OutputCapture capture;
  Add(40, ConditionIconList::kLetterUpper, 10);
  row_.Update(0.0f);
  EXPECT_NE(capture.Debugger().find("状態異常のターン数が２桁は対応していません(10)(id:40)"), std::string::npos);
  row_.SetOwner(nullptr);
  EXPECT_TRUE(row_.slots[0].root->IsHidden());
  EXPECT_FALSE(row_.layout->visible);
  row_.Update(0.0f);
  EXPECT_TRUE(Drawn().empty());
}

}  // namespace
}  // namespace battleflow_condition_icon_test
