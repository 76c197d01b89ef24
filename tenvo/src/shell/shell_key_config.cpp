/*
 * Keeps the key and pad bindings of the game's actions, reads and writes the keys as the KeyConfig
 * object of a JSON settings file, and finds inputs bound twice. Action numbers run on through two
 * arrays, `basic` and then `extended`; GetRecord turns a number into the stored record. GetBinding
 * adds what is decided at run time, the aliases and the confirm button, and serves IsHeld and the
 * duplicate check, while the file holds the stored records. Reading works on a copy, so a file is
 * taken or refused as a whole.
 */
#include "shell/shell_key_config.h"

#include <iterator>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/input/input.h"

namespace tenvo {
namespace {

// One past the last key index, 125, and so also the size of kKeyCodes: an unbound slot fails the
// range check of KeyIndexToKeyCode and gives -1.
constexpr int32_t kNone = KeyConfig::kNoKey;
// The number of the first action in `extended`. Action 50 is therefore stored at position 50 - 20
// = 30.
constexpr int32_t kFirstExtended = static_cast<int32_t>(KeyConfig::kBasicCount);

// The actions without which no menu can be used: decide, cancel, the four menu directions and
// the camp menu.
constexpr int32_t kRequiredActions[] = {24, 25, 26, 27, 28, 29, 32};
constexpr char kMessageKeysRefused[] = "The key bindings of %s are refused: \"%s\" has no key; the defaults apply";

// Key indices the menus keep for themselves.
constexpr int32_t kKeyIndexEscape = 102;
// Like the escape index, a position in kKeyCodes and not an input code: 102 leads to code 27 and
// 105 to code 13.
constexpr int32_t kKeyIndexEnter = 105;

// Decide and cancel by their position in kActions. Moving entries of that table means changing
// these two, the required actions, the write order and the groups below.
constexpr int32_t kExtendedDecide = 24;
constexpr int32_t kExtendedCancel = 25;

// Pad codes.
constexpr int32_t kUp = vrx::kPadUp;
constexpr int32_t kRight = vrx::kPadRight;
constexpr int32_t kDown = vrx::kPadDown;
constexpr int32_t kLeft = vrx::kPadLeft;
constexpr int32_t kY = vrx::kPadY;
constexpr int32_t kB = vrx::kPadB;
constexpr int32_t kA = vrx::kPadA;
constexpr int32_t kX = vrx::kPadX;
constexpr int32_t kLB = vrx::kPadLeftShoulder;
constexpr int32_t kRB = vrx::kPadRightShoulder;
constexpr int32_t kLT = vrx::kPadLeftTrigger;
constexpr int32_t kRT = vrx::kPadRightTrigger;
constexpr int32_t kLS = vrx::kPadLeftThumb;
constexpr int32_t kRS = vrx::kPadRightThumb;
constexpr int32_t kStart = vrx::kPadStart;
constexpr int32_t kBack = vrx::kPadBack;

// The position in kActions is the action number. The last number of a binding is its alias, a
// position in `extended` and not an action number, hence the subtraction in the table; -1 means
// none.
struct ActionDefault {
  const char* name;  // null: neither written nor read
  KeyBinding binding;
};

// Every action in order. The pad buttons of decide and cancel follow the confirm button and are
// set by GetBinding; the ones here are the buttons of the default confirm button.
constexpr ActionDefault kActions[KeyConfig::kActionCount] = {
    {"field_attack", {15, kNone, -1, -1}},
    {"avoid", {103, kNone, -1, -1}},
    {"encount", {37, kNone, -1, -1}},
    {"hard_attack", {16, kNone, -1, -1}},
    {"combination_attack", {22, kNone, -1, -1}},
    {"leader_change", {36, kNone, -1, -1}},
    {"dash", {96, kNone, -1, -1}},
    {"camera_reset", {39, kNone, -1, -1}},
    {"target_lock", {17, kNone, -1, -1}},
    {"action", {25, kNone, -1, -1}},
    {"log_menu", {31, kNone, -1, -1}},
    {"map_menu", {32, kNone, -1, -1}},
    {"item", {28, kNone, -1, -1}},
    {"arts", {27, kNone, -1, -1}},
    {nullptr, {kNone, kNone, -1, -1}},
    {nullptr, {kNone, kNone, -1, -1}},
    {nullptr, {kNone, kNone, -1, -1}},
    {nullptr, {kNone, kNone, -1, -1}},
    {nullptr, {kNone, kNone, -1, -1}},
    {nullptr, {kNone, kNone, -1, -1}},
    {"camera_up", {54, kNone, -1, -1}},  // 20
    {"camera_down", {48, kNone, -1, -1}},
    {"camera_left", {50, kNone, -1, -1}},
    {"camera_right", {52, kNone, -1, -1}},
    {"decide", {15, kKeyIndexEnter, kB, -1}},
    {"cancel", {16, kKeyIndexEscape, kA, -1}},
    {"menu_up", {42, kNone, kUp, -1}},
    {"menu_down", {38, kNone, kDown, -1}},
    {"menu_left", {20, kNone, kLeft, -1}},
    {"menu_right", {23, kNone, kRight, -1}},
    {"menu_tab_next", {24, kNone, kRB, -1}},  // 30
    {"menu_tab_prev", {36, kNone, kLB, -1}},
    {"open_main_menu", {kKeyIndexEscape, kNone, kStart, -1}},
    {"open_help", {33, kNone, kBack, -1}},
    {"move_forward", {42, kNone, -1, -1}},
    {"move_back", {38, kNone, -1, -1}},
    {"move_left", {20, kNone, -1, -1}},
    {"move_right", {23, kNone, -1, -1}},
    {"move_walk", {100, kNone, -1, -1}},
    {"battle_next_target", {123, kNone, kLeft, -1}},
    {"battle_prev_target", {122, kNone, kRight, -1}},  // 40
    {"battle_next_command", {123, kNone, kDown, -1}},
    {"battle_prev_command", {122, kNone, kUp, -1}},
    {"battle_next_target_command", {22, kNone, kLeft, -1}},
    {"battle_prev_target_command", {45, kNone, kRight, -1}},
    {"sbreak_open", {103, kNone, kRT, -1}},
    {"sbreak_up", {64, kNone, kUp, -1}},
    {"sbreak_down", {65, kNone, kDown, -1}},
    {"sbreak_left", {66, kNone, kLeft, -1}},
    {"sbreak_right", {67, kNone, kRight, -1}},
    {"enemy_info", {39, kNone, kStart, -1}},  // 50
    {"sub_info", {26, kNone, kLT, -1}},
    {"normal_attack", {15, kNone, kB, -1}},
    {"guard", {15, 68, kB, -1}},
    {"escape", {16, kKeyIndexEscape, kA, -1}},
    {"arts_battle", {37, kNone, kX, -1}},
    {"craft_battle", {25, kNone, kY, -1}},
    {"item_battle", {25, 67, kY, -1}},
    {"overdrive_battle", {41, kNone, kA, -1}},
    {"sub_command", {24, kNone, kRB, -1}},
    {"brave_attack_chase", {66, kNone, kB, -1}},  // 60
    {"brave_attack_rush", {65, kNone, kY, -1}},
    {"brave_attack_burst", {64, kNone, kX, -1}},
    {nullptr, {kKeyIndexEscape, kNone, kStart, 50 - kFirstExtended}},
    {"note_shortcut", {24, kNone, kRB, -1}},
    {"battle_note", {65, kNone, kY, -1}},
    {"cook_note", {66, kNone, kX, -1}},
    {"book_note", {67, kNone, kA, -1}},
    {"main_note", {64, kNone, kB, -1}},
    {"shop", {25, kNone, kY, -1}},
    {"highspeed", {98, kNone, kLB, -1}},  // 70
    {"auto_message", {24, kNone, kBack, -1}},
    {"hide_message", {45, kNone, kRB, -1}},
    {"event_skip", {kKeyIndexEscape, kNone, kStart, -1}},
    {"menu_action1", {25, kNone, kY, -1}},
    {"menu_action2", {37, kNone, kX, -1}},
    {"menu_action3", {107, kNone, kStart, -1}},
    {"menu_action4", {39, kNone, kLS, -1}},
    {"menu_zoom_in", {22, kNone, kRT, -1}},
    {"menu_zoom_out", {45, kNone, kLT, -1}},
    {"open_contact_line", {41, kNone, kLT, -1}},  // 80
    {nullptr, {37, kNone, kLS, 77 - kFirstExtended}},
    {"menu_reset_view", {17, kNone, kRS, -1}},
    {nullptr, {22, kNone, kRB, 78 - kFirstExtended}},
    {nullptr, {45, kNone, kLB, 79 - kFirstExtended}},
    {nullptr, {86, kNone, kUp, 31 - kFirstExtended}},
    {nullptr, {88, kNone, kDown, 30 - kFirstExtended}},
    {"next_message", {103, kNone, -1, -1}},
    {"hide_ui", {43, kNone, kRT, -1}},
    {"toggle_first_person_mode", {89, kNone, kLT, -1}},
};

// The named extended actions in the order the section lists them (after the basic ones).
constexpr int32_t kExtendedWriteOrder[] = {
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 78, 79, 32, 33, 34, 35, 36, 37, 38, 39,
    40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
    62, 64, 65, 66, 67, 68, 69, 70, 87, 71, 72, 73, 74, 75, 76, 77, 80, 82, 88, 89,
};

// The input code of each key index 0-125 (-1 none).
constexpr int16_t kKeyCodes[kNone] = {
    -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,            // 0-14
    1,   2,   4,   5,   6,                                                                // 15-19 mouse
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  // 20-36 A-Q
    82,  83,  84,  85,  86,  87,  88,  89,  90,                                           // 37-45 R-Z
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105,                                     // 46-55 keypad
    107, 109, 106, 111, 152, 110, -1,                                                     // 56-62
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,                                      // 63-72 digits
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,                           // 73-84 F1-F12
    37,  38,  39,  40,                                                                    // 85-88 arrows
    45,  46,  33,  34,  35,  36,  44,                                                     // 89-95
    160, 161, 162, 163, 164, 165,                                                         // 96-101
    27,  32,  8,   13,                                                                    // 102-105
    187, 9,   20,  192, 221, 219, 186,                                                    // 106-112
    15,  188, 190, 191, 220, 153,                                                         // 113-118
    144, 151, 14,                                                                         // 119-121
    289, 290, 291, 292,                                                                   // 122-125 wheel
};

// Actions used together, among which no two may share an input. Group 0 is the menus'.
constexpr int32_t kMenuGroup[] = {24, 25, 26, 27, 28, 29, 30, 31, 74, 75, 76,
                                  77, 78, 79, 82, 20, 21, 22, 23, 70, 10};
// The numbers are actions, and an action may stand in several groups. Action 70 is in all twelve,
// so its input has to differ from that of every other action listed in them.
constexpr int32_t kFieldGroup[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  39, 40, 10, 11, 12,
                                   13, 32, 33, 64, 34, 35, 36, 37, 38, 20, 21, 22, 23, 70};
constexpr int32_t kFieldMenuGroup[] = {10, 11, 12, 13, 33, 32, 64, 69, 70};
constexpr int32_t kNoteGroup[] = {64, 65, 66, 67, 68, 70};
constexpr int32_t kMessageGroup[] = {10, 87, 71, 72, 73, 70};
constexpr int32_t kMoveGroup[] = {34, 35, 36, 37, 38, 20, 21, 22, 23, 70, 9};
constexpr int32_t kBattleGroup[] = {55, 56, 52, 58, 59, 41, 42, 43, 44, 45, 50, 51,
                                    33, 34, 35, 36, 37, 38, 20, 21, 22, 23, 70};
// Apart from kBattleGroup, because actions of the two may share an input: 52 and 53 both default
// to key index 15, 56 and 57 both to 25. Putting such a pair into one group would report the
// defaults as duplicates.
constexpr int32_t kBattleSubGroup[] = {57, 53, 54, 59, 34, 35, 36, 37, 38, 20, 21, 22, 23, 70};
constexpr int32_t kSBreakGroup[] = {45, 46, 47, 48, 49, 70};
constexpr int32_t kBraveGroup[] = {60, 61, 62, 70};
constexpr int32_t kContactGroup[] = {70, 80};
constexpr int32_t kActionGroup[] = {9, 70, 64};

// A view of one of the constant arrays above, which it does not own, so that groups of different
// lengths can stand in one table.
struct Group {
  const int32_t* actions;
  uint32_t count;
};

// Takes the length from the array type, so the count follows when a group gains or loses an
// action.
template <uint32_t N>
constexpr Group MakeGroup(const int32_t (&actions)[N]) {
  return Group{actions, N};
}

// The groups after the menus', in the order they are checked.
constexpr Group kOtherGroups[] = {
    MakeGroup(kFieldGroup),  MakeGroup(kFieldMenuGroup), MakeGroup(kNoteGroup),
    MakeGroup(kMessageGroup), MakeGroup(kMoveGroup),     MakeGroup(kBattleGroup),
    MakeGroup(kBattleSubGroup), MakeGroup(kSBreakGroup), MakeGroup(kBraveGroup),
    MakeGroup(kContactGroup), MakeGroup(kActionGroup),
};

// Two inputs clash when they are the same input; an unbound one clashes with nothing.
bool Clash(int32_t a, int32_t b) { return a == b && a != kNone; }

// Records one slot of one action: 1 stands for the main key, 0 for the second one. Nothing filters
// repeats, so an action that clashes with several others appears several times.
void Add(vrx::Array<DuplicateBinding>& out, int32_t action, bool primary) {
  out.PushBack(DuplicateBinding{action, static_cast<uint8_t>(primary ? 1 : 0)});
}

// Starting j after i compares each pair once and never an action with itself. Only the two key
// slots are compared; pad buttons may repeat within a group, as the default bindings do.
void CheckPairs(const KeyConfig& config, const Group& group, vrx::Array<DuplicateBinding>& out) {
  for (uint32_t i = 0; i < group.count; ++i) {
    const KeyBinding a = config.GetBinding(group.actions[i]);
    for (uint32_t j = i + 1; j < group.count; ++j) {
      const KeyBinding b = config.GetBinding(group.actions[j]);
      const int32_t actionA = group.actions[i];
      const int32_t actionB = group.actions[j];
      // The four tests are independent, so a pair sharing both inputs yields an entry for each
      // slot. If action 59 were bound to key index 68, the second key of action 53, the third test
      // would add 53 with 0 and 59 with 1.
      if (Clash(a.key, b.key)) {
        Add(out, actionA, true);
        Add(out, actionB, true);
      }
      if (Clash(a.key, b.keySub)) {
        Add(out, actionA, true);
        Add(out, actionB, false);
      }
      if (Clash(a.keySub, b.key)) {
        Add(out, actionA, false);
        Add(out, actionB, true);
      }
      if (Clash(a.keySub, b.keySub)) {
        Add(out, actionA, false);
        Add(out, actionB, false);
      }
    }
  }
}

// Whether the menus keep this input for themselves, as far as the action is concerned: decide may
// not take Escape, cancel may not take Enter, the others may take neither.
bool IsReservedFor(int32_t action, int32_t key) {
  // The defaults rely on this exception: decide has Enter as its second key and cancel has Escape.
  if (action == kExtendedDecide) return key == kKeyIndexEscape;
  if (action == kExtendedCancel) return key == kKeyIndexEnter;
  return key == kKeyIndexEscape || key == kKeyIndexEnter;
}

// The integer member `key` of `object`, when it is there and an integer.
bool ReadInteger(const vrx::JSONImpl& settings, const vrx::JSON& object, const char* key, int32_t* value) {
  const vrx::JSON member = settings.Find(object, key);
  // On failure `value` is left as it was, so the caller's starting value serves as the default.
  if (settings.GetType(member) != vrx::kJSONTypeInt) return false;
  *value = settings.GetInt(member);
  return true;
}

// Without an input object the answer is the button the default table gives to decide.
int32_t ConfirmPadCode() {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr ? input->confirmPadCode : vrx::kPadB;
}

}  // namespace

// Both arrays are emptied first, since GetRecord finds an action by position alone: entries added
// behind old ones would never be reached.
void KeyConfig::ResetKeyConfig() {
  basic.Clear();
  extended.Clear();
  for (int32_t action = 0; action < kActionCount; ++action) {
    if (action < kFirstExtended) {
      basic.Add(kActions[action].binding);
    } else {
      extended.Add(kActions[action].binding);
    }
  }
}

// One held input out of the three is enough. The bindings come from GetBinding, so an aliased
// action follows the key of its target.
bool KeyConfig::IsHeld(int32_t action) const {
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr) return false;
  const KeyBinding binding = GetBinding(action);
  constexpr uint8_t kHeld = 0x4;
  for (int32_t key : {binding.key, binding.keySub}) {
    // An unbound slot gives -1 here and is skipped; so do the indices 0-14 and 62, which name no
    // input.
    const int32_t code = KeyIndexToKeyCode(key);
    if (code >= 0 && (input->GetKeyState(code, true) & kHeld) != 0) return true;
  }
  // Here the code is passed with false, as a pad code; the key codes above go with true. A
  // negative button means that the action has none.
  return binding.padButton >= 0 && (input->GetKeyState(binding.padButton, false) & kHeld) != 0;
}

