// The application's settings: the settings file, the defaults of the system settings block and
// the path rules of the language and music options.
#include <atomic>
#include <cstring>

#include "application/application.h"
#include "core/audio/engine/audio.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_text.h"
#include "core/text/font.h"
#include "core/graphics/render_device.h"
#include "core/app/main_win32.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_music.h"
#include "ui/manager/ui_manager.h"

namespace tenvo {
namespace {

using Preset = datatable::GraphicsPresetTableData;

constexpr int32_t kJapanese = 0;
constexpr int32_t kEnglish = 1;

// Groups of the path rules the options install.
constexpr int32_t kRuleKeyLanguage = vrx::FilePathManager::kKeyMultilang;
constexpr int32_t kRuleKeyVoice = 2;
constexpr int32_t kRuleKeyMusic = 3;
// The old soundtrack's lines fade out over this while the new one starts.
constexpr float kMusicSetFade = 0.2f;
// Attribute of the rules that lead to the English copies of files.
constexpr uint16_t kAttributeEnglishCopy = 1;

// One "Graphics2" value: its key and the preset's value it falls back to (-1: the block's own
// value). In the order of the block and of the file; each option's range is its table's
// (graphics::kGraphicsOptionMax).
struct GraphicsOption {
  const char* key;
  int32_t presetField;
};
constexpr GraphicsOption kGraphicsOptions[Application::kGraphicsOptionCount] = {
    {"draw_distance", Preset::kDrawDistance},
    {"lod_distance", Preset::kLodDistance},
    {"light_distance", Preset::kLightDistance},
    {"rendering_scale", -1},
    {"shadow_map", Preset::kShadowMap},
    {"volumetric_light", Preset::kVolumetricLight},
    {"ssao", Preset::kSsao},
    {"ssr", Preset::kSsr},
    {"anisotropic_filtering", Preset::kAnisotropicFiltering},
    {"anti_aliasing", Preset::kAntiAliasing},
    {"dof", -1},
};

vrx::GraphicsSetting CurrentGraphicsSetting() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  return device != nullptr ? device->GetSettings() : vrx::GraphicsSetting();
}

// What the messages about the file call it.
constexpr char kSettingsFileName[] = "settings file";

}  // namespace

void Application::GetSettingsPath(vrx::String& out) {
  vrx::GetUserFolder(out);
  out.Append("/setting.json");
}

const vrx::JSONImplText* Application::GetSettingsDocument() {
  if (settingsFile_ != SettingsFile::NotRead) return settingsDocument_;
  vrx::String path;
  GetSettingsPath(path);
  auto* document = new vrx::JSONImplText;  // null when no memory could be had
  const vrx::UserFileRead result =
      document != nullptr ? vrx::ReadUserFile(*document, path, kSettingsFileName) : vrx::UserFileRead::kUnreadable;
  settingsFile_ = result == vrx::UserFileRead::kRead      ? SettingsFile::Read
                  : result == vrx::UserFileRead::kMissing ? SettingsFile::Missing
                  : result == vrx::UserFileRead::kRefused ? SettingsFile::Refused
                                                          : SettingsFile::Unreadable;
  if (result == vrx::UserFileRead::kRead) {
    settingsDocument_ = document;
  } else {
    delete document;
  }
  return settingsDocument_;
}

void Application::LoadSettings() {
  vrx::GraphicsSetting settings = CurrentGraphicsSetting();
  if (const vrx::JSONImplText* document = GetSettingsDocument()) {
    settings.Read(*document);
    vrx::String path;
    GetSettingsPath(path);
    keyConfig.ReadKeyConfig(*document, path.CStr());
  }
  HandOverGraphicsSetting(settings);
}

void Application::HandOverGraphicsSetting(const vrx::GraphicsSetting& settings) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  if (OnUpdateThread()) {
    pendingGraphics_ = settings;
    graphicsPending_ = true;
    return;
  }
  device->GetSettings() = settings;
}

