// The behaviours of map objects on the bench's field: doors that open away from whoever touches
// them and close once nobody is near and the camera is away; break objects that field attacks
// break or switch on and that come back off screen; treasure boxes and healing devices that
// notice the leader and show their minimap icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/field/battleflow_field_battle.h"
#include "chara/actor/chara_combat.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/graphics/model/model_info.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/objects/fieldmap_door.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_tbox.h"
#include "minimap/minimap_manager.h"
#include "chara/model/chara_model_extra_info.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_manager.h"

namespace fieldmap_object_behavior_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::BreakObjectBehavior;
using tenvo::fieldmap::DoorBehavior;
using tenvo::fieldmap::HealMachineBehavior;
using tenvo::fieldmap::ObjectActor;
using tenvo::fieldmap::TBoxBehavior;
using vmath::Vector3;

constexpr const char* kMap = "m";
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kNpcId = 2;
constexpr const char* kArmLeft = "AniDoorOpenLeftArm";
constexpr const char* kArmRight = "AniDoorOpenRightArm";

// The voice triggers the behaviours asked for, in order.
std::vector<uint32_t> gVoices;
// The running event as the stand-in event manager answers it.
uint32_t gEventKind = 0;
bool gEventFlag = false;
const tenvo::eventlink::Hooks kEventHooks = {.kind = [](const void*) { return gEventKind; },
                                             .flag = [](const void*) { return gEventFlag; }};

class ObjectBehaviorTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    gVoices.clear();
    savedLink_ = tenvo::chara::GetCombatLink();
    tenvo::chara::CombatLink link = savedLink_;
    link.requestVoice = [](uint32_t trigger) { gVoices.push_back(trigger); };
    tenvo::chara::InstallCombatLink(&link);
    vrx::ModelInfo::SetExtraInfoFactory(&tenvo::ModelExtraInfo::Create);
    // A door leaf 2 wide and 2 high for every door type, and a plain prop.
    for (int type = 0; type <= 3; ++type) {
      WriteNodeModel("door" + std::to_string(type), {"leaf"}, {},
                     R"({"Extra": {"door_type": )" + std::to_string(type) + "}}");
    }
    WriteNodeModel("prop", {"body", "eventoff_cloth"}, {-1, 0}, "{}");
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, Vector3(0.0f, 0.0f, 0.0f), false, false,
                    {kArmLeft, kArmRight}},
                   {kNpcId, tenvo::chara::kCharaKindNpc, Vector3(0.0f, 0.0f, 0.0f)}});
  }
  void TearDown() override {
    vrx::ModelInfo::SetExtraInfoFactory(nullptr);
    tenvo::chara::InstallCombatLink(&savedLink_);
    FieldBench::TearDown();
  }

  // Loads the flat map "m" with map objects of (name, model, kind, flags) and the walls, registers
  // them with the field, then makes the charas; the camera stands far off.
  struct ObjectDecl {
    std::string name;
    std::string model;
    uint32_t kind = 0;
    uint32_t flags = 0;
    float x = 0.0f;
  };
  void LoadObjects(const std::vector<ObjectDecl>& objects, const std::vector<field_bench::MapBox>& walls = {}) {
    field_bench::MapDecl decl;
    decl.walls = walls;
    Field().currentMapName = kMap;
    int id = 100;
    for (const ObjectDecl& o : objects) {
      decl.actors.push_back(R"({"type": "MapObject", "id": )" + std::to_string(id++) + R"(, "name": ")" + o.name +
                            R"(", "model_path": ")" + o.model + R"(", "obj_type": )" + std::to_string(o.kind) +
                            R"(, "flags": )" + std::to_string(o.flags) + "}");
    }
    LoadFlatMap(decl);
    Field().SetupLoadedMap();
    for (const ObjectDecl& o : objects) {
      if (ObjectActor* object = Object(o.name)) object->SetPosition(o.x, 0.0f, 0.0f);
    }
    leader_ = MakeChara(kLeaderId);
    npc_ = MakeChara(kNpcId);
    Field().player.chara = leader_;
    SetCamera(Vector3(0.0f, 60.0f, 60.0f), Vector3(0.0f, 0.0f, 0.0f));
  }
  ObjectActor* Object(const std::string& name) { return Field().FindObject(name.c_str()); }
  template <typename Behavior>
  Behavior* BehaviorOf(const std::string& name) {
    ObjectActor* object = Object(name);
    return object != nullptr ? dynamic_cast<Behavior*>(object->behavior) : nullptr;
  }
  static void Place(Actor* chara, const Vector3& at) {
    chara->GetTransform()->position = at;
    chara->RefreshTransform();
  }
  // Steps the behaviour `frames` times, returning the states it ran in order (repeats dropped).
  template <typename Behavior>
  static std::vector<int32_t> Run(Behavior* behavior, int frames) {
    std::vector<int32_t> states;
    for (int i = 0; i < frames; ++i) {
      behavior->Update(field_bench::kFrame);
      // Between a popped state and the one below it resuming, no state runs.
      const int32_t state = behavior->GetState();
      if (state >= 0 && (states.empty() || states.back() != state)) states.push_back(state);
    }
    return states;
  }
  // Whether a live script thread runs the function now.
  static bool Running(const char* function) {
    const std::vector<std::string> running = RunningFunctions();
    return std::find(running.begin(), running.end(), function) != running.end();
  }

  Actor* leader_ = nullptr;
  Actor* npc_ = nullptr;
  tenvo::chara::CombatLink savedLink_;
};

