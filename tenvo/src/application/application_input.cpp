// The application's input services: actions resolved through the key bindings, the pad-button
// options and the confirm-button option into input state bits, the button icons of text and
// layout placeholders, the pause switch and the pad vibration request.
#include "application/application.h"
#include "application/application_action_input.h"
#include "battle/manager/battle_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "core/audio/engine/audio.h"
#include "core/input/input.h"
#include "core/input/input_joypad_device.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_manager.h"
#include "shell/shell_button_icons.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_list_menu.h"
#include "ui/manager/ui_manager.h"

namespace tenvo {
namespace {

// Confirm and cancel carry two numbers: 20 and 21 in the basic range, 24 and 25 in the extended
// one. The extended range also starts at 20, so a bare 20 means confirm to ReadBoundAction but an
// ordinary extended action to ReadBoundExtAction.
constexpr int32_t kActionConfirm = 20;
constexpr int32_t kActionCancel = 21;
constexpr int32_t kExtConfirm = 24;
constexpr int32_t kExtCancel = 25;
constexpr int32_t kExtFirst = 20;
constexpr int32_t kExtLast = 89;
constexpr int32_t kBasicLast = 19;
// The pad-button options start here in the system settings block, one per basic action.
constexpr uint32_t kSettingPadButtons = 20;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
constexpr uint8_t kStateHeld = 4;
// The fixed pad icons of extended actions 46-49.
constexpr int32_t kFixedPadIconFirstAction = 46;
constexpr int32_t kFixedPadIcons[] = {1042, 1044, 1045, 1043};
// Placeholders that name the keyboard-or-pad icons and the battle-or-field variants.
constexpr int32_t kPlaceholderDevice0 = 1600;
constexpr int32_t kPlaceholderDevice1 = 1601;
constexpr int32_t kPlaceholderVariantFirst = 1602;
constexpr int32_t kPlaceholderVariantLast = 1605;
// Both rows are indexed by the placeholder minus 1602. The battle row holds extended actions and
// the field row basic ones, so GetButtonIcon looks them up along different branches.
constexpr int32_t kBattleVariants[] = {56, 58, 55, 52};
constexpr int32_t kFieldVariants[] = {3, 1, 2, 0};
constexpr int32_t kIconPadDevice = 1022;
constexpr int32_t kIconMouseOn = 1352;
constexpr int32_t kIconMouseOff = 1355;
constexpr int32_t kIconKeyboard = 1336;
constexpr int32_t kKindAutomatic = 0;
constexpr int32_t kKindKeyboard = 1;
constexpr int32_t kKindPad = 2;

// Null while there is no save manager; the callers in this namespace test the result before they
// index into the block.
const uint8_t* SystemSettings() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().GetSettings() : nullptr;
}

// A negative code reads as 0, no bits set, so callers can pass on the code of an unbound key
// without testing it first.
uint8_t KeyState(int32_t code, bool keyboardAlias) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && code >= 0 ? input->GetKeyState(code, keyboardAlias) : 0;
}

uint8_t KeyIndexState(int32_t keyIndex) { return KeyState(KeyConfig::KeyIndexToKeyCode(keyIndex), true); }

bool IsPadCode(int32_t code) { return code >= vrx::kPadCodeFirst && code <= vrx::kPadCodeLast; }

// Without an input service this is false, so automatic icons fall back to the keyboard.
bool LastInputWasPad() {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && input->lastInputDevice == vrx::kLastInputPad;
}

// Whether a held left click counts as confirm: outside the message log into an open message, or
// on the quest board while no list menu takes input; otherwise only on a row of the active list
// menu that a click decides.
bool HeldLeftClickConfirms() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::ListMenuBase* menu = gameUi != nullptr ? gameUi->activeListMenu : nullptr;
  if (field == nullptr || field->GetCurrentState() != fieldmap::Manager::kStateMessageLog) {
    if (gameUi != nullptr && gameUi->IsMessageWindowOpen()) return true;
    const quest::Manager* quests = quest::Manager::GetInstance();
    // With a list menu open the board alone does not decide; the row under the cursor does, as in
    // the message log.
    if (quests != nullptr && quests->GetBoard() != nullptr && menu == nullptr) return true;
  }
  const ui::ListMenuItem* item = menu != nullptr ? menu->GetCursorItem() : nullptr;
  if (item == nullptr) return false;
  // The row's own flag selects which id it must carry: a confirm row needs kIdConfirmAction, and
  // other rows need kIdMouseDecide.
  const bool confirmRow = (item->flags & ui::ListMenuItem::kFlagConfirmAction) != 0;
  return item->id == (confirmRow ? ui::ListMenuItem::kIdConfirmAction : ui::ListMenuItem::kIdMouseDecide);
}

