// A look point of the field map: a point the player can examine, placed in the scene. This is the
// part the events switch: its look-point flags (0x4: not live), its type, the marker name its
// marker shows and the marker type it was asked to show. Examining it, its marker display and
// its scene-file reading come with the field map.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::datatable {
struct FieldItemTableData;
struct ShopInfo;
}

namespace tenvo::fieldmap {

class LookPoint : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x871041FDu;
  static constexpr uint32_t kTypeId = 40;
  // Look-point flags.
  static constexpr uint32_t kFlagNotLive = 0x4;
  // Look-point types the events tell apart.
  static constexpr uint32_t kTypeNormal = 0;
  static constexpr uint32_t kTypeHealMachine = 2;
  static constexpr uint32_t kTypeClimb = 3;
  static constexpr uint32_t kTypeTBox = 4;
  static constexpr uint32_t kTypeShop = 5;
  static constexpr uint32_t kTypeFieldItem = 9;
  // No marker asked for.
  static constexpr uint32_t kNoMarker = 0xFFFFFFFFu;

  const char* GetTypeName() const override { return "LookPoint"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // Live: look-point flag 0x4 and the actor's no-update bit 0x8 clear; not live: both set. The
  // actor bit changes atomically and the visibility-change operation sees the old and new word.
  void SetLive(bool live);
  bool IsLive() const { return (lookPointFlags & kFlagNotLive) == 0; }
  // Asks the marker display for a marker of `type` over the point (3 and 7 used by the events).
  void ShowMarker(uint32_t type) { markerType = type; }
  // Binds the actor the point acts for: types 2 and 4 take only a map object, type 3 only an event
  // box; another actor leaves the point unbound (false). Other types take any actor.
  bool Bind(vrx::Actor* actor);

  uint32_t lookPointType = kTypeNormal;
  uint32_t lookPointFlags = 0;
  // The marker's name; empty for none.
  vrx::StaticString<64> markerName;
  uint32_t markerType = kNoMarker;
  // Where the marker stands, in the point's own frame ("lp_marker_pos_x", "_y", "_z").
  vmath::Vector3 markerPosition{0.0f, 0.0f, 0.0f};
  // The shop the point belongs to (a row of the shop table); none when null. Its shop marker
  // follows it once the marker display exists.
  const datatable::ShopInfo* shop = nullptr;
  // "lp_radius" and "lp_height": the space the player examines it from.
  float radius = 0.0f;
  float height = 0.0f;
  // The actor it acts for (not owned); null for none.
  vrx::Actor* boundActor = nullptr;
  // Where its marker stands, from its position.
  vmath::Vector3 markerOffset{0.0f, 0.0f, 0.0f};
  // The examine label: its text key's name hash (0 none) and its text.
  uint32_t labelKeyHash = 0;
  const char* labelText = "";

  // A field item's pickup point (type 9): its row of the field item table and the slot of its
  // sparkle in the field's effects (-1 none).
  const datatable::FieldItemTableData* fieldItemRow = nullptr;
  int32_t effectSlot = -1;
};

}  // namespace tenvo::fieldmap
