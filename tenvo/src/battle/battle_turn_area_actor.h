// A turn-battle area placed in the field scene, as the scene renderer sees it: the record it adds
// to each frame after its set-up and, for the battle area, the battle-area mask that its set-up
// has built on the loading thread. The mask and the frame's lists belong to the graphics side,
// which sits above the battle: the application installs the link that reaches it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_turn_area.h"
#include "core/scene/scene_actor.h"
#include "core/vrx_tween.h"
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
  // and, once the build has run, the mask with the rectangle it covers.
  void (*accumulate)(void* graphics, const TurnAreaActor& area, vrx::SceneElementsAccumulator* accumulator) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallTurnAreaGraphicsLink(const TurnAreaGraphicsLink* link);

class TurnAreaActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xC3EB0A8Au;
  static constexpr uint32_t kTypeId = 66;
  // The type whose area is the turn battle's own: the one with a battle-area mask.
  static constexpr int32_t kTypeBattleArea = 1;
  // The ground of the area is the band between bottom and top, widened by this on each side.
  static constexpr float kBandMargin = 2.0f;

  TurnAreaActor() = default;
  ~TurnAreaActor() override = default;

  const char* GetTypeName() const override { return "TurnArea"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // Keeps the description and the type. The battle area queues the build of its mask, once, with
  // the band's half-height as the height tolerance.
  void Setup(const TurnAreaInfo& info, int32_t type, float bottom, float top);
  // After the set-up, the area's record joins the frame; the mask too once it is built.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The fade runs on.
  void Update(float dt) override;

  // The actor flag bits that hide an area, set and cleared together.
  static constexpr uint32_t kHiddenFlags = vrx::kActorNoUpdate | vrx::kActorNoDraw;
  // The actor flag bit of a move marker that is shown.
  static constexpr uint32_t kMarkerFlag = vrx::kActorCollide;
  // Unhidden, the area fades in over `time` seconds (at once for 0).
  void Show(float time);
  // The area fades out over `time` seconds.
  void FadeOut(float time);
  // Sets or clears the hidden bits, with the visibility notification.
  void SetHiddenFlags(bool hidden);
  bool IsHiddenByFlags() const { return (GetFlags() & kHiddenFlags) == kHiddenFlags; }
  // Whether the point lies inside the area grown by `margin`.
  bool IsInside(const vmath::Vector3& point, float margin) const { return info_.IsInside(point, margin); }
  float GetRadius() const { return info_.radius; }

  const TurnAreaInfo& GetInfo() const { return info_; }
  int32_t GetType() const { return type_; }

  // The area's opacity, 0 to 1.
  vrx::Tween<float> fade;
  // The area is drawn at half strength (a skill the chara cannot pay for).
  bool dimmed = false;
  // The next Setup builds the area's shape anew; Setup clears it.
  bool rebuild = false;

  // What the scene shaders read of the area, and the key the frame orders the areas by.
  vmath::Matrix4 matrix = vmath::Matrix4::Identity();
  float values[16] = {};
  int32_t key = 0;

 private:
  TurnAreaInfo info_;
  int32_t type_ = 0;
  bool maskQueued_ = false;
  // The area's graphics side, made by the link (of a type the battle does not know).
  std::shared_ptr<void> graphics_;
};

}  // namespace tenvo::battle