// ---- Doors ----

class DoorBehaviorTest : public ObjectBehaviorTest {
 protected:
  // Doors of every type, door n at x = 20 n, closed.
  void LoadDoors() {
    std::vector<ObjectDecl> doors;
    for (int type = 0; type <= 3; ++type) {
      doors.push_back({"door" + std::to_string(type), "door" + std::to_string(type), ObjectActor::kKindDoor, 0,
                       20.0f * static_cast<float>(type)});
    }
    LoadObjects(doors);
    for (int type = 0; type <= 3; ++type) Door(type)->Update(field_bench::kFrame);
  }
  DoorBehavior* Door(int type) { return BehaviorOf<DoorBehavior>("door" + std::to_string(type)); }
  // Closes the door at once with these flags.
  static void Reset(DoorBehavior* door, uint32_t flags) {
    door->GetOwner()->objectFlags = flags;
    door->OnEventEnd(1, false);
    door->Update(field_bench::kFrame);
  }
  // The chara touches the door at `hitPoint`; answers whether the push goes on.
  static bool Touch(DoorBehavior* door, Actor* chara, const Vector3& hitPoint = Vector3(0.0f, 1.0f, 0.0f)) {
    vrx::collision::HitResult hit{};
    hit.position = hitPoint;
    return door->OnActorHit(chara, hit);
  }
};

TEST_F(DoorBehaviorTest, ATouchOpensTheDoorAwayFromTheCharaUnlessThatSideIsLocked) {
  struct Case {
    const char* what;
    float z;
    uint32_t lock;
    std::vector<int32_t> states;
  };
  const Case cases[] = {
      {"front", 1.0f, 0, {DoorBehavior::kStateOpenDelay, DoorBehavior::kStateOpen1, DoorBehavior::kStateOpenWait1}},
      {"back", -1.0f, 0, {DoorBehavior::kStateOpenDelay, DoorBehavior::kStateOpen2, DoorBehavior::kStateOpenWait2}},
      {"front locked", 1.0f, DoorBehavior::kFlagLockedFront, {DoorBehavior::kStateClosed}},
      {"back with the front locked", -1.0f, DoorBehavior::kFlagLockedFront,
       {DoorBehavior::kStateOpenDelay, DoorBehavior::kStateOpen2, DoorBehavior::kStateOpenWait2}},
  };
  LoadDoors();
  DoorBehavior* door = Door(0);
  ASSERT_NE(door, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(door, c.lock);
    ASSERT_EQ(door->GetState(), DoorBehavior::kStateClosed);
    Place(npc_, Vector3(0.0f, 0.0f, c.z));
    EXPECT_TRUE(Touch(door, npc_));
    EXPECT_EQ(Run(door, 10), c.states);
    // The chara holds the door open however often it touches it.
    EXPECT_TRUE(Touch(door, npc_));
    EXPECT_EQ(door->touchingCharas.GetCount(), 1u);
  }
}

