// The damage pop-ups over a damage layout built here and a camera looking down -z from z 10:
// HP numbers spreading and stacking, texts stacking in the text root, the behind-camera rule, the
// buff effect script run once after its delay, the entries' lifetimes, the pool's reuse and a
// full pool dropping a result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/camera.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"

namespace battleflow_damage_popup_test {
namespace {

using tenvo::battle::DamagePopup;
using tenvo::battle::ResultEntry;

constexpr const char* kPopupNumberType = "1858332061";
// Must equal the "height" of 50 that SetUp writes into the Number node, since the stacking checks
// below are multiples of it. Change both together.
constexpr float kGlyphHeight = 50.0f;

// Filled by RecordBuff, which has no object to write to, so the list is global. SetUp clears it,
// otherwise one test's runs would count in the next.
std::vector<std::pair<tenvo::chara::Actor*, int32_t>> gBuffRuns;

void RecordBuff(tenvo::chara::Actor* chara, int32_t up) { gBuffRuns.emplace_back(chara, up); }

// Each test starts with a running pool whose layout is registered under DamagePopup::kLayoutId
// before Initialize, and with loaded charas. Show and Step then drive it, and GroupOf reads the
// result back.
class DamagePopupTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const std::string number = std::string(R"({"type": )") + kPopupNumberType +
                               R"(, "name": "Number", "flag": 0, "alpha": 1, "width": 40, "height": 50})";
    const std::string weak = std::string(R"({"type": )") + game_test::kNullType + R"(, "name": "Weak", "flag": 0, "alpha": 1})";
    WriteLayout("layout/btl_damage.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    R"({"type": )" + game_test::kNullType + R"(, "name": "str_root", "flag": 0, "alpha": 1}, )" +
                    R"({"type": )" + game_test::kNullType + R"(, "name": "item_template", "flag": 0, "alpha": 1, "children": [)" +
                    number + ", " + weak + R"(]}]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_damage.lay", DamagePopup::kLayoutId));
    camera_.Update();
    // Show takes no group for a chara that isn't loaded, so without this every test would find an
    // empty pool.
    for (tenvo::chara::Actor& chara : charas_) chara.loaded = true;
    ASSERT_TRUE(popups_.Initialize());
    popups_.camera = &camera_;
    popups_.buffEffect = RecordBuff;
    gBuffRuns.clear();
    // Taken after Initialize, so whatever layouts the pool sets up belong to the base. A later
    // count above it means a pop-up's layout was left behind.
    baseLayouts_ = ui_->layouts.GetCount();
  }
  void DestroyGameObjects() override { popups_.Destroy(); }

  static ResultEntry Result(int32_t kind, int32_t value = 120, uint32_t flags = 0) {
    ResultEntry entry;
    entry.result.kind = kind;
    entry.result.value = value;
    entry.result.flags = flags;
    return entry;
  }
  // One frame of the pop-ups and of the UI, which runs the items' fades.
  void Step(float dt) {
    // Both updates get the same dt. With the pool alone the fades would stand still.
    popups_.Update(dt);
    ui_->Update(dt);
  }
  // Searches the active groups only, so null means the chara has no pop-up now, either because
  // none was taken or because it has expired. The tests use it for both.
  DamagePopup::Group* GroupOf(const tenvo::chara::Actor* chara) {
    for (DamagePopup::Group* group : popups_.active) {
      if (group->chara == chara) return group;
    }
    return nullptr;
  }

  vrx::Camera camera_;
  // Three charas are one more than the pool of two in the full-pool test, and they give the long
  // reuse loop several groups to fill at once.
  tenvo::chara::Actor charas_[3];
  DamagePopup popups_;
  uint64_t baseLayouts_ = 0;
};

