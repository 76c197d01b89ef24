// The party and accompany plates over a HUD layout built here: the six plates made from the
// layout and following the HUD record, the low-HP pulse at 20 %, the CP-full effect once per
// crossing, the shield gauge, the views by leader and acting chara, and the accompany status.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/combat/battle_object.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "tenvo/support/game_fixture.h"
#include "ui/panels/ui_plugin.h"

namespace battleflow_hud_plates_test {
namespace {

using tenvo::battle::AccompanyPlate;
using tenvo::battle::HudPlates;
using tenvo::battle::PartyPlate;
using tenvo::battle::PlateWorld;

// The type is spliced into the JSON without quotes, so this string of digits arrives in the layout
// as a number.
constexpr const char* kPlateNumberType = "1858332061";

// Builds one layout node as JSON text. The type goes in bare while the name is quoted, and
// children is a list already joined with commas but without its brackets. With no children the key
// is left out instead of being written as an empty array.
std::string PlateNode(const char* type, const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 0, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}
// A gauge is a null node holding the two sprites and the number. The same three child names recur
// under hp, ep and shield, so a part is identified by its parent and not by its own name.
std::string PlateGauge(const std::string& name) {
  return PlateNode(game_test::kNullType, name,
                   PlateNode(game_test::kSpriteType, "gauge") + ", " + PlateNode(game_test::kSpriteType, "damage") +
                       ", " + PlateNode(kPlateNumberType, "num"));
}

// What the recorder below has seen and what it will answer. The effect callbacks are plain
// functions without a context argument, so the log has to be a global, and SetUp replaces it to
// keep one test's effects out of the next.
struct PlateEffectLog {
  std::vector<int32_t> played;
  // The answer for whichever slot is asked about. A test sets it to false to make a running effect
  // look finished.
  bool alive = true;
};
PlateEffectLog gPlateEffects;

// Records the slot and reports that the start succeeded, so the tests do not cover an effect that
// fails to start.
bool PlatePlay(int32_t slot, const vmath::Vector3&) {
  gPlateEffects.played.push_back(slot);
  return true;
}
bool PlateAlive(int32_t) { return gPlateEffects.alive; }
void PlateFollow(int32_t, const vmath::Vector3&, float) {}
const tenvo::battle::PlateEffects kPlateRecorder{PlatePlay, PlateAlive, PlateFollow};

// A chara with its status and combat entity.
struct PlateChara {
  explicit PlateChara(int32_t maxHp) {
    status.maxHp = maxHp;
    status.hp = maxHp;
    status.maxEp = 100;
    status.ep = 100;
    object = std::make_unique<tenvo::battle::Object>(&status, &actor);
    actor.battleObject = object.get();
  }
  // Clears the actor's link before the members go. They are destroyed in reverse order, so object
  // is deleted first, while the status and actor it was built on still exist.
  ~PlateChara() { actor.battleObject = nullptr; }
  tenvo::battle::Status status;
  tenvo::chara::Actor actor;
  std::unique_ptr<tenvo::battle::Object> object;
};

class HudPlatesTest : public game_test::GameFixture {
 protected:
  // Builds the layout, the plates and three charas in that order. The charas may come after Create
  // because the lookup reads gCharas only when it is called, and the plates are still unassigned
  // at this point.
  void SetUp() override {
    GameFixture::SetUp();
    // Only one party plate, named 0, is in the layout. The first test finds plates named 0 to 3,
    // so the other three come from this one, and a part missing here is missing in all four.
    const std::string party = PlateNode(
        game_test::kNullType, "0",
        PlateNode(game_test::kSpriteType, "face") + ", " + PlateNode(game_test::kSpriteType, "base") + ", " +
            PlateNode(game_test::kNullType, "simple", PlateGauge("hp") + ", " + PlateGauge("ep")) + ", " +
            PlateNode(game_test::kNullType, "detail",
                      PlateGauge("hp") + ", " + PlateGauge("ep") + ", " + PlateGauge("shield") + ", " +
                          PlateNode(game_test::kNullType, "cp", PlateNode(kPlateNumberType, "num"))) +
            ", " + PlateNode(game_test::kNullType, "select") + ", " +
            PlateNode(game_test::kNullType, "cp_gauge", PlateNode(game_test::kNullType, "eff_point")) + ", " +
            PlateNode(game_test::kNullType, "condition_icon_point"));
    // The accompany template follows the same pattern: accompany_0 is written here and accompany_1
    // is expected from the plates. Its base sprite lies under status, unlike the party plate's,
    // which is a direct child.
    const std::string guest = PlateNode(
        game_test::kNullType, "accompany_0",
        PlateNode(game_test::kSpriteType, "face") + ", " +
            PlateNode(game_test::kNullType, "status",
                      PlateNode(game_test::kSpriteType, "base") + ", " + PlateGauge("hp") + ", " + PlateGauge("shield")) +
            ", " + PlateNode(game_test::kNullType, "condition_icon_point"));
    WriteLayout("layout/btl_hud.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    PlateNode(game_test::kNullType, "party_list", PlateNode(game_test::kNullType, "status_plates", party)) +
                    ", " + guest + R"(]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", 14));
    layout_ = ui_->CreateLayout(14, 1, true);
    ASSERT_NE(layout_, nullptr);
    ASSERT_TRUE(plates_.Create(layout_));
    // Stands in for the chara lookup. Ids 0 to 2 give the actors made below and other ids give
    // null. The lambda captures nothing, which is why gCharas is static.
    plates_.findChara = [](int32_t chrId) -> tenvo::chara::Actor* {
      return chrId >= 0 && chrId < 3 ? &gCharas[chrId]->actor : nullptr;
    };
    world_.effects = &kPlateRecorder;
    gPlateEffects = PlateEffectLog{};
    for (int i = 0; i < 3; ++i) {
      // Chara 2 gets 12,000 HP so that one chara lies above the 10,000 limit at which the
      // accompany numbers shrink. The other two have 1,000, which makes 20 % exactly 200.
      charas_[i] = std::make_unique<PlateChara>(i == 2 ? 12000 : 1000);
      gCharas[i] = charas_[i].get();
    }
  }
  // The plates hold pointers to the actors, so they are destroyed before the charas.
  void DestroyGameObjects() override {
    plates_.Destroy();
    for (auto& chara : charas_) chara.reset();
  }
  // Runs one frame. The plates go first, so the blinks and fades they start or change are advanced
  // by the UI in the same step. A step of 0 applies the record and the world without letting time
  // pass.
  void Step(float dt) {
    plates_.Update(dt, hud_, world_);
    ui_->Update(dt);
  }
  // Assigns a chara through the HUD record, as the plates expect. Indices 0 to 3 are party plates
  // and 4 and 5 accompany plates, so Show(5, 2) writes accompanyPlates[1]. The redraw flags share
  // one array over all six indices.
  void Show(uint32_t plate, int32_t chrId) {
    if (plate < 4) {
      hud_.statusPlates[plate] = chrId;
    } else {
      hud_.accompanyPlates[plate - 4] = chrId;
    }
    hud_.plateRedraw[plate] = true;
  }
  // Gives the object a battle chara to be recognised by. The status address serves because it
  // differs for each chara, and it must not be read through as a Chara.
  static tenvo::battle::Chara* BattleCharaOf(int i) {
    // Only compared with the acting chara.
    auto* chara = reinterpret_cast<tenvo::battle::Chara*>(&gCharas[i]->status);
    gCharas[i]->object->battleChara = chara;
    return chara;
  }

