/*
 * Loads the areas that field monsters stroll in, tests points against them, and supplies the two
 * function tables through which the battle side reaches areas and monsters. Load reads the size
 * names, ResolveSizes turns them into lengths through the constant-value table, and CreateCollider
 * builds a collider that UpdateColliderScale widens by the stroll margin. IsInsideArea then works
 * from that collider's world shape, so it answers false until a collider exists. The navigation
 * path is bound separately, by the name Load stored. The per-frame Update only drives the respawn
 * step.
 */
#include "fieldmap/actors/fieldmap_monster_area_actor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/app/application.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_shape_tests.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/scene/scene.h"
#include "core/ui/ui_json.h"
#include "core/math/vrx_math.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/monster/fieldmap_monster_marker.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace tenvo::fieldmap {

namespace {

struct SizeName {
  const char* name;
  uint32_t row;
};

// Constant-value rows of the size names, in list order.
constexpr SizeName kBattleSizes[] = {{"L", 62}, {"M", 63}, {"S", 64}, {"SS", 65}, {"EX", 66}};
constexpr SizeName kStrollMargins[] = {{"LL", 67}, {"L", 68}, {"M", 69}, {"S", 70}, {"SS", 71}, {"EVENT", 72}};
constexpr const char* kFallbackBattleSize = "L";
constexpr const char* kFallbackStrollMargin = "M";
// The point test's growth of the volume in height; a box's test point is lowered by half of it.
constexpr float kDepthBelow = 20.0f;

// Without the table manager or its table the answer is 0, so an area constructed before the tables
// exist has sizes of 0 until ResolveSizes runs with them present.
float ConstantRowValue(uint32_t row) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  return constants != nullptr ? static_cast<float>(constants->GetValue(row, 0)) : 0.0f;
}

// The match is exact and case-sensitive, and the same name means different rows in the two lists:
// "L" is row 62 as a battle size but row 68 as a stroll margin. On failure `value` is left
// untouched.
template <size_t N>
bool LookUpSize(const SizeName (&list)[N], const char* name, int32_t* index, float* value) {
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(name, list[i].name) == 0) {
      if (index != nullptr) *index = static_cast<int32_t>(i);
      *value = ConstantRowValue(list[i].row);
      return true;
    }
  }
  if (index != nullptr) *index = -1;
  return false;
}

bool IsEditorMode() {
  const vrx::Application* application = vrx::Application::GetInstance();
  return application != nullptr && application->editorMode;
}

// The size name of `key`: "%s" into the eight-byte name, cut to seven characters; a missing key
// or one that is not a string gives "", which names no size.
void ReadSizeName(const vrx::JSON& object, const char* key, vrx::StaticString<8>* out) {
  const char* text = vrx::ui::ReadText(object, key);
  out->Format("%s", text != nullptr ? text : "");
}

// (2m + L) / L: the collider's parameter that grows an axis of length L by m on each side; 1 for
// an axis of length 0.
float GrownScale(float margin, float length) { return length > 0.0f ? (2.0f * margin + length) / length : 1.0f; }

// The visitor is a plain function pointer and cannot capture, so its state travels in `user`. The
// type hash is compared before the cast because the walk passes actors of other types too.
void ForEachFieldArea(void (*visit)(MonsterAreaActor* area, void* user), void* user) {
  const Manager* field = Manager::GetInstance();
  vrx::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return;
  scene->ForEachActor(
      [visit, user](vrx::Actor* actor) {
        if (actor->GetTypeHash() == MonsterAreaActor::kTypeHash) visit(static_cast<MonsterAreaActor*>(actor), user);
        return true;
      },
      0);
}

