// The field's lock-on search: targetable monsters in sight and level with the searcher within 50,
// at most 70 of them; the nearest surface that is not hidden wins, the earlier one on ties. And a
// chara's target on the field by its kind.
#include <gtest/gtest.h>

#include <cstdint>

#include "battle/manager/battle_manager.h"

namespace battle_lock_on_test {
namespace {

using tenvo::battle::Manager;
using tenvo::fieldmap::monster::Monster;

// One slot of this struct plays both a monster and its chara: the links below cast the opaque
// pointer back to FakeMonster and answer from its fields, so no real Monster or Actor has to
// exist. The defaults describe a monster that passes each filter, which lets a test change just
// the field it is about.
struct FakeMonster {
  float distance = 1.0f;  // horizontal surface distance to the searcher
  bool level = true;
  bool targetable = true;
  bool culled = false;
  bool onScreen = true;
  bool occluded = false;
};
// Five more than the list holds. With four rejected, 71 candidates remain, so it is the limit of
// 70 that ends the list and not a lack of monsters.
constexpr uint32_t kFakeCount = 75;
FakeMonster g_monsters[kFakeCount];
uint32_t g_occlusionMask = 0;

// Just a distinct, non-null address. The links ignore the searcher argument; passing it to Fake
// would read a plain uint32_t as a FakeMonster.
const tenvo::chara::Actor* kSearcher = reinterpret_cast<const tenvo::chara::Actor*>(&g_occlusionMask);
const FakeMonster& Fake(const void* p) { return *static_cast<const FakeMonster*>(p); }
// A fake monster stands for its own chara as well.
tenvo::chara::Actor* CharaOf(uint32_t i) { return reinterpret_cast<tenvo::chara::Actor*>(&g_monsters[i]); }

tenvo::battle::FieldMonsterLink MakeMonsterLink() {
  tenvo::battle::FieldMonsterLink link;
  link.monsterChara = [](const Monster* monster) { return reinterpret_cast<const tenvo::chara::Actor*>(monster); };
  link.monsterState = [](const Monster* monster) -> uint32_t {
    return Fake(monster).targetable ? tenvo::battle::FieldMonsterLink::kTargetable : 0u;
  };
  return link;
}
// Kept at namespace scope, so the pointer given to the install call stays valid until TearDown
// takes the link out again.
const tenvo::battle::FieldMonsterLink kMonsterLink = MakeMonsterLink();

tenvo::battle::FieldAiLink MakeAiLink() {
  tenvo::battle::FieldAiLink link;
  link.surfaceDistance = [](const tenvo::chara::Actor*, const tenvo::chara::Actor* other) {
    return Fake(other).distance;
  };
  return link;
}
const tenvo::battle::FieldAiLink kAiLink = MakeAiLink();

// The field's own answers of GetTargetOf: a chara's kind and its field target.
uint32_t g_kind = 0;
tenvo::battle::FieldAiLink MakeTargetLink() {
  tenvo::battle::FieldAiLink link;
  link.charaKind = [](const tenvo::chara::Actor*) { return g_kind; };
  link.fieldTargetOf = [](const tenvo::chara::Actor*) { return CharaOf(1); };
  return link;
}
const tenvo::battle::FieldAiLink kTargetLink = MakeTargetLink();

tenvo::battle::LockOnLink MakeLockOnLink() {
  tenvo::battle::LockOnLink link;
  link.onScreen = [](const tenvo::chara::Actor* actor, float* x) {
    *x = 0.0f;
    return Fake(actor).onScreen;
  };
  link.surfaceDistanceXZ = [](const tenvo::chara::Actor* actor, const tenvo::chara::Actor*, bool* level) {
    *level = Fake(actor).level;
    return Fake(actor).distance;
  };
  link.viewCulled = [](const tenvo::chara::Actor* actor) { return Fake(actor).culled; };
  link.occluded = [](const tenvo::chara::Actor* actor, uint32_t mask) {
    // Remembers the mask the search passed in, which a test can compare afterwards.
    g_occlusionMask = mask;
    return Fake(actor).occluded;
  };
  return link;
}
const tenvo::battle::LockOnLink kLockOnLink = MakeLockOnLink();

class LockOn : public ::testing::Test {
 protected:
  void SetUp() override {
    tenvo::battle::InstallFieldMonsterLink(&kMonsterLink);
    tenvo::battle::InstallFieldAiLink(&kAiLink);
    tenvo::battle::InstallLockOnLink(&kLockOnLink);
    // The fakes are globals shared by the tests of this fixture; without this reset the distances
    // and flags of one test would leak into the next.
    for (FakeMonster& monster : g_monsters) monster = FakeMonster{};
    g_occlusionMask = 0;
    // One empty group must exist before List runs, because List appends to group 0.
    tenvo::battle::MonsterAreaRecord group;
    battles_.monsterAreas.PushBack(std::move(group));
  }
  void TearDown() override {
    battles_.monsterAreas.RemoveAll();
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    tenvo::battle::InstallFieldAiLink(nullptr);
    tenvo::battle::InstallLockOnLink(nullptr);
  }
  // Lists the first `count` fakes in array order. Both the tie rule and the limit of 70 depend on
  // this order. A second call in one test would list the same fakes twice.
  void List(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) battles_.monsterAreas[0].monsters.PushBack(reinterpret_cast<Monster*>(&g_monsters[i]));
  }

