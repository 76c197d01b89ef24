// What the option screens reach of the application, which sits above the camp menu: its two
// render-quality records (the one in force and the one before the option screen changed it), the
// settings file, the key bindings in use, the glyphs of bound keys and pad buttons, its quitting flag
// and main window, the pad's preview vibration, and what the title screen asks of it (the window's resize, the language reload).
// The application installs the link at
// start-up; an entry that is not installed is logged once and answers "nothing there".
#pragma once

#include <cstdint>

namespace tenvo {
class KeyConfig;
}

namespace tenvo::graphics {
struct RenderQuality;
}

namespace tenvo::campmenu {

struct OptionLink {
  // The application's render-quality records: [0] in force, [1] the one before the option screen.
  graphics::RenderQuality* renderQuality = nullptr;
  // Writes "setting.json"; false when the write failed.
  bool (*saveSettings)() = nullptr;
  // The display settings changed behind the option screen's back (the window was moved or resized).
  bool (*displayChanged)() = nullptr;
  // The glyph of a placeholder's key: kind 1 keyboard, 2 pad; `primary` picks the first key over
  // the second. Null bindings: the application's own.
  int32_t (*buttonIcon)(int32_t placeholder, const KeyConfig* bindings, int32_t kind, bool primary) = nullptr;
  // The pad glyph of the action of a basic placeholder (900-919).
  int32_t (*buttonIconForAction)(int32_t placeholder) = nullptr;
  // The application's quitting flag: while set, the frame no longer switches keyboard and mouse
  // input back on.
  void (*setQuitting)(bool quitting) = nullptr;
  // The window was resized this frame.
  bool (*resizedThisFrame)() = nullptr;
  // Reloads everything that depends on the text language in the new one: paths and tables,
  // scripts, the game UI and the parts built on it, the field's HUD and effects, the battle's parts.
  void (*reloadLanguage)(int32_t textLanguage) = nullptr;
  // Posts the close message to the program's main window.
  void (*closeMainWindow)() = nullptr;
  // The key bindings in use, which the key-binding list copies and writes back.
  KeyConfig* keyBindings = nullptr;
  // Switches the voices to a language (0 the original, 1 English).
  void (*setVoiceLanguage)(int32_t language) = nullptr;
  // Drives the first pad for `seconds` when vibration is on and a pad is present.
  void (*vibrate)(float left, float right, float seconds) = nullptr;
};

// Copies the link (null removes it); a later want is logged again once.
void InstallOptionLink(const OptionLink* link);
const OptionLink& GetOptionLink();

// The render-quality pair; null, logged once, without one.
graphics::RenderQuality* OptionRenderQuality();
// Writes the settings file; false, logged once, without the entry.
bool OptionSaveSettings();
// Whether the display changed; false, logged once, without the entry.
bool OptionDisplayChanged();
// The link's answers; each missing entry is logged once and answers kUnboundKeyIcon.
int32_t OptionButtonIcon(int32_t placeholder, const KeyConfig* bindings, int32_t kind, bool primary);
int32_t OptionButtonIconForAction(int32_t placeholder);
// The title's calls; each missing entry is logged once and does nothing (false).
void OptionSetQuitting(bool quitting);
bool OptionResizedThisFrame();
bool OptionReloadLanguage(int32_t textLanguage);
// Asks the main window to close; logged once without the entry.
void OptionCloseMainWindow();
// The bindings in use; null, logged once, without them.
KeyConfig* OptionKeyBindings();
// Switches the voice language; nothing, logged once, without the entry.
void OptionSetVoiceLanguage(int32_t language);
// A preview vibration; nothing, logged once, without the entry.
void OptionVibrate(float left, float right, float seconds);

inline constexpr char kMessageNoOptionLink[] = "campmenu: no %s is linked to the option screen";

}  // namespace tenvo::campmenu
