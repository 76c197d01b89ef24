/*
 * Draws a turn area on the ground and answers questions about its shape. Setup comes first: it
 * stores the area and its type, places the actor, picks colours and height band, and gives battle
 * and move areas a collider. Update then advances the scale, fade and radius tweens, RefreshRender
 * turns them into the matrix and values, and Accumulate hands the actor to the graphics link. An
 * area of another known type borrows the band of the manager's battle area if there is one, so
 * that area should be set up earlier. IsInside and ClampPoint use the stored area, not the tweened
 * size.
 */
#include "battle/field/battle_turn_area_actor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "battle/manager/battle_manager.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_navigation_path.h"
#include "core/math/vrx_transform.h"

namespace tenvo::battle {
namespace {

// Held by value, so the installer's struct need not outlive the install call.
TurnAreaGraphicsLink gGraphicsLink;
std::atomic<bool> gMissingReported{false};

// A change of radius smaller than this keeps the running radius tween.
constexpr float kAreaRadiusEpsilon = 1.1920929e-7f;
// The capsule ClampPoint holds a circle to reaches this far above and below its centre.
constexpr float kAreaClampHalfHeight = 100.0f;
constexpr float kAreaColliderBoundsMargin = 5.0f;

// The look of each type: rgb before the intensity, alpha (negative: kept), ring width, intensity.
struct AreaLook {
  // In Setup the intensity multiplies rgb but not alpha: type 7 ends with red 1.0 * 5 = 5.0 and
  // green 0.01 * 5 = 0.05, while its alpha stays 1.0.
  float r, g, b, alpha, width, intensity;
};
// Indexed directly by the type, so the rows must stay in the order of the type constants.
constexpr AreaLook kAreaLooks[TurnAreaActor::kTypeCount] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 10.0f, 1.0f},    // 0 skill area without a skill
    {1.0f, 0.5f, 0.0f, -1.0f, 10.0f, 1.0f},   // 1 battle area
    {0.5f, 1.0f, 2.0f, 0.8f, 10.0f, 1.0f},    // 2 move area
    {0.5f, 1.0f, 2.0f, 0.8f, 10.0f, 1.0f},    // 3 move point
    {0.9f, 0.9f, 0.9f, 0.8f, 10.0f, 1.0f},    // 4 chara size
    {1.0f, 0.01f, 0.0f, 1.0f, 10.0f, 2.0f},   // 5 monster, offensive
    {0.1f, 0.01f, 1.0f, 1.0f, 10.0f, 2.0f},   // 6 monster, support
    {1.0f, 0.01f, 0.0f, 1.0f, 20.0f, 5.0f},   // 7 monster acting, offensive
    {0.1f, 0.01f, 1.0f, 1.0f, 20.0f, 5.0f},   // 8 monster acting, support
    {0.8f, 0.3f, 0.0f, 1.0f, 10.0f, 2.0f},    // 9 other, offensive
    {0.0f, 1.0f, 1.0f, 1.0f, 10.0f, 2.0f},    // 10 other, support
    {0.8f, 0.3f, 0.0f, 1.0f, 20.0f, 5.0f},    // 11 other acting, offensive
    {0.0f, 1.0f, 1.0f, 1.0f, 20.0f, 5.0f},    // 12 other acting, support
    {1.0f, 1.0f, 1.0f, 1.0f, 10.0f, 1.0f},    // 13 skill range
};

// The link with every entry, or null; a missing link is reported the first time it is needed.
const TurnAreaGraphicsLink* GraphicsLink() {
  // maskReady is not required here; IsMaskReady treats its absence as nothing to wait for.
  if (gGraphicsLink.create != nullptr && gGraphicsLink.queueMask != nullptr && gGraphicsLink.accumulate != nullptr) {
    return &gGraphicsLink;
  }
  // exchange returns the old value, so a single caller logs even when several threads get here
  // together.
  if (!gMissingReported.exchange(true)) VRX_LOG(3, "battle: the turn-area graphics link is not installed");
  return nullptr;
}

float AreaAxisLength(const vmath::Vector4& axis) { return std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z); }

bool AreaIsBox(int32_t shape) { return shape == TurnAreaInfo::kKindBox || shape == TurnAreaInfo::kKindRoundedBox; }