TEST_F(DoorBehaviorTest, AnOpenDoorClosesOnceNobodyIsNearAndTheCameraIsAwayUnlessHeldOpen) {
  LoadDoors();
  DoorBehavior* door = Door(0);
  ASSERT_NE(door, nullptr);
  ObjectActor* object = door->GetOwner();
  const auto open = [&]() {
    Reset(door, 0);
    Place(npc_, Vector3(0.0f, 0.0f, 1.0f));
    Touch(door, npc_);
    Run(door, 10);
    ASSERT_EQ(door->GetState(), DoorBehavior::kStateOpenWait1);
  };
  open();
  // Within its radius, half the door's diagonal and 2 of the door, the chara keeps it open.
  Place(npc_, Vector3(0.0f, 0.0f, 2.5f));
  EXPECT_EQ(Run(door, 5), std::vector<int32_t>{DoorBehavior::kStateOpenWait1});
  // Gone, the camera near still holds it; then it closes.
  Place(npc_, Vector3(0.0f, 0.0f, 30.0f));
  SetCamera(Vector3(0.0f, 2.0f, 8.0f), Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(Run(door, 5), std::vector<int32_t>{DoorBehavior::kStateOpenWait1});
  EXPECT_TRUE(door->touchingCharas.IsEmpty());
  SetCamera(Vector3(0.0f, 60.0f, 60.0f), Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(Run(door, 5), (std::vector<int32_t>{DoorBehavior::kStateOpenWait1, DoorBehavior::kStateClose1,
                                                DoorBehavior::kStateClosed}));

  // Its flag, a turn battle and field combat each hold it open.
  struct Holder {
    const char* what;
    std::function<void(bool)> hold;
  };
  const Holder holders[] = {
      {"keep open", [&](bool on) { object->objectFlags = on ? ObjectActor::kFlagDoorKeepOpen : 0; }},
      {"turn battle", [&](bool on) { battles_.turnBattleActive = on ? 1 : 0; }},
      {"field combat", [&](bool on) { battles_.engagedMonsterCount = on ? 1 : 0; }},
  };
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.what);
    open();
    Place(npc_, Vector3(0.0f, 0.0f, 30.0f));
    h.hold(true);
    EXPECT_EQ(Run(door, 5), std::vector<int32_t>{DoorBehavior::kStateOpenWait1});
    h.hold(false);
    EXPECT_EQ(Run(door, 2).back(), DoorBehavior::kStateClose1);
  }
}

TEST_F(DoorBehaviorTest, ThePlayerPushesWithTheArmOnTheSwingingSide) {
  struct Case {
    int type;
    float hitX;
    const char* arm;  // null: none
  };
  // The player stands in front; type 2 follows the half that was hit.
  const Case cases[] = {{3, 0.5f, nullptr}, {0, 0.5f, kArmLeft}, {1, 0.5f, kArmRight}, {2, 0.5f, kArmRight},
                        {2, -0.5f, kArmLeft}};
  LoadDoors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 10 + (c.hitX > 0.0f ? 1 : 0));
    DoorBehavior* door = Door(c.type);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetDoorType(), c.type);
    Reset(door, 0);
    const float x = 20.0f * static_cast<float>(c.type);
    Place(leader_, Vector3(x, 0.0f, 1.0f));
    ASSERT_TRUE(Touch(door, leader_, Vector3(x + c.hitX, 1.0f, 0.0f)));
    Step();
    EXPECT_EQ(Running(kArmLeft), c.arm == kArmLeft);
    EXPECT_EQ(Running(kArmRight), c.arm == kArmRight);
  }
}