// A second key outside the key table (unbound, or a damaged settings file) counts as none.
bool IsStoredKey(int32_t keyIndex) { return keyIndex >= 0 && keyIndex < KeyConfig::kNoKey; }

int32_t KeyGlyph(int32_t keyIndex) { return input::LayoutKeyGlyph(KeyConfig::KeyIndexToKeyCode(keyIndex)); }

// A pad-or-keyboard icon: the pad icon for kind 2 or kind 0 after pad input, the key glyph for
// kind 1 or kind 0 after keyboard input, 0 for other kinds.
int32_t DeviceIcon(int32_t kind, int32_t padIcon, int32_t keyIndex) {
  if (kind == kKindPad || (kind == kKindAutomatic && LastInputWasPad())) return padIcon;
  if (kind == kKindKeyboard || kind == kKindAutomatic) return KeyGlyph(keyIndex);
  return input::kNoIcon;
}

}  // namespace

// Resolves the pad side of an action without the key bindings: confirm comes from the input
// service's option, cancel from confirm, and actions 0-19 from the settings block.
int32_t BoundPadButton(int32_t action) {
  const vrx::Input* input = vrx::Input::GetInstance();
  const int32_t confirm = input != nullptr ? input->confirmPadCode : vrx::kPadB;
  if (action == kActionConfirm) return confirm;
  // Cancel is the counterpart of confirm, so the two can't land on the same button: confirm on
  // kPadB puts cancel on kPadA, and any other confirm puts it on kPadB.
  if (action == kActionCancel) return confirm == vrx::kPadB ? vrx::kPadA : vrx::kPadB;
  if (action < 0 || action > kBasicLast) return input::kNoPadCode;
  const uint8_t* settings = SystemSettings();
  if (settings == nullptr) return input::kNoPadCode;
  // Each basic action has one byte holding a button index, not a pad code; action 5 reads
  // settings[25] and has it converted.
  return input::PadCodeOfButtonIndex(settings[kSettingPadButtons + static_cast<uint32_t>(action)]);
}

// Merges the state bits of the pad button, both bound keys and the fixed keys by OR, so one held
// source is enough. Mode 1 leaves the pad out; no mode leaves the keys out here, unlike in
// ReadBoundExtAction. Actions outside 0-21 give 0.
uint8_t ReadBoundAction(const KeyConfig& keys, int32_t action, int32_t mode, bool cursorShown) {
  if (action < 0 || action > kActionCancel) return 0;
  // Confirm and cancel live in the extended bindings, so they are shifted: 20 becomes 24 and 21
  // becomes 25. The others index the basic list directly.
  const KeyBinding binding =
      action >= kActionConfirm ? keys.GetBinding(action - kActionConfirm + kExtConfirm) : keys.basic[action];
  uint8_t bits = 0;
  const int32_t pad = BoundPadButton(action);
  if (mode != 1 && pad != input::kNoPadCode) bits |= KeyState(pad, false);
  const int32_t key = KeyConfig::KeyIndexToKeyCode(binding.key);
  const uint8_t keyBits = KeyState(key, true);
  const bool leftClick = key == vrx::kInputMouseLeft || key == 1;
  // While the cursor is shown, a left click bound to confirm may be meant for something under the
  // pointer. When the held bit is set, the whole state byte counts only if HeldLeftClickConfirms
  // agrees; a byte without that bit passes through like any other key.
  if (cursorShown && action == kActionConfirm && leftClick && (keyBits & kStateHeld) != 0) {
    if (HeldLeftClickConfirms()) bits |= keyBits;
  } else {
    bits |= keyBits;
  }
  bits |= KeyIndexState(binding.keySub);
  // Enter and Escape work whatever the bindings say, so a player who rebinds confirm or cancel
  // still has a way to answer.
  if (action == kActionConfirm) bits |= KeyState(kKeyEnter, true);
  if (action == kActionCancel) bits |= KeyState(kKeyEscape, true);
  return bits;
}

