// The chara's flags word: the scene actor's suppress bits, the effects and markers of an unseen
// chara, the part-set change bit, the colliders' class bits, hiding a whole chara and the tests of
// the chara's party entry.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/model_instance.h"
#include "core/vfx/vfx_instance.h"
#include "chara/model/chara_effect_controller.h"

namespace chara_flags_test {
namespace {

using tenvo::EffectController;
using tenvo::chara::Actor;
using tenvo::chara::CharaFlags;

// Bit 30 alone (1 << 30), used to pick that one bit out of a collider's mask or group and ignore
// the rest.
constexpr uint32_t kBit30 = 0x40000000u;

// Filled by the UI link callbacks, which capture nothing and so can only reach globals. SetUp
// clears both, so a count in one test never includes closes from another.
std::vector<uint32_t> gClosedOf;
int gClosedMarkers = 0;

// Gives each test two small charas: 1 uses the model "plain" and shares the key "Npc" with the
// status row, while 2 uses "bodied" and names no such key.
class CharaFlagsTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    WriteCharaModel("plain", {1.5f, {}, false, false});
    WriteCharaModel("bodied", {1.5f, {}, false, true});
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    LoadNames({{1, "Plain", "plain", "", "Npc"}, {2, "Bodied", "bodied"}});
    LoadStatus({{"Npc", "", "", "", "", 0.4f, 0.6f, 1.7f, 0.85f}});
    gClosedOf.clear();
    gClosedMarkers = 0;
    const tenvo::chara::UiLink ui = {[](tenvo::ui::CharaIcon*) { ++gClosedMarkers; },
                                     [](uint32_t chrId) { gClosedOf.push_back(chrId); }};
    tenvo::chara::InstallUiLink(&ui);
  }
  // Undoes SetUp in reverse order: the UI link goes first, then the base fixture.
  void TearDown() override {
    tenvo::chara::InstallUiLink(nullptr);
    CharaFixture::TearDown();
  }
  // The test owns the returned chara. Setup's outcome is not checked here, so a test that depends
  // on loading has to look at the chara itself, as the first one does with its loaded flag.
  std::unique_ptr<Actor> Make(uint32_t id, uint32_t kind = tenvo::chara::kCharaKindNpc) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, kind, false, "", "", 0, Actor::kChrIdNone, nullptr);
    return chara;
  }
};

TEST_F(CharaFlagsTest, TheWordSetsTheSceneActorsSuppressBits) {
  auto chara = Make(1);
  ASSERT_TRUE(chara->loaded.load());
  const struct {
    uint32_t flags;
    bool noUpdate;
    bool noDraw;
    bool noCollide;
  } cases[] = {
      {0x0, false, false, false},       {CharaFlags::kDisabled, true, true, true},
      {CharaFlags::kNoDraw, false, true, false}, {CharaFlags::kNoCollision, false, false, true},
      {CharaFlags::kHiddenNoCollision, false, true, true},
  };
  // One chara goes through all the rows, so each row also proves that the bits of the row before
  // were cleared: after kNoDraw, the kNoCollision row expects drawing to be on again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    chara->SetCharaFlags(c.flags);
    EXPECT_EQ((chara->GetFlags() & vrx::kActorNoUpdate) != 0, c.noUpdate);
    EXPECT_EQ((chara->GetFlags() & vrx::kActorNoDraw) != 0, c.noDraw);
    EXPECT_EQ((chara->GetFlags() & vrx::kActorNoCollide) != 0, c.noCollide);
    // The scene actor disables the colliders of an actor that does not collide.
    EXPECT_EQ((chara->GetMainCollider()->flags & vrx::Collider::kFlagDisabled) != 0, c.noCollide);
  }
}