KeyBinding* KeyConfig::GetRecord(int32_t action) {
  // as_const selects the const overload; without it this function would call itself without end.
  // Casting the const away is allowed because the object is not const here.
  return const_cast<KeyBinding*>(std::as_const(*this).GetRecord(action));
}

// Gives the stored record, with neither alias nor confirm button applied. The answer is null for a
// number outside the table and also while the arrays are not filled, so callers have to test it.
const KeyBinding* KeyConfig::GetRecord(int32_t action) const {
  if (action < 0 || action >= kActionCount) return nullptr;
  if (action < kFirstExtended) {
    return static_cast<uint32_t>(action) < basic.GetCount() ? &basic[static_cast<uint32_t>(action)] : nullptr;
  }
  const auto position = static_cast<uint32_t>(action - kFirstExtended);
  return position < extended.GetCount() ? &extended[position] : nullptr;
}

KeyBinding KeyConfig::GetBinding(int32_t action) const {
  const KeyBinding* record = GetRecord(action);
  if (record == nullptr) return KeyBinding{};
  // Works on a copy, so the adjustments below never reach the stored record or the settings file.
  KeyBinding binding = *record;
  if (action < kFirstExtended) return binding;
  // Only the main key is taken over; the second key and the pad button stay the action's own.
  // Action 63 has alias 30, which is action 50: its key is whatever action 50 is bound to, by
  // default 39 instead of the 102 in its own entry. The target's stored record is read, so an
  // alias of an alias is not followed.
  if (binding.alias >= 0 && static_cast<uint32_t>(binding.alias) < extended.GetCount()) {
    binding.key = extended[static_cast<uint32_t>(binding.alias)].key;
  }
  const int32_t confirm = ConfirmPadCode();
  if (action == kExtendedDecide) binding.padButton = confirm;
  // Cancel gets the other button of the pair: A when B confirms, and B for any other confirm
  // button.
  if (action == kExtendedCancel) binding.padButton = confirm == vrx::kPadB ? vrx::kPadA : vrx::kPadB;
  return binding;
}