// The area matrix with a flat up axis made upright, so that it can be inverted.
vmath::Matrix4 AreaSolidMatrix(const vmath::Matrix4& m) {
  vmath::Matrix4 solid = m;
  if (AreaAxisLength(solid.col[1]) <= 0.0f) solid.col[1] = vmath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
  return solid;
}

// The battle manager's battle area when it is another turn area.
const TurnAreaActor* AreaBattleArea(const TurnAreaActor* self) {
  const Manager* manager = Manager::GetInstance();
  // The type hash is what makes the cast below valid. Leaving out self keeps the battle area from
  // reading its band from itself.
  if (manager == nullptr || manager->battleArea == nullptr || manager->battleArea == self ||
      manager->battleArea->GetTypeHash() != TurnAreaActor::kTypeHash) {
    return nullptr;
  }
  return static_cast<const TurnAreaActor*>(manager->battleArea);
}

}  // namespace

void InstallTurnAreaGraphicsLink(const TurnAreaGraphicsLink* link) {
  gGraphicsLink = link != nullptr ? *link : TurnAreaGraphicsLink{};
}

// Can be called again on the same actor: a collider of the fitting kind and the graphics object
// are reused, and the battle area's mask is queued once.
void TurnAreaActor::Setup(const TurnAreaInfo& info, int32_t type, float bottom, float top) {
  // Read before info_ is overwritten; the test further down needs the old radius to tell whether
  // the tween must restart.
  const float previousRadius = info_.radius;
  const bool first = !setUp_;
  info_ = info;
  type_ = type;
  setUp_ = true;
  key = type;
  // With current and target both zero this factor would keep the alpha at zero. A fade that is
  // still running is left alone.
  if (extraFade.current == 0.0f && extraFade.target == 0.0f) extraFade.Set(1.0f);

  // Placement: the centre row, and the turn of the normalised axes.
  vrx::Transform* transform = GetTransform();
  const vmath::Vector3 centre = info.matrix.GetTranslation();
  transform->position = centre;
  transform->previousPosition = centre;
  const float lengths[3] = {AreaAxisLength(info.matrix.col[0]), AreaAxisLength(info.matrix.col[1]),
                            AreaAxisLength(info.matrix.col[2])};
  // A flat axis cannot be normalised without dividing by zero, so such an area keeps the rotation
  // the transform already had.
  if (lengths[0] > 0.0f && lengths[1] > 0.0f && lengths[2] > 0.0f) {
    const vmath::Matrix3 turn(info.matrix.col[0].GetXYZ() / lengths[0], info.matrix.col[1].GetXYZ() / lengths[1],
                              info.matrix.col[2].GetXYZ() / lengths[2]);
    transform->rotation = vmath::Normalize(vmath::Quat(turn));
  }
  // Comes before the collider's set-up, since a box collider points at this transform.
  RefreshTransform();
  if (type == kTypeBattleArea || type == kTypeMoveArea) SetupCollider();

  // Look and band.
  if (type >= 0 && type < kTypeCount) {
    const AreaLook& look = kAreaLooks[type];
    colour = vmath::Vector4(look.r * look.intensity, look.g * look.intensity, look.b * look.intensity,
                            look.alpha >= 0.0f ? look.alpha : colour.w);
    values[kValueRingWidth] = look.width;
    if (type == kTypeBattleArea) {
      bottom_ = bottom;
      top_ = top;
    } else if (const TurnAreaActor* battle = AreaBattleArea(this)) {
      bottom_ = battle->GetBottom();
      top_ = battle->GetTop();
    } else {
      bottom_ = bottom;
      top_ = top;
    }
  } else {
    bottom_ = bottom;
    top_ = top;
  }
  const Manager* manager = Manager::GetInstance();
  const vrx::SceneNavigationPath* grid = info.path;
  // An area without its own path takes the cell size from the path of the manager's turn area.
  if (grid == nullptr && manager != nullptr) grid = manager->turnAreaInfo.path;
  const float cell = grid != nullptr ? grid->GetCellSize() : 0.0f;
  // The cell as a fraction of the axis: a cell of 2 on an axis 40 long gives 0.05. A flat axis
  // gives 0 and not a division by zero.
  values[kValueGridX] = lengths[0] > 0.0f ? cell / lengths[0] : 0.0f;
  values[kValueGridZ] = lengths[2] > 0.0f ? cell / lengths[2] : 0.0f;

  // The radius eases to a new value; an unchanged one keeps its tween.
  if (first || std::fabs(info.radius - previousRadius) > kAreaRadiusEpsilon || rebuild) {
    // rebuild forces one restart even for an unchanged radius and is used up here.
    rebuild = false;
    if (info.radius != 0.0f) {
      radius.Start(info.radius, kRadiusTime, vrx::kEasingQuadraticOut);
    } else {
      radius.Set(0.0f);
    }
  }
  // A rounded box is passed on as a plain box.
  values[kValueShape] = static_cast<float>(AreaIsBox(info.kind) ? TurnAreaInfo::kKindBox
                                                                  : (info.kind == TurnAreaInfo::kKindFan ? 1 : 0));
  values[kValueSectorAngle] = info.kind == TurnAreaInfo::kKindFan ? info.halfAngle : 0.0f;
  // A band from -10 to 30 gives centre 10 and half height 20 plus kBandMargin.
  values[kValueBandCentre] = (bottom_ + top_) / 2.0f;
  values[kValueBandHalfHeight] = (top_ - bottom_) / 2.0f + kBandMargin;
  values[kValueBandMargin] = kBandMargin;
  values[kValueType] = static_cast<float>(type);
  RefreshRender();

  const TurnAreaGraphicsLink* link = GraphicsLink();
  // Placement, collider and values are already done, so a missing link costs just the drawing. A
  // later Setup can still create the graphics, because graphics_ stays null.
  if (link == nullptr) return;
  if (graphics_ == nullptr) graphics_ = link->create();
  if (graphics_ == nullptr || type != kTypeBattleArea || maskQueued_) return;
  link->queueMask(graphics_.get(), info_, values[kValueBandHalfHeight]);
  maskQueued_ = true;
}

