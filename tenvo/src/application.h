// The game's application object, the one object of the framework's application class: it owns
// the player's key bindings and keeps the settings, the settings file "setting.json" in the user
// folder (display settings, graphics options, key bindings) and the system settings block of the
// save data (defaults, first language, the path rules of the language and music options).
#pragma once

#include <cstdint>

#include "core/application.h"
#include "core/vrx_string.h"
#include "key_config.h"

namespace tenvo {

namespace datatable {
struct GraphicsPresetTableData;
}

class Application : public vrx::Application {
 public:
  // Places in the system settings block.
  static constexpr uint32_t kSettingTextLanguage = 47;
  static constexpr uint32_t kSettingVoiceLanguage = 48;
  static constexpr uint32_t kSettingMusicSet = 49;
  static constexpr uint32_t kSettingGraphicsFirst = 55;  // the eleven "Graphics2" values
  static constexpr uint32_t kGraphicsOptionCount = 11;

  // Resets the key bindings to the defaults, then reads the settings file.
  Application();
  ~Application() override = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Writes the settings in force back to the settings file, so that the next start finds them;
  // a file that could not be read as a document at the last load is left for the player to
  // mend.
  int Finalize() override;

  // Reads "Graphics" into the render device's display settings and "KeyConfig" into the key
  // bindings; a missing or unreadable file leaves both as they are.
  void LoadSettings();
  // Writes the whole settings file: the device's display settings, the graphics options of the
  // system settings block (when the save-data manager exists) and the key bindings. A failed
  // write is logged and keeps the previous file; false then.
  bool SaveSettings() const;
  // Fills the graphics options of the system settings block from "Graphics2" of the settings
  // file, each value within its option's range, else the platform preset's (`preset`, may be
  // null), else the default. Without the file's section, or when useDefaultGraphics2 is set,
  // every option takes the preset's value or the default, and useDefaultGraphics2 is set.
  // Nothing without the save-data manager. The caller applies the options to the renderer.
  void ReadGraphics2Settings(const datatable::GraphicsPresetTableData* preset);

  // Fills a 75-byte system settings block with the defaults and the first language, the store's
  // language when the store platform runs; positions 34-39 and the music set stay as they are.
  static void SetDefaultSystemSettings(uint8_t* block);
  // The path rules of a text language (0-7; any other number is English), then the fonts of
  // the language.
  static void SetupLanguagePaths(int32_t textLanguage);
  // The voice folder of a voice language (1-7; 0 and any other number take the Japanese
  // voices), then tells the audio engine to drop the voices it holds.
  static void SetupVoiceLanguagePaths(int32_t voiceLanguage);
  // The music folder of a music set (1 or 2; other sets add nothing).
  static void SetupMusicSetPaths(int32_t musicSet);
  // "setting.json" in the user folder.
  static void GetSettingsPath(vrx::String& out);

  KeyConfig keyConfig;
  // "Graphics2" of the settings file is not read: the graphics options take the preset.
  bool useDefaultGraphics2 = false;

 private:
  enum class SettingsFile { Missing, Read, Broken };
  // What the last LoadSettings found.
  SettingsFile settingsFile_ = SettingsFile::Missing;
};

}  // namespace tenvo