  static inline PlateChara* gCharas[3] = {};
  vrx::ui::Layout* layout_ = nullptr;
  HudPlates plates_;
  tenvo::battle::Hud hud_;
  PlateWorld world_;
  std::unique_ptr<PlateChara> charas_[3];
};

// Party plates are stacked 120 units apart, so plate 3 stands at -360, and the two accompany
// plates are 85 apart. A zero step is enough to bind a chara, show its plate and clear the redraw
// flag. The empty value drops the actor and hides the plate again.
TEST_F(HudPlatesTest, SixPlatesStandInTheirPlacesAndFollowTheHudRecord) {
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_NE(plates_.party[i], nullptr);
    EXPECT_EQ(std::string(plates_.party[i]->root->name.CStr()), std::to_string(i));
    EXPECT_FLOAT_EQ(plates_.party[i]->root->translation.current.y, -120.0f * static_cast<float>(i));
    EXPECT_TRUE(plates_.party[i]->root->IsHidden());
  }
  EXPECT_FLOAT_EQ(plates_.accompany[0]->root->translation.current.y, 113.0f);
  EXPECT_FLOAT_EQ(plates_.accompany[1]->root->translation.current.y, 198.0f);
  EXPECT_STREQ(plates_.accompany[1]->root->name.CStr(), "accompany_1");
  Show(1, 0);
  Show(5, 2);
  Step(0.0f);
  EXPECT_EQ(plates_.party[1]->actor, &charas_[0]->actor);
  EXPECT_FALSE(plates_.party[1]->root->IsHidden());
  EXPECT_EQ(plates_.accompany[1]->actor, &charas_[2]->actor);
  EXPECT_FALSE(hud_.plateRedraw[1]);
  Show(1, tenvo::battle::Hud::kEmptyPlate);
  Step(0.0f);
  EXPECT_EQ(plates_.party[1]->actor, nullptr);
  EXPECT_TRUE(plates_.party[1]->root->IsHidden());
}