TEST_F(DoorBehaviorTest, EventsCloseTheDoorTheLeaderPassesWhileTheMapChangesAndBattlesMakeItSolid) {
  LoadDoors();
  DoorBehavior* door = Door(0);
  ASSERT_NE(door, nullptr);
  ObjectActor* object = door->GetOwner();
  object->objectFlags |= DoorBehavior::kFlagLockedBack;
  EXPECT_NE(object->objectFlags & ObjectActor::kFlagSolidInBattle, 0u);
  // A locked door does not open for a chara standing in it.
  Place(npc_, Vector3(0.0f, 0.0f, 0.2f));
  EXPECT_FALSE(door->OpenFor(npc_));
  EXPECT_EQ(door->GetState(), DoorBehavior::kStateClosed);
  object->objectFlags &= ~DoorBehavior::kFlagLockedBack;

  // A story event closes an open door at once, through the field's event hooks.
  Touch(door, npc_);
  Run(door, 10);
  ASSERT_EQ(door->GetState(), DoorBehavior::kStateOpenWait1);
  Field().OnEventBegin(1, false);
  door->Update(field_bench::kFrame);
  EXPECT_EQ(door->GetState(), DoorBehavior::kStateClosed);
  EXPECT_TRUE(door->touchingCharas.IsEmpty());

  // While the field changes maps the leader goes through the door; others are pushed as usual.
  Field().busy = tenvo::fieldmap::Manager::kBusyMapJump;
  EXPECT_FALSE(Touch(door, leader_));
  EXPECT_TRUE(Touch(door, npc_));
  Field().busy = 0;

  // A turn battle gives the battle box its group and leaves the door's collision as it is.
  ASSERT_NE(door->battleBox, nullptr);
  object->ChangeObjectFlags(ObjectActor::kFlagNoCollision, 0);
  Field().PrepareFieldForBattle(0);
  EXPECT_EQ(door->battleBox->group, DoorBehavior::kBattleGroup);
  EXPECT_NE(object->objectFlags & ObjectActor::kFlagNoCollision, 0u);
  Field().RestoreFieldAfterBattle(0);
  EXPECT_EQ(door->battleBox->group, 0u);
}

// ---- Break objects ----

class BreakObjectTest : public ObjectBehaviorTest {
 protected:
  void SetUp() override {
    ObjectBehaviorTest::SetUp();
    achievements_.Initialize();
    tenvo::achievement::Manager::SetInstance(&achievements_);
    std::memset(&skill_, 0, sizeof skill_);
    skill_.effects[0].id = tenvo::battle::Object::kEffectFixedDamage;
    skill_.effects[0].a = 4;
    WriteScript("brk", "function Back\n  push 1\n  pop_reg 0\n  return\nfunction Stay\n  push 0\n  pop_reg 0\n"
                       "  return\n");
    ASSERT_NE(scripts_->LoadScript("brk", tenvo::script::kOwnerKeyAny, 0, false), nullptr);
  }
  void TearDown() override {
    tenvo::achievement::Manager::SetInstance(nullptr);
    ObjectBehaviorTest::TearDown();
  }
  // A crate and a switch in front of the camera.
  void LoadCrates() {
    LoadObjects({{"crate", "prop", ObjectActor::kKindBreakObject, 0},
                 {"switch", "prop", ObjectActor::kKindBreakObject, BreakObjectBehavior::kFlagBreakSwitch, 10.0f}});
  }
  // The break object of that name, of 6 HP, set up afresh from `row` with scenario flag 2600.
  BreakObjectBehavior* SetupCrate(const char* name, const tenvo::datatable::BreakObjectTableData& row) {
    auto* crate = BehaviorOf<BreakObjectBehavior>(name);
    if (crate == nullptr) return nullptr;
    crate->GetOwner()->ChangeObjectFlags(0, 0xE00);
    crate->states.Reset(BreakObjectBehavior::kStateWait);
    crate->Update(field_bench::kFrame);
    crate->Setup(&row, kFlag);
    crate->status.maxHp = 6;
    crate->status.hp = 6;
    crate->Update(field_bench::kFrame);
    return crate;
  }
  bool Hit(BreakObjectBehavior* crate, Actor* attacker) {
    tenvo::chara::FieldAttack attack;
    attack.attacker = attacker;
    attack.skill = &skill_;
    vrx::collision::HitResult hit{};
    return crate->OnParticleHit(&attack, hit);
  }
  static tenvo::datatable::BreakObjectTableData Row(const char* respawn = "", uint16_t dropKind = 0) {
    tenvo::datatable::BreakObjectTableData row{};
    row.map = row.name = row.statusName = row.breakFunction = "";
    row.respawnFunction = respawn;
    row.dropKind = dropKind;
    return row;
  }

  static constexpr uint32_t kFlag = 2600;
  // The rows the objects point at.
  std::deque<tenvo::datatable::BreakObjectTableData> rows_;
  tenvo::achievement::Manager achievements_;
  tenvo::datatable::SkillParam skill_;
};

