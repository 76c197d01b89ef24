// The S-break bar: while the S-break action is held during a turn battle, one button per party
// member with its face, S-craft, CP circle and condition icons; a button's key picks its chara for
// an S-craft out of turn, which the HUD then puts at the front of the turn order. The HUD builds
// the bar on its own layout ("layout/btl_sbreak.lay"), opens and resets it with the turn battle and
// steps it every frame of one.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "ui/panels/ui_gauge.h"

namespace vrx {
class Texture;
}  // namespace vrx
namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui
namespace tenvo::chara {
class Actor;
}  // namespace tenvo::chara

namespace tenvo::battle {

class Chara;
class ConditionIconList;
class Hud;
class SBreakBar;

class SBreakButton {
 public:
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStatePop = 1;
  static constexpr int32_t kStatePopBack = 2;
  static constexpr int32_t kStateCount = 3;
  static constexpr float kPopScale = 2.0f;
  static constexpr float kPopTime = 0.05f;
  static constexpr float kPopBackTime = 0.1f;
  static constexpr float kDimmed = 0.5f;
  // The S-craft's name is centred on this x.
  static constexpr float kNameCentre = 180.0f;
  static constexpr int32_t kEffectPress = 165;
  static constexpr int32_t kSoundPress = 40365;
  static constexpr int32_t kSoundRefused = 10019;
  // The extended actions of the four buttons, in button order.
  static constexpr int32_t kActions[4] = {46, 48, 47, 49};
  // Answers of the S-break state, as the battle chara gives them.
  static constexpr int32_t kReady = 0;
  static constexpr int32_t kShort = 1;
  static constexpr int32_t kUnavailable = 2;

  // `plate` is the bar layout's "%d" of the index, `button` its "button_%d".
  SBreakButton(vrx::ui::Item* plate, vrx::ui::Item* button, uint32_t index, SBreakBar* bar);
  ~SBreakButton();
  SBreakButton(const SBreakButton&) = delete;
  SBreakButton& operator=(const SBreakButton&) = delete;

  // Binds the chara (null empties the button) and draws it afresh.
  void SetChara(Chara* chara);
  // Takes the bound chara's portrait again; `clear` only drops it.
  void RefreshFace(bool clear = false);
  // One frame: CP circle, conditions, the S-break state and its brightness, the press pop.
  void Update(float dt);
  // The button's key this frame: a usable chara is picked (true); any other buzzes.
  bool TryPress();
  bool IsPopping() const {
    const int32_t state = stateMachine.GetCurrentState();
    const int32_t requested = stateMachine.GetRequestedState();
    return state == kStatePop || state == kStatePopBack || requested == kStatePop || requested == kStatePopBack;
  }
  // The screen point (-aspect..aspect, -1..1) of a layout point, as the effects take it.
  static void ToEffectSpace(float x, float y, float layoutWidth, float layoutHeight, float aspect, float* outX,
                            float* outY);

  uint32_t index = 0;
  vrx::StateMachine<SBreakButton, kStateCount> stateMachine;
  SBreakBar* bar = nullptr;
  vrx::ui::Item* plateRoot = nullptr;
  vrx::ui::Sprite* face = nullptr;
  vrx::Texture* faceTexture = nullptr;  // a reference held while shown
  vrx::ui::Item* faceRoot = nullptr;
  vrx::ui::Item* nameRoot = nullptr;
  vrx::ui::Item* name = nullptr;
  vrx::ui::Sprite* icon = nullptr;
  vrx::ui::Text* text = nullptr;
  vrx::ui::Item* button = nullptr;
  vrx::ui::Item* effect = nullptr;
  ui::CPGaugeCircle cpGauge;
  Chara* chara = nullptr;
  int32_t sbreakState = kReady;
  ConditionIconList* conditions = nullptr;  // owned

 private:
  static void StatePop(SBreakButton* self, float dt);
  static void StatePopBack(SBreakButton* self, float dt);
  void DropFace();
  void ReadState();
  void SetBrightness(float value);
};

class SBreakBar {
 public:
  static constexpr int32_t kStateInactive = 0;
  static constexpr int32_t kStateWait = 1;
  static constexpr int32_t kStateOpen = 2;
  static constexpr int32_t kStateSelect = 3;
  static constexpr int32_t kStateChosen = 4;
  static constexpr int32_t kStateClose = 5;
  static constexpr int32_t kStateCount = 6;
  static constexpr int32_t kLayoutId = 22;
  static constexpr uint32_t kLayoutGroups = 0x801;
  static constexpr int32_t kButtonCount = 4;
  static constexpr int32_t kOpenAction = 45;
  static constexpr float kOpenFade = 0.1f;
  static constexpr float kCloseFade = 0.2f;
  // The system settings' control byte and its mouse-menu bit, under which the cursor is centred
  // as the bar opens.
  static constexpr uint32_t kSettingOptions = 54;
  static constexpr uint8_t kOptionMouseMenuControl = 0x1;

  // Makes the layout instance (invisible until the bar opens) and the four buttons; without the
  // layout the bar stays inert.
  explicit SBreakBar(Hud* hud);
  ~SBreakBar();
  SBreakBar(const SBreakBar&) = delete;
  SBreakBar& operator=(const SBreakBar&) = delete;

  // No pick, the layout invisible, the machine entered afresh at 0.
  void Reset();
  // The turn battle opens: the bar waits for the S-break action.
  void Arm() { stateMachine.ChangeState(kStateWait); }
  // One step of the machine, the time in the state counted.
  void Update(float dt);
  void UpdateButtons(float dt);
  // The bar shows its buttons (states 2 to 4): the command input is suspended meanwhile.
  bool IsSelecting() const {
    const int32_t state = stateMachine.GetCurrentState();
    return state >= kStateOpen && state <= kStateChosen;
  }
  // Takes the HUD record's face requests for the charas its buttons show.
  void TakeFaceRefreshes();

  vrx::StateMachine<SBreakBar, kStateCount> stateMachine;
  vrx::ui::Layout* layout = nullptr;
  Hud* hud = nullptr;
  SBreakButton* buttons[kButtonCount] = {};
  Chara* chosen = nullptr;

 private:
  static void StateWait(SBreakBar* self, float dt);
  static void StateOpen(SBreakBar* self, float dt);
  static void StateSelect(SBreakBar* self, float dt);
  static void StateChosen(SBreakBar* self, float dt);
  static void StateClose(SBreakBar* self, float dt);
  // The S-break may start, the UI shows and the action is held.
  bool MayStayOpen() const;
};

}  // namespace tenvo::battle