TEST_F(DamagePopupTest, HpNumbersOnOneCharaStackDownWithADrawnSpreadUpToEighty) {
  // Each draw at the bottom or the top of its range shows the reach: 0, 32, 64, then capped 80.
  const std::vector<uint32_t> draws = {0u, 0xFFFFFFFFu, 0u, 0xFFFFFFFFu};
  // Counts draws across the four Show calls. The first number must use up a draw although its
  // reach is 0: if it didn't, the second would take 0 and land at -32 instead of +32.
  size_t next = 0;
  battles_.randomSource = [&] { return draws[next++ % draws.size()]; };
  for (int i = 0; i < 4; ++i) popups_.Show(Result(1), &charas_[0], 0.0f, 0);
  // The lambda holds references to the locals draws and next, so it must be gone before this test
  // body returns.
  battles_.randomSource = nullptr;
  DamagePopup::Group* group = GroupOf(&charas_[0]);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->entries.GetCount(), 4u);
  // The reach is 32 per number already in the stack, capped at 80: the fourth would have 3 * 32 =
  // 96 and gets 80.
  const float reach[] = {0.0f, 32.0f, 64.0f, 80.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    const DamagePopup::Entry& entry = group->entries[i];
    EXPECT_FLOAT_EQ(entry.offset.y, kGlyphHeight * static_cast<float>(i)) << i;
    EXPECT_LE(std::abs(entry.offset.x), reach[i]) << i;
    EXPECT_EQ(entry.isText, 0);
    EXPECT_EQ(entry.item->parent, group->layout->root);
  }
  EXPECT_FLOAT_EQ(group->entries[0].offset.x, 0.0f);
  EXPECT_NEAR(group->entries[1].offset.x, 32.0f, 1e-3f);
  EXPECT_FLOAT_EQ(group->entries[2].offset.x, -64.0f);
  EXPECT_NEAR(group->entries[3].offset.x, 80.0f, 1e-3f);
  // One chara, one group however many results.
  EXPECT_EQ(popups_.active.GetCount(), 1u);
}

TEST_F(DamagePopupTest, TextsStackInTheTextRootAndAStatDownRunsTheBuffScriptOnce) {
  popups_.Show(Result(9), &charas_[0], 0.0f, 0);
  popups_.Show(Result(27), &charas_[0], 0.0f, 0);
  popups_.Show(Result(8), &charas_[0], 0.0f, 0);  // shows nothing
  DamagePopup::Group* group = GroupOf(&charas_[0]);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->entries.GetCount(), 2u);
  Step(0.05f);
  const DamagePopup::Entry& critical = group->entries[0];
  const DamagePopup::Entry& down = group->entries[1];
  EXPECT_EQ(critical.item->parent, group->textRoot);
  EXPECT_EQ(down.item->parent, group->textRoot);
  EXPECT_FLOAT_EQ(critical.item->translation.current.y, -30.0f);  // a critical is held up
  // With the glyph height of 50 this is 37.5, a tighter step than the full 50 between HP numbers.
  EXPECT_FLOAT_EQ(down.item->translation.current.y, 0.75f * kGlyphHeight);
  EXPECT_FALSE(down.item->IsHidden());
  // A key the text table lacks reads as an empty text.
  EXPECT_STREQ(down.number->text.CStr(), "");
  EXPECT_EQ(gBuffRuns, (std::vector<std::pair<tenvo::chara::Actor*, int32_t>>{{&charas_[0], 0}}));
  // The entry keeps updating here, and the script must run once per entry, not once per frame
  // shown.
  for (int i = 0; i < 5; ++i) Step(0.05f);
  EXPECT_EQ(gBuffRuns.size(), 1u);
}