const char* KeyConfig::GetActionName(int32_t action) {
  return action >= 0 && action < kActionCount ? kActions[action].name : nullptr;
}

int32_t KeyConfig::KeyIndexToKeyCode(int32_t keyIndex) {
  // kNone is caught here too, so an unbound slot never reads past the end of kKeyCodes.
  if (keyIndex < 0 || keyIndex >= kNone) return -1;
  return kKeyCodes[keyIndex];
}

// Returns 0 when each write succeeded and 1 otherwise. Pad buttons and aliases are not written, so
// after reading they still come from the bindings held before.
int32_t KeyConfig::WriteKeyConfig(vrx::JSONImpl& settings) const {
  auto writeAction = [&](int32_t action) {
    const KeyBinding* record = GetRecord(action);
    if (record == nullptr) return 0;
    const char* name = kActions[action].name;
    // An unnamed action counts as written, not as a failure.
    if (name == nullptr) return 0;
    int32_t failed = settings.BeginObject(name);
    // Written even when unbound, as 126. Leaving it out would make the reader keep the key it
    // already has, and an action the player had cleared would get its key back.
    failed |= settings.WriteInt("key", record->key);
    // Can be left out when unbound, because the reader takes a missing second key as none.
    if (record->keySub != kNone) failed |= settings.WriteInt("key_sub", record->keySub);
    failed |= settings.EndObject();
    return failed;
  };
  int32_t failed = settings.BeginObject("KeyConfig");
  failed |= settings.WriteInt("Ver", kVersion);
  for (int32_t action = 0; action < kFirstExtended; ++action) failed |= writeAction(action);
  // The order shapes only the file; the reader looks actions up by name.
  for (const int32_t action : kExtendedWriteOrder) failed |= writeAction(action);
  failed |= settings.EndObject();
  return failed != 0 ? 1 : 0;
}