// The entries are positional: their order must follow the members of the link struct. None of the
// lambdas captures, which is what lets them convert to plain function pointers.
constexpr battle::MonsterAreaLink kBattleLink = {
    &ForEachFieldArea,
    [](MonsterAreaActor* area) { area->BindNavigationPath(); },
    [](MonsterAreaActor* area, const vmath::Vector3& centre, const vmath::Vector3& anchor,
       vrx::SceneNavigationPath::Context& context, battle::TurnAreaInfo& info, bool shift, bool push) {
      return area->ClipTurnBattleArea(centre, anchor, context, info, shift, push);
    },
    [](const MonsterAreaActor* area) { return area->GetName(); },
    [](MonsterAreaActor* area, int32_t placeId) { area->OnPlaceChanged(placeId, true); },
    [](const MonsterAreaActor* area) -> const vrx::SceneNavigationPath* {
      return area->naviPath != nullptr ? area->naviPath->navigationPath : nullptr;
    },
    [](const MonsterAreaActor* area) { return area->naviPos; },
    [](const chara::Actor* chara) { return chara->monsterArea; },
};

// Status-row letter of a monster that is no enemy.
constexpr uint32_t kStatusNotEnemy = 0x2;

// Positional like the table above, so an entry added or moved here must match the member order of
// FieldMonsterLink.
constexpr battle::FieldMonsterLink kFieldMonsterLink = {
    &monster::Monster::NewMonster,
    [](monster::Monster* monster) { delete monster; },
    [](const monster::Monster* monster) { return monster->GetChara(); },
    [](monster::Monster* monster) { return monster->GetChara()->battleObject; },
    [](MonsterAreaActor* area, const battle::Object* object) { area->OnMonsterDefeated(object); },
    [](monster::Monster* monster) -> AiChara* { return monster; },
    [](const monster::Monster* monster) {
      uint32_t state = 0;
      if (monster->IsActive()) state |= battle::FieldMonsterLink::kActive;
      if (monster->IsTargetable()) state |= battle::FieldMonsterLink::kTargetable;
      if (monster->alerted) state |= battle::FieldMonsterLink::kAlerted;
      if (monster->cursorCandidate) state |= battle::FieldMonsterLink::kCursorCandidate;
      return state;
    },
    [](monster::Monster* monster, float dt) { monster->Update(dt); },
    [](const monster::Monster* monster) { return monster->IsLeaving(); },
    [](const monster::Monster* monster) { return monster->IsDone(); },
    [](monster::Monster* monster) {
      // The chara is read out before the delete, since the monster cannot be asked for it
      // afterwards. The chara itself goes through the field manager and is left alone when there
      // is none.
      chara::Actor* chara = monster->chara;
      delete monster;
      if (Manager* field = Manager::GetInstance()) field->DestroyChara(chara);
    },
    [](monster::Monster* monster, bool joins) { monster->EnterTurnBattle(joins); },
    [](monster::Monster* monster, bool returnToField) { monster->LeaveTurnBattle(returnToField); },
    [](monster::Monster* monster) { monster->ClearTargets(); },
    [](const monster::Monster* monster) {
      battle::FieldMonsterFacts facts;
      facts.state = monster->GetState();
      // 0xFFFF stands for "no chara" in both id fields, so a reader must compare with it before
      // using either as an id.
      facts.chrId = monster->GetChara() != nullptr ? monster->GetChara()->chrId : 0xFFFF;
      facts.targetChrId = monster->target != nullptr ? monster->target->chrId : 0xFFFF;
      facts.engagedTime = monster->combatTime;
      facts.engaged = monster->inCombat;
      facts.engaging = monster->IsEngaged();
      facts.alerted = monster->alerted;
      facts.leaving = monster->IsLeaving();
      facts.dying = monster->dying;
      facts.fading = !monster->IsDone();
      facts.targetable = monster->IsTargetable();
      const chara::Actor* chara = monster->GetChara();
      const int32_t state = facts.state;
      // Joining needs a loaded chara that is neither leaving nor dying and a state outside the
      // three final ones. A chara without a battle object passes the last test; one that has it
      // must not carry kFlagNoFieldHits.
      facts.canJoinBattle = chara != nullptr && chara->loaded && !facts.leaving && !monster->dying &&
                            state != battle::FieldMonsterFacts::kStateFinished &&
                            state != battle::FieldMonsterFacts::kStateGone &&
                            state != battle::FieldMonsterFacts::kStateDying &&
                            (chara->battleObject == nullptr ||
                             (chara->battleObject->flags & battle::Object::kFlagNoFieldHits) == 0);
      facts.notEnemy = chara != nullptr && chara->statusParam != nullptr &&
                       (chara->statusParam->letters & kStatusNotEnemy) != 0;
      facts.keepListed = monster->keepListed;
      return facts;
    },
    [](monster::Monster* monster, uint32_t mark, bool on) {
      // Marks are compared by equality, not tested as bits, so a call sets or clears one named
      // mark and leaves the others as they are.
      if (mark == battle::FieldMonsterLink::kMarkEngaged) monster->inCombat = on;
      if (mark == battle::FieldMonsterLink::kMarkAlerted) monster->alerted = on;
      if (mark == battle::FieldMonsterLink::kMarkSight) monster->sightMark = on;
    },
    [](monster::Monster* monster, uint32_t flags) { monster->ResetAfterBattle(flags); },
    [](monster::Monster* monster, uint32_t chrId) {
      // The target is searched for only when the id changes, while the marker's transform is
      // refreshed on each call. Without a field manager the new id is kept with a null target.
      if (static_cast<int32_t>(chrId) != monster->targetId) {
        monster->targetId = static_cast<int32_t>(chrId);
        Manager* field = Manager::GetInstance();
        monster->target = field != nullptr ? field->FindChara(monster->targetId) : nullptr;
      }
      if (monster->marker != nullptr) monster->marker->UpdateTransform();
    },
};

}  // namespace