// Reads the extended range 20-89. Mode 1 leaves out the pad and mode 2 the keyboard, but confirm
// and cancel ignore the mode and read both devices.
uint8_t ReadBoundExtAction(const KeyConfig& keys, int32_t action, int32_t mode, bool cursorShown) {
  // Handed over with mode 0 so that the left-click rule and the Enter key apply here as well.
  if (action == kExtConfirm) return ReadBoundAction(keys, kActionConfirm, 0, cursorShown);
  if (action < kExtFirst || action > kExtLast) return 0;
  const KeyBinding binding = keys.GetBinding(action);
  // Cancel takes its pad button from the confirm option instead of binding.padButton, so it
  // follows when the player swaps the two.
  if (action == kExtCancel) {
    return static_cast<uint8_t>(KeyState(BoundPadButton(kActionCancel), false) | KeyIndexState(binding.key) |
                                KeyIndexState(binding.keySub) | KeyState(kKeyEscape, true));
  }
  uint8_t bits = 0;
  if (mode != 2) bits |= KeyIndexState(binding.key) | KeyIndexState(binding.keySub);
  if (mode != 1 && binding.padButton != input::kNoPadCode) bits |= KeyState(binding.padButton, false);
  return bits;
}

int32_t Application::GetPadButtonForAction(int32_t action) const { return BoundPadButton(action); }

uint8_t Application::GetActionInput(int32_t action, int32_t mode) const {
  return ReadBoundAction(keyConfig, action, mode, cursorShown);
}

uint8_t Application::GetExtActionInput(int32_t action, int32_t mode) const {
  return ReadBoundExtAction(keyConfig, action, mode, cursorShown);
}

int32_t Application::GetPadIconForAction(int32_t action) const {
  return input::PadIconOfCode(GetPadButtonForAction(action));
}

// Covers basic actions only; a placeholder that maps to none gives a negative action and so
// kNoIcon.
int32_t Application::GetButtonIconForAction(int32_t placeholder) const {
  const int32_t action = input::BasicActionOfPlaceholder(placeholder);
  return action >= 0 ? GetPadIconForAction(action) : input::kNoIcon;
}

