// The battle chara's skill area on the ground while a skill is aimed: the shape of the area, its
// colour scheme, the move marker of move-line skills, the size rings of large charas and their
// fades.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"

namespace tenvo::battle {
namespace {

// Lower bound on the field span, and also the span used when there is no battle area to measure.
constexpr float kAreaMinSpan = 30.0f;
constexpr float kAreaWholeField = 30.0f;
// Keeps a ring visible round a target whose own radius is zero or tiny.
constexpr float kAreaMinRing = 0.5f;
constexpr float kAreaLineHeight = 10.0f;
constexpr float kAreaPi = 3.14159265358979323846f;
// The effect-controller placement of the highlight effect: world position, no parent frame.
constexpr uint32_t kHighlightPlacement = 3;
constexpr int32_t kHighlightAllEffects = -1;

float AreasLength4(const vmath::Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

vmath::Vector3 AreasPositionOf(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

// Replaces the whole matrix, so any earlier rotation or scale is lost. Kind and radius stay as the
// caller left them.
void AreasUpright(TurnAreaInfo& out, const vmath::Vector3& at) { out.matrix = vmath::Matrix4::Translation(at); }

void AreasSetup(TurnAreaActor* area, const TurnAreaInfo& info, int32_t type) {
  if (area != nullptr) area->Setup(info, type, -FLT_MAX, FLT_MAX);
}

// Every effect of the controller under `slot` (all for -1) has the hide flags set or cleared.
void AreasHideEffects(EffectController* effects, int32_t slot, bool hide) {
  if (effects == nullptr) return;
  // The all case also flips the controller's own suspended flag; a single slot leaves that flag
  // alone and touches only matching instances.
  if (slot == kHighlightAllEffects) {
    effects->flags = hide ? effects->flags | EffectController::kFlagSuspended
                          : effects->flags & ~EffectController::kFlagSuspended;
  }
  // The loop runs on after a match because several instances can share one key.
  for (EffectController::Instance* instance : effects->instances) {
    if (instance == nullptr || (slot != kHighlightAllEffects && instance->key != slot)) continue;
    instance->flags = hide ? instance->flags | EffectController::kInstanceFrozenHidden
                           : instance->flags & ~EffectController::kInstanceFrozenHidden;
  }
}

}  // namespace

// Fills `out` only as far as the shape needs: a null skill, or a single-target shape without a
// target, leaves matrix and radius as passed in, so callers hand over a fresh TurnAreaInfo. The
// shape bits are tested in the order line, circle, single, and the first match wins, so a skill
// with both line and single bits is drawn as a line.
void Chara::ComputeSkillArea(TurnAreaInfo& out, const datatable::SkillParam* skill, const chara::Actor* target,
                             const vmath::Vector3& aim, const vmath::Vector3& user) const {
  float span = 0.0f;
  if (const TurnAreaActor* area = GetBattleArea()) {
    const TurnAreaInfo& info = area->GetInfo();
    if (info.kind == TurnAreaInfo::kKindBox) {
      // The matrix columns carry the box's scale, so their lengths are its sides and the span is
      // roughly the ground diagonal: sides of 30 and 40 give sqrt(900 + 1 + 1600), about 50.
      const float x = AreasLength4(info.matrix.col[0]);
      const float z = AreasLength4(info.matrix.col[2]);
      span = std::sqrt(x * x + 1.0f + z * z);
    } else {
      span = 2.0f * info.radius;
    }
  }
  span = std::max(span, kAreaMinSpan);
  if (skill == nullptr) return;
  const Object* object = GetObject();
  const float size = object != nullptr ? object->passive.ModifySkillRange(skill, skill->rangeRadius) : skill->rangeRadius;
  float reach = object != nullptr ? object->passive.ModifySkillArea(skill, skill->value36) : skill->value36;
  // A non-zero item reach replaces the reach outright, including what the passives made of it;
  // zero keeps the skill's own value.
  if (skill->kind == kKindItem && object != nullptr && object->GetParam(Object::kParamItemReach) != 0) {
    reach = static_cast<float>(object->GetParam(Object::kParamItemReach));
  }
  const uint16_t shape = skill->targetShape;
  if ((shape & kShapeLine) != 0) {
    out.kind = TurnAreaInfo::kKindBox;
    // Height is dropped so that a slope neither tilts nor lengthens the line.
    const vmath::Vector3 d(aim.x - user.x, 0.0f, aim.z - user.z);
    const float length = vmath::Length(d);
    // With the aim on the user there is no direction, and the division below would be by zero. The
    // negated test also catches NaN.
    if (!(length > 0.0f)) {
      AreasUpright(out, aim);
      return;
    }
    const vmath::Vector3 f = d / length;
    // The ground vector perpendicular to f: facing +z (0, 0, 1) gives (1, 0, 0).
    const vmath::Vector3 r(f.z, 0.0f, -f.x);
    const vmath::Vector3 userActor = actor != nullptr ? actor->GetTransform()->position : user;
    const float toAim = std::sqrt((aim.x - userActor.x) * (aim.x - userActor.x) + (aim.z - userActor.z) * (aim.z - userActor.z));
    // Every bit of the mask must be set, hence the comparison instead of a test for non-zero. Move
    // lines and wide lines stop at the aim point, while a plain line keeps its full reach however
    // near the aim is.
    if ((shape & kShapeMoveLine) == kShapeMoveLine) {
      reach = std::min(reach, toAim);
    } else if ((shape & kShapeWideLine) != 0) {
      out.kind = TurnAreaInfo::kKindRoundedBox;
      out.radius = size * 0.5f;
      reach = std::min(reach, toAim);
    }
    const float lineLength = std::min(span, reach);
    // The columns hold width, height and length, and the centre lies half the length ahead so that
    // the box starts at the user. For a move line with user at the origin, aim (0, 0, 8), size 2
    // and reach 12, the length is 8 and the centre (0, 0, 4).
    out.matrix = vmath::Matrix4(vmath::Vector4(r * size, 0.0f), vmath::Vector4(0.0f, kAreaLineHeight, 0.0f, 0.0f),
                                vmath::Vector4(f * lineLength, 0.0f), vmath::Vector4(user + f * (lineLength / 2.0f), 1.0f));
    return;
  }
  if ((shape & kShapeCircle) != 0) {
    out.kind = TurnAreaInfo::kKindCircle;
    if ((shape & kShapeAll) != 0) {
      out.radius = kAreaWholeField;
      AreasUpright(out, aim);
    } else if ((shape & kShapeCentred) == 0 && !(reach == 0.0f && skill->rangeAngle == 0.0f)) {
      // Without the single bit the area starts at the user and turns towards the aim.
      if ((shape & kShapeSingle) == 0) {
        float dx = aim.x - user.x;
        float dz = aim.z - user.z;
        // Aim and user coincide, so the area falls back to facing +z.
        if (dx == 0.0f && dz == 0.0f) dz = 1.0f;
        // Yaw is measured from +z towards +x: an aim along +x gives 90 degrees, and the third
        // column becomes (1, 0, 0).
        const float yaw = std::atan2(dx, dz);
        const float c = std::cos(yaw);
        const float s = std::sin(yaw);
        out.matrix = vmath::Matrix4(vmath::Vector4(c, 0.0f, -s, 0.0f), vmath::Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                                    vmath::Vector4(s, 0.0f, c, 0.0f), vmath::Vector4(user, 1.0f));
        out.radius = std::min(size, span);
        // An angle of zero keeps the full circle. Otherwise the full angle in degrees becomes half
        // an angle in radians: 90 gives about 0.785.
        if (skill->rangeAngle > 0.0f) {
          out.kind = TurnAreaInfo::kKindFan;
          out.halfAngle = skill->rangeAngle * kAreaPi / 180.0f / 2.0f;
        }
      } else if (target != nullptr) {
        AreasUpright(out, AreasPositionOf(target));
        // The ring takes the skill's size here, whereas the plain single shape further down takes
        // the target's collision radius.
        out.radius = std::max(kAreaMinRing, size);
      }
    } else {
      // Centred circles, and those with neither reach nor angle, sit on the aim point, and their
      // radius is not capped by the span.
      AreasUpright(out, aim);
      out.radius = size;
    }
    return;
  }
  if ((shape & kShapeSingle) != 0) {
    out.kind = TurnAreaInfo::kKindCircle;
    if (target != nullptr) {
      AreasUpright(out, AreasPositionOf(target));
      const float ring = target->battleChara != nullptr ? target->battleChara->GetCollisionRadius() : 0.0f;
      out.radius = std::max(kAreaMinRing, ring);
    }
  }
}

// Picks the colour scheme from the target side, the chara's kind and whether it is acting. Acting
// adds 2 and not being a monster adds 4, so a waiting monster aiming at the other side gets 5 and
// an acting non-monster gets 11. Own side is tested first and wins when a skill has both.
int32_t Chara::GetSkillAreaType(const datatable::SkillParam* skill) const {
  if (skill == nullptr) return kAreaNone;
  const bool monster = actor != nullptr && actor->kind == chara::kCharaKindMonster;
  const Manager* manager = Manager::GetInstance();
  const bool acting = manager != nullptr && manager->actingChara == this;
  if ((skill->letters & (kTargetOwnSide | kTargetSelf)) != 0) {
    return monster ? (acting ? 8 : 6) : (acting ? 12 : 10);
  }
  if ((skill->letters & kTargetOtherSide) != 0) return monster ? (acting ? 7 : 5) : (acting ? 11 : 9);
  return kAreaNone;
}

// Hands a computed area to the actors that draw it. The highlight effect and move marker are
// placed at the member targetPos as it stands at the call, not at the area's centre.
void Chara::ApplySkillArea(const datatable::SkillParam* skill, const TurnAreaInfo& area) {
  if (skill == nullptr) {
    AreasSetup(skillArea, area, kAreaNone);
    if (movePoint != nullptr) movePoint->SetHiddenFlags(true);
    return;
  }
  AreasSetup(skillArea, area, GetSkillAreaType(skill));
  if (highlightEffectSlot != 0 && actor != nullptr && actor->effectController != nullptr) {
    actor->effectController->SetTransform(highlightEffectSlot, targetPos, vmath::Quat::Identity(),
                                          vmath::Vector3(1.0f), nullptr, actor, kHighlightPlacement, false);
  }
  const Object* object = GetObject();
  // Only player-side charas have the dimming updated; for others the flag keeps its value.
  if (skillArea != nullptr && object != nullptr && IsPlayerSide(true)) {
    int32_t cost[2] = {0, 0};
    GetSkillCost(skill, cost);
    // Being short of either resource dims the area. The order is cost[0] for CP and cost[1] for
    // EP: costs {30, 0} with 20 CP dim it whatever the EP.
    skillArea->dimmed = object->GetParam(Object::kParamEp) < cost[1] || object->GetParam(Object::kParamCp) < cost[0];
  }
  if (movePoint == nullptr) return;
  if ((skill->targetShape & kShapeMoveLine) == kShapeMoveLine) {
    TurnAreaInfo marker;
    AreasUpright(marker, targetPos);
    marker.radius = GetCollisionRadius();
    AreasSetup(movePoint, marker, kAreaMovePoint);
    movePoint->SetHiddenFlags(false);
    movePoint->ChangeFlags(TurnAreaActor::kMarkerFlag, 0);
  } else {
    movePoint->SetHiddenFlags(true);
  }
}

// There is no aim point, so the origin is passed; the single-target branches of ComputeSkillArea
// don't read it. A null target clears targetActor, unlike in the other two aim methods.
void Chara::AimSingleSkill(const datatable::SkillParam* skill, chara::Actor* target) {
  TurnAreaInfo area;
  const vmath::Vector3 origin(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 user = actor != nullptr ? actor->GetTransform()->position : origin;
  ComputeSkillArea(area, skill, target, origin, user);
  targetActor = target;
  if (skill != nullptr && (skill->targetShape & kShapeSingle) != 0 && target != nullptr) {
    targetPos = target->GetTransform()->position;
  }
  ApplySkillArea(skill, area);
}

void Chara::AimLineSkill(const datatable::SkillParam* skill, chara::Actor* target, const vmath::Vector3& pos) {
  TurnAreaInfo area;
  const vmath::Vector3 user = actor != nullptr ? actor->GetTransform()->position : pos;
  ComputeSkillArea(area, skill, target, pos, user);
  if (target != nullptr) targetActor = target;
  const bool single = skill != nullptr && (skill->targetShape & kShapeSingle) != 0 && target != nullptr;
  // Single-target skills snap to the target instead of the aimed point. This is stored before
  // ApplySkillArea, which reads it.
  targetPos = single ? target->GetTransform()->position : pos;
  ApplySkillArea(skill, area);
}

void Chara::AimAreaSkill(const datatable::SkillParam* skill, chara::Actor* target, const vmath::Vector3& pos) {
  TurnAreaInfo area;
  // Without an actor the user falls on the aim, so a fan faces +z and a line has no direction.
  const vmath::Vector3 user = actor != nullptr ? actor->GetTransform()->position : pos;
  ComputeSkillArea(area, skill, target, pos, user);
  ApplySkillArea(skill, area);
  // A null target keeps the previous targetActor.
  if (target != nullptr) targetActor = target;
  const bool single = skill != nullptr && (skill->targetShape & kShapeSingle) != 0 && target != nullptr;
  targetPos = single ? target->GetTransform()->position : pos;
}

void Chara::ShowSkillAreas() {
  if (skillArea != nullptr) skillArea->Show(kAreaShowTime);
  if (movePoint != nullptr) movePoint->Show(kAreaShowTime);
  // The highlight is not faded like the areas: its instances stay in the controller and only their
  // hide flag changes.
  if (highlightEffectSlot != 0 && actor != nullptr) AreasHideEffects(actor->effectController, highlightEffectSlot, false);
}

void Chara::HideSkillAreas() {
  if (skillArea != nullptr) skillArea->FadeOut(kAreaHideTime);
  if (movePoint != nullptr) movePoint->FadeOut(kAreaHideTime);
  // Size rings belong to the individual charas, so hiding goes through the whole roster and not
  // just this chara.
  if (const Manager* manager = Manager::GetInstance()) {
    for (Chara* chara : manager->charas) {
      if (chara != nullptr && chara->charaSize != nullptr) chara->charaSize->FadeOut(kAreaHideTime);
    }
  }
  if (highlightEffectSlot != 0 && actor != nullptr) AreasHideEffects(actor->effectController, highlightEffectSlot, true);
}

// Sets up and shows the size rings of monsters that have one, at their current positions. Passing
// null fades them out, as does a craft skill.
void Chara::ShowCharaSizeRings(const datatable::SkillParam* skill) {
  if (skillArea != nullptr) skillArea->rebuild = true;
  if (movePoint != nullptr) movePoint->rebuild = true;
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  vrx::FixedArray<Chara*, Manager::kMaxCharas> selected;
  manager->SelectCharas(nullptr, selected, Manager::kSelectMonsters);
  for (Chara* chara : selected) {
    if (chara->charaSize == nullptr || chara->actor == nullptr) continue;
    if (skill == nullptr || skill->kind == kKindCraft) {
      chara->charaSize->FadeOut(kAreaHideTime);
      continue;
    }
    TurnAreaInfo ring;
    AreasUpright(ring, chara->actor->GetTransform()->position);
    ring.radius = chara->GetCollisionRadius();
    AreasSetup(chara->charaSize, ring, kAreaCharaSize);
    chara->charaSize->Show(kAreaShowTime);
  }
}

}  // namespace tenvo::battle