TEST_F(BreakObjectTest, HitsToZeroBreakACrateOrSwitchOnASwitch) {
  struct Case {
    const char* what;
    bool isSwitch;
    std::vector<int32_t> states;
    bool noCollision;
    int32_t icon;
  };
  const Case cases[] = {
      {"crate", false, {BreakObjectBehavior::kStateBreak, BreakObjectBehavior::kStateBroken}, true, 411},
      {"switch", true, {BreakObjectBehavior::kStateSwitchOn, BreakObjectBehavior::kStateSwitchOnWait}, false, 0},
  };
  LoadCrates();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripts_->ClearScenarioFlag(kFlag);
    const tenvo::datatable::BreakObjectTableData& row = rows_.emplace_back(Row("", 3));
    BreakObjectBehavior* crate = SetupCrate(c.what, row);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->HasMiniMapIcon(), c.isSwitch);
    const int32_t work = tenvo::achievement::ReadWork(BreakObjectBehavior::kAchievementWorkBreak);
    // A hit that leaves HP only wears the object down.
    EXPECT_TRUE(Hit(crate, npc_));
    EXPECT_EQ(crate->status.hp, 2);
    EXPECT_EQ(Run(crate, 2), std::vector<int32_t>{BreakObjectBehavior::kStateWait});
    // The leader's second hit breaks it: further particles pass, and hits while it breaks change
    // nothing.
    EXPECT_TRUE(Hit(crate, leader_));
    EXPECT_TRUE(crate->broken);
    EXPECT_FALSE(Hit(crate, leader_));
    const int32_t hp = crate->status.hp;
    EXPECT_LE(hp, 0);
    std::vector<int32_t> states = Run(crate, 1);
    EXPECT_TRUE(Hit(crate, leader_));
    EXPECT_EQ(crate->status.hp, hp);
    for (int32_t state : Run(crate, 3)) {
      if (state != states.back()) states.push_back(state);
    }
    EXPECT_EQ(states, c.states);
    EXPECT_TRUE(scripts_->GetScenarioFlag(kFlag));
    EXPECT_EQ((crate->GetOwner()->objectFlags & ObjectActor::kFlagNoCollision) != 0, c.noCollision);
    EXPECT_EQ(crate->GetMiniMapIconId(), c.icon);
    EXPECT_EQ(crate->dropCount, 0);
    EXPECT_EQ(tenvo::achievement::ReadWork(BreakObjectBehavior::kAchievementWorkBreak), work + 1);
  }
}

// A break object has no chara to find its status row by: it stands on "brk_obj00" at level 1
// with its HP full, or on the row its table row names, so that enough hits break it.
TEST_F(BreakObjectTest, AnObjectStandsOnItsStatusRowAtLevelOneWithFullHp) {
  // The status table of the charas with the break objects' rows beside them.
  std::vector<table_test::Row> rows = {table_test::Row().Str(0, "brk_obj00").I32(228, 30),
                                       table_test::Row().Str(0, "brk_strong").I32(228, 80)};
  for (const Actor* chara : Field().charas) rows.push_back(table_test::Row().Str(0, chara->statusParam->name));
  LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam), rows);
  const tenvo::datatable::StatusTable* statuses = tables_.GetStatusTable();
  ASSERT_NE(statuses, nullptr);
  for (Actor* chara : Field().charas) chara->statusParam = statuses->FindParam(chara->statusParam->name);
  LoadCrates();
  BreakObjectBehavior* crate = BehaviorOf<BreakObjectBehavior>("crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->status.level, 1);
  EXPECT_EQ(crate->status.maxHp, 30);
  EXPECT_EQ(crate->status.hp, 30);
  tenvo::datatable::BreakObjectTableData row = Row();
  row.statusName = "brk_strong";
  crate->Setup(&row, kFlag);
  EXPECT_EQ(crate->status.maxHp, 80);
  EXPECT_EQ(crate->status.hp, 80);
}

