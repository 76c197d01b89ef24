// The battle HUD's command ring: the gear-shaped display of the acting chara's commands (attack,
// craft, arts, overdrive on the main ring, the sub ring, the item list) with their dimming, the
// rings turning between states, the gear, the face-button function icons shown outside the command
// phase, and the attach point of the brave gauge. The HUD reads the keys and drives the machines.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::ui::plugin {
class BlinkColor;
}

namespace tenvo::battle {

// Shows, hides, dims and lights one item with short tweens.
class IconAnimator {
 public:
  static constexpr int32_t kHidden = 0;
  static constexpr int32_t kShown = 1;
  static constexpr int32_t kHiding = 2;
  static constexpr int32_t kLit = 0;
  static constexpr int32_t kDimmed = 1;
  static constexpr float kSeconds = 0.1f;

  IconAnimator();
  // A null item leaves the animator inert.
  void Init(vrx::ui::Item* newItem);
  // The visibility machine, then the dimming machine.
  void Update(float dt);
  void SetVisible(bool visible);
  void SetDimmed(bool dimmed);

  vrx::ui::Item* item = nullptr;
  vrx::StateMachine<IconAnimator, 3> visibility;
  vrx::StateMachine<IconAnimator, 2> dimming;

 private:
  static void StateHidden(IconAnimator* self, float dt);
  static void StateShown(IconAnimator* self, float dt);
  static void StateHiding(IconAnimator* self, float dt);
  static void StateLit(IconAnimator* self, float dt);
  static void StateDimmed(IconAnimator* self, float dt);
};

class CommandRing {
 public:
  static constexpr int32_t kClosed = 0;
  static constexpr int32_t kOpen = 1;
  static constexpr int32_t kRingMain = 0;
  static constexpr int32_t kRingSkillList = 1;
  static constexpr int32_t kRingSub = 2;
  static constexpr int32_t kRingItemList = 3;
  static constexpr float kRingSeconds = 0.2f;
  static constexpr float kMainAwayAngle = 2.443461f;  // 140 degrees
  static constexpr float kSubAngle = 2.0071287f;      // 115 degrees
  static constexpr float kMainItemAngle = 4.886922f;  // 280 degrees
  static constexpr float kSubItemAngle = 4.4505897f;  // 255 degrees
  static constexpr float kGearSpeed = 3.14159265f / 20.0f;  // radians per second
  static constexpr float kGearRatio = 17.0f / 23.0f;
  static constexpr int32_t kOverdriveFull = 100;
  static constexpr int32_t kOverdriveCondition = 53;
  static constexpr int32_t kChargeReady = 100;
  static constexpr uint32_t kStartHideBraveGauge = 0x80000;

  // HUD states the ring reads.
  static constexpr int32_t kHudIdle = 0;
  static constexpr int32_t kHudCommandOpening = 4;
  static constexpr int32_t kHudCommandInput = 5;
  static constexpr int32_t kHudCraftList = 7;
  static constexpr int32_t kHudArtsList = 8;

  // What the ring reads of the battle, the field and the acting chara each frame: ReadWorld fills
  // what the managers hold, then the HUD its own state, the acting chara's facts, the skill lists'
  // counts and the brave gauge's, before the ring's Update.
  struct Inputs {
    int32_t hudState = kHudIdle;
    bool turnBattle = false;
    // The field's note shortcut ring: 0 closed, 1 opening, 2 open, 3 closing, and whether its
    // pivot is still turning.
    int32_t noteShortcutState = 0;
    bool noteShortcutTurning = false;
    // The acting chara (none: the craft and arts rules do not dim).
    bool hasActor = false;
    // The HUD's usability answer for the chara's normal attack: 0 usable.
    int32_t attackUsable = 0;
    uint32_t craftCount = 0;
    uint32_t artsCount = 0;
    // The chara's combat entity and its overdrive state.
    bool hasEntity = false;
    bool canOverdrive = false;
    int32_t overdrivePoints = 0;
    bool overdriveRunning = false;  // condition 53 held
    // The field: the charge gauge, the field battle's state (-1 read as 0) and whether a
    // watched monster is in its engaging state.
    int32_t chargeGauge = 0;
    int32_t fieldBattleState = 0;
    bool monsterEngaging = false;
    // The brave gauge: a brave cut-in still running, the turn battle's start flags, the blocks
    // shown and the points held.
    bool braveCutInRunning = false;
    uint32_t startFlags = 0;
    int32_t braveShownBlocks = 0;
    int32_t bravePoints = 0;
    // Scenario flag 30 as the party plates were last set up under (the HUD's plateFlag30).
    uint8_t plateFlag30 = 0;
  };