// Both links are installed and removed together. The tables have static storage, so the pointers
// handed over never dangle and nothing has to be freed on removal.
void InstallMonsterAreaBattleLink(bool install) {
  battle::InstallMonsterAreaLink(install ? &kBattleLink : nullptr);
  battle::InstallFieldMonsterLink(install ? &kFieldMonsterLink : nullptr);
}

vrx::Actor* MonsterAreaActor::Create() { return new MonsterAreaActor(); }

// Outside editor mode the names stay empty while the values already hold the fallbacks; Load
// replaces both. Width and height are full extents and the rows hold half of them, so a row value
// of 10 becomes 20.
MonsterAreaActor::MonsterAreaActor() {
  if (IsEditorMode()) {
    strollMarginName = kFallbackStrollMargin;
    btlRadiusName = kFallbackBattleSize;
    btlWidthName = kFallbackBattleSize;
    btlHeightName = kFallbackBattleSize;
  }
  strollMargin = GetStrollMargin(kFallbackStrollMargin, nullptr);
  btlRadius = GetBattleSize(kFallbackBattleSize, nullptr);
  btlWidth = 2.0f * GetBattleSize(kFallbackBattleSize, nullptr);
  btlHeight = btlWidth;
}

MonsterAreaActor::~MonsterAreaActor() { delete collider; }

void MonsterAreaActor::Update(float) {
  const Manager* field = Manager::GetInstance();
  const battle::Manager* battles = battle::Manager::GetInstance();
  // Respawning rests while there is no player chara, during a turn battle and while a story event
  // runs. This return comes before the hold is cleared, so a hold raised meanwhile lasts until the
  // first frame that gets past it.
  if (field == nullptr || field->player.chara == nullptr || (battles != nullptr && battles->turnBattleActive != 0) ||
      eventlink::CurrentKind() != 0) {
    return;
  }
  // A hold covers a single step: a monster that wants to keep the area from refilling has to set
  // it again each frame.
  if (!holdRespawn) UpdateRespawn();
  holdRespawn = false;
}

float MonsterAreaActor::GetConstantValue(uint32_t row) { return ConstantRowValue(row); }

float MonsterAreaActor::GetBattleSize(const char* name, int32_t* index) {
  float value = 0.0f;
  if (LookUpSize(kBattleSizes, name, index, &value)) return value;
  VRX_LOG(3, kMessageBadBattleSize, name);
  // The retry ends after one step because "L" is in the list, so the fallback name must stay
  // there. It passes no index, which leaves the caller's -1 in place as the sign of an unknown
  // name.
  return GetBattleSize(kFallbackBattleSize, nullptr);
}

