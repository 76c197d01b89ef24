// A look point of the field map: a point the player can examine (a sign, a shop counter, a device,
// a ladder end, an item lying on the ground), placed in the scene or made at run time. It carries
// its examine cylinder, the overhead marker it shows, its display text, the story event it
// offers, its minimap icon and the pickup of a field item.
#pragma once

#include <cstdint>
#include <functional>

#include "core/scene/scene_actor.h"
#include "core/text/vrx_string.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
struct MarkerEvent;
}
namespace tenvo::datatable {
struct FieldItemTableData;
struct ShopInfo;
}
namespace tenvo::ui {
class CharaIcon;
}

namespace tenvo::fieldmap {

class LookPoint;

// The game UI's side of look-point markers, which sits above the field: installed by the UI
// manager while it exists. Without it a look point shows no marker.
struct LookPointMarkerLink {
  // A new overhead marker of the icon row, bound to the point and opened at the world position
  // (no offset) with the event kind (-1 none); rows that fade by distance fade from
  // `fadeDistance` to 2 beyond it. Null when the row cannot be set up.
  ui::CharaIcon* (*open)(LookPoint* point, int32_t iconId, const vmath::Vector3& position, float fadeDistance,
                         int32_t eventKind) = nullptr;
  // Sends the marker to its closing state and unbinds it from its point.
  void (*release)(ui::CharaIcon* marker) = nullptr;
  // The talk guide: shown for the point (fading in); its fade (0 faded out) and the point it
  // shows (null for none).
  void (*showTalkGuide)(const LookPoint* point) = nullptr;
  float (*talkGuideFade)(const LookPoint** shown) = nullptr;
  // Whether the game UI holds the player's input (the leader then only moves).
  bool (*inputCaptured)() = nullptr;
  // The point goes away: the talk guide lets go of it when it follows it.
  void (*forgetTalkGuide)(const LookPoint* point) = nullptr;
};
// The game UI holds the player's input, through the link; false without it.
bool IsUiInputCaptured();
// Installs a copy (static storage); null removes it.
void InstallLookPointMarkerLink(const LookPointMarkerLink* link);

inline constexpr char kFieldItemGetFunction[] = "system.FieldItemGet";

class LookPoint : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x871041FDu;
  static constexpr uint32_t kTypeId = 40;
  // Look-point flags: 0x2 the examine search skips the line of sight; 0x4 disabled.
  static constexpr uint32_t kFlagNoSightTest = 0x2;
  static constexpr uint32_t kFlagNotLive = 0x4;
  // Look-point types.
  static constexpr uint32_t kTypeNormal = 0;
  static constexpr uint32_t kTypeNever = 1;
  static constexpr uint32_t kTypeHealMachine = 2;
  static constexpr uint32_t kTypeClimb = 3;
  static constexpr uint32_t kTypeTBox = 4;
  static constexpr uint32_t kTypeShop = 5;
  static constexpr uint32_t kTypeMapPoint = 6;
  static constexpr uint32_t kTypeFieldItem = 9;
  // The idle marker icons of plain and shop points.
  static constexpr int32_t kMarkerNormal = 7;
  static constexpr int32_t kMarkerShop = 3;
  // Minimap icons.
  static constexpr int32_t kIconMapPoint = 411;
  static constexpr int32_t kIconShopNew = 406;
  static constexpr int32_t kIconShop = 405;
  static constexpr int32_t kIconFieldItem = 402;
  // The effect a pickup plays at the point.
  static constexpr uint32_t kPickupEffect = 222;

  // The point's minimap icon: GetIconId of the point.
  class MiniMapIconAdapter : public minimap::IconAdapter {
   public:
    explicit MiniMapIconAdapter(LookPoint* point) : minimap::IconAdapter(point), point_(point) {}
    int32_t GetIconId() const override;

   private:
    const LookPoint* point_;
  };

  LookPoint() = default;
  // Closes the marker; the examine callback goes with the point.
  ~LookPoint() override;
  // The creator of the actor-type registry.
  static vrx::Actor* Create();

