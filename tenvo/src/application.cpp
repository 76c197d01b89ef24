/*
 * Loads settings over the default key bindings at construction and saves them in Finalize, before
 * the base class finalizes, unless the file was broken.
 */
#include "application.h"

#include "core/debug/debug_print.h"

namespace tenvo {

Application::Application() {
  keyConfig.ResetKeyConfig();
  if (IsReady()) LoadSettings();
}

int Application::Finalize() {
  if (settingsFile_ == SettingsFile::Broken) {
    vrx::String path;
    GetSettingsPath(path);
    VRX_LOG(2, "The settings file could not be read and is left as it is: %s", path.CStr());
  } else {
    SaveSettings();
  }
  return vrx::Application::Finalize();
}

}  // namespace tenvo