float MonsterAreaActor::GetStrollMargin(const char* name, int32_t* index) {
  float value = 0.0f;
  if (LookUpSize(kStrollMargins, name, index, &value)) return value;
  VRX_LOG(3, kMessageBadStrollMargin, name);
  // The same single retry with "M": for "XL" the caller gets index -1 and the value of row 69.
  return GetStrollMargin(kFallbackStrollMargin, nullptr);
}

float MonsterAreaActor::GetCurrentStrollMargin() const {
  return IsEditorMode() ? GetStrollMargin(strollMarginName.CStr(), nullptr) : strollMargin;
}

bool MonsterAreaActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  // The placement has to be loaded first, because CreateCollider at the end measures the area's
  // axes from it.
  vrx::Actor::Load(object, stream);
  shape = vrx::ui::ReadInteger(object, "shape", kShapeCircle);
  const char* navi = vrx::ui::ReadText(object, "navi_name");
  naviName = navi != nullptr ? navi : "";
  if (naviName.IsEmpty()) VRX_LOG(3, kMessageAreaNoNaviName, GetName());
  flag = vrx::ui::ReadInteger(object, "flag", 0);
  // With the bit clear, `craftPos` keeps the value it had; Save follows the same bit, so the keys
  // are written only when they will be read back.
  if ((flag & kFlagCraftPos) != 0) {
    craftPos.z = vrx::ui::ReadNumber(object, "craft_pos_z", 0.0f);
    craftPos.y = vrx::ui::ReadNumber(object, "craft_pos_y", 0.0f);
    craftPos.x = vrx::ui::ReadNumber(object, "craft_pos_x", 0.0f);
  }
  ReadSizeName(object, "btl_radius", &btlRadiusName);
  ReadSizeName(object, "btl_width", &btlWidthName);
  ReadSizeName(object, "btl_height", &btlHeightName);
  ReadSizeName(object, "stroll_margin", &strollMarginName);
  ResolveSizes(IsEditorMode());
  // These checks only log; an excessive size stays in use. Width and height are already doubled
  // here, so a row value of 16 gives 32 and passes the limit of 30.
  if (btlRadius > kMaxBattleRadius) VRX_LOG(3, kMessageBattleRadiusOver, GetName(), kMaxBattleRadius);
  if (btlWidth > kMaxBattleSize || btlHeight > kMaxBattleSize) {
    VRX_LOG(3, kMessageBattleSizeOver, GetName(), kMaxBattleSize);
  }
  if (strollMargin < 0.0f || strollMargin > kMaxStrollMargin) {
    VRX_LOG(3, kMessageStrollMarginOut, GetName(), 0.0, kMaxStrollMargin);
  }
  // Comes after ResolveSizes because the collider is widened by the stroll margin resolved there.
  CreateCollider();
  return true;
}

void MonsterAreaActor::ResolveSizes(bool correctNames) {
  // This pass wants only the index and drops the returned value. Rewriting the names themselves,
  // not just the values, means that Save writes names the lists know.
  if (correctNames) {
    int32_t index = 0;
    GetStrollMargin(strollMarginName.CStr(), &index);
    if (index < 0) strollMarginName = kFallbackStrollMargin;
    for (vrx::StaticString<8>* name : {&btlRadiusName, &btlWidthName, &btlHeightName}) {
      GetBattleSize(name->CStr(), &index);
      if (index < 0) *name = kFallbackBattleSize;
    }
  }
  strollMargin = GetStrollMargin(strollMarginName.CStr(), nullptr);
  btlRadius = GetBattleSize(btlRadiusName.CStr(), nullptr);
  // The radius is used as the row gives it, while width and height are doubled from half to full
  // extents.
  btlWidth = 2.0f * GetBattleSize(btlWidthName.CStr(), nullptr);
  btlHeight = 2.0f * GetBattleSize(btlHeightName.CStr(), nullptr);
}