// False means only that the bindings were refused and replaced by the defaults. A missing section
// or another version counts as success and leaves the bindings as they are.
bool KeyConfig::ReadKeyConfig(const vrx::JSONImpl& settings, const char* fileName) {
  const vrx::JSON section = settings.Find("KeyConfig");
  int32_t version = 0;
  if (settings.GetType(section) != vrx::kJSONTypeObject || !ReadInteger(settings, section, "Ver", &version) ||
      version != kVersion) {
    return true;
  }
  // A stored index that names no input is no binding.
  const auto keyOf = [](int32_t index) { return KeyIndexToKeyCode(index) >= 0 ? index : kNone; };
  // Changes go to this copy, so that a file failing the check further down leaves no half-read
  // bindings behind.
  KeyConfig read = *this;
  for (int32_t action = 0; action < kActionCount; ++action) {
    KeyBinding* record = read.GetRecord(action);
    if (kActions[action].name == nullptr || record == nullptr) continue;
    const vrx::JSON member = settings.Find(section, kActions[action].name);
    // An action the section does not list keeps both of its keys.
    if (settings.GetType(member) != vrx::kJSONTypeObject) continue;
    int32_t key = record->key;
    // A missing key keeps the present one, while an index without an input unbinds it: index 3 has
    // code -1 and is stored as 126.
    if (ReadInteger(settings, member, "key", &key)) record->key = keyOf(key);
    int32_t keySub = kNone;
    // Unlike the main key, a missing second key clears the slot. Decide stored with only "key": 20
    // ends up with 20 alone and loses its default Enter.
    record->keySub = ReadInteger(settings, member, "key_sub", &keySub) ? keyOf(keySub) : kNone;
  }
  for (const int32_t action : kRequiredActions) {
    const KeyBinding binding = read.GetBinding(action);
    // Either slot is enough: an action with only a second key can still be used.
    if (binding.key != kNone || binding.keySub != kNone) continue;
    VRX_LOG(3, kMessageKeysRefused, fileName != nullptr ? fileName : "", kActions[action].name);
    // One required action without a key discards the whole set, including bindings of this file
    // that were valid and those held before the call.
    ResetKeyConfig();
    return false;
  }
  *this = read;
  return true;
}