  // Binds the items below "command" and in the layout's root, the item-list root of the HUD's
  // item skill list (may be null), creates the animators, the blink plug-ins and the machines. A
  // missing item leaves its element inert with one log.
  CommandRing(vrx::ui::Layout* layout, vrx::ui::Item* command, vrx::ui::Item* itemListRoot);
  CommandRing(const CommandRing&) = delete;
  CommandRing& operator=(const CommandRing&) = delete;

  // Closed, main ring, angles 0, sub ring and item list hidden, brave gauge at its attach point.
  void Reset();
  // Once a frame: open/close, ring, the keyboard machines while their icons are tracked, the
  // function icons and the brave gauge.
  void Update(float dt);
  // Back to the main ring; unless keepAngles the rings stand at 0 at once.
  void ReturnToMain(bool keepAngles);
  // Whether the ring belongs on screen while the HUD is idle.
  bool ShouldShow() const;
  void AssignFunctionIcons();
  void UpdateBraveGaugeAttach(float dt);
  // The plates were set up under another scenario flag 30: the parts that stand by them start
  // over (the keyboard function icons are tracked anew, the brave gauge is put in place at once).
  void RefreshPlateParts();
  // Fills the turn-battle flag, the note shortcut, the charge gauge, the field battle's state and
  // the start flags from the battle and field managers.
  static void ReadWorld(Inputs& inputs);

  Inputs inputs;
  // The plates' flag 30 the plate-dependent parts were last refreshed for.
  uint8_t plateFlag30 = 0;
  bool busy = false;
  float gearAngle = 0.0f;
  vrx::Tween<float> mainAngle;
  vrx::Tween<float> subAngle;
  vrx::Tween<float> itemAngle;
  vrx::Tween<float> braveAttach;
  vrx::StateMachine<CommandRing, 2> openClose;
  vrx::StateMachine<CommandRing, 4> ring;
  vrx::StateMachine<CommandRing, 3> keyY;
  vrx::StateMachine<CommandRing, 2> keyX;

  IconAnimator attack;
  IconAnimator craft;
  IconAnimator arts;

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* command = nullptr;
  vrx::ui::Item* pivotGear = nullptr;
  vrx::ui::Item* pivotMain = nullptr;
  vrx::ui::Item* pivotSub = nullptr;
  vrx::ui::Item* itemList = nullptr;
  vrx::ui::Item* mainBase = nullptr;
  vrx::ui::Item* subBase = nullptr;
  vrx::ui::Item* itemBase = nullptr;
  vrx::ui::Item* braveGauge = nullptr;
  vrx::ui::Item* braveGear = nullptr;
  vrx::ui::Item* braveAttachPoint = nullptr;
  vrx::ui::Item* braveOrigin = nullptr;
  vrx::ui::Item* overdriveIcon = nullptr;
  vrx::ui::Item* overdriveButton = nullptr;
  vrx::ui::Item* itemIcon = nullptr;
  vrx::ui::Item* encountSign = nullptr;
  // Face buttons in the order X, Y, A, B: function icons and glyphs.
  vrx::ui::Item* funcIcons[4] = {};
  vrx::ui::Item* buttons[4] = {};
  // Set by the function-icon assignment; null when not tracked.
  vrx::ui::Item* trackedYIcon = nullptr;
  vrx::ui::Item* trackedYButton = nullptr;
  vrx::ui::Item* trackedXIcon = nullptr;
  vrx::ui::Item* trackedXButton = nullptr;
  ui::plugin::BlinkColor* overdriveBlink = nullptr;
  ui::plugin::BlinkColor* buttonBlink = nullptr;

 private:
  static void StateClosed(CommandRing* self, float dt);
  static void StateOpen(CommandRing* self, float dt);
  static void StateRingMain(CommandRing* self, float dt);
  static void StateRingSkillList(CommandRing* self, float dt);
  static void StateRingSub(CommandRing* self, float dt);
  static void StateRingItemList(CommandRing* self, float dt);
  static void StateKeyYNormal(CommandRing* self, float dt);
  static void StateKeyYReady(CommandRing* self, float dt);
  static void StateKeyYLocked(CommandRing* self, float dt);
  static void StateKeyXReady(CommandRing* self, float dt);
  static void StateKeyXLocked(CommandRing* self, float dt);

  void ApplyGeometry(float dt);
  void RefreshCommands();
  void SetAngles(float main, float sub, float item);
  void ClearBusyWhenDone();
};

}  // namespace tenvo::battle