// With 1,000 max HP the limit is 200 and belongs to the pulsing range: 200 pulses and 201 does
// not. At 0 HP the pulse stops too, the face turns monochrome and the whole plate is darkened to
// half.
TEST_F(HudPlatesTest, TheFacePulsesAtTwentyPercentAndGreysWhenDead) {
  Show(0, 0);
  PartyPlate& plate = *plates_.party[0];
  struct Case {
    int32_t hp;
    bool pulsing;
    float mono;
    float plateColour;
  };
  const Case cases[] = {{200, true, 0.0f, 1.0f}, {201, false, 0.0f, 1.0f}, {1000, false, 0.0f, 1.0f}, {0, false, 1.0f, 0.5f}};
  for (const Case& c : cases) {
    charas_[0]->status.hp = c.hp;
    // Leaves the face tinted as a pulse would, so the check on green below proves that stopping
    // the pulse also restores white. While the pulse runs the colour is in motion and is not
    // checked.
    plate.face->color.Set(vmath::Vector3(1.0f, 0.5f, 0.5f));  // mid-pulse
    Step(0.05f);
    EXPECT_EQ(!plate.faceBlink->stop, c.pulsing) << c.hp;
    EXPECT_FLOAT_EQ(plate.face->mono.current, c.mono) << c.hp;
    EXPECT_FLOAT_EQ(plate.root->color.current.x, c.plateColour) << c.hp;
    if (!c.pulsing) {
      EXPECT_FLOAT_EQ(plate.face->color.current.y, 1.0f) << c.hp;
    }
  }
}

// The largest max HP a record can hold: the fifth is found without overflow, on the party plate's
// pulse and gauge and on the accompany plate's gauge alike.
TEST_F(HudPlatesTest, TheLowHpShareOfTheLargestMaxHpIsExact) {
  // The exact share is 429496729.4 and is cut to a whole number. Multiplying by 20 first would not
  // fit in 32 bits, so the product needs a wider type.
  constexpr int32_t kFifth = 429496729;  // 2147483647 * 20 / 100
  for (PlateChara* chara : {charas_[0].get(), charas_[2].get()}) chara->status.maxHp = INT32_MAX;
  Show(0, 0);
  Show(4, 2);
  PartyPlate& plate = *plates_.party[0];
  for (const int32_t hp : {kFifth, kFifth + 1, INT32_MAX}) {
    SCOPED_TRACE(hp);
    charas_[0]->status.hp = hp;
    charas_[2]->status.hp = hp;
    Step(0.05f);
    // The pulse has to be decided on whole numbers. Near this size neighbouring floats are 32
    // apart, so kFifth and kFifth + 1 become the same float and a float comparison would pulse for
    // both.
    EXPECT_EQ(!plate.faceBlink->stop, hp == kFifth);
    EXPECT_FLOAT_EQ(plate.detailHp.lowThreshold, static_cast<float>(kFifth));
    EXPECT_FLOAT_EQ(plates_.accompany[0]->hp.lowThreshold, static_cast<float>(kFifth));
  }
}

