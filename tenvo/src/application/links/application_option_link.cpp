/*
 * Fills a table of functions and pointers through which the option screens read and change the
 * application. The functions look the application up at each call and do nothing, or return false
 * or 0, when there is none. The two data pointers are instead taken once, at installation.
 */
#include "application/links/application_option_link.h"

#include "application/application.h"
#include "campmenu/option/campmenu_option_link.h"
#include "core/app/application.h"
#include "platform/window/plat_window.h"

namespace tenvo {
namespace {

// The cast isn't checked at run time: the installed vrx::Application has to be a
// tenvo::Application.
const Application* OptionApplication() { return static_cast<const Application*>(vrx::Application::GetInstance()); }

// False stands both for a failed save and for no application, so a caller can't tell them apart.
bool SaveOptionSettings() {
  const Application* app = OptionApplication();
  return app != nullptr && app->SaveSettings();
}

bool OptionDisplayChanged() {
  const Application* app = OptionApplication();
  return app != nullptr && app->displayChanged;
}

int32_t OptionButtonIcon(int32_t placeholder, const KeyConfig* bindings, int32_t kind, bool primary) {
  const Application* app = OptionApplication();
  return app != nullptr ? app->GetButtonIcon(placeholder, bindings, kind, primary) : 0;
}

int32_t OptionButtonIconForAction(int32_t placeholder) {
  const Application* app = OptionApplication();
  return app != nullptr ? app->GetButtonIconForAction(placeholder) : 0;
}

Application* MutableOptionApplication() { return static_cast<Application*>(vrx::Application::GetInstance()); }

void SetOptionQuitting(bool quitting) {
  if (Application* app = MutableOptionApplication()) app->quitting.store(quitting);
}

bool OptionResizedThisFrame() {
  const Application* app = OptionApplication();
  return app != nullptr && app->resizedThisFrame;
}

void ReloadOptionLanguage(int32_t textLanguage) {
  if (Application* app = MutableOptionApplication()) app->ReloadLanguage(textLanguage);
}

void VibrateOptionPreview(float left, float right, float seconds) {
  if (Application* app = MutableOptionApplication()) app->Vibrate(left, right, seconds, 0.0f, 0.0f);
}

// Posts a close message instead of destroying the window here, so the closing is handled later,
// when the window's messages are processed.
void CloseMainWindow() {
  if (const vrx::Application* app = vrx::Application::GetInstance()) {
    plat::window::PostMessage(app->window, plat::window::kMessageClose, 0, 0);
  }
}

}  // namespace

// A null application is accepted: the functions are still installed, and the quality and binding
// pointers are left null.
void InstallOptionLink(Application* app) {
  campmenu::OptionLink link;
  link.renderQuality = app != nullptr ? app->renderQuality : nullptr;
  link.saveSettings = &SaveOptionSettings;
  link.displayChanged = &OptionDisplayChanged;
  link.buttonIcon = &OptionButtonIcon;
  link.buttonIconForAction = &OptionButtonIconForAction;
  link.setQuitting = &SetOptionQuitting;
  link.closeMainWindow = &CloseMainWindow;
  link.resizedThisFrame = &OptionResizedThisFrame;
  link.reloadLanguage = &ReloadOptionLanguage;
  // Points into the application object, so the link has to be removed before that object is
  // destroyed.
  link.keyBindings = app != nullptr ? &app->keyConfig : nullptr;
  link.setVoiceLanguage = &Application::SetupVoiceLanguagePaths;
  link.vibrate = &VibrateOptionPreview;
  campmenu::InstallOptionLink(&link);
}

void RemoveOptionLink() { campmenu::InstallOptionLink(nullptr); }

}  // namespace tenvo
