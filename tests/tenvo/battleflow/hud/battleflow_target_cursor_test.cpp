// The target cursor over the sample layouts with battle charas: a target set once, replaced with
// a sound or gained and lost with a fade of the chara cursors, the information panel following it
// only in the field state, a far field target looked for again, the chara cursors placed on
// screen (parked behind the camera, held between 0.24 and 0.95 of the height), the blink of the
// turn state, the marker kept by a second turn battle, the chara cursors living with their charas
// and posing their looks, the fades of Show and Hide, and the information panel's level arrow and
// bars. Then the candidates: the lock-on steps on the field and in a turn battle, a skill's first
// target, the point in reach and the line end, the point's target and the point moved by input.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "battle/field/battle_turn_area.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_target_cursor.h"
#include "battleflow/hud/battleflow_target_info.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_animationclip.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "support/output_capture.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/support/sample_content.h"

namespace battleflow_target_cursor_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::TargetCursor;

// Sound 1009 has no parameter loaded here, so a request to play it prints this message. The tests
// count the message in standard output as one switch sound.
constexpr char kSwitchSound[] = "SEパラメータが見つかりません(id = 1009)";
// Twenty frames a second: 4 frames cover a fade of 0.2 s and 10 cover the half second of a blink.
constexpr float kFrame = 0.05f;
// Turns a screen height between 0 and 1 into layout units, with y growing downwards: 0.95 becomes
// 1026 and 0.24 becomes 259.2.
constexpr float kHeight = 1080.0f;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping matches would count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The field as the lock-on search sees it: the listed monsters stand for their charas, all
// targetable, on screen and level with the leader.
tenvo::battle::FieldMonsterLink MakeMonsterLink() {
  tenvo::battle::FieldMonsterLink link;
  // The pointer really is a chara::Actor, disguised by the fixture's Monster(). This cast undoes
  // that one, so the two must change together, and no code may read such a pointer as a real
  // Monster.
  link.monsterChara = [](const tenvo::fieldmap::monster::Monster* monster) {
    return reinterpret_cast<const tenvo::chara::Actor*>(monster);
  };
  link.monsterState = [](const tenvo::fieldmap::monster::Monster*) -> uint32_t {
    return tenvo::battle::FieldMonsterLink::kActive | tenvo::battle::FieldMonsterLink::kTargetable;
  };
  return link;
}
// The install calls take the address of the link, so it lives at namespace scope and outlasts each
// test. TearDown installs null again.
const tenvo::battle::FieldMonsterLink kMonsterLink = MakeMonsterLink();

tenvo::battle::FieldAiLink MakeAiLink() {
  tenvo::battle::FieldAiLink link;
  link.surfaceDistance = [](const tenvo::chara::Actor* a, const tenvo::chara::Actor* b) {
    return a->GetSurfaceDistance(*b);
  };
  return link;
}
const tenvo::battle::FieldAiLink kAiLink = MakeAiLink();

tenvo::battle::LockOnLink MakeLockOnLink() {
  tenvo::battle::LockOnLink link;
  // Each chara reports the same screen x, which gives no left-to-right order. Tests that step
  // across the screen install kStepLockOnLink instead.
  link.onScreen = [](const tenvo::chara::Actor*, float* x) {
    *x = 0.0f;
    return true;
  };
  // The distance is the actors' own and is not flattened to the XZ plane, so a test that uses this
  // link should keep its charas at one height.
  link.surfaceDistanceXZ = [](const tenvo::chara::Actor* a, const tenvo::chara::Actor* b, bool* level) {
    *level = true;
    return a->GetSurfaceDistance(*b);
  };
  return link;
}
const tenvo::battle::LockOnLink kLockOnLink = MakeLockOnLink();

// Drives the battle manager's own target cursor against a real UI manager, sample layouts and a
// fixed camera. Since the cursor belongs to battles_, making or removing a battle chara also adds
// or removes its chara cursor, without a call from the test.
class TargetCursorTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    // The UI manager has to be in place before the sample layouts are registered, and both layouts
    // before Create() at the end of SetUp.
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_target_cursor", TargetCursor::kLayoutId, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_target_cursor_turn", TargetCursor::kCharaLayoutId, &error))
        << error;
    // The camera stands 10 in front of the origin, so the origin falls on the middle of the screen
    // and a chara at z = 20 is behind it. Update() has to follow the change of eye and target
    // before positions are projected.
    cameras_.camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
    cameras_.camera.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
    cameras_.camera.Update();
    tenvo::camera::Manager::SetInstance(&cameras_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    // Charas 2 units tall, without a collision radius.
    LoadStatus({{"Plain", "", "", "", "", 0.0f, 0.0f, 2.0f}});
    UseFieldScene();
    // After the field, which installs its own.
    tenvo::battle::InstallFieldMonsterLink(&kMonsterLink);
    tenvo::battle::InstallFieldAiLink(&kAiLink);
    tenvo::battle::InstallLockOnLink(&kLockOnLink);
    // The search for a new field target reaches 1 further than this, so 5 units in these tests.
    leaderRow_.attackReach = 4.0f;
    leader_.kind = tenvo::chara::kCharaKindPlayer;
    leader_.statusParam = &leaderRow_;
    field_->player.chara = &leader_;
    // One empty area, because Monster() adds to monsterAreas[0] without checking that it exists.
    battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
    ASSERT_TRUE(cursor().Create());
  }
  void TearDown() override {
    // The charas go first, while the cursor and the UI manager that hold their chara cursors still
    // exist.
    battles_.RemoveAllCharas();
    cursor().Destroy();
    cursor().Reset();
    battles_.monsterAreas.RemoveAll();
    // field_ is null when SetUp stopped before the field was made. Otherwise the field must let go
    // of leader_, which is a member of this fixture.
    if (field_ != nullptr) field_->player.chara = nullptr;
    tenvo::sound::Manager::SetInstance(nullptr);
    tenvo::camera::Manager::SetInstance(nullptr);
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    tenvo::battle::InstallFieldAiLink(nullptr);
    tenvo::battle::InstallLockOnLink(nullptr);
    BattleFixture::TearDown();
    // The global pointer is cleared before the manager is destroyed, and only after the base
    // fixture has taken down what may still use it.
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
  }

  TargetCursor& cursor() { return battles_.targetCursor; }
  // A monster battle chara standing at `position`, listed among the field's monsters.
  Chara* Monster(uint32_t chrId, const vmath::Vector3& position) {
    Chara* chara = MakeChara(chrId, "Plain");
    chara->actor->GetTransform()->position = position;
    // The order of the calls is the order in the area's list, which matters to the tests on the 32
    // ordered candidates. The cast is undone by monsterChara in MakeMonsterLink.
    battles_.monsterAreas[0].monsters.PushBack(reinterpret_cast<tenvo::fieldmap::monster::Monster*>(chara->actor));
    return chara;
  }
  // Returns null for a chara without a cursor. The result points into the cursor's own array, so
  // look it up again after charas were added or removed instead of keeping it.
  const TargetCursor::CharaCursor* CursorOf(const Chara* chara) {
    for (const TargetCursor::CharaCursor& entry : cursor().charaCursors) {
      if (entry.chara == chara) return &entry;
    }
    return nullptr;
  }
  // The cursor goes before the UI manager, so that what its update starts in the layouts is
  // already there when the UI steps in the same frame.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      cursor().Update(kFrame);
      ui_->Update(kFrame);
    }
  }
  // Layouts whose instance is 0 are not counted. Tests compare the result with a count taken at
  // their start, not with a fixed number.
  uint32_t LiveLayouts() const {
    uint32_t n = 0;
    for (const vrx::ui::Layout* layout : ui_->layouts) {
      if (layout->instance != 0) ++n;
    }
    return n;
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  tenvo::camera::Manager cameras_;
  tenvo::sound::Manager sounds_;
  // leader_ keeps a pointer to this row. Being declared before leader_, the row is destroyed after
  // it.
  tenvo::datatable::StatusParam leaderRow_{};
  tenvo::chara::Actor leader_;
};