// The effect is tied to CP rising to 200, not to CP being 200. CP must drop below 200 before the
// next start: 180 to 200 plays once, staying at 200 adds nothing, and 100 to 200 plays again.
TEST_F(HudPlatesTest, CpReachingTwoHundredStartsTheEffectOncePerCrossing) {
  charas_[0]->status.cp = 180;
  Show(2, 0);
  Step(0.0f);
  EXPECT_TRUE(gPlateEffects.played.empty());
  charas_[0]->status.cp = 200;
  Step(0.05f);
  EXPECT_EQ(gPlateEffects.played, std::vector<int32_t>{92});
  for (int i = 0; i < 3; ++i) Step(0.05f);
  gPlateEffects.alive = false;  // the effect ended
  Step(0.05f);
  EXPECT_EQ(gPlateEffects.played.size(), 1u);  // staying at 200
  // A finished effect gives its slot back as -1 even though CP is still full.
  EXPECT_EQ(plates_.party[2]->effectSlot, -1);
  charas_[0]->status.cp = 100;
  Step(0.05f);
  charas_[0]->status.cp = 200;
  Step(0.05f);
  EXPECT_EQ(gPlateEffects.played, (std::vector<int32_t>{92, 92}));
  // Under a full fade nothing starts and the crossing waits.
  charas_[0]->status.cp = 0;
  Step(0.05f);
  gPlateEffects.alive = false;
  world_.fadeOpaque = true;
  charas_[0]->status.cp = 200;
  Step(0.05f);
  EXPECT_EQ(gPlateEffects.played.size(), 2u);
  world_.fadeOpaque = false;
  Step(0.05f);
  EXPECT_EQ(gPlateEffects.played.size(), 3u);
}

// The gauge needs a turn battle, a shield condition and some value left, and the test takes these
// away in turn. An entry with shield 0 keeps the gauge hidden and the HP gauge at full alpha.
TEST_F(HudPlatesTest, AShieldShowsItsGaugeOnlyWithValueLeftInATurnBattle) {
  world_.turnBattle = true;
  Show(0, 0);
  Step(0.0f);
  PartyPlate& plate = *plates_.party[0];
  tenvo::battle::ConditionEntry* entry = charas_[0]->object->conditions.Add(PartyPlate::kConditionShield, 100, 3, 0);
  ASSERT_NE(entry, nullptr);
  entry->shieldMax = 100;
  entry->shield = 0;
  Step(0.05f);
  EXPECT_TRUE(plate.shieldItem->IsHidden());
  EXPECT_FLOAT_EQ(plate.detailHpItem->alpha.current, 1.0f);
  entry->shield = 40;
  // The share crossfades the two gauges: the shield gets 0.75 and the HP gauge the remaining 0.25.
  world_.shieldShare = 0.75f;
  Step(0.05f);
  EXPECT_FALSE(plate.shieldItem->IsHidden());
  EXPECT_FLOAT_EQ(plate.shieldItem->alpha.current, 0.75f);
  EXPECT_FLOAT_EQ(plate.detailHpItem->alpha.current, 0.25f);
  EXPECT_FLOAT_EQ(plate.shield.max, 100.0f);
  // The entry still holds 40 here, so it is the end of the turn battle alone that hides the gauge.
  world_.turnBattle = false;
  Step(0.05f);
  EXPECT_TRUE(plate.shieldItem->IsHidden());
}