TEST_F(BreakObjectTest, ABattleAtTheStagePointHidesTheIdleObjectsNearItAndShowsThemAgain) {
  LoadObjects({{"crate", "prop", ObjectActor::kKindBreakObject, ObjectActor::kFlagBoxColliderFromBounds},
               {"switch", "prop", ObjectActor::kKindBreakObject,
                BreakObjectBehavior::kFlagBreakSwitch | ObjectActor::kFlagBoxColliderFromBounds, 10.0f}});
  Step();
  ObjectActor* crate = Object("crate");
  ObjectActor* farSwitch = Object("switch");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(farSwitch, nullptr);
  ASSERT_NE(crate->GetMainCollider(), nullptr);
  ASSERT_FALSE(crate->GetMainCollider()->bounds.IsEmpty());
  auto area = std::make_unique<tenvo::fieldmap::MonsterAreaActor>();
  area->naviPos = Vector3(-9.0f, 0.0f, 0.0f);
  tenvo::battle::Manager* battles = tenvo::battle::Manager::GetInstance();
  ASSERT_NE(battles, nullptr);
  battles->battleMonsterArea = area.get();
  const tenvo::battle::FieldBattleLink& link = tenvo::battle::GetGameFieldBattleLink();
  struct Case {
    const char* what;
    int32_t crateState;
    bool hidden;
  };
  const Case cases[] = {
      {"idle", BreakObjectBehavior::kStateWait, true},
      {"breaking", BreakObjectBehavior::kStateBreak, false},
      {"switched on", BreakObjectBehavior::kStateSwitchOnWait, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& states = BehaviorOf<BreakObjectBehavior>("crate")->states;
    states.stack[states.depth].current = c.crateState;
    link.moveToStagePoint(*battles);
    EXPECT_EQ((crate->objectFlags & ObjectActor::kFlagHidden) != 0, c.hidden);
    EXPECT_EQ(farSwitch->objectFlags & ObjectActor::kFlagHidden, 0u);
    link.restoreFromStagePoint(*battles);
    EXPECT_EQ(crate->objectFlags & ObjectActor::kFlagHidden, 0u);
  }
  battles->battleMonsterArea = nullptr;
}

TEST_F(BreakObjectTest, ABrokenObjectLoadsAsItsRowSaysAndComesBackOnlyUnseenAndWithoutDrops) {
  scripts_->SetScenarioFlag(kFlag);
  struct Case {
    const char* what;
    const char* name;
    const char* respawn;
    uint32_t objectFlags;
    int32_t state;
  };
  const Case cases[] = {
      {"respawns", "crate", "brk.Back", ObjectActor::kFlagNoCollision | ObjectActor::kFlagHidden,
       BreakObjectBehavior::kStateBroken},
      {"stays", "crate", "", ObjectActor::kFlagDisabled, BreakObjectBehavior::kStateBroken},
      {"switch", "switch", "", 0, BreakObjectBehavior::kStateSwitchOnWait},
  };
  LoadCrates();
  SetCamera(Vector3(0.0f, 5.0f, 10.0f), Vector3(0.0f, 0.0f, 0.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BreakObjectBehavior* crate = SetupCrate(c.name, rows_.emplace_back(Row(c.respawn)));
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->broken);
    EXPECT_EQ(crate->GetOwner()->objectFlags & 0xE00u, c.objectFlags);
    EXPECT_EQ(crate->GetState(), c.state);
  }

  // Seen by the camera it waits; an object that dropped items waits for a reload; unseen it
  // comes back when its function says so.
  tenvo::datatable::BreakObjectTableData row = Row("brk.Stay");
  BreakObjectBehavior* crate = SetupCrate("crate", row);
  ASSERT_NE(crate, nullptr);
  SetCamera(Vector3(0.0f, 5.0f, 10.0f), Vector3(0.0f, 5.0f, 20.0f));
  Run(crate, 3);
  EXPECT_EQ(crate->GetState(), BreakObjectBehavior::kStateBroken);
  row.respawnFunction = "brk.Back";
  SetCamera(Vector3(0.0f, 5.0f, 10.0f), Vector3(0.0f, 0.0f, 0.0f));
  Run(crate, 3);
  EXPECT_EQ(crate->GetState(), BreakObjectBehavior::kStateBroken);
  SetCamera(Vector3(0.0f, 5.0f, 10.0f), Vector3(0.0f, 5.0f, 20.0f));
  crate->dropCount = 2;
  Run(crate, 3);
  EXPECT_EQ(crate->GetState(), BreakObjectBehavior::kStateBroken);
  crate->dropCount = 0;
  crate->status.hp = 0;
  Run(crate, 3);
  EXPECT_EQ(crate->GetState(), BreakObjectBehavior::kStateWait);
  EXPECT_EQ(crate->GetOwner()->objectFlags & 0xE00u, 0u);
  EXPECT_FALSE(crate->broken);
}

TEST_F(BreakObjectTest, AnUnbrokenObjectSetUpDuringAStoryEventHidesOnlyWhenTheEventsFlagIsClear) {
  struct Case {
    const char* what;
    uint32_t kind;
    bool flag;
    bool broken;
    bool hidden;
  };
  const Case cases[] = {
      {"no event", 0, false, false, false},
      {"story event", 1, false, false, true},
      {"story event with its flag", 1, true, false, false},
      {"scene", 2, false, false, false},
      {"broken, story event", 1, false, true, false},
  };
  LoadCrates();
  int eventManager = 0;
  tenvo::eventlink::Install(&eventManager, &kEventHooks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gEventKind = c.kind;
    gEventFlag = c.flag;
    if (c.broken) {
      scripts_->SetScenarioFlag(kFlag);
    } else {
      scripts_->ClearScenarioFlag(kFlag);
    }
    BreakObjectBehavior* crate = SetupCrate("crate", rows_.emplace_back(Row("", 3)));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->broken, c.broken);
    EXPECT_EQ((crate->GetOwner()->objectFlags & ObjectActor::kFlagHidden) != 0, c.hidden);
  }
  tenvo::eventlink::Uninstall(&eventManager);
  gEventKind = 0;
  gEventFlag = false;
}