bool MonsterAreaActor::Save(vrx::JSONImpl& writer) {
  vrx::Actor::Save(writer);
  // The write results are gathered but do not change the answer, which stays true.
  int32_t failed = writer.WriteInt("shape", shape);
  failed |= writer.WriteString("btl_radius", btlRadiusName.CStr());
  failed |= writer.WriteString("btl_width", btlWidthName.CStr());
  failed |= writer.WriteString("btl_height", btlHeightName.CStr());
  failed |= writer.WriteString("stroll_margin", strollMarginName.CStr());
  failed |= writer.WriteInt("flag", flag);
  if ((flag & kFlagCraftPos) != 0) {
    failed |= writer.WriteFloat("craft_pos_x", craftPos.x);
    failed |= writer.WriteFloat("craft_pos_y", craftPos.y);
    failed |= writer.WriteFloat("craft_pos_z", craftPos.z);
  }
  // The name comes from where the area stands now, not from `naviName`, so moving the area onto
  // another path changes what is saved. Off every usable path the key is left out.
  if (const NavigationPathActor* path = FindNavigationPath()) failed |= writer.WriteString("navi_name", path->GetName());
  (void)failed;
  return true;
}

vrx::Scene* MonsterAreaActor::GetTopScene() const {
  vrx::Scene* scene = GetScene();
  return scene != nullptr ? scene->GetRootScene() : nullptr;
}

void MonsterAreaActor::BindNavigationPath() {
  // Cleared first, so that a failed search leaves no earlier path bound; `naviPos` keeps its old
  // value in that case.
  naviPath = nullptr;
  if (vrx::Scene* scene = GetTopScene()) {
    scene->ForEachActor(
        [this](vrx::Actor* actor) {
          // Returning true continues the walk and false ends it, so the first path with the name
          // wins when several share it.
          if (actor->GetTypeHash() != NavigationPathActor::kTypeHash ||
              std::strcmp(actor->GetName(), naviName.CStr()) != 0) {
            return true;
          }
          naviPath = static_cast<const NavigationPathActor*>(actor);
          return false;
        },
        0);
  }
  if (naviPath == nullptr) {
    VRX_LOG(3, kMessageAreaBindFailed, GetName());
    return;
  }
  const vmath::Vector3 position = GetWorldPosition();
  const vrx::SceneNavigationPath* mesh = naviPath->navigationPath;
  // FLT_MAX puts no limit on the search distance. A path without a mesh, or a mesh that yields no
  // node, falls back to the area's own position.
  const vrx::SceneNavigationPath::Node* node = mesh != nullptr ? mesh->FindNearestNode(position, FLT_MAX) : nullptr;
  naviPos = node != nullptr ? mesh->GetNodePosition(*node) : position;
}

const NavigationPathActor* MonsterAreaActor::FindNavigationPath() const {
  vrx::Scene* scene = GetTopScene();
  if (scene == nullptr) return nullptr;
  const vmath::Vector3 position = GetWorldPosition();
  const NavigationPathActor* best = nullptr;
  float bestDistance = 0.0f;
  scene->ForEachActor(
      [&](vrx::Actor* actor) {
        if (actor->GetTypeHash() != NavigationPathActor::kTypeHash) return true;
        const auto* path = static_cast<const NavigationPathActor*>(actor);
        // A path qualifies only if its volume holds the position and its mesh yields a node, so
        // one without usable nodes cannot hide a usable one behind it.
        if (!path->ContainsPoint(position) || path->navigationPath == nullptr ||
            path->navigationPath->FindNearestNode(position, FLT_MAX) == nullptr) {
          return true;
        }
        // The distance runs to the path actor's origin, not to its nearest node. Squared lengths
        // are enough for comparing, and on a tie the path met first stays.
        const float distance = vmath::LengthSqr(actor->GetTransform()->worldMatrix.GetTranslation() - position);
        if (best == nullptr || distance < bestDistance) {
          best = path;
          bestDistance = distance;
        }
        return true;
      },
      0);
  return best;
}