// Checks the whole set anew and only reports; bindings are not changed. True means that `out` has
// at least one entry.
bool KeyConfig::FindDuplicateBinding(vrx::Array<DuplicateBinding>& out) const {
  out.Clear();
  const Group menus = MakeGroup(kMenuGroup);
  CheckPairs(*this, menus, out);
  for (uint32_t i = 0; i < menus.count; ++i) {
    const int32_t action = menus.actions[i];
    const KeyBinding binding = GetBinding(action);
    // The reserved keys are tested for the menu group alone. Action 32, outside it, has Escape as
    // its default key and would otherwise be reported at once.
    if (IsReservedFor(action, binding.key)) Add(out, action, true);
    if (IsReservedFor(action, binding.keySub)) Add(out, action, false);
  }
  // A pair that stands in several groups is reported for each of them. Actions 20 and 34 meet in
  // the field, move, battle and battle-sub groups, so one shared key gives eight entries.
  for (const Group& group : kOtherGroups) CheckPairs(*this, group, out);
  return !out.IsEmpty();
}

// The 90 actions less the 20 basic ones and the six unnamed extended ones (63, 81, 83-86) leave
// 64. A new named extended action needs an entry in the write order and a higher number here, or
// it is never saved.
static_assert(std::size(kExtendedWriteOrder) == 64, "every named extended action is written once");

}  // namespace tenvo