// ---- Treasure boxes and healing devices ----

class NoticeTest : public ObjectBehaviorTest {
 protected:
  void SetUp() override {
    ObjectBehaviorTest::SetUp();
    minimap_ = std::make_unique<tenvo::minimap::Manager>();
  }
  void TearDown() override {
    minimap_.reset();
    ObjectBehaviorTest::TearDown();
  }
  // Treasure-box rows of the bench map: row i takes the flags 1500 + i, 1833 + i and 2166 + i.
  void LoadBoxes(const std::vector<std::pair<std::string, const char*>>& rows) {
    std::vector<table_test::Row> built;
    for (const auto& [name, letters] : rows) {
      built.push_back(table_test::Row().Str(0, kMap).Str(8, name.c_str()).Flags(24, letters));
    }
    LoadRows(tenvo::datatable::kHolderTBox, "TBoxParam", sizeof(tenvo::datatable::TBoxParam), built);
  }

  std::unique_ptr<tenvo::minimap::Manager> minimap_;
};

TEST_F(NoticeTest, ABoxTakesTheFlagsOfItsRowAndIsNoticedOnceWhenInSight) {
  std::vector<std::pair<std::string, const char*>> rows(8, {"filler", ""});
  rows[6] = {"mimic", "M"};
  rows[7] = {"chest", ""};
  rows[5] = {"quiet", "V"};
  LoadBoxes(rows);
  LoadObjects({{"chest", "prop", ObjectActor::kKindTBox}, {"mimic", "prop", ObjectActor::kKindTBox},
               {"quiet", "prop", ObjectActor::kKindTBox}});
  Place(leader_, Vector3(0.0f, 0.0f, 25.0f));
  EnterField();
  auto* chest = BehaviorOf<TBoxBehavior>("chest");
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->openedFlag, 1507u);
  EXPECT_EQ(chest->foundFlag, 1840u);
  EXPECT_EQ(chest->takenFlag, 2173u);
  ASSERT_NE(chest->lookPoint, nullptr);
  EXPECT_EQ(chest->lookPoint->lp_type, tenvo::fieldmap::LookPoint::kTypeTBox);
  EXPECT_EQ(chest->lookPoint->boundActor, chest->GetOwner());

  // Far away, nothing; in sight, one voice line and the found flag; no more after that.
  Place(leader_, Vector3(0.0f, 0.0f, 25.0f));
  Run(chest, 2);
  EXPECT_TRUE(gVoices.empty());
  EXPECT_EQ(chest->GetMiniMapIconId(), 0);
  Place(leader_, Vector3(0.0f, 0.0f, 5.0f));
  Run(chest, 3);
  Run(BehaviorOf<TBoxBehavior>("mimic"), 3);
  Run(BehaviorOf<TBoxBehavior>("quiet"), 3);
  EXPECT_EQ(gVoices, (std::vector<uint32_t>{TBoxBehavior::kVoiceBox, TBoxBehavior::kVoiceMonsterBox}));
  EXPECT_TRUE(scripts_->GetScenarioFlag(1840));
  EXPECT_TRUE(scripts_->GetScenarioFlag(1838));
  EXPECT_EQ(chest->GetMiniMapIconId(), TBoxBehavior::kIconClosed);
  scripts_->SetScenarioFlag(1507);
  EXPECT_EQ(chest->GetMiniMapIconId(), TBoxBehavior::kIconOpened);
}

