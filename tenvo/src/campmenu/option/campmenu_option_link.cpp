/*
 * Keeps one table of pointers and functions through which the option menu reaches services outside
 * it, and wraps each entry in a function that can be called at any time. A wrapper first checks
 * its entry through OptionLinkHas; if it is absent, that is logged once and a neutral result such
 * as false, null or the unbound key icon is returned. InstallOptionLink replaces the whole table
 * and starts the logging afresh.
 */
#include "campmenu/option/campmenu_option_link.h"

#include "core/debug/debug_print.h"
#include "shell/shell_button_icons.h"

namespace tenvo::campmenu {
namespace {

OptionLink gOptionLink;
// One bit per entry already told missing.
uint32_t gOptionLinkMissingLogged = 0;

// Whether the entry is there; logs its absence the first time.
bool OptionLinkHas(bool installed, uint32_t bit, const char* what) {
  if (installed) return true;
  // Each wrapper passes a bit of its own. After 0x1 and 0x4 were logged the mask is 0x5, and a new
  // entry reusing either bit would stay silent.
  if ((gOptionLinkMissingLogged & bit) == 0) {
    VRX_LOG(2, kMessageNoOptionLink, what);
    gOptionLinkMissingLogged |= bit;
  }
  return false;
}

}  // namespace

// Copies the table, so the caller's struct may go away afterwards, but whatever its pointers refer
// to must stay valid. Null puts a default table in place.
void InstallOptionLink(const OptionLink* link) {
  gOptionLink = link != nullptr ? *link : OptionLink{};
  gOptionLinkMissingLogged = 0;
}

const OptionLink& GetOptionLink() { return gOptionLink; }

graphics::RenderQuality* OptionRenderQuality() {
  if (!OptionLinkHas(gOptionLink.renderQuality != nullptr, 0x4, "render quality")) return nullptr;
  return gOptionLink.renderQuality;
}

// False can mean either that the entry is absent or that the installed function returned false.
bool OptionSaveSettings() {
  if (!OptionLinkHas(gOptionLink.saveSettings != nullptr, 0x8, "settings file")) return false;
  return gOptionLink.saveSettings();
}

bool OptionDisplayChanged() {
  if (!OptionLinkHas(gOptionLink.displayChanged != nullptr, 0x10, "display change")) return false;
  return gOptionLink.displayChanged();
}

int32_t OptionButtonIcon(int32_t placeholder, const KeyConfig* bindings, int32_t kind, bool primary) {
  if (!OptionLinkHas(gOptionLink.buttonIcon != nullptr, 0x1, "key glyph")) return input::kUnboundKeyIcon;
  return gOptionLink.buttonIcon(placeholder, bindings, kind, primary);
}

int32_t OptionButtonIconForAction(int32_t placeholder) {
  if (!OptionLinkHas(gOptionLink.buttonIconForAction != nullptr, 0x2, "pad glyph")) return input::kUnboundKeyIcon;
  return gOptionLink.buttonIconForAction(placeholder);
}

void OptionSetQuitting(bool quitting) {
  if (OptionLinkHas(gOptionLink.setQuitting != nullptr, 0x20, "quitting flag")) gOptionLink.setQuitting(quitting);
}

bool OptionResizedThisFrame() {
  if (!OptionLinkHas(gOptionLink.resizedThisFrame != nullptr, 0x40, "window resize")) return false;
  return gOptionLink.resizedThisFrame();
}

// True only says that the reload was called; the entry's own outcome is not passed on.
bool OptionReloadLanguage(int32_t textLanguage) {
  if (!OptionLinkHas(gOptionLink.reloadLanguage != nullptr, 0x80, "language reload")) return false;
  gOptionLink.reloadLanguage(textLanguage);
  return true;
}

void OptionCloseMainWindow() {
  if (!OptionLinkHas(gOptionLink.closeMainWindow != nullptr, 0x100, "main window")) return;
  gOptionLink.closeMainWindow();
}

// Callers must be ready for null, which is returned while no bindings are installed.
KeyConfig* OptionKeyBindings() {
  if (!OptionLinkHas(gOptionLink.keyBindings != nullptr, 0x200, "key binding")) return nullptr;
  return gOptionLink.keyBindings;
}

void OptionSetVoiceLanguage(int32_t language) {
  if (!OptionLinkHas(gOptionLink.setVoiceLanguage != nullptr, 0x400, "voice language")) return;
  gOptionLink.setVoiceLanguage(language);
}

void OptionVibrate(float left, float right, float seconds) {
  if (!OptionLinkHas(gOptionLink.vibrate != nullptr, 0x800, "vibration")) return;
  gOptionLink.vibrate(left, right, seconds);
}

}  // namespace tenvo::campmenu