TEST_F(DamagePopupTest, AStatUpRunsTheBuffScriptOnceWhenItFirstShowsAfterItsDelay) {
  const float delay = DamagePopup::GetDelay(16);
  ASSERT_FLOAT_EQ(delay, 0.5f);
  popups_.Show(Result(16), &charas_[0], delay, 0);
  // On a second chara, so a wrong run would add a pair with charas_[1] and fail the exact
  // comparison below.
  popups_.Show(Result(17, 0, 0x80), &charas_[1], delay, 0);  // asks for no buff effect
  DamagePopup::Group* group = GroupOf(&charas_[0]);
  ASSERT_NE(group, nullptr);
  // 0.25 is exact in binary, so two steps make exactly 0.5. At that moment the entry is still
  // hidden and the script hasn't run; both need the time to go past the delay.
  Step(0.25f);
  Step(0.25f);
  EXPECT_TRUE(gBuffRuns.empty());
  EXPECT_TRUE(group->entries[0].item->IsHidden());
  Step(0.01f);
  EXPECT_EQ(gBuffRuns, (std::vector<std::pair<tenvo::chara::Actor*, int32_t>>{{&charas_[0], 1}}));
  EXPECT_FALSE(group->entries[0].item->IsHidden());
  for (int i = 0; i < 10; ++i) Step(0.1f);
  EXPECT_EQ(gBuffRuns.size(), 1u);
}

TEST_F(DamagePopupTest, BehindTheCameraOnlyEntriesWithTheBehindFlagShow) {
  charas_[0].GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 20.0f);
  popups_.Show(Result(4), &charas_[0], 0.0f, 0);
  // Goes into the same group as the entry before it, so the check needs visibility decided per
  // entry. Hiding the whole group would fail it.
  popups_.Show(Result(5), &charas_[0], 0.0f, DamagePopup::kShowBehindCamera);
  popups_.Show(Result(4), &charas_[1], 0.0f, 0);  // in front, at the origin
  Step(0.05f);
  DamagePopup::Group* behind = GroupOf(&charas_[0]);
  ASSERT_NE(behind, nullptr);
  EXPECT_TRUE(behind->entries[0].item->IsHidden());
  EXPECT_FALSE(behind->entries[1].item->IsHidden());
  EXPECT_FALSE(GroupOf(&charas_[1])->entries[0].item->IsHidden());
}

TEST_F(DamagePopupTest, EntriesLiveTheirDelayAndShowTimeAndFadeThenThePoolIsReusedWithoutGrowth) {
  struct Case {
    int32_t kind;
    float delay;
    float life;
  };
  const Case cases[] = {{4, 0.5f, 1.0f}, {7, 0.0f, 1.5f}, {16, 0.5f, 1.5f}};
  constexpr float kFrame = 0.01f;
  for (const Case& c : cases) {
    // The loop below ends with the chara's group gone, so each case starts in a fresh group and
    // its time isn't mixed with the one before.
    popups_.Show(Result(c.kind), &charas_[0], c.delay, 0);
    float lived = 0.0f;
    // The limit of 10 seconds ends the loop if an entry never expires, and the test then fails on
    // the time instead of hanging.
    while (GroupOf(&charas_[0]) != nullptr && lived < 10.0f) {
      Step(kFrame);
      lived += kFrame;
    }
    const float expected = c.delay + c.life + DamagePopup::kFadeSeconds;
    // Kind 4 is expected to last 0.5 + 1.0 seconds plus the fade. Three frames, 0.03 seconds,
    // allow for ends noticed on a frame boundary and for the rounding of summed steps.
    EXPECT_NEAR(lived, expected, 3.0f * kFrame) << c.kind;
  }
  ui_->DestroyReleasedLayouts();
  EXPECT_EQ(ui_->layouts.GetCount(), baseLayouts_);

  // The storage after one round of releases is all the pool ever takes.
  const auto storage = [&] {
    // Adds up capacities, not counts, because a released list may be empty and still hold its
    // storage.
    uint64_t total = popups_.groups.GetCapacity() + popups_.active.GetCapacity();
    for (const DamagePopup::Group& group : popups_.groups) total += group.entries.GetCapacity();
    return total;
  };
  uint64_t firstRound = 0;
  for (int i = 0; i < 10000; ++i) {
    popups_.Show(Result(1 + i % 7), &charas_[i % 3], 0.0f, 0);
    // Releases after every 50 results, 200 rounds in all, so a chara gets at most 17 results a
    // round. The last pass, 9999, also releases, which is why the pool is empty after the loop.
    if (i % 50 == 49) {
      popups_.ReleaseAll();
      ui_->DestroyReleasedLayouts();
      if (firstRound == 0) firstRound = storage();
    }
  }
  EXPECT_TRUE(popups_.active.IsEmpty());
  EXPECT_EQ(ui_->layouts.GetCount(), baseLayouts_);
  EXPECT_EQ(popups_.groups.GetCount(), DamagePopup::kGroupCount);
  EXPECT_EQ(storage(), firstRound);
  for (const DamagePopup::Group& group : popups_.groups) EXPECT_EQ(group.inUse, 0);
}