// Turns a placeholder into an icon in three steps: the two device placeholders answer at once, the
// variants are mapped to an action, and the action's binding then gives the key or pad icon. With
// primary false it is the second key that is shown.
int32_t Application::GetButtonIcon(int32_t placeholder, const KeyConfig* bindings, int32_t kind, bool primary) const {
  // A caller can pass bindings that are not in force yet, such as a copy being edited; null means
  // the application's own.
  const KeyConfig& config = bindings != nullptr ? *bindings : keyConfig;
  if (placeholder == kPlaceholderDevice0 || placeholder == kPlaceholderDevice1) {
    if (kind == kKindPad || (kind == kKindAutomatic && LastInputWasPad())) return kIconPadDevice;
    if (kind != kKindKeyboard && kind != kKindAutomatic) return input::kNoIcon;
    if (placeholder == kPlaceholderDevice1) return kIconKeyboard;
    const uint8_t* settings = SystemSettings();
    return settings != nullptr && (settings[kSettingOptions] & 1) != 0 ? kIconMouseOn : kIconMouseOff;
  }
  int32_t basic = input::BasicActionOfPlaceholder(placeholder);
  int32_t extended = input::ExtendedActionOfPlaceholder(placeholder);
  bool variant = false;
  // Placeholder 1602 gives index 0: extended action 56 while a battle runs, otherwise basic action
  // 3. Only the field case sets variant, which later lets a basic action show its pad icon.
  if (placeholder >= kPlaceholderVariantFirst && placeholder <= kPlaceholderVariantLast) {
    const battle::Manager* battles = battle::Manager::GetInstance();
    const int32_t at = placeholder - kPlaceholderVariantFirst;
    if (battles != nullptr && battles->running != 0) {
      extended = kBattleVariants[at];
    } else {
      basic = kFieldVariants[at];
      variant = true;
      // With no battle manager at all, the requested kind is overridden and the pad icon is shown.
      if (battles == nullptr) kind = kKindPad;
    }
  }
  if (basic >= 0) {
    const KeyBinding binding =
        basic >= kActionConfirm ? config.GetBinding(basic - kActionConfirm + kExtConfirm) : config.basic[basic];
    // An empty second slot gets its own icon here, before the key index is turned into a glyph.
    if (!primary && !IsStoredKey(binding.keySub)) return input::kUnboundKeyIcon;
    const int32_t key = primary ? binding.key : binding.keySub;
    // An ordinary basic placeholder shows the key whatever kind asks for; its pad icon comes from
    // GetButtonIconForAction.
    if (!variant) return KeyGlyph(key);
    return DeviceIcon(kind, GetPadIconForAction(basic), key);
  }
  if (extended < 0) return input::kNoIcon;
  const KeyBinding binding = config.GetBinding(extended);
  if (!primary && !IsStoredKey(binding.keySub)) return input::kUnboundKeyIcon;
  const int32_t key = primary ? binding.key : binding.keySub;
  int32_t pad = binding.padButton;
  // The binding's pad button is replaced for confirm and cancel, so the icon matches the button
  // that ReadBoundExtAction reads.
  if (extended == kExtConfirm) pad = GetPadButtonForAction(kActionConfirm);
  if (extended == kExtCancel) pad = GetPadButtonForAction(kActionCancel);
  // Starts as the key glyph, so an action without a pad button still shows something when the pad
  // icon is wanted.
  int32_t padIcon = KeyGlyph(key);
  if (IsPadCode(pad)) {
    // Extended action 47 gives index 1 and so icon 1044, whatever pad button it is bound to;
    // actions outside 46-49 take the icon of their button.
    const int32_t fixed = extended - kFixedPadIconFirstAction;
    padIcon = fixed >= 0 && fixed < 4 ? kFixedPadIcons[fixed] : input::PadIconOfCode(pad);
  }
  return DeviceIcon(kind, padIcon, key);
}

// Simulates a press by writing the pad's button record, so code that reads the pad afterwards sees
// the button down. Values up to 19 are basic actions and higher ones extended; extended confirm is
// ignored.
void Application::PressActionButton(int32_t action) {
  int32_t code = input::kNoPadCode;
  if (action > kBasicLast) {
    if (action == kExtConfirm || action > kExtLast) return;
    code = action == kExtCancel ? GetPadButtonForAction(kActionCancel) : keyConfig.GetBinding(action).padButton;
  } else {
    code = GetPadButtonForAction(action);
  }
  vrx::Input* input = vrx::Input::GetInstance();
  // The range test also protects the array access below, which uses the code's distance from
  // kPadCodeFirst as its index.
  if (input == nullptr || input->pad == nullptr || input->padCount == 0 || !IsPadCode(code)) return;
  vrx::KeyRecord& record = input->pad->buttons[code - vrx::kPadCodeFirst];
  record.down = 1;
  // Carries the hold time on from the previous frame, so repeated calls build up a long press
  // instead of restarting it.
  record.heldTime = record.prevHeldTime + record.frameTime;
}