TEST_F(CharaFlagsTest, AnUnseenCharaSuspendsItsEffectsAndClosesItsMarkers) {
  auto chara = Make(1);
  ASSERT_NE(chara->effectController, nullptr);
  EXPECT_EQ(chara->effectController->idBase, 5000 + 80 * 1);  // its effects 5000 to 5079
  EXPECT_EQ(chara->effectController->slotCount, 80u);
  // Effect instances of the chara's own (one keeps running while the chara is unseen).
  vrx::vfx::Instance effects[2];
  for (uint32_t i = 0; i < 2; ++i) {
    effects[i].playFlags = 0x1;
    // The record is handed to the controller's list and not deleted here. It points at an effect
    // on this test's stack, so the list must not outlive the effects array.
    auto* record = new EffectController::Instance;
    record->effect = &effects[i];
    record->keepRunning = i == 1;
    chara->effectController->instances.PushBack(record);
  }
  // Any non-null value will do, because the test's close callback ignores its argument and only
  // counts the call.
  chara->eventMarker = reinterpret_cast<tenvo::ui::CharaIcon*>(chara.get());  // only compared, never used

  chara->SetCharaFlags(CharaFlags::kNoDraw);
  EXPECT_NE(chara->effectController->flags & EffectController::kFlagSuspended, 0u);
  // Suspending adds bits 16 and 17 and leaves the rest alone: 0x1 | 0x30000 = 0x30001. Clearing
  // the flag below has to bring back exactly 0x1.
  EXPECT_EQ(effects[0].playFlags, 0x30001u);
  EXPECT_EQ(effects[1].playFlags, 0x1u);  // keeps running
  EXPECT_EQ(gClosedMarkers, 1);
  EXPECT_EQ(chara->eventMarker, nullptr);
  EXPECT_EQ(gClosedOf, std::vector<uint32_t>{1});
  // Collision stays on.
  EXPECT_EQ(chara->GetFlags() & vrx::kActorNoCollide, 0u);
  EXPECT_EQ(chara->GetMainCollider()->flags & vrx::Collider::kFlagDisabled, 0u);

  chara->SetCharaFlags(0);
  EXPECT_EQ(chara->effectController->flags & EffectController::kFlagSuspended, 0u);
  EXPECT_EQ(effects[0].playFlags, 0x1u);
  // Still one entry: becoming visible again reports no close.
  EXPECT_EQ(gClosedOf.size(), 1u);
  // A reset stops the effects unless told to keep them.
  effects[0].farDistance = effects[1].farDistance = 9.0f;
  chara->Reset(0x1);
  EXPECT_FLOAT_EQ(effects[0].farDistance, 9.0f);
  // Unlike suspension, this reset also reaches the effect marked keepRunning, so both distances
  // drop from 9 to 0.
  chara->Reset(0);
  EXPECT_FLOAT_EQ(effects[0].farDistance, 0.0f);  // stopped
  EXPECT_FLOAT_EQ(effects[1].farDistance, 0.0f);
  chara.reset();  // its controller lets go of the records before the effects above go

  // An unloaded chara takes only the scene actor's bits.
  Actor unloaded;
  unloaded.chrId = 7;
  unloaded.effectController = new EffectController(0, 0);
  // This flag hides the chara, which on a loaded one would suspend the effects and report a close.
  // Here the controller's flags stay 0 and the list does not grow.
  unloaded.SetCharaFlags(CharaFlags::kHiddenNoCollision);
  EXPECT_NE(unloaded.GetFlags() & vrx::kActorNoDraw, 0u);
  EXPECT_EQ(unloaded.effectController->flags, 0u);
  EXPECT_EQ(gClosedOf.size(), 1u);
}

TEST_F(CharaFlagsTest, OnlyAChangeOfThePartSetBitMarksThePartSetDirty) {
  auto chara = Make(1);
  chara->partSetDirty = 0;
  // Both words carry 0x40, so the bit is set but does not change, and nothing is marked.
  chara->ApplyCharaFlags(0x40, 0x40);
  EXPECT_EQ(chara->partSetDirty, 0u);
  chara->SetCharaFlags(0x40);
  EXPECT_EQ(chara->partSetDirty, 1u);
  chara->partSetDirty = 0;
  // Bit 0x40 stays set while 0x2 is added, so the word changes without marking the part set.
  // Dropping 0x40 next does mark it: clearing counts as a change just as setting does.
  chara->SetCharaFlags(0x40 | 0x2);
  EXPECT_EQ(chara->partSetDirty, 0u);
  chara->SetCharaFlags(0x2);
  EXPECT_EQ(chara->partSetDirty, 1u);
}