// A suspended pool (a skipped presentation holds it) leaves its entries where they stand.
TEST_F(DamagePopupTest, ASuspendedPoolKeepsItsEntriesAgeUntilItResumes) {
  popups_.Show(Result(1), &charas_[0], 0.0f, 0);
  Step(0.1f);
  Step(0.1f);
  ASSERT_NE(GroupOf(&charas_[0]), nullptr);
  const float age = GroupOf(&charas_[0])->entries[0].elapsed;
  // An age of 0 would let the comparison under suspension pass without showing that the entry had
  // been ageing before.
  ASSERT_GT(age, 0.0f);
  popups_.suspended = 1;
  for (int i = 0; i < 50; ++i) Step(0.1f);
  ASSERT_NE(GroupOf(&charas_[0]), nullptr);
  EXPECT_FLOAT_EQ(GroupOf(&charas_[0])->entries[0].elapsed, age);
  popups_.suspended = 0;
  Step(0.1f);
  EXPECT_GT(GroupOf(&charas_[0])->entries[0].elapsed, age);
}

TEST_F(DamagePopupTest, WithEveryGroupInUseAResultIsDroppedAndLogged) {
  popups_.Destroy();
  ASSERT_TRUE(popups_.Initialize(2));
  test::OutputCapture capture;
  // Two groups for three charas: the first two keep theirs and the third result is dropped, so no
  // group in use is taken over.
  for (tenvo::chara::Actor& chara : charas_) popups_.Show(Result(4), &chara, 0.0f, 0);
  EXPECT_EQ(popups_.active.GetCount(), 2u);
  EXPECT_EQ(GroupOf(&charas_[2]), nullptr);
  EXPECT_NE(capture.Debugger().find("all 2 groups are in use"), std::string::npos);
  // An unloaded chara shows nothing and takes no group.
  popups_.ReleaseAll();
  charas_[0].loaded = false;
  popups_.Show(Result(4), &charas_[0], 0.0f, 0);
  EXPECT_TRUE(popups_.active.IsEmpty());
}

TEST(DamageRecordTest, TheAttackerCharaIsTheBattleCharaOfACharasEntityOnly) {
  tenvo::battle::Status status;
  tenvo::chara::Actor actor;
  tenvo::battle::Object ofChara(&status, &actor);
  tenvo::battle::Object withoutChara(&status, nullptr);
  auto* battleChara = reinterpret_cast<tenvo::battle::Chara*>(&actor);  // only compared
  ofChara.battleChara = battleChara;
  // Set here too, so the null expected below can only come from the missing actor, not from an
  // empty battleChara.
  withoutChara.battleChara = battleChara;
  tenvo::battle::DamageRecord record;
  EXPECT_EQ(record.GetAttackerChara(), nullptr);
  record.attacker = &withoutChara;
  EXPECT_EQ(record.GetAttackerChara(), nullptr);
  record.attacker = &ofChara;
  EXPECT_EQ(record.GetAttackerChara(), battleChara);
}

}  // namespace
}  // namespace battleflow_damage_popup_test