// Fills the target either from an application's bindings, both lists, or from the pad-button
// options, the basic list only. The target must not be the source's own keyConfig, because it is
// cleared before the source is read.
void Application::CopyKeyBindings(const Application* source, KeyConfig* target, bool fromApplication) {
  if (target == nullptr) return;
  if (fromApplication) {
    if (source == nullptr) return;
    target->basic.Clear();
    for (const KeyBinding& binding : source->keyConfig.basic) target->basic.Add(binding);
    target->extended.Clear();
    for (const KeyBinding& binding : source->keyConfig.extended) target->extended.Add(binding);
    return;
  }
  // The pad page: each basic action's pad-button option as its first key, no second one.
  const uint8_t* settings = SystemSettings();
  // The extended list is left as it was on this path.
  target->basic.Clear();
  for (uint32_t i = 0; i < KeyConfig::kBasicCount; ++i) {
    KeyBinding binding;
    // The key field holds a pad-button index here, not a key index, so this result must not be
    // read as keyboard bindings.
    binding.key = settings != nullptr ? settings[kSettingPadButtons + i] : KeyConfig::kNoKey;
    binding.keySub = KeyConfig::kNoKey;
    target->basic.Add(binding);
  }
}

// Static, so it can be handed over as a plain function pointer. The action goes to GetBinding
// unshifted, which makes confirm 24 here and not 20; without an application the result is
// value-initialised.
ActionInputs Application::GetActionInputs(int32_t action) {
  const auto* application = static_cast<const Application*>(vrx::Application::GetInstance());
  if (application == nullptr) return {};
  const KeyBinding binding = application->keyConfig.GetBinding(action);
  return {KeyConfig::KeyIndexToKeyCode(binding.key), KeyConfig::KeyIndexToKeyCode(binding.keySub), binding.padButton};
}

// Sets the whole pause state at once: a flag missing from this call resumes its part, so callers
// must pass every flag that should stay in force. Parts whose manager does not exist are passed
// over.
void Application::SetPause(uint32_t flags, uint32_t uiGroupMask) {
  pauseFlags = flags;
  // Bit 0 holds the field world still.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->worldPaused = (flags & kPauseTime) != 0;
    if ((flags & kPauseTime) != 0) field->pending.ClearAfterFirst();
  }
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // Only the groups in the mask change. A mask of 6 pauses or resumes groups 1 and 2 and leaves
    // the other bits alone.
    if ((flags & kPauseUiGroups) != 0) {
      ui->pausedGroupMask |= uiGroupMask;
    } else {
      ui->pausedGroupMask &= ~uiGroupMask;
    }
  }
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) {
    // One lock spans both calls, so a thread that takes the same mutex can't see one group changed
    // and the other not.
    plat::ScopedLock<plat::RecursiveMutex> lock(effects->GetMutex());
    effects->SetPlaySpeedByGroupID(0, (flags & kPauseEffectGroup0) != 0 ? 0.0f : 1.0f);
    effects->SetPlaySpeedByGroupID(1, (flags & kPauseEffectGroup1) != 0 ? 0.0f : 1.0f);
  }
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) {
    vrx::audio::SeSelector voices;
    voices.tags[0] = kVoiceTags[0];
    voices.tags[1] = kVoiceTags[1];
    voices.tagCount = 2;
    // Restricted to sounds selected by the voice tags; other sound effects play on through this
    // flag.
    if ((flags & kPauseVoices) != 0) {
      audio->PauseSe(voices, kVoicePauseFade);
    } else {
      audio->ResumeSe(voices, kVoicePauseFade);
    }
  }
}

// Starts a vibration scaled by the player's strength option, and drops the request when any
// condition fails; nothing is queued for later.
void Application::Vibrate(float left, float right, float duration, float fadeIn, float fadeOut) {
  const uint8_t* settings = SystemSettings();
  vrx::Input* input = vrx::Input::GetInstance();
  if (settings == nullptr || input == nullptr || settings[kSettingVibration] == 0) return;
  // A player on keyboard or mouse gets no vibration from a pad lying idle, and none starts while
  // timeScaleOverride[2] is above 0.
  if (input->lastInputDevice != vrx::kLastInputPad || timeScaleOverride[2] > 0.0f) return;
  if (input->padCount == 0 || input->pad == nullptr) return;
  // The option counts in tenths: a setting of 7 with left at 0.5 asks for 0.35.
  const float strength = static_cast<float>(settings[kSettingVibrationStrength]) / 10.0f;
  // The pad device limits the strengths to 0-1 when it turns them into motor speeds.
  input->pad->StartVibration(strength * left, strength * right, duration, fadeIn, fadeOut);
}

}  // namespace tenvo
