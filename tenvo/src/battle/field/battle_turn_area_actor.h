// A turn-battle area placed in the field scene: the battle area, the move area, the skill range
// and the charas' rings on the ground. Its set-up gives it the look of its type, a collider for the
// battle and move areas, and a radius that eases to each new value; the scene renderer draws the
// record it adds to each frame and, for the battle area, the battle-area mask that the set-up has
// built on the loading thread. The mask and the frame's lists belong to the graphics side, which
// sits above the battle: the application installs the link that reaches it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/field/battle_turn_area.h"
#include "core/scene/scene_actor.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::battle {

class TurnAreaActor;

// The graphics side of turn areas. Without it an area gathers nothing (reported once).
struct TurnAreaGraphicsLink {
  // Makes an area's graphics side: the record it hands to the frames and room for its mask.
  std::shared_ptr<void> (*create)() = nullptr;
  // Queues the build of the area's battle-area mask into its graphics side.
  void (*queueMask)(void* graphics, const TurnAreaInfo& area, float tolerance) = nullptr;
  // Gathers the area into a game accumulator: its record (the actor's matrix, values and key)
  // when `listed`, and, once the build has run, the mask with the rectangle it covers.
  void (*accumulate)(void* graphics, const TurnAreaActor& area, vrx::SceneElementsAccumulator* accumulator,
                     bool listed) = nullptr;
  // Whether the queued build of the mask has run. Optional: without it a queued mask counts as
  // built.
  bool (*maskReady)(const void* graphics) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallTurnAreaGraphicsLink(const TurnAreaGraphicsLink* link);

class TurnAreaActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xC3EB0A8Au;
  static constexpr uint32_t kTypeId = 66;
  // Types of area (the look of each is in the set-up's table).
  static constexpr int32_t kTypeSkillArea = 0;
  // The type whose area is the turn battle's own: the one with a battle-area mask.
  static constexpr int32_t kTypeBattleArea = 1;
  static constexpr int32_t kTypeMoveArea = 2;
  static constexpr int32_t kTypeMovePoint = 3;
  static constexpr int32_t kTypeCharaSize = 4;
  static constexpr int32_t kTypeSkillRange = 13;
  static constexpr int32_t kTypeCount = 14;
  // The ground of the area is the band between bottom and top, widened by this on each side.
  static constexpr float kBandMargin = 2.0f;
  // A new radius eases in over this time.
  static constexpr float kRadiusTime = 0.15f;
  static constexpr float kFadeOutTime = 0.1f;
  // Where the render values lie in `values`.
  static constexpr uint32_t kValueColour = 0;  // four: rgb (times the intensity), alpha
  static constexpr uint32_t kValueShape = 4;
  static constexpr uint32_t kValueRadius = 5;
  static constexpr uint32_t kValueGridX = 6;
  static constexpr uint32_t kValueGridZ = 7;
  static constexpr uint32_t kValueRingWidth = 8;
  static constexpr uint32_t kValueBandCentre = 9;
  static constexpr uint32_t kValueBandHalfHeight = 10;
  static constexpr uint32_t kValueBandMargin = 11;
  static constexpr uint32_t kValueSectorAngle = 12;
  static constexpr uint32_t kValueType = 13;
  // The collider groups and masks of the battle area and the move area.
  static constexpr uint32_t kBattleAreaGroup = 0x8000000u;
  static constexpr uint32_t kBattleAreaMask = 0x5000000u;
  static constexpr uint32_t kMoveAreaGroup = 0x10000000u;
  static constexpr uint32_t kMoveAreaMask = 0x2000000u;
  static constexpr float kColliderHeight = 100.0f;

  TurnAreaActor() = default;
  ~TurnAreaActor() override = default;

  const char* GetTypeName() const override { return "TurnArea"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // (Re)builds the area: placement, shape, look of the type, collider of the battle and move
  // areas, and the radius, which eases to a new value (a radius equal to the current one restarts
  // nothing unless `rebuild` is set). Types other than the battle area take their vertical band
  // from the battle manager's battle area; the battle area uses bottom and top and
  // queues the build of its mask, once.
  void Setup(const TurnAreaInfo& info, int32_t type, float bottom, float top);
  // While both the scale and the opacity are above 0 the area's record joins the frame; the mask
  // too once it is built.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The tweens run on and the render values follow them.
  void Update(float dt) override;

  // The actor flag bits that hide an area, set and cleared together.
  static constexpr uint32_t kHiddenFlags = vrx::kActorNoUpdate | vrx::kActorNoDraw;
  // The actor flag bit of a move marker that is shown.
  static constexpr uint32_t kMarkerFlag = vrx::kActorCollide;
  // Unhidden, the area fades in over `time` seconds (at once for 0 or less); a move area also
  // grows from nothing over the time.
  void Show(float time);
  // The area fades out over `time` seconds.
  void FadeOut(float time = kFadeOutTime);
  // Sets or clears the hidden bits, with the visibility notification.
  void SetHiddenFlags(bool hidden);
  bool IsHiddenByFlags() const { return (GetFlags() & kHiddenFlags) == kHiddenFlags; }
  // Whether the point lies inside the area shrunk by `margin` (circle, sector and box; any other
  // shape counts as inside). TurnAreaInfo::IsInside is the test that grows the area instead.
  bool IsInside(const vmath::Vector3& point, float margin) const;
  // The radius of a circle or sector, half the diagonal of a box.
  float GetRadius() const;
  // The point itself when inside; else the nearest point of the area, moved `offset` further
  // along the way from the point to it, at the point's height.
  vmath::Vector3 ClampPoint(const vmath::Vector3& point, float offset) const;
  // Whether the area is drawn: scale and opacity both above 0.
  bool IsListed() const { return scale.current > 0.0f && fade.current > 0.0f; }
  // False while the battle-area mask queued by the set-up is still being built; true for an area
  // without one.
  bool IsMaskReady() const;

  const TurnAreaInfo& GetInfo() const { return info_; }
  int32_t GetType() const { return type_; }
  float GetBottom() const { return bottom_; }
  float GetTop() const { return top_; }

  // The area's opacity, 0 to 1; its scale (a move area grows in); a further opacity factor; the
  // displayed radius.
  vrx::Tween<float> fade;
  vrx::Tween<float> scale;
  vrx::Tween<float> extraFade;
  vrx::Tween<float> radius;
  // The base colour of the type (rgb times the intensity, alpha).
  vmath::Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  // The area is drawn at half strength (a skill the chara cannot pay for).
  bool dimmed = false;
  // The next Setup restarts the radius even when it is unchanged; Setup clears it.
  bool rebuild = false;

  // What the scene shaders read of the area (see kValue*), and the key the frame orders the
  // areas by (the type).
  vmath::Matrix4 matrix = vmath::Matrix4::Identity();
  float values[16] = {};
  int32_t key = 0;

 private:
  void SetupCollider();
  void RefreshRender();

  TurnAreaInfo info_;
  int32_t type_ = 0;
  float bottom_ = 0.0f;
  float top_ = 0.0f;
  bool setUp_ = false;
  bool maskQueued_ = false;
  // The area's graphics side, made by the link (of a type the battle does not know).
  std::shared_ptr<void> graphics_;
};

}  // namespace tenvo::battle