bool TurnAreaActor::IsMaskReady() const {
  // Ready here means there is nothing to wait for, which also holds when no mask was queued.
  if (!maskQueued_ || graphics_ == nullptr) return true;
  const TurnAreaGraphicsLink* link = GraphicsLink();
  return link == nullptr || link->maskReady == nullptr || link->maskReady(graphics_.get());
}

// Reuses the main collider when its kind fits the shape and replaces it otherwise. The size is
// written either way, so a repeated Setup also resizes a reused collider.
void TurnAreaActor::SetupCollider() {
  const uint32_t group = type_ == kTypeBattleArea ? kBattleAreaGroup : kMoveAreaGroup;
  const uint32_t mask = type_ == kTypeBattleArea ? kBattleAreaMask : kMoveAreaMask;
  vrx::Collider* collider = GetMainCollider();
  if (info_.kind == TurnAreaInfo::kKindCircle) {
    auto* cylinder = collider != nullptr && collider->kind == vrx::Collider::kKindCylinder
                         ? static_cast<vrx::CylinderCollider*>(collider)
                         : nullptr;
    if (cylinder == nullptr) {
      // Standing on a point 100 below, its centre lies 50 below the area.
      cylinder = CreateCylinderCollider(info_.radius, kColliderHeight, vmath::Vector3(0.0f, -kColliderHeight, 0.0f),
                                        group, mask);
      if (cylinder == nullptr) return;
      SetMainCollider(cylinder);
    }
    cylinder->radius = info_.radius;
    cylinder->height = kColliderHeight;
    collider = cylinder;
  } else if (AreaIsBox(info_.kind)) {
    auto* box = collider != nullptr && collider->kind == vrx::Collider::kKindBox ? static_cast<vrx::BoxCollider*>(collider)
                                                                                : nullptr;
    if (box == nullptr) {
      box = new (std::nothrow) vrx::BoxCollider;
      if (box == nullptr) return;
      box->transform = GetTransform();
      box->ownerKind = vrx::Collider::kOwnerActor;
      box->owner = this;
      SetMainCollider(box);
    }
    box->size = vmath::Vector3(AreaAxisLength(info_.matrix.col[0]), kColliderHeight, AreaAxisLength(info_.matrix.col[2]));
    collider = box;
  } else {
    // A sector has no collider of its own.
    return;
  }
  collider->group = group;
  collider->mask = mask;
  collider->category = vrx::Collider::kCategoryNoPush;
  collider->flags |= vrx::Collider::kFlagNeverPushed;
  collider->boundsMargin = vmath::Vector3(kAreaColliderBoundsMargin);
  // Called last, after size, groups, flags and margin are set.
  collider->Update();
}