TEST_F(CharaFlagsTest, TheClassBitsOfTheColliders) {
  auto chara = Make(2);  // the model's own body collider
  vrx::Collider* main = chara->GetMainCollider();
  ASSERT_NE(main, nullptr);
  std::vector<vrx::Collider*> others;
  for (vrx::Collider* collider : chara->modelInstance->GetColliders()) {
    if (collider != main && collider->category == vrx::Collider::kCategoryNoPush) others.push_back(collider);
  }
  // Reads the masks afresh at every call, so the same lambda serves for the snapshot and for the
  // later comparisons.
  auto bitsOfOthers = [&others] {
    std::vector<uint32_t> bits;
    for (vrx::Collider* collider : others) bits.push_back(collider->mask & kBit30);
    return bits;
  };
  chara->SetCharaFlags(0);
  EXPECT_NE(main->mask & kBit30, 0u);
  EXPECT_NE(main->group & kBit30, 0u);
  const std::vector<uint32_t> before = bitsOfOthers();

  // Takes the bit from the main collider's mask only; its group and the other colliders keep
  // theirs. The flag tested next clears the main collider's group and the others' masks as well.
  chara->SetCharaFlags(CharaFlags::kMainColliderNoBit30);
  EXPECT_EQ(main->mask & kBit30, 0u);
  EXPECT_NE(main->group & kBit30, 0u);
  EXPECT_EQ(bitsOfOthers(), before);

  chara->SetCharaFlags(CharaFlags::kNoClassBit30);
  EXPECT_EQ(main->mask & kBit30, 0u);
  EXPECT_EQ(main->group & kBit30, 0u);
  for (uint32_t bit : bitsOfOthers()) EXPECT_EQ(bit, 0u);

  // The map collider of a chara with a map radius is switched off with its bits.
  auto npc = Make(1);
  vrx::Collider* map = npc->mapCollider;
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map, npc->GetMainCollider());
  npc->SetCharaFlags(CharaFlags::kMapColliderOff);
  EXPECT_NE(map->flags & vrx::Collider::kFlagDisabled, 0u);
  EXPECT_EQ(map->mask & 0x80000010u, 0u);
  npc->SetCharaFlags(0);
  EXPECT_EQ(map->flags & vrx::Collider::kFlagDisabled, 0u);
  // Compared with the whole value because 0x80000010 is two bits, 31 and 4, and a plain non-zero
  // test would pass with only one of them restored.
  EXPECT_EQ(map->mask & 0x80000010u, 0x80000010u);
}

TEST_F(CharaFlagsTest, HidingTheWholeCharaClearsItsShowBits) {
  auto chara = Make(1);
  chara->SetCharaHidden(true);
  EXPECT_TRUE(chara->hidden);
  EXPECT_EQ(chara->GetFlags() & vrx::kActorVisible, 0u);
  EXPECT_NE(chara->GetMainCollider()->flags & vrx::Collider::kFlagDisabled, 0u);
  chara->SetCharaHidden(false);
  EXPECT_FALSE(chara->hidden);
  // Compares against the full constant, so every bit in it has to return, whereas the hidden state
  // above requires all of them to be gone.
  EXPECT_EQ(chara->GetFlags() & vrx::kActorVisible, vrx::kActorVisible);
  EXPECT_EQ(chara->GetMainCollider()->flags & vrx::Collider::kFlagDisabled, 0u);
}

uint32_t gEntryFlags = 0;

TEST_F(CharaFlagsTest, ThePartyEntryTestsByKind) {
  tenvo::chara::FieldLink link;
  // The flags are written for any id, but only chara 1 is reported as having an entry.
  link.partyEntryFlags = [](uint32_t chrId, uint32_t* flags) {
    *flags = gEntryFlags;
    return chrId == 1;
  };
  tenvo::chara::InstallFieldLink(&link);
  Actor chara;
  chara.chrId = 1;
  // Bits 0x1 and 0x2 each make a guest and 0x100 an escort, for party members only; 0x400 means
  // unarmed for the player too. The last row sets all four (0x400 + 0x100 + 0x2 + 0x1 = 0x503) on
  // an NPC, and none of the tests holds.
  const struct {
    uint32_t kind;
    uint32_t entry;
    bool guest;
    bool escort;
    bool unarmed;
  } cases[] = {
      {tenvo::chara::kCharaKindPartyMember, 0x1, true, false, false},
      {tenvo::chara::kCharaKindPartyMember, 0x2, true, false, false},
      {tenvo::chara::kCharaKindPlayer, 0x1, false, false, false},
      {tenvo::chara::kCharaKindPartyMember, 0x100, false, true, false},
      {tenvo::chara::kCharaKindPlayer, 0x100, false, false, false},
      {tenvo::chara::kCharaKindPartyMember, 0x400, false, false, true},
      {tenvo::chara::kCharaKindPlayer, 0x400, false, false, true},
      {tenvo::chara::kCharaKindNpc, 0x503, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.entry);
    chara.kind = c.kind;
    gEntryFlags = c.entry;
    EXPECT_EQ(chara.IsGuestMember(), c.guest);
    EXPECT_EQ(chara.IsEscortMember(), c.escort);
    EXPECT_EQ(chara.IsUnarmedMember(), c.unarmed);
  }
  // Without an entry nothing holds.
  chara.chrId = 2;
  chara.kind = tenvo::chara::kCharaKindPartyMember;
  gEntryFlags = 0x503;
  EXPECT_FALSE(chara.IsGuestMember());
  EXPECT_FALSE(chara.IsEscortMember());
  EXPECT_FALSE(chara.IsUnarmedMember());
}

}  // namespace
}  // namespace chara_flags_test