  const char* GetTypeName() const override { return "LookPoint"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // No per-frame work, nothing drawn.
  void ApplyEnvironmentVisibility(uint32_t) override {}
  void Update(float) override {}
  void Accumulate(vrx::SceneElementsAccumulator*) override {}
  // The scene keys after the actor's ("lp_type", "lp_radius", "lp_height", "str_key_hash", the
  // marker position, "flag", "fade_dist"; a missing key reads as 0). A point from a scene starts
  // disabled until the story events enable it. Always true.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  bool Save(vrx::JSONImpl& writer) override;
  // A shown, enabled point offers its idle marker (type 0: 7, type 5: 3), unless it is the
  // player's examine target, which keeps the marker it has; any other point closes its marker.
  void OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) override;

  // Live: look-point flag 0x4 and the actor's no-update bit 0x8 clear; not live: both set. The
  // actor bit changes atomically and OnVisibilityChanged sees the old and new word.
  void SetLive(bool live);
  bool IsLive() const { return (flag & kFlagNotLive) == 0; }
  // Shown: not hidden, actor bit 0x1 set and 0x8 clear.
  bool IsShown() const;
  // Replaces the marker by one of the icon at the marker position, with the offered event's
  // marker kind; nothing while the point is not shown, and no new marker without a fade distance.
  void ShowMarker(int32_t icon);
  // Closes the marker and forgets it.
  void ReleaseMarker();
  // The marker position carried by the point's world matrix (where markers and prompts stand).
  vmath::Vector3 GetMarkerWorldPosition() const;
  // The first of the field's look-point events (kind 4) for this point's name whose scenario
  // condition holds and whose quest is not under way or done; a shop point then learns whether
  // its shop has unseen items.
  void RefreshEventEntry();
  // The offered event's icon; else, while shown, 411 for a map point, 406 or 405 for a shop
  // (unseen items or not), 402 for a field item; else 0.
  int32_t GetIconId() const;
  // Takes the field item: the point is disabled for good and its sparkle stops, effect 222 plays
  // where it lies, its pickup flag is set and "system.FieldItemGet" starts on script thread 0
  // with the row's two values and the picker as owner. Nothing without a field-item row.
  void PickUpFieldItem(chara::Actor* picker);
  // Stops the sparkle effect of the slot and forgets the slot.
  void StopEffect();
  // Prompts for the point: the talk guide shows it once the guide has faded out; while the guide
  // shows anything else it fades out first (over 0.1 s).
  void OfferTalkGuide() const;
  // The display text, looked up by its key each time (so a language change is followed); "" for
  // none.
  const char* GetText() const;
  // Binds the actor the point acts for: types 2 and 4 take only a map object, type 3 only an event
  // box; another actor leaves the point unbound (false). Other types take any actor.
  bool Bind(vrx::Actor* actor);

  uint32_t lp_type = kTypeNormal;
  uint32_t flag = 0;
  // The examine cylinder ("lp_radius", "lp_height"), centred on the point's height.
  float radius = 1.0f;
  float height = 0.5f;
  // The overhead marker while one is shown (the UI owns it).
  ui::CharaIcon* marker = nullptr;
  // Where the marker stands, in the point's own frame (the target of the line-of-sight test too).
  vmath::Vector3 markerPosition{0.0f, 0.0f, 0.0f};
  // The name hash of the display text's key; 0 for none.
  uint32_t labelKeyHash = 0;
  // The look-point event offered now; null for none.
  const chara::MarkerEvent* eventEntry = nullptr;
  // The marker's name set by the look-point rows; empty for none.
  vrx::StaticString<64> markerName;
  // The shop the point opens (a row of the shop table); none when null.
  const datatable::ShopInfo* shopRow = nullptr;
  // A field item: its row and the slot of its sparkle in the field's effects (-1 none).
  const datatable::FieldItemTableData* fieldItemRow = nullptr;
  int32_t effectSlot = -1;
  // A shop point: its shop offers an item not yet seen.
  bool hasNewItems = false;
  // The marker's fade distance; 0 or less: the point never shows a marker.
  float fade_dist = 0.0f;
  // The actor it acts for (not owned); null for none.
  vrx::Actor* boundActor = nullptr;
  // When set, examining the point calls it instead of the type's action.
  std::function<void()> examineCallback;
  MiniMapIconAdapter iconAdapter{this};
};

}  // namespace tenvo::fieldmap