// Boxes and the other shapes are encoded differently: a box as an inverse matrix with the scale
// inside it, a circle or fan as the plain matrix with the scale in its radius.
void TurnAreaActor::RefreshRender() {
  const float s = scale.current;
  if (AreaIsBox(info_.kind)) {
    vmath::Matrix4 scaled = AreaSolidMatrix(info_.matrix);
    scaled.col[0] *= s;
    scaled.col[1] *= s;
    scaled.col[2] *= s;
    // The inverse maps the scaled box to -0.5..0.5: a width of 40 at scale 0.5 is 20, so a point
    // 10 from the centre lands on 0.5. Scale 0 has no inverse, hence the identity.
    matrix = s > 0.0f ? vmath::Inverse(scaled) : vmath::Matrix4::Identity();
    values[kValueRadius] = 0.0f;
  } else {
    matrix = info_.matrix;
    values[kValueRadius] = radius.current * s;
  }
  // The factors multiply: colour alpha 0.8 at fade 0.5 and extra fade 1 gives 0.4, and dimming
  // halves that to 0.2 along with the rgb.
  const float alpha = colour.w * fade.current * extraFade.current;
  const float half = dimmed ? 0.5f : 1.0f;
  values[kValueColour + 0] = colour.x * half;
  values[kValueColour + 1] = colour.y * half;
  values[kValueColour + 2] = colour.z * half;
  values[kValueColour + 3] = alpha * half;
}

void TurnAreaActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  if (graphics_ == nullptr || accumulator == nullptr) return;
  if (const TurnAreaGraphicsLink* link = GraphicsLink()) link->accumulate(graphics_.get(), *this, accumulator, IsListed());
}

void TurnAreaActor::Update(float dt) {
  // The tweens move before RefreshRender, so the values passed on belong to this step and not the
  // one before.
  scale.Update(dt);
  fade.Update(dt);
  radius.Update(dt);
  extraFade.Update(dt);
  RefreshRender();
  vrx::Actor::Update(dt);
}

void TurnAreaActor::Show(float time) {
  SetHiddenFlags(false);
  if (type_ == kTypeMoveArea) {
    // A move area grows from nothing when given a time; with none it stands at full size at once.
    // Other types do not grow.
    scale.Set(time > 0.0f ? 0.0f : 1.0f);
    scale.Start(1.0f, time, vrx::kEasingQuadraticOut);
  } else {
    scale.Set(1.0f);
  }
  if (time <= 0.0f) {
    fade.Set(1.0f);
  } else {
    // Unlike the scale, the fade is not set to zero before it starts.
    fade.Start(1.0f, time, vrx::kEasingQuadraticOut);
  }
  extraFade.Set(1.0f);
  RefreshRender();
}

// Leaves the hidden flags alone; a faded area is invisible through its alpha, not through
// SetHiddenFlags.
void TurnAreaActor::FadeOut(float time) { fade.Start(0.0f, time, vrx::kEasingQuadraticOut); }

void TurnAreaActor::SetHiddenFlags(bool hidden) {
  const uint32_t before = hidden ? ChangeFlags(kHiddenFlags, 0) : ChangeFlags(0, kHiddenFlags);
  // Repeating the current state changes no flag, so the visibility handler is not called again.
  if (before != GetFlags()) OnVisibilityChanged(before, GetFlags());
}