TEST_F(TargetCursorTest, OnlyOneTargetReplacingAnotherSoundsWhileGainingOrLosingOneFadesTheCharaCursors) {
  Chara* a = Monster(10, vmath::Vector3(2.0f, 0.0f, 0.0f));
  Chara* b = Monster(11, vmath::Vector3(3.0f, 0.0f, 0.0f));
  // Lets the cursor settle in its first state before the capture starts.
  Frame();
  test::OutputCapture capture;
  // The count runs over all output since the capture began. It is therefore a running total: 1
  // after the switch, and still 1 after the target is lost.
  auto sounded = [&capture] { return Count(capture.StandardOutput(), kSwitchSound); };
  auto cursorAlpha = [this](const Chara* chara) { return CursorOf(chara)->cursor->alpha; };

  // SetTarget only records that a fade is wanted; the frame after it hands the fade to the chara
  // cursors.
  cursor().SetTarget(a->actor);
  EXPECT_EQ(sounded(), 0u);
  EXPECT_EQ(cursor().layout->visible, 1);
  Frame();
  EXPECT_FLOAT_EQ(cursorAlpha(a).target, 1.0f);
  // The fade goes to every chara cursor, so b gets it too although a is the target.
  EXPECT_FLOAT_EQ(cursorAlpha(b).duration, 0.2f);

  // The same target again: no sound and no fade.
  cursor().SetTarget(a->actor);
  // The frame before used up the request of the first SetTarget, so a value other than kNoFade
  // would come from this second call.
  EXPECT_EQ(cursor().charaCursorFade, TargetCursor::kNoFade);
  cursor().SetTarget(b->actor);
  EXPECT_EQ(sounded(), 1u);
  EXPECT_EQ(cursor().charaCursorFade, TargetCursor::kNoFade);
  Frame();
  // The alpha still aims at 1 from the first fade, as replacing one target with another starts
  // none.
  EXPECT_FLOAT_EQ(cursorAlpha(a).target, 1.0f);

  cursor().SetTarget(nullptr);
  // Losing the target is silent: the total stays at the one sound of the switch from a to b.
  EXPECT_EQ(sounded(), 1u);
  Frame();
  EXPECT_FLOAT_EQ(cursorAlpha(a).target, 0.0f);
}

TEST_F(TargetCursorTest, TheInformationPanelFollowsTheTargetOnlyInTheFieldState) {
  Chara* a = Monster(10, vmath::Vector3(2.0f, 0.0f, 0.0f));
  Chara* b = Monster(11, vmath::Vector3(3.0f, 0.0f, 0.0f));
  Frame();
  ASSERT_EQ(cursor().stateMachine.GetCurrentState(), TargetCursor::kStateField);
  ASSERT_NE(cursor().infoRoot, nullptr);
  // The field state alone does not open the panel; it takes a target as well.
  EXPECT_TRUE(cursor().infoRoot->IsHidden());
  cursor().SetTarget(a->actor);
  EXPECT_FALSE(cursor().infoRoot->IsHidden());
  cursor().SetTarget(nullptr);
  EXPECT_TRUE(cursor().infoRoot->IsHidden());

  // The turn battle's states leave the panel alone.
  cursor().EnterTurnBattle();
  // EnterTurnBattle and Show ask for a state, and the next update changes to it. Without this
  // frame the old state would still be the current one.
  Frame();
  EXPECT_EQ(cursor().stateMachine.GetCurrentState(), TargetCursor::kStateHidden);
  // The panel was hidden by the lost target above. A new target would open it in the field state,
  // so staying hidden shows that the state decides.
  cursor().SetTarget(b->actor);
  EXPECT_TRUE(cursor().infoRoot->IsHidden());
  cursor().Show(0.0f);
  Frame();
  EXPECT_EQ(cursor().stateMachine.GetCurrentState(), TargetCursor::kStateTurn);
  cursor().SetTarget(a->actor);
  EXPECT_TRUE(cursor().infoRoot->IsHidden());
  cursor().ExitTurnBattle();
}