TEST_F(NoticeTest, AWallHidesABoxAndAnOpenedBoxLoadsOpenedWithoutLookPoint) {
  LoadBoxes({{"chest", ""}, {"opened", ""}});
  scripts_->SetScenarioFlag(1501);
  LoadObjects({{"chest", "prop", ObjectActor::kKindTBox}, {"opened", "prop", ObjectActor::kKindTBox, 0, 10.0f}},
              {{Vector3(0.0f, 1.5f, 2.5f), Vector3(4.0f, 3.0f, 0.5f)}});
  Place(leader_, Vector3(0.0f, 0.0f, 25.0f));
  EnterField();
  Field().player.chara = leader_;
  auto* opened = BehaviorOf<TBoxBehavior>("opened");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->states.GetRequestedState(), TBoxBehavior::kStateOpened);
  EXPECT_EQ(opened->lookPoint, nullptr);
  EXPECT_EQ(opened->GetMiniMapIconId(), 0);
  scripts_->SetScenarioFlag(1834);
  EXPECT_EQ(opened->GetMiniMapIconId(), TBoxBehavior::kIconOpened);

  auto* chest = BehaviorOf<TBoxBehavior>("chest");
  ASSERT_NE(chest, nullptr);
  Place(leader_, Vector3(0.0f, 0.0f, 5.0f));
  Run(chest, 3);
  EXPECT_TRUE(gVoices.empty());
  EXPECT_FALSE(scripts_->GetScenarioFlag(1833));
  // The minimap's reveal-all switch shows the box before it is found.
  minimap_->revealAll = true;
  EXPECT_EQ(chest->GetMiniMapIconId(), TBoxBehavior::kIconClosed);
}

TEST_F(NoticeTest, AHealingDeviceNoticesTheLeaderOnlyOnceActivatedAndShownOnTheMinimap) {
  LoadObjects({{"heal", "prop", ObjectActor::kKindHealMachine}});
  Place(leader_, Vector3(0.0f, 0.0f, 25.0f));
  EnterField();
  Field().player.chara = leader_;
  auto* device = BehaviorOf<HealMachineBehavior>("heal");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetMiniMapIconId(), HealMachineBehavior::kIconHealMachine);
  EXPECT_TRUE(minimap_->ShowsAdapterIcon(&device->GetOwner()->miniMapIcon));
  Place(leader_, Vector3(3.0f, 2.0f, 3.0f));
  Run(device, 3);
  EXPECT_TRUE(gVoices.empty());
  device->Activate(1, 2700, 2);
  // Beyond a squared horizontal distance of 25 nothing happens; within it, once.
  Place(leader_, Vector3(4.0f, 0.0f, 3.1f));
  Run(device, 3);
  EXPECT_TRUE(gVoices.empty());
  Place(leader_, Vector3(3.0f, 2.0f, 3.0f));
  Run(device, 3);
  EXPECT_EQ(gVoices, std::vector<uint32_t>{HealMachineBehavior::kVoiceHealMachine});
  EXPECT_TRUE(scripts_->GetScenarioFlag(2700));
  // Hidden from the minimap, a device is not noticed.
  scripts_->ClearScenarioFlag(2700);
  minimap_->RemoveAdapterMarkers(&device->GetOwner()->miniMapIcon);
  Run(device, 3);
  EXPECT_EQ(gVoices.size(), 1u);
}

}  // namespace
}  // namespace fieldmap_object_behavior_test