  Manager battles_;
};

TEST_F(LockOn, TheFieldSearchKeepsSeventyInSightAndLevel) {
  List(kFakeCount);
  // Slots 0 to 3 each fail one different filter: not targetable, culled, not level, and 50.5
  // against a range of 50. Slots 4 to 74 stay, which is 71 candidates, and the limit drops the
  // last one, slot 74.
  g_monsters[0].targetable = false;
  g_monsters[1].culled = true;
  g_monsters[2].level = false;
  g_monsters[3].distance = 50.5f;
  vrx::FixedArray<tenvo::chara::Actor*, Manager::kMaxCharas> out;
  battles_.CollectFieldActorsInRange(kSearcher, Manager::kLockOnRange, out);
  // Fatal on a mismatch, because out[69] below needs a full list.
  ASSERT_EQ(out.GetCount(), 70u);
  EXPECT_EQ(out[0], CharaOf(4));
  EXPECT_EQ(out[69], CharaOf(73));
}

TEST_F(LockOn, TheNearestUnhiddenSurfaceWins) {
  List(4);
  // `expected` is the index of the winning fake. An empty `occluded` list hides none, and {false,
  // true} hides index 1 alone, since the elements left out become false.
  struct Case {
    const char* name;
    float distances[4];
    bool occluded[4];
    bool onScreen[4];
    bool testOcclusion;
    float maxDistance;
    int32_t expected;  // -1 none
  };
  // With distances 5, 3, 4, 9 the winner is index 1. Hiding it passes the win to index 2 at 4.0,
  // unless occlusion is not tested. With 1 and 2 off screen, index 0 at 5.0 beats index 3 at 9.0.
  // A maximum of 2.0 lies below the smallest distance, 3.0, so nothing is found.
  const Case cases[] = {
      {"nearest", {5.0f, 3.0f, 4.0f, 9.0f}, {}, {true, true, true, true}, true, 100.0f, 1},
      {"the earlier of equals", {5.0f, 3.0f, 3.0f, 9.0f}, {}, {true, true, true, true}, true, 100.0f, 1},
      {"hidden one skipped", {5.0f, 3.0f, 4.0f, 9.0f}, {false, true}, {true, true, true, true}, true, 100.0f, 2},
      {"hidden one counts untested", {5.0f, 3.0f, 4.0f, 9.0f}, {false, true}, {true, true, true, true}, false, 100.0f,
       1},
      {"off screen skipped", {5.0f, 3.0f, 4.0f, 9.0f}, {}, {true, false, false, true}, true, 100.0f, 0},
      {"beyond the maximum", {5.0f, 3.0f, 4.0f, 9.0f}, {}, {true, true, true, true}, true, 2.0f, -1},
  };
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 4; ++i) {
      g_monsters[i].distance = c.distances[i];
      g_monsters[i].occluded = c.occluded[i];
      g_monsters[i].onScreen = c.onScreen[i];
    }
    tenvo::chara::Actor* found = battles_.FindLockOnTarget(kSearcher, 0, 0, c.maxDistance, c.testOcclusion);
    EXPECT_EQ(found, c.expected < 0 ? nullptr : CharaOf(static_cast<uint32_t>(c.expected))) << c.name;
  }
  // Holds the mask of the last occlusion query made in any of the cases; SetUp had set it to 0.
  EXPECT_EQ(g_occlusionMask, Manager::kLockOnOcclusionMask);
}

TEST_F(LockOn, AFieldTargetComesByTheCharasKind) {
  // Replaces the link from SetUp, which sets neither charaKind nor fieldTargetOf.
  tenvo::battle::InstallFieldAiLink(&kTargetLink);
  struct Case {
    const char* name;
    uint32_t kind;
    bool cursor;
    tenvo::chara::Actor* expected;
  };
  // The cursor points at slot 2 and the field answers slot 1, so the returned pointer tells which
  // source was used. Kind 1 prefers the cursor and falls back to the field, kinds 2 and 3 ignore
  // the cursor, and kind 0 gets null although both sources have a target.
  const Case cases[] = {
      {"player with the cursor on a target", 1, true, CharaOf(2)},
      {"player without", 1, false, CharaOf(1)},
      {"party member", 2, true, CharaOf(1)},
      {"monster", 3, true, CharaOf(1)},
      {"villager", 0, true, nullptr},
  };
  for (const Case& c : cases) {
    g_kind = c.kind;
    battles_.targetCursor.target = c.cursor ? CharaOf(2) : nullptr;
    EXPECT_EQ(battles_.GetTargetOf(kSearcher), c.expected) << c.name;
  }
  battles_.targetCursor.target = nullptr;
}

}  // namespace
}  // namespace battle_lock_on_test