// On the field the leader's plate is detailed and the other compact. In a turn battle a plate
// whose chara is not acting is detailed as well, and the acting one moves to kActingX.
TEST_F(HudPlatesTest, TheLeaderIsDetailedOnTheFieldAndTheActingCharaSlidesOutInBattle) {
  Show(0, 0);
  Show(1, 1);
  world_.leader = &charas_[0]->actor;
  // The zero step switches the modes and the three after it let 0.15 s pass, more than the 0.1 s
  // the change takes, so the checks see final values.
  Step(0.0f);
  for (int i = 0; i < 3; ++i) Step(0.05f);
  PartyPlate& first = *plates_.party[0];
  PartyPlate& second = *plates_.party[1];
  EXPECT_EQ(first.mode, PartyPlate::kModeDetail);
  EXPECT_EQ(second.mode, PartyPlate::kModeCompact);
  EXPECT_FLOAT_EQ(first.detail->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(first.base->width, PartyPlate::kDetailWidth);
  EXPECT_FLOAT_EQ(second.base->width, PartyPlate::kCompactWidth);
  world_.leader = &charas_[1]->actor;  // swapped within 0.1 s
  Step(0.0f);
  for (int i = 0; i < 3; ++i) Step(0.05f);
  EXPECT_FLOAT_EQ(first.simple->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(second.detail->alpha.current, 1.0f);

  world_.turnBattle = true;
  world_.acting = BattleCharaOf(0);
  // Called for its side effect only: the second chara needs its own battle chara before the acting
  // one can be compared with it.
  BattleCharaOf(1);
  Step(0.0f);
  for (int i = 0; i < 3; ++i) Step(0.05f);
  EXPECT_EQ(first.mode, PartyPlate::kModeActing);
  EXPECT_FLOAT_EQ(first.root->translation.current.x, PartyPlate::kActingX);
  EXPECT_NE(first.selectBlink, nullptr);
  EXPECT_FLOAT_EQ(first.select->alpha.current, 1.0f);
  world_.acting = BattleCharaOf(1);
  Step(0.0f);
  for (int i = 0; i < 3; ++i) Step(0.05f);
  EXPECT_EQ(first.mode, PartyPlate::kModeDetail);
  EXPECT_FLOAT_EQ(first.root->translation.current.x, 0.0f);
  EXPECT_EQ(first.selectBlink, nullptr);
  // The blink must be gone from the item as well as from the plate's pointer, otherwise it would
  // go on colouring the select frame.
  EXPECT_EQ(first.select->FindPlugin(tenvo::ui::plugin::kTypeBlinkColor), nullptr);
  EXPECT_FLOAT_EQ(first.select->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(second.root->translation.current.x, PartyPlate::kActingX);
  // Only x slides. The second plate keeps its place in the stack at -120.
  EXPECT_FLOAT_EQ(second.root->translation.current.y, -120.0f);
  EXPECT_NE(second.selectBlink, nullptr);
}

// Both charas are at full HP, so 1,000 keeps scale 1 and 12,000 gets 0.75 on both axes. Folding
// fades the status out and narrows the base, again within 0.15 s.
TEST_F(HudPlatesTest, AccompanyNumbersShrinkFromTenThousandAndFlagsFoldTheStatus) {
  Show(4, 1);  // 1,000 HP
  Show(5, 2);  // 12,000 HP
  Step(0.0f);
  EXPECT_FLOAT_EQ(plates_.accompany[0]->hpNumber->scale.current.x, 1.0f);
  EXPECT_FLOAT_EQ(plates_.accompany[1]->hpNumber->scale.current.x, 0.75f);
  EXPECT_FLOAT_EQ(plates_.accompany[1]->hpNumber->scale.current.y, 0.75f);
  for (int i = 0; i < 3; ++i) Step(0.05f);
  AccompanyPlate& plate = *plates_.accompany[0];
  EXPECT_TRUE(plate.statusShown);
  EXPECT_FLOAT_EQ(plate.status->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(plate.base->width, AccompanyPlate::kShownWidth);
  world_.accompanyFolded = true;  // scenario flag 4 or 6
  for (int i = 0; i < 3; ++i) Step(0.05f);
  EXPECT_FALSE(plate.statusShown);
  EXPECT_FLOAT_EQ(plate.status->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(plate.base->width, AccompanyPlate::kFoldedWidth);
}

}  // namespace
}  // namespace battleflow_hud_plates_test