// The margin shrinks the shape here, while TurnAreaInfo::IsInside grows it. With radius 10 and
// margin 2, a point 9 from the centre is outside here but inside there.
bool TurnAreaActor::IsInside(const vmath::Vector3& point, float margin) const {
  const vmath::Vector3 centre = info_.matrix.GetTranslation();
  const float dx = point.x - centre.x;
  const float dz = point.z - centre.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  switch (info_.kind) {
    case TurnAreaInfo::kKindCircle:
      return d <= info_.radius - margin;
    case TurnAreaInfo::kKindFan: {
      if (d > info_.radius - margin) return false;
      // For a fan, RefreshRender leaves matrix as a plain copy of the area's, so this is the
      // unscaled z axis.
      const vmath::Vector4& forward = matrix.col[2];
      const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
      const float cosine = d > 0.0f && flat > 0.0f ? (dx * forward.x + dz * forward.z) / (d * flat) : 1.0f;
      const float a = std::acos(std::clamp(cosine, -1.0f, 1.0f));
      // The margin is an arc length: at half-angle 0.5, distance 10 and margin 1 the angle may
      // reach 0.4. Close to the tip the right side turns negative, so a positive margin also shuts
      // out the centre.
      return a * d <= info_.halfAngle * d - margin;
    }
    case TurnAreaInfo::kKindBox: {
      const vmath::Vector4& x = info_.matrix.col[0];
      const vmath::Vector4& z = info_.matrix.col[2];
      const float width = std::sqrt(x.x * x.x + x.z * x.z);
      const float depth = std::sqrt(z.x * z.x + z.z * z.z);
      const float u = width > 0.0f ? (dx * x.x + dz * x.z) / width : 0.0f;
      const float w = depth > 0.0f ? (dx * z.x + dz * z.z) / depth : 0.0f;
      return std::fabs(u) <= width / 2.0f - margin && std::fabs(w) <= depth / 2.0f - margin;
    }
    default:
      return true;
  }
}

// For a box this is half the diagonal, the circle around its corners: 30 by 40 gives 25.
float TurnAreaActor::GetRadius() const {
  if (!AreaIsBox(info_.kind)) return info_.radius;
  const float width = AreaAxisLength(info_.matrix.col[0]);
  const float depth = AreaAxisLength(info_.matrix.col[2]);
  return std::sqrt(width * width + depth * depth) / 2.0f;
}

// Brings an outside point to the nearest place on the area, then moves it on by offset in the same
// direction. The point's own height is kept.
vmath::Vector3 TurnAreaActor::ClampPoint(const vmath::Vector3& point, float offset) const {
  vmath::Vector3 nearest = point;
  const vmath::Vector3 centre = info_.matrix.GetTranslation();
  if (info_.kind == TurnAreaInfo::kKindCircle) {
    // The axis point follows the point's height within the limits, so there the distance is purely
    // horizontal; beyond them the height difference counts too.
    const vmath::Vector3 axis(centre.x,
                              std::clamp(point.y, centre.y - kAreaClampHalfHeight, centre.y + kAreaClampHalfHeight),
                              centre.z);
    const vmath::Vector3 away = point - axis;
    const float distance = vmath::Length(away);
    if (distance > info_.radius && distance > 0.0f) nearest = axis + away * (info_.radius / distance);
  } else if (AreaIsBox(info_.kind)) {
    const vmath::Matrix4 solid = AreaSolidMatrix(info_.matrix);
    // In the box's own space its faces lie at -0.5 and 0.5, so clamping each coordinate works for
    // a turned box as well.
    const vmath::Vector4 local = vmath::Inverse(solid) * vmath::Vector4(point, 1.0f);
    const vmath::Vector4 clamped(std::clamp(local.x, -0.5f, 0.5f), std::clamp(local.y, -0.5f, 0.5f),
                                 std::clamp(local.z, -0.5f, 0.5f), 1.0f);
    nearest = (solid * clamped).GetXYZ();
  }
  // A sector has no solid to hold the point to: it stays where it is.
  const vmath::Vector3 step = nearest - point;
  const float full = vmath::Length(step);
  // A point already inside comes back unchanged and without the offset; this also avoids dividing
  // by zero below.
  if (full <= 0.0f) return point;
  // With radius 10 around the origin, the point (15, 0, 0) and offset 1, nearest has x 10, the
  // step points towards -x, and the result is x 9.
  return vmath::Vector3(nearest.x + step.x / full * offset, point.y, nearest.z + step.z / full * offset);
}

}  // namespace tenvo::battle