TEST_F(TargetCursorTest, AFieldTargetBeyondTwentyFiveIsReplacedByTheNearestWithinReachOrDropped) {
  Chara* far = Monster(10, vmath::Vector3(26.0f, 0.0f, 0.0f));
  Chara* near = Monster(11, vmath::Vector3(4.5f, 0.0f, 0.0f));
  // A decoy inside the 25 units but outside the leader's reach: it must not be picked in either
  // search.
  Monster(12, vmath::Vector3(8.0f, 0.0f, 0.0f));
  Frame();
  cursor().SetTarget(far->actor);
  Frame();
  // The leader's reach 4 + 1 holds the one at 4.5, not the one at 8.
  EXPECT_EQ(cursor().GetTarget(), near->actor);
  cursor().SetTarget(far->actor);
  // At 6 the near one is beyond the reach of 5 as well, so the search comes back empty and the
  // target is dropped.
  near->actor->GetTransform()->position = vmath::Vector3(6.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_EQ(cursor().GetTarget(), nullptr);
  EXPECT_TRUE(cursor().infoRoot->IsHidden());
  // Within 25 it stays.
  far->actor->GetTransform()->position = vmath::Vector3(24.0f, 0.0f, 0.0f);
  // 24 is far beyond the reach of 5. The reach limits the search for a replacement, not how long a
  // target that is already held may stay.
  cursor().SetTarget(far->actor);
  Frame();
  EXPECT_EQ(cursor().GetTarget(), far->actor);
}

TEST_F(TargetCursorTest, CharaCursorsStandOverTheirCharasParkedBehindTheCameraAndHeldOnScreen) {
  Chara* acting = MakeChara(1, "Plain", tenvo::chara::kCharaKindPartyMember);
  Chara* aimed = Monster(10, vmath::Vector3(0.0f, 0.0f, 0.0f));
  // UpdateCandidateDisplay needs all three: an acting chara, its list of targets and a skill on
  // the cursor.
  battles_.actingChara = acting;
  acting->targets.Add(tenvo::battle::TargetEntry{aimed, 0, 0});
  tenvo::datatable::SkillParam skill{};
  skill.kind = 2;
  cursor().skill = &skill;
  struct Case {
    const char* what;
    vmath::Vector3 feet;
    float x;
    float y;  // in heights of the layout
  };
  // Feet at the centre: the head over them. Far below: held at 0.95; high up: held at 0.24 unless
  // the feet stand higher still. Behind the camera: parked.
  const Case cases[] = {
      {"centre", {0.0f, 0.0f, 0.0f}, 960.0f, -1.0f},
      {"far below", {0.0f, -30.0f, 0.0f}, 960.0f, 0.95f},
      {"high up", {0.0f, 1.0f, 0.0f}, 960.0f, 0.24f},
      {"feet above the top", {0.0f, 30.0f, 0.0f}, 960.0f, -2.0f},
      {"behind", {0.0f, 0.0f, 20.0f}, -1000.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aimed->actor->GetTransform()->position = c.feet;
    // Called directly, so that the placing is tested without the state machine or any fade in
    // between.
    cursor().UpdateCandidateDisplay();
    const TargetCursor::CharaCursor* entry = CursorOf(aimed);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->layout->visible, 1);
    const vmath::Vector3 at = entry->layout->root->translation.current;
    EXPECT_NEAR(at.x, c.x, 0.5f);
    const vmath::Vector4 feet = cameras_.camera.WorldToScreen(c.feet);
    // The head is 2 units over the feet, the height given to the "Plain" status row in SetUp.
    const vmath::Vector4 head = cameras_.camera.WorldToScreen(c.feet + vmath::Vector3(0.0f, 2.0f, 0.0f));
    // In the table, -1 asks for the head's height and -2 for that of the feet. Other values are
    // fractions of the screen height, so 0.95 expects 1026.
    if (c.y == -1.0f) {
      EXPECT_NEAR(at.y, head.y * kHeight, 0.5f);
      // Screen y grows downwards, so standing over the feet means a smaller y.
      EXPECT_LT(at.y, feet.y * kHeight);
    } else if (c.y == -2.0f) {
      EXPECT_NEAR(at.y, feet.y * kHeight, 0.5f);
    } else {
      EXPECT_NEAR(at.y, c.y * kHeight, 0.5f);
      // The clamp is what placed it.
      if (c.x > 0.0f) {
        // Proves that the head was really outside the band; inside it the case would pass without
        // testing the clamp. The parked case is left out, as its position does not come from the
        // clamp.
        EXPECT_TRUE(head.y < 0.24f || head.y > 0.95f);
      }
    }
  }
  // The skill is a local of this test, so the cursor must not keep its address after the test
  // returns.
  cursor().skill = nullptr;
  battles_.actingChara = nullptr;
}

TEST_F(TargetCursorTest, TheBlinkAlternatesEveryHalfSecondOnlyInTheTurnStateAndASecondEntryKeepsTheMarker) {
  cursor().EnterTurnBattle();
  tenvo::battle::MarkerActor* marker = cursor().marker;
  ASSERT_NE(marker, nullptr);
  EXPECT_STREQ(marker->GetName(), "PointCursor");
  // The name and the type differ: the actor is called "PointCursor", but its type hash is that of
  // "TargetCursor".
  EXPECT_EQ(marker->GetTypeHash(), vrx::NameHash("TargetCursor"));
  EXPECT_EQ(marker->GetFlags() & 0x28u, 0x28u);
  // Time passed while hidden does not count towards the blink, so the blend is still 0 after these
  // frames.
  Frame(4);
  EXPECT_FLOAT_EQ(cursor().GetHighlightBlend(), 0.0f);
  cursor().Show(0.0f);
  Frame();  // the first turn-state frame starts the blink
  EXPECT_FLOAT_EQ(cursor().GetHighlightBlend(), 0.0f);
  // 10 frames of 0.05 s are one half of the blink and take the blend from 0 to 1. The next 10 take
  // it back.
  Frame(10);
  EXPECT_FLOAT_EQ(cursor().GetHighlightBlend(), 1.0f);
  Frame(10);
  EXPECT_FLOAT_EQ(cursor().GetHighlightBlend(), 0.0f);
  // A quarter of a second into the next half. The value is only held between the ends, so the test
  // does not depend on the easing.
  Frame(5);
  const float midway = cursor().GetHighlightBlend();
  EXPECT_GT(midway, 0.0f);
  EXPECT_LT(midway, 1.0f);
  // Hidden, it holds.
  cursor().Hide(0.0f);
  // The first frame changes the state to hidden; the value to hold is read only after these frames
  // have passed.
  Frame(7);
  EXPECT_FLOAT_EQ(cursor().GetHighlightBlend(), cursor().blink.current);
  const float held = cursor().GetHighlightBlend();
  Frame(7);
  EXPECT_FLOAT_EQ(cursor().GetHighlightBlend(), held);

  // Entering again without leaving must reuse the marker. A new one would leave the first in the
  // scene with nobody to remove it.
  cursor().EnterTurnBattle();
  EXPECT_EQ(cursor().marker, marker);
  cursor().ExitTurnBattle();
  EXPECT_EQ(cursor().marker, nullptr);
  EXPECT_FALSE(cursor().turnMode);
  // The marker may be gone by now, so the pointer is compared and never followed.
  for (const vrx::Actor* actor : field_->GetScene()->GetActors()) EXPECT_NE(actor, static_cast<vrx::Actor*>(marker));
  // Without a marker the turn battle's end only lets the chara cursors go.
  cursor().ExitTurnBattle();
  EXPECT_EQ(cursor().marker, nullptr);
}

TEST_F(TargetCursorTest, EveryBattleCharaHasACharaCursorUntilItIsReleased) {
  const uint32_t before = LiveLayouts();
  Chara* first = Monster(10, vmath::Vector3(1.0f, 0.0f, 0.0f));
  Chara* second = MakeChara(1, "Plain", tenvo::chara::kCharaKindPartyMember);
  ASSERT_NE(CursorOf(first), nullptr);
  ASSERT_NE(CursorOf(second), nullptr);
  EXPECT_NE(CursorOf(first)->cursor, nullptr);
  // A new chara cursor stays invisible until it is placed or shown.
  EXPECT_EQ(CursorOf(first)->layout->visible, 0);
  EXPECT_EQ(LiveLayouts(), before + 2);
  // A second registration changes nothing.
  cursor().AddCharaCursor(first);
  EXPECT_EQ(cursor().charaCursors.GetCount(), 2u);
  RemoveListed(first);
  // From here on first serves only as a key to compare with, since its chara has been removed.
  EXPECT_EQ(CursorOf(first), nullptr);
  EXPECT_EQ(LiveLayouts(), before + 1);
  battles_.RemoveAllCharas();
  EXPECT_TRUE(cursor().charaCursors.IsEmpty());
  EXPECT_EQ(LiveLayouts(), before);
  // The turn battle's end lets every chara cursor go, the charas staying.
  MakeChara(2, "Plain", tenvo::chara::kCharaKindPartyMember);
  cursor().EnterTurnBattle();
  EXPECT_EQ(LiveLayouts(), before + 1);
  // The chara with id 2 is still in the battle, so the layout that goes here is released by the
  // end of the turn battle and not by a removal.
  cursor().ExitTurnBattle();
  EXPECT_EQ(LiveLayouts(), before);
}

TEST_F(TargetCursorTest, TheMarkerGoesWithTheCursorOnceWhenNoTurnBattleEndTookIt) {
  cursor().EnterTurnBattle();
  const vrx::Actor* marker = cursor().marker;
  ASSERT_NE(marker, nullptr);
  // No ExitTurnBattle came before, so Destroy has to take the marker out of the scene by itself.
  cursor().Destroy();
  EXPECT_EQ(cursor().marker, nullptr);
  EXPECT_EQ(cursor().layout, nullptr);
  for (const vrx::Actor* actor : field_->GetScene()->GetActors()) EXPECT_NE(actor, marker);
  // Destroy has to bear being called again: TearDown calls it once more after every test.
  cursor().Destroy();
  EXPECT_EQ(cursor().marker, nullptr);
}

TEST_F(TargetCursorTest, TheLooksPoseTheirClipsAndTheLoopRestartsOnlyWhenTheCursorAppears) {
  Chara* chara = Monster(10, vmath::Vector3(1.0f, 0.0f, 0.0f));
  vrx::ui::Layout* own = CursorOf(chara)->layout;
  // A look is posed by its clip at time 0 with speed -1, playing clamped: with no time left to run
  // back, it holds its first frame. Clips that merely play do not count.
  auto posed = [own](const char* name) {
    for (const vrx::ui::AnimationClipPlayer& player : own->players) {
      if (std::string(player.clip->name.CStr()) == name) {
        return player.time == 0.0f && player.speed == -1.0f && player.flags == vrx::ui::kClipPlayingClamped;
      }
    }
    return false;
  };
  // Gives every player values that posed() rejects, so a pose left from the case before cannot
  // pass for a new one.
  auto reset = [own] {
    for (vrx::ui::AnimationClipPlayer& player : own->players) {
      player.time = 1.0f;
      player.speed = 1.0f;
      player.flags = 0;
    }
  };
  struct Case {
    // As the cases show, 0x1 is big, 0x2 small, 0x4 disabled and 0x8 grey. So 0x6 is small and
    // disabled, and is expected to show "cursor_grayout".
    uint32_t look;
    const char* size;
    const char* shown;
  };
  // A big cursor has a disabled look; a small one shows grey for both disabled and grey.
  const Case cases[] = {
      {0x1, "cursor_big", "cursor_enable"},    {0x5, "cursor_big", "cursor_disable"},
      {0x9, "cursor_big", "cursor_grayout"},   {0x2, "cursor_small", "cursor_enable"},
      {0x6, "cursor_small", "cursor_grayout"}, {0xA, "cursor_small", "cursor_grayout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    reset();
    cursor().PlayCharaCursorClips(chara->actor, c.look);
    EXPECT_TRUE(posed(c.size));
    EXPECT_TRUE(posed(c.shown));
    // Exactly one of the three looks may be posed. Two at once would have their clips working on
    // the same cursor.
    for (const char* other : {"cursor_enable", "cursor_disable", "cursor_grayout"}) {
      if (std::string(other) != c.shown) {
        EXPECT_FALSE(posed(other)) << other;
      }
    }
  }
  // Visible already: the loop runs on; appearing again: it starts over.
  own->visible = 0;
  reset();
  cursor().PlayCharaCursorClips(chara->actor, 0x2);
  // Half a second serves as a mark: it survives a call that lets the loop run on and becomes 0
  // when the loop starts over.
  own->SetAnimationClipTime("cursor_loop", 0.5f);
  cursor().PlayCharaCursorClips(chara->actor, 0x2);
  EXPECT_FLOAT_EQ(own->GetAnimationClipTime("cursor_loop"), 0.5f);
  own->visible = 0;
  cursor().PlayCharaCursorClips(chara->actor, 0x2);
  EXPECT_FLOAT_EQ(own->GetAnimationClipTime("cursor_loop"), 0.0f);
  EXPECT_TRUE(own->IsAnimationClipPlaying("cursor_loop"));
}

TEST_F(TargetCursorTest, ShowAndHideOfZeroActAtOnceAndLongerOnesFadeLinearly) {
  vrx::ui::Item* root = cursor().layout->root;
  cursor().Hide(0.0f);
  EXPECT_FLOAT_EQ(root->alpha.current, 0.0f);
  cursor().Show(0.4f);
  EXPECT_FLOAT_EQ(root->alpha.duration, 0.4f);
  EXPECT_EQ(root->alpha.easing, vrx::kEasingLinear);
  // The alpha is stepped by hand instead of with Frame(): 0.1 of 0.4 s on a linear way from 0 to 1
  // gives 0.25.
  root->alpha.Update(0.1f);
  EXPECT_FLOAT_EQ(root->alpha.current, 0.25f);
  // A time of 0 also cuts off the fade still running and goes straight to 1.
  cursor().Show(0.0f);
  EXPECT_FLOAT_EQ(root->alpha.current, 1.0f);
  // Outside a turn battle showing is the field state; hiding the hidden one.
  Frame();
  EXPECT_EQ(cursor().stateMachine.GetCurrentState(), TargetCursor::kStateField);
  cursor().Hide(0.2f);
  Frame();
  // The state is hidden after one frame of 0.05 s, while the fade of 0.2 s still runs: the state
  // does not wait for the fade.
  EXPECT_EQ(cursor().stateMachine.GetCurrentState(), TargetCursor::kStateHidden);
}

TEST_F(TargetCursorTest, ThePanelComparesLevelsAndRedrawsTheHpBarInTheFrameItsMaximumChanges) {
  tenvo::battle::Status leaderStatus;
  leaderStatus.level = 10;
  tenvo::battle::Object leaderObject(&leaderStatus, &leader_);
  // The arrow compares the target with the leader's level of 10, which is read through this
  // object. Both the object and its status are locals, so the link is cut again at the end of the
  // test.
  leader_.battleObject = &leaderObject;
  Chara* aimed = Monster(10, vmath::Vector3(2.0f, 0.0f, 0.0f));
  tenvo::battle::Status& status = *aimed->GetObject()->GetStatus();
  status.hp = status.maxHp = 100;
  status.stunThreshold = 0.0f;
  status.stunGauge = 5.0f;
  Frame();
  cursor().SetTarget(aimed->actor);
  Frame();
  tenvo::battle::TargetInfoPanel& panel = *cursor().infoPanel;
  ASSERT_NE(panel.arrow, nullptr);
  ASSERT_NE(panel.level, nullptr);
  EXPECT_STREQ(panel.level->text.CStr(), "0");
  struct Case {
    int32_t level;
    bool hidden;
    float cell;
  };
  // Equal: no arrow; a weaker target the second cell, a stronger one the first.
  for (const Case& c : {Case{10, true, 0.0f}, Case{5, false, 1.0f}, Case{20, false, 0.0f}, Case{10, true, 0.0f}}) {
    SCOPED_TRACE(c.level);
    status.level = c.level;
    Frame();
    EXPECT_EQ(panel.arrow->IsHidden(), c.hidden);
    if (!c.hidden) {
      EXPECT_FLOAT_EQ(panel.arrow->textureScroll.current.x, c.cell);
    }
  }
  // The level shows from the next change of target.
  cursor().SetTarget(nullptr);
  cursor().SetTarget(aimed->actor);
  Frame();
  EXPECT_STREQ(panel.level->text.CStr(), "10");

  // The width at 100 of 100 HP. With a maximum of 200 the same 100 HP must fill about half of it.
  const float fullWidth = panel.hpGauge.bar->textureScale.current.x;
  status.maxHp = 200;
  Frame();
  EXPECT_FLOAT_EQ(panel.hpGauge.max, 200.0f);
  EXPECT_NEAR(panel.hpGauge.bar->textureScale.current.x, fullWidth * 0.5f, fullWidth * 0.05f);

  // Without a stun threshold the stun bar keeps its value; with one it eases over 0.2 s.
  status.stunGauge = 30.0f;
  Frame();
  // Neither the first 5 nor the 30 reached the bar, because the threshold was still 0.
  EXPECT_FLOAT_EQ(panel.stunGauge.target, 0.0f);
  EXPECT_FALSE(panel.stunGauge.IsAnimating());
  status.stunThreshold = 50.0f;
  Frame();
  EXPECT_FLOAT_EQ(panel.stunGauge.target, 30.0f);
  EXPECT_FLOAT_EQ(panel.stunGauge.duration, 0.2f);

  // A hidden panel does no work.
  cursor().infoRoot->SetHidden(true);
  // The new maximum must not arrive: the gauge keeps 200 as long as the panel is hidden.
  status.maxHp = 300;
  Frame();
  EXPECT_FLOAT_EQ(panel.hpGauge.max, 200.0f);
  // leader_ outlives the local object, so its pointer is cleared before the object goes.
  leader_.battleObject = nullptr;
}

TEST_F(TargetCursorTest, AWithoutItsLayoutTheCharaCursorIsNotAdded) {
  // Has to come before the chara is made, as that is when its cursor is added.
  ui_->UnregisterLayout(TargetCursor::kCharaLayoutId);
  test::OutputCapture capture;
  Chara* chara = Monster(10, vmath::Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(CursorOf(chara), nullptr);
  // Nothing to place without an acting chara: validity stays 2.
  cursor().EnterTurnBattle();
  cursor().Show(0.0f);
  Frame(2);
  EXPECT_EQ(cursor().validity, TargetCursor::kValidityNothing);
  cursor().ExitTurnBattle();
}

// ---- Target candidates, aimed points and the lock-on steps ----

// The field as the steps see it: the leader is the field player, a chara's screen x is its world
// x, a chara with z below 0 stands behind the camera, and chr id 99 is hidden behind a wall.
tenvo::battle::FieldAiLink MakeStepAiLink() {
  tenvo::battle::FieldAiLink link = MakeAiLink();
  // Asks the field each time instead of keeping leader_, because TurnLeader() puts another chara
  // in that place.
  link.leaderChara = []() -> const tenvo::chara::Actor* {
    const tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
    return field != nullptr ? field->player.chara : nullptr;
  };
  link.charaPosition = [](const tenvo::chara::Actor* chara) {
    // GetTransform is not const, hence the cast; the position is only read.
    return const_cast<tenvo::chara::Actor*>(chara)->GetTransform()->position;
  };
  return link;
}
const tenvo::battle::FieldAiLink kStepAiLink = MakeStepAiLink();

tenvo::battle::LockOnLink MakeStepLockOnLink() {
  // Distance and level stay as in the plain link. The step tests change what is on screen and add
  // what is hidden.
  tenvo::battle::LockOnLink link = MakeLockOnLink();
  link.onScreen = [](const tenvo::chara::Actor* actor, float* x) {
    const vmath::Vector3 at = const_cast<tenvo::chara::Actor*>(actor)->GetTransform()->position;
    *x = at.x;
    return at.z >= 0.0f;
  };
  link.occluded = [](const tenvo::chara::Actor* actor, uint32_t) { return actor->chrId == 99; };
  return link;
}
const tenvo::battle::LockOnLink kStepLockOnLink = MakeStepLockOnLink();

// An input system whose second stick the test sets.
class StickInput : public vrx::Input {
 public:
  // No device is opened or closed, so a test can keep this object on its stack and set the stick
  // directly.
  int32_t Initialize() override { return 0; }
  int32_t Finalize() override { return 0; }
  const vrx::InputVector& GetRightStick() const override { return stick; }
  vrx::InputVector stick;
};

// Adds to the cursor fixture what the steps and aimed points need: links with a real left-to-right
// order, the options of the save data and a chara acting in a turn battle.
class TargetCandidatesTest : public TargetCursorTest {
 protected:
  void SetUp() override {
    TargetCursorTest::SetUp();
    // Must follow the base SetUp, which installs the plain links.
    tenvo::battle::InstallFieldAiLink(&kStepAiLink);
    tenvo::battle::InstallLockOnLink(&kStepLockOnLink);
    tenvo::savedata::Manager::SetInstance(&save_);
  }
  void TearDown() override {
    tenvo::savedata::Manager::SetInstance(nullptr);
    vrx::Input::SetInstance(nullptr);
    // The tests point these fields at their own locals or charas. They are cleared before the base
    // TearDown removes the charas and the cursor.
    battles_.turnBattleActive = 0;
    battles_.actingChara = nullptr;
    battles_.moveArea = nullptr;
    battles_.battleArea = nullptr;
    battles_.camera = nullptr;
    TargetCursorTest::TearDown();
  }
  void Reverse(bool on) {
    // Writes the whole option byte, so any other option kept in it is switched off.
    save_.GetSystemData().body[tenvo::savedata::SystemSaveData::kTargetingOptionsOffset] =
        on ? tenvo::savedata::SystemSaveData::kReverseTargetSwitch : 0;
  }
  // A party chara that leads and acts in a turn battle at the origin, facing +z.
  Chara* TurnLeader() {
    Chara* acting = MakeChara(1, "Plain", tenvo::chara::kCharaKindPartyMember);
    // From here the steps measure distance and angle from the acting chara and no longer from
    // leader_.
    field_->player.chara = acting->actor;
    battles_.actingChara = acting;
    battles_.turnBattleActive = 1;
    cursor().EnterTurnBattle();
    return acting;
  }
  tenvo::savedata::Manager save_;
};

TEST_F(TargetCandidatesTest, FieldStepsGoLeftToRightWithTheReverseOptionAndNearOnesFirst) {
  field_->player.chara = &leader_;
  Chara* left = Monster(10, vmath::Vector3(-2.0f, 0.0f, 1.0f));
  Chara* middle = Monster(11, vmath::Vector3(1.0f, 0.0f, 1.0f));
  Chara* right = Monster(12, vmath::Vector3(3.0f, 0.0f, 1.0f));
  Chara* far = Monster(13, vmath::Vector3(20.0f, 0.0f, 1.0f));
  Chara* behind = Monster(14, vmath::Vector3(2.0f, 0.0f, -1.0f));
  Chara* hidden = Monster(99, vmath::Vector3(2.5f, 0.0f, 1.0f));
  struct Case {
    const char* what;
    Chara* from;
    int32_t step;
    bool reverse;
    bool wrap;
    Chara* to;
  };
  // Ordered by screen x, those within 10 are left at -2, middle at 1 and right at 3; far at 20
  // joins when the search widens. So from right a step goes on to far, while wrapping from left
  // ends at right and not at far.
  const Case cases[] = {
      {"a step right", middle, 1, false, false, right},
      {"the reverse option turns a step right to the left", middle, 1, true, false, left},
      {"at the right end the search widens to 1000", right, 1, false, false, far},
      {"still last after widening it stays", far, 1, false, false, far},
      {"wrapping round the left end among the near ones", left, -1, false, true, right},
      {"a target walked beyond 10 still steps within 10", far, -1, false, false, right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reverse(c.reverse);
    cursor().SetTarget(c.from->actor);
    cursor().UpdateLockOn(c.step, true, c.wrap);
    EXPECT_EQ(cursor().GetTarget(), c.to->actor);
  }
  // Behind the camera or behind a wall, a chara is never offered.
  Reverse(false);
  // Four charas can be offered at most, so six wrapping steps are enough to go all the way round
  // and would reach the other two if they were in the order.
  for (int32_t i = 0; i < 6; ++i) {
    cursor().UpdateLockOn(1, true, true);
    EXPECT_NE(cursor().GetTarget(), behind->actor);
    EXPECT_NE(cursor().GetTarget(), hidden->actor);
  }
}

TEST_F(TargetCandidatesTest, WithoutATargetTheNearestIsLockedAndAStepOrdersOnlyTheFirst32) {
  field_->player.chara = &leader_;
  Chara* first = Monster(10, vmath::Vector3(0.5f, 0.0f, 1.0f));
  // These stand at x from 0.7 to 6.7, so together with the first they fill the 32 places, and the
  // first is the leftmost of them.
  for (uint32_t i = 1; i < 32; ++i) Monster(10 + i, vmath::Vector3(0.5f + 0.2f * i, 0.0f, 1.0f));
  // Eight more further left, beyond the 32 a step orders.
  for (uint32_t i = 0; i < 8; ++i) Monster(50 + i, vmath::Vector3(-1.0f - i, 0.0f, 1.0f));
  // With no target held, the step's direction does not matter: the first chara is the nearest at
  // about 1.12, before 1.22 for the second and 1.41 for the nearest on the left.
  cursor().UpdateLockOn(1, false, false);
  EXPECT_EQ(cursor().GetTarget(), first->actor);
  // Eight charas do stand further left, but outside the ordered 32. The first is thus the left
  // end, and without wrapping the step stays on it.
  cursor().UpdateLockOn(-1, false, false);
  EXPECT_EQ(cursor().GetTarget(), first->actor);
}

TEST_F(TargetCandidatesTest, TurnStepsGoByAngleReversedByTheOptionAndOnlyForCharaAimedSkills) {
  Chara* leader = TurnLeader();
  Chara* a = Monster(10, vmath::Vector3(-3.0f, 0.0f, 3.0f));
  Chara* b = Monster(11, vmath::Vector3(0.0f, 0.0f, 3.0f));
  Chara* c = Monster(12, vmath::Vector3(3.0f, 0.0f, 3.0f));
  // The angle comes from the leader itself, so the test need not assume which side of its facing
  // counts as larger.
  const auto angle = [leader](const Chara* chara) {
    const vmath::Vector3 at = chara->actor->GetTransform()->position;
    return leader->actor->GetAngleTo(vmath::Vector3(at.x, 0.0f, at.z), false);
  };
  Chara* larger = angle(a) > angle(c) ? a : c;
  Chara* smaller = larger == a ? c : a;
  cursor().SetTarget(b->actor);
  cursor().UpdateLockOn(1, false, false);
  // Without the option a step of +1 goes to the smaller angle, and the reverse option turns this
  // round.
  EXPECT_EQ(cursor().GetTarget(), smaller->actor);
  // A step also stores the new target as the opponent remembered by the acting chara, from which
  // the next skill starts.
  EXPECT_EQ(leader->lastOpponentChrId, smaller->actor->chrId);
  Reverse(true);
  cursor().SetTarget(b->actor);
  cursor().UpdateLockOn(1, false, false);
  EXPECT_EQ(cursor().GetTarget(), larger->actor);
  // Without wrapping the end holds.
  cursor().UpdateLockOn(1, false, false);
  EXPECT_EQ(cursor().GetTarget(), larger->actor);

  // A point skill does not step through charas.
  const tenvo::datatable::SkillParam point = battleflow_test::MakeSkill(0x200, 0x14, 5.0f);
  cursor().skill = &point;
  cursor().SetTarget(b->actor);
  // Wrapping is on, so the unchanged target comes from the kind of skill and not from an end of
  // the order.
  cursor().UpdateLockOn(1, false, true);
  EXPECT_EQ(cursor().GetTarget(), b->actor);
  cursor().skill = nullptr;
  cursor().ExitTurnBattle();
}

TEST_F(TargetCandidatesTest, ASkillStartsAtTheRememberedOpponentUnlessItIsAnItemOrPlacedFreely) {
  Chara* acting = TurnLeader();
  Chara* near = Monster(10, vmath::Vector3(0.0f, 0.0f, 2.0f));
  Chara* remembered = Monster(11, vmath::Vector3(0.0f, 0.0f, 6.0f));
  // A reach of 20 holds both monsters, at 2 and at 6. The further one can therefore only be chosen
  // because it is remembered.
  const tenvo::datatable::SkillParam craft = battleflow_test::MakeSkill(0x200, 0x1, 20.0f);
  tenvo::datatable::SkillParam item = craft;
  item.kind = Chara::kKindItem;
  const tenvo::datatable::SkillParam free = battleflow_test::MakeSkill(0x200, 0x11e, 20.0f);

  acting->lastOpponentChrId = remembered->actor->chrId;
  cursor().SetupSkillTargets(acting, &craft);
  EXPECT_EQ(cursor().GetTarget(), remembered->actor);
  EXPECT_EQ(cursor().areaFlags, 0x1u);
  // The same skill again with a target held changes nothing.
  cursor().validity = TargetCursor::kValidityBlocked;
  cursor().SetTarget(near->actor);
  cursor().SetupSkillTargets(acting, &craft);
  EXPECT_EQ(cursor().GetTarget(), near->actor);
  EXPECT_EQ(cursor().validity, TargetCursor::kValidityBlocked);

  // Stored again before each setup, since choosing a target can itself change the remembered
  // opponent.
  acting->lastOpponentChrId = remembered->actor->chrId;
  cursor().SetupSkillTargets(acting, &item);
  EXPECT_NE(cursor().GetTarget(), remembered->actor);
  acting->lastOpponentChrId = remembered->actor->chrId;
  cursor().SetupSkillTargets(acting, &free);
  EXPECT_NE(cursor().GetTarget(), remembered->actor);
  cursor().ExitTurnBattle();
}

TEST_F(TargetCandidatesTest, APointInReachKeepsTwoAwayAndOutsideTheMoveAreaIsBlocked) {
  TurnLeader();
  ASSERT_NE(cursor().marker, nullptr);
  battleflow_test::GridArea ground;
  ground.Install(battles_, tools::nav::FlatGrid(20, 20), vmath::Vector3(0.0f, 0.0f, 0.0f), 9.0f);
  tenvo::datatable::SkillParam skill = battleflow_test::MakeSkill(0x200, 0x16, 5.0f);
  cursor().skill = &skill;
  cursor().areaFlags = skill.targetShape;
  // The distances of the point, both the least of 2 and the reach of 5, are measured from this
  // position.
  cursor().lastActorPosition = vmath::Vector3(0.0f, 0.0f, 0.0f);
  // Half a unit is too near: the point is pushed out along the same direction to 2.
  cursor().marker->Place(vmath::Vector3(0.5f, 0.0f, 0.0f));
  cursor().UpdateReachPoint();
  EXPECT_FLOAT_EQ(cursor().pointPosition.x, 2.0f);
  // Moved beyond the reach, it is held at the reach.
  cursor().MovePoint(vmath::Vector3(10.0f, 0.0f, 0.0f));
  cursor().UpdateReachPoint();
  EXPECT_FLOAT_EQ(cursor().pointPosition.x, 5.0f);

  tenvo::battle::TurnAreaActor move;
  tenvo::battle::TurnAreaInfo info;
  info.kind = tenvo::battle::TurnAreaInfo::kKindCircle;
  // The point now stands at 5, so a move area of radius 3 leaves it outside.
  info.radius = 3.0f;
  move.Setup(info, tenvo::battle::TurnAreaActor::kTypeBattleArea, 0.0f, 1.0f);
  battles_.moveArea = &move;
  // The bit 0x8 is added for the check against the move area. The cursor keeps its own copy of the
  // shape in areaFlags, which must be set again.
  skill.targetShape |= 0x8;
  cursor().areaFlags = skill.targetShape;
  EXPECT_EQ(cursor().UpdateReachPoint(), TargetCursor::kValidityBlocked);
  // The area is a local of this test and must not stay installed after it.
  battles_.moveArea = nullptr;
  battleflow_test::GridArea::Remove(battles_);
  cursor().ExitTurnBattle();
}

TEST_F(TargetCandidatesTest, TheMarkerKeepsItsLastGroundHeightWhenNoRayHits) {
  TurnLeader();
  ASSERT_NE(cursor().marker, nullptr);
  // The last height is set by hand and differs from the 7 the marker is placed at, so a result of
  // 1.5 can only come from the stored value.
  cursor().marker->groundHeight = 1.5f;
  cursor().marker->Place(vmath::Vector3(2.0f, 7.0f, 3.0f));
  cursor().marker->SnapToGround();
  const vmath::Vector3 at = cursor().marker->GetTransform()->position;
  EXPECT_FLOAT_EQ(at.y, 1.5f);
  EXPECT_FLOAT_EQ(at.x, 2.0f);
  EXPECT_FLOAT_EQ(at.z, 3.0f);
  // Being placed and snapped does not count as a move of the marker.
  EXPECT_FALSE(cursor().marker->HasMoved());
  cursor().ExitTurnBattle();
}

TEST_F(TargetCandidatesTest, ALineEndWithinHalfAUnitSetsTheCamerasNearPointFlag) {
  TurnLeader();
  tenvo::battle::CameraController camera;
  battles_.camera = &camera;
  const tenvo::datatable::SkillParam skill = battleflow_test::MakeSkill(0x200, 0x26, 5.0f);
  cursor().skill = &skill;
  cursor().areaFlags = skill.targetShape;
  cursor().lastActorPosition = vmath::Vector3(0.0f, 0.0f, 0.0f);
  cursor().marker->Place(vmath::Vector3(0.3f, 0.0f, 0.0f));
  cursor().UpdateLinePoint();
  EXPECT_EQ(camera.cursorFlag, 1);
  // Unlike the point in reach, a line end is not pushed out to 2: it stays at 0.3.
  EXPECT_FLOAT_EQ(cursor().pointPosition.x, 0.3f);
  // Cleared by hand, so that the second call shows that an end at 3 does not raise the flag.
  camera.cursorFlag = 0;
  cursor().marker->Place(vmath::Vector3(3.0f, 0.0f, 0.0f));
  cursor().UpdateLinePoint();
  EXPECT_EQ(camera.cursorFlag, 0);
  cursor().ExitTurnBattle();
}

TEST_F(TargetCandidatesTest, ThePointsTargetIsAPlayerSideTargetElseTheNearestOpponentTheEarlierOnATie) {
  Chara* acting = TurnLeader();
  Chara* ally = MakeChara(2, "Plain", tenvo::chara::kCharaKindPartyMember);
  Chara* a = Monster(10, vmath::Vector3(2.0f, 0.0f, 0.0f));
  Chara* b = Monster(11, vmath::Vector3(-2.0f, 0.0f, 0.0f));
  // Raised by 5 so that height would matter if it counted. From the point at z = 3.5 it is 0.5
  // away on the ground but about 5.02 in space, against about 4.03 for a.
  Chara* c = Monster(12, vmath::Vector3(0.0f, 5.0f, 4.0f));
  for (Chara* each : {ally, a, b, c}) acting->targets.Add(tenvo::battle::TargetEntry{each, 0, 0});
  cursor().SetTarget(nullptr);
  // Equally near: the earlier listed.
  EXPECT_EQ(cursor().FindTargetNearPoint(vmath::Vector3(0.0f, 0.0f, 0.0f)), a->actor);
  // Height does not count.
  EXPECT_EQ(cursor().FindTargetNearPoint(vmath::Vector3(0.0f, 0.0f, 3.5f)), c->actor);
  cursor().SetTarget(ally->actor);
  // Monster a stands exactly on this point, yet the ally held as target wins: the distance is not
  // asked for a target of the player's side.
  EXPECT_EQ(cursor().FindTargetNearPoint(vmath::Vector3(2.0f, 0.0f, 0.0f)), ally->actor);
  cursor().ExitTurnBattle();
}

TEST_F(TargetCandidatesTest, ThePointMovesByTheSecondStickEachAxisClampedAndNothingWithoutInput) {
  TurnLeader();
  StickInput input;
  vrx::Input::SetInstance(&input);
  battleflow_test::GridArea ground;
  ground.Install(battles_, tools::nav::FlatGrid(20, 20), vmath::Vector3(0.0f, 0.0f, 0.0f), 9.0f);
  // The step of the point depends on the grid, so the cell size is read from the installed area
  // instead of being written down here.
  const float cell = battles_.turnAreaInfo.path->GetCellSize();
  // The camera looks from +z: pushing up (y below 0) moves the point away from it.
  cameras_.current.eye.Set(vmath::Vector3(0.0f, 5.0f, 10.0f));
  cameras_.current.lookAt.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  const tenvo::datatable::SkillParam skill = battleflow_test::MakeSkill(0x200, 0x14, 40.0f);
  cursor().skill = &skill;
  cursor().areaFlags = skill.targetShape;
  struct Case {
    const char* what;
    vrx::InputVector stick;
    bool reversed;
    float x;
    float z;
  };
  // One call at full stick moves the point by 0.4 of a cell. As each axis is held at 1 by itself,
  // the stick (2, -2) gives (step, -step), a diagonal about 1.41 times as long as a straight step.
  const float step = cell * 0.4f;
  const Case cases[] = {
      {"no input", {0.0f, 0.0f}, false, 0.0f, 0.0f},
      {"a diagonal beyond the ends, each axis held at 1", {2.0f, -2.0f}, false, step, -step},
      {"the reverse option turns the horizontal round", {1.0f, 0.0f}, true, -step, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save_.GetSystemData().body[tenvo::savedata::SystemSaveData::kCameraReverseOffset] =
        c.reversed ? tenvo::savedata::SystemSaveData::kReversePointHorizontal : 0;
    // Every case starts from the origin again, so the position after the call is the movement
    // itself.
    cursor().marker->Place(vmath::Vector3(0.0f, 0.0f, 0.0f));
    input.stick = c.stick;
    cursor().MovePointByInput(1.0f / 60.0f);
    const vmath::Vector3 at = cursor().marker->GetTransform()->position;
    EXPECT_NEAR(at.x, c.x, 1e-5f);
    EXPECT_NEAR(at.z, c.z, 1e-5f);
  }
  battleflow_test::GridArea::Remove(battles_);
  cursor().ExitTurnBattle();
}

}  // namespace
}  // namespace battleflow_target_cursor_test