bool Application::SaveSettings() const {
  vrx::JSONImplText document;
  int32_t failed = document.BeginObject(nullptr);
  failed |= CurrentGraphicsSetting().Write(document);
  if (const savedata::Manager* saveData = savedata::Manager::GetInstance()) {
    const uint8_t* block = saveData->GetSystemData().GetSettings();
    failed |= document.BeginObject("Graphics2");
    for (uint32_t i = 0; i < kGraphicsOptionCount; ++i) {
      failed |= document.WriteInt(kGraphicsOptions[i].key, block[kSettingGraphicsFirst + i]);
    }
    failed |= document.EndObject();
  }
  failed |= keyConfig.WriteKeyConfig(document);
  failed |= document.EndObject();
  vrx::String path;
  GetSettingsPath(path);
  if (!vrx::UserFilePathFits(path, kSettingsFileName)) return false;
  if (failed != 0 || document.Save(path.CStr(), 0) != 0) {
    VRX_LOG(3, "The settings could not be saved to %s", path.CStr());
    return false;
  }
  settingsSaveCount_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void Application::ReadGraphics2Settings(const Preset* preset) {
  savedata::Manager* saveData = savedata::Manager::GetInstance();
  if (saveData == nullptr) return;
  savedata::SystemSaveData& data = saveData->GetSystemData();
  uint8_t* block = data.GetSettings();
  // Each stored option takes effect at once, as the option menu's changes do.
  auto store = [&](uint32_t i, uint8_t value) {
    block[kSettingGraphicsFirst + i] = value;
    graphics::ApplyGraphicsOption(renderQuality[0], data);
  };
  uint8_t defaults[savedata::SystemSaveData::kSettingsSize] = {};
  SetDefaultSystemSettings(defaults);

  // The value of an option the file does not give: the preset's, else (and for the options no
  // preset holds) the one the block holds, else the default; each only within the option's range.
  auto fallback = [&](uint32_t i, bool keepBlock) -> uint8_t {
    const GraphicsOption& option = kGraphicsOptions[i];
    const uint32_t position = kSettingGraphicsFirst + i;
    if (option.presetField >= 0) {
      if (preset != nullptr && graphics::IsGraphicsOptionValue(i, preset->settings[option.presetField])) {
        return preset->settings[option.presetField];
      }
    } else if (keepBlock && graphics::IsGraphicsOptionValue(i, block[position])) {
      return block[position];
    }
    return defaults[position];
  };

  if (!useDefaultGraphics2) {
    const vrx::JSONImplText none{};
    const vrx::JSONImplText* read = GetSettingsDocument();
    const vrx::JSONImplText& document = read != nullptr ? *read : none;
    const vrx::JSON section = document.Find("Graphics2");
    if (document.GetType(section) == vrx::kJSONTypeObject) {
      for (uint32_t i = 0; i < kGraphicsOptionCount; ++i) {
        const vrx::JSON member = document.Find(section, kGraphicsOptions[i].key);
        const bool given = document.GetType(member) == vrx::kJSONTypeInt;
        int32_t value = given ? document.GetInt(member) : 0;
        if (given && i == graphics::kOptionDepthOfField) value = value != 0 ? 1 : 0;
        store(i, given && graphics::IsGraphicsOptionValue(i, value) ? static_cast<uint8_t>(value) : fallback(i, true));
      }
      return;
    }
    useDefaultGraphics2 = true;
  }
  for (uint32_t i = 0; i < kGraphicsOptionCount; ++i) store(i, fallback(i, false));
}

void Application::SetDefaultSystemSettings(uint8_t* block) { savedata::WriteConfigDefaults(block, true); }

void Application::SetupLanguagePaths(int32_t textLanguage) {
  if (textLanguage < 0 || textLanguage >= vrx::kLanguageCount) textLanguage = kEnglish;
  if (vrx::FilePathManager* paths = vrx::FilePathManager::GetInstance()) {
    // The new rules are made first (the list file is read through the packs, which must not be
    // read under the rules' lock) and replace the old ones in one step: opens on other threads see
    // the rules of one language or the other, never a mixture.
    vrx::FilePathManager::RuleSet rules;
    vrx::StaticString<32> target;
    if (textLanguage != kJapanese) {
      const char* code = vrx::kLanguageCodes[textLanguage];
      rules.AddMultilangResourceList(textLanguage, 0);
      rules.Add("script/", target.Format("script_%s/", code).CStr(), 0, kRuleKeyLanguage, 0);
      rules.Add("table/", target.Format("table_%s/", code).CStr(), 0, kRuleKeyLanguage, 0);
      // Movies exist in Japanese and English only.
      rules.Add("movie/", target.Format("movie_%s/", vrx::kLanguageCodes[kEnglish]).CStr(), kAttributeEnglishCopy,
                kRuleKeyLanguage, 0);
    } else {
      vrx::StaticString<64> movie;
      movie.Format("movie_%s/webm/tenvo_1st_ed.webm", vrx::kLanguageCodes[kEnglish]);
      rules.Add(kOpeningMovie, movie.CStr(), kAttributeEnglishCopy, kRuleKeyLanguage, 0);
    }
    paths->ReplaceGroup(kRuleKeyLanguage, rules);
  }
  // The fonts follow the language.
  if (vrx::Font* font = vrx::Font::GetInstance()) {
    font->Finalize();
    font->Initialize();
  }
  // So do the tables already loaded.
  if (datatable::Manager* tables = datatable::Manager::GetInstance()) tables->ReloadTables();
}

void Application::SetupVoiceLanguagePaths(int32_t voiceLanguage) {
  if (vrx::FilePathManager* paths = vrx::FilePathManager::GetInstance()) {
    plat::ScopedLock<plat::RecursiveMutex> lock(paths->GetLock());
    // At most one rule for the voice folder, retargeted in place of the old one.
    paths->RemoveReplacePathInfo("voice/");
    if (voiceLanguage > kJapanese && voiceLanguage < vrx::kLanguageCount) {
      vrx::StaticString<32> target;
      target.Format("voice_%s/", vrx::kLanguageCodes[voiceLanguage]);
      paths->AddReplacePathInfo("voice/", target.CStr(), kAttributeEnglishCopy, kRuleKeyVoice, 0);
    }
  }
  // The engine drops the voices it holds ("v..."), so that the next ones come from the new folder.
  vrx::audio::AudioCommand* command = vrx::audio::Audio::AllocateCommand();
  if (command == nullptr) return;
  command->group = vrx::audio::kCommandGroupSe;
  command->code = vrx::audio::kCommandUnloadSeData;
  command->flags = vrx::audio::kCommandFlagEndsBatch;
  const vrx::audio::UnloadSeDataBlock block{'v'};
  vrx::audio::Audio::AttachCommandBlock(command, &block, sizeof(block));
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  if (audio == nullptr || !audio->EnqueueCommand(vrx::audio::kCommandGroupSe, command)) {
    vrx::audio::Audio::FreeCommand(command);
  }
}

void Application::SetupMusicSetPaths(int32_t musicSet) {
  const char* target = musicSet == 1 ? "bgm2/" : musicSet == 2 ? "bgm3/" : nullptr;
  vrx::FilePathManager* paths = vrx::FilePathManager::GetInstance();
  if (paths == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(paths->GetLock());
  // At most one rule for the music folder: a switch back to the first set leaves none.
  paths->RemoveReplacePathInfo("bgm1/");
  if (target != nullptr) paths->AddReplacePathInfo("bgm1/", target, 0, kRuleKeyMusic, 0);
}

void Application::SwitchMusicSet(int32_t musicSet) {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    save->GetSystemData().GetSettings()[kSettingMusicSet] = static_cast<uint8_t>(musicSet);
  }
  SetupMusicSetPaths(musicSet);
  if (sound::Music* music = sound::Music::GetInstance()) music->RestartOnOtherBank(kMusicSetFade);
}

namespace {

constexpr uint8_t kControlMouseMenu = 0x01;

void ApplySavedSettings(const savedata::SystemSaveData& data) {
  if (const sound::Manager* sounds = sound::Manager::GetInstance()) sounds->ApplyVolumeSettings(data.GetSettings());
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->ApplyMessageOptions(data.GetSettings());
  if (auto* app = static_cast<Application*>(vrx::Application::GetInstance())) {
    graphics::ApplyGraphicsOption(app->renderQuality[0], data);
    // Mouse menu control: the message windows take clicks only while it is on.
    app->mouseInput = data.Config().control_flags & kControlMouseMenu;
  }
}

}  // namespace

void Application::InstallSaveSettingsLink() {
  savedata::Manager::settingsLink = {&ApplySavedSettings, &Application::SwitchMusicSet};
}

void Application::RemoveSaveSettingsLink() { savedata::Manager::settingsLink = {}; }

}  // namespace tenvo
