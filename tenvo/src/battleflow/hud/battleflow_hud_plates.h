// The battle HUD's status plates: four party plates (face, HP, EP and shield gauges, the CP
// circle, condition icons; compact, detailed and acting views) and two accompany plates for the
// guests beside the party. They read the charas' combat entities every frame; the HUD record in
// battle/ keeps which chara each plate shows and asks for redraws.
#pragma once

#include <cstdint>

#include "battle/manager/battle_hud_slot.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "ui/panels/ui_gauge.h"

namespace vrx::ui {
class Item;
class Layout;
class Number;
class Sprite;
}  // namespace vrx::ui
namespace tenvo::chara {
class Actor;
}
namespace tenvo::ui::plugin {
class BlinkColor;
}

namespace tenvo::battle {

class Chara;
class Hud;
struct Status;

// The CP-full effect's slots on the field's effect controller; tests record instead.
struct PlateEffects {
  // Starts the effect in `slot` at the screen-space position; false when it did not start.
  bool (*play)(int32_t slot, const vmath::Vector3& position) = nullptr;
  // Whether the effect of `slot` still plays.
  bool (*alive)(int32_t slot) = nullptr;
  // Keeps the effect of `slot` at the position with the plate's alpha.
  void (*follow)(int32_t slot, const vmath::Vector3& position, float alpha) = nullptr;
};
// The field map's effect controller.
extern const PlateEffects kFieldPlateEffects;

// What the plates read of the battle and the field each frame.
struct PlateWorld {
  bool turnBattle = false;
  const chara::Actor* leader = nullptr;  // the field party's current member
  const Chara* acting = nullptr;         // the battle's acting chara
  bool fadeOpaque = false;               // a full-screen fade covers the screen
  // The HUD's alternation between a shield and the HP under it: the shield's share of alpha.
  float shieldShare = 1.0f;
  // Scenario flag 4 or 6: the accompany plates fold their status away.
  bool accompanyFolded = false;
  // Screen width / height, for the effect's position.
  float aspect = 16.0f / 9.0f;
  const PlateEffects* effects = &kFieldPlateEffects;

  // From the battle and field managers, the scripts' flags and the fade manager.
  static PlateWorld Read();
};

class PartyPlate {
 public:
  static constexpr int32_t kModeCompact = 0;
  static constexpr int32_t kModeDetail = 1;
  static constexpr int32_t kModeActing = 2;
  static constexpr float kPlateStep = -120.0f;
  static constexpr float kCompactWidth = 93.0f;
  static constexpr float kDetailWidth = 143.0f;
  static constexpr float kActingX = -46.0f;
  static constexpr float kModeSeconds = 0.1f;
  static constexpr float kGaugeSeconds = 0.25f;
  static constexpr int32_t kCpFull = 200;
  static constexpr int32_t kCpEffect = 147;
  static constexpr int32_t kCpEffectSlotBase = 90;
  static constexpr int32_t kLowHpPercent = 20;
  static constexpr uint32_t kConditionShield = 14;
  static constexpr uint32_t kConditionFaded = 23;

  // Binds the items under `root` (a missing one leaves its element inert with one log), places
  // the plate at y -120 x index and starts compact. `layout` is the HUD layout.
  PartyPlate(vrx::ui::Layout* layout, vrx::ui::Item* root, int32_t index);
  PartyPlate(const PartyPlate&) = delete;
  PartyPlate& operator=(const PartyPlate&) = delete;

  // Shows `actor` (null clears) with its gauges set at once.
  void SetActor(chara::Actor* actor, const PlateWorld& world);
  void Clear();
  void Update(float dt, const PlateWorld& world);
  void UpdateGauges(float dt, float duration, bool forced, const PlateWorld& world);
  void UpdateMode(float dt, float duration, const PlateWorld& world);
  void SetMode(int32_t mode, float duration);
  void UpdateFaceTint();

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Sprite* face = nullptr;
  vrx::ui::Item* simple = nullptr;
  vrx::ui::Item* detail = nullptr;
  vrx::ui::Item* select = nullptr;
  vrx::ui::Item* effectPoint = nullptr;
  vrx::ui::Sprite* base = nullptr;
  vrx::ui::Item* detailHpItem = nullptr;
  vrx::ui::Item* shieldItem = nullptr;
  ui::HPGauge simpleHp;
  ui::HPGauge simpleEp;
  ui::HPGauge detailHp;
  ui::HPGauge detailEp;
  ui::HPGauge shield;
  ui::CPGaugeCircle cp;
  ui::plugin::BlinkColor* selectBlink = nullptr;  // attached while acting
  ui::plugin::BlinkColor* faceBlink = nullptr;
  vrx::Tween<float> baseWidth;
  ConditionIconList conditions;
  chara::Actor* actor = nullptr;
  int32_t index = 0;
  int32_t mode = kModeCompact;
  int32_t lastCp = 0;
  int32_t effectSlot = -1;

 private:
  vmath::Vector3 EffectPosition(const PlateWorld& world) const;
};

class AccompanyPlate {
 public:
  static constexpr float kPlateTop = 113.0f;
  static constexpr float kPlateStep = 85.0f;
  static constexpr float kFoldedWidth = 60.0f;
  static constexpr float kShownWidth = 113.0f;
  static constexpr float kFoldSeconds = 0.1f;
  static constexpr int32_t kSmallNumberFrom = 10000;
  static constexpr float kSmallNumberScale = 0.75f;

  // Binds the items under `root`, places the plate at y 113 + 85 x index with its status folded.
  AccompanyPlate(vrx::ui::Item* root, int32_t index);
  AccompanyPlate(const AccompanyPlate&) = delete;
  AccompanyPlate& operator=(const AccompanyPlate&) = delete;

  void SetActor(chara::Actor* actor, const PlateWorld& world);
  void Clear();
  void Update(float dt, const PlateWorld& world);
  void UpdateGauges(float dt, float duration, const PlateWorld& world);

  vrx::ui::Item* root = nullptr;
  vrx::ui::Sprite* face = nullptr;
  vrx::ui::Item* status = nullptr;
  vrx::ui::Sprite* base = nullptr;
  vrx::ui::Number* hpNumber = nullptr;
  vrx::ui::Item* hpItem = nullptr;
  vrx::ui::Item* shieldItem = nullptr;
  ui::plugin::BlinkColor* faceBlink = nullptr;
  ui::HPGauge hp;
  ui::HPGauge shield;
  vrx::Tween<float> baseWidth;
  bool statusShown = false;
  ConditionIconList conditions;
  chara::Actor* actor = nullptr;
  int32_t index = 0;
};

// The six plates on the HUD layout: "party_list"/"status_plates" child "0" cloned as "1" to "3",
// "accompany_0" cloned as "accompany_1". The plates follow the HUD record's chara ids and redraw
// flags.
class HudPlates {
 public:
  // False, with the plates missing, when the layout lacks "status_plates", its "0" or
  // "accompany_0".
  bool Create(vrx::ui::Layout* layout);
  void Destroy();
  ~HudPlates() { Destroy(); }
  // The plates whose redraw flag is set take their charas from `hud`, then every plate updates.
  void Update(float dt, Hud& hud, const PlateWorld& world);

  PartyPlate* party[4] = {};
  AccompanyPlate* accompany[2] = {};
  // Looks a chara id up on the field; tests replace it.
  chara::Actor* (*findChara)(int32_t chrId) = nullptr;
};

}  // namespace tenvo::battle