void MonsterAreaActor::CreateCollider() {
  // Deleting and clearing first allows repeated calls, and leaves the pointer null when the shape
  // is unknown or the allocation fails.
  delete collider;
  collider = nullptr;
  if (shape == kShapeCircle) {
    auto* cylinder = new (std::nothrow) vrx::CylinderCollider();
    if (cylinder != nullptr) cylinder->axis = vrx::kAxisY;
    collider = cylinder;
  } else if (shape == kShapeBox) {
    auto* box = new (std::nothrow) vrx::BoxCollider();
    if (box != nullptr) box->size = vmath::Vector3(1.0f);
    collider = box;
  } else {
    VRX_LOG(3, kMessageAreaBadShape, GetName(), shape);
    return;
  }
  if (collider == nullptr) return;
  collider->group = 0xFFFFFFFFu;
  collider->category = vrx::Collider::kCategoryStatic;
  // The collider points into this actor's own transform, so it must not outlive the area; the
  // destructor deletes it.
  collider->transform = &transform_;
  collider->ownerKind = vrx::Collider::kOwnerActor;
  collider->owner = this;
  // The base version is named in full because the area's own Update would run the respawn step
  // instead. The parameters are then set before the collider's update, so that its world shape is
  // built from them.
  vrx::Actor::Update(0.0f);
  UpdateColliderScale();
  collider->Update();
}

void MonsterAreaActor::UpdateColliderScale() {
  transform_.UpdateLocalMatrix();
  // The local matrix is taken as the world matrix, so a parent's transform has no part in the
  // area's placement.
  transform_.worldMatrix = transform_.localMatrix;
  if (collider == nullptr) return;
  const float x = vrx::AxisLength(transform_.worldMatrix, 0);
  const float z = vrx::AxisLength(transform_.worldMatrix, 2);
  const float margin = GetCurrentStrollMargin();
  if (shape == kShapeBox) {
    // The parameters multiply the axis lengths: with a margin of 2 an axis of length 10 gets (4 +
    // 10) / 10 = 1.4 and spans 14, 2 more on each side. The height is not grown.
    static_cast<vrx::BoxCollider*>(collider)->size = vmath::Vector3(GrownScale(margin, x), 1.0f, GrownScale(margin, z));
  } else if (shape == kShapeCircle) {
    // The longer horizontal axis decides, so an unevenly scaled circle is covered by a full round
    // cylinder. For length 10 and margin 2 the radius is 1.4 * 0.5 = 0.7, which is 7 in the world.
    const float larger = x > z ? x : z;
    static_cast<vrx::CylinderCollider*>(collider)->radius = larger > 0.0f ? GrownScale(margin, larger) * 0.5f : 1.0f;
  }
}

bool MonsterAreaActor::IsInsideArea(const vmath::Vector3& point, float margin) const {
  if (collider == nullptr) return false;
  if (shape == kShapeBox) {
    // A copy is shrunk, so the collider keeps its size. The world shape includes the stroll
    // margin: passing that same margin tests the area proper, passing 0 tests the widened one.
    vrx::collision::OBB box = static_cast<const vrx::BoxCollider*>(collider)->worldBox;
    // Clamped because a margin larger than the half extent would otherwise turn it negative.
    box.half.x = std::fmax(box.half.x - margin, 0.0f);
    box.half.z = std::fmax(box.half.z - margin, 0.0f);
    // For an upright box of half height 1 the half height becomes 21 and the point drops by 10, so
    // points from 11 below to 31 above the centre are accepted.
    box.half.y += kDepthBelow;
    return box.ToLocal(point - vmath::Vector3(0.0f, kDepthBelow * 0.5f, 0.0f), nullptr);
  }
  if (shape == kShapeCircle) {
    vrx::collision::Cylinder cylinder = static_cast<const vrx::CylinderCollider*>(collider)->worldCylinder;
    cylinder.radius = std::fmax(cylinder.radius - margin, 0.0f);
    // Bound by reference so that lowering it changes the cylinder copy itself. Either end can be
    // the lower one, and only that end moves; the top gains no extra reach.
    vmath::Vector3& lower = cylinder.end.y < cylinder.start.y ? cylinder.end : cylinder.start;
    lower.y -= kDepthBelow;
    return vrx::collision::IntersectPointCylinder(nullptr, point, cylinder);
  }
  return false;
}

}  // namespace tenvo::fieldmap
