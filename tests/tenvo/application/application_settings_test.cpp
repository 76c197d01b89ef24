#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "application/application.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/input/input_records.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/json/json_impl_text.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/graphics/render_device.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/world/datatable_sound.h"
#include "platform/plat_folder.h"
#include "platform/plat_sync.h"
#include "platform/store/plat_store.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_music.h"
#include "support/audio_test_engine.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tests/platform/environment_override.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/pack_writer/pack_writer.h"
#include "vrx/core/datatable/table_fixture.h"

namespace application_settings_test {
namespace {

using tenvo::Application;
using tenvo::savedata::SystemSaveData;

constexpr uint32_t kBlockSize = SystemSaveData::kSettingsSize;
constexpr uint8_t kKept = 0xEE;  // what the block held before: the defaults leave these places

// The default block, with kKept where the defaults keep what was there.
constexpr uint8_t kDefaultBlock[kBlockSize] = {
    7,     7,     7,     7,     5,     3,    14, 14, 0,  5,  1,  0,  0,  50, 0,  1,  5,  0,  0,
    1,     0,     1,     3,     2,     5,    7,  6,  9,  10, 1,  11, 12, 13, 14, kKept, kKept, kKept, kKept,
    kKept, kKept, 0,     10,    1,     1,    1,  10, 10, 1,  1,  kKept, 1, 1, 0, 1, 0x8B, 1, 1,
    1,     5,     1,     1,     2,     2,    2,  2,  1,  5,  0,  3,  1,  5,  1,  5,  1,  0,
};

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// Starts the store platform with the language it reports.
void StartStore(const char* language) {
  plat::store::Config config;
  config.language = language;
  plat::store::ConfigureForTests(config);
  ASSERT_EQ(plat::store::Init(), 0);
}

// The text and voice language the defaults choose.
std::pair<int32_t, int32_t> FirstLanguages() {
  uint8_t block[kBlockSize] = {};
  Application::SetDefaultSystemSettings(block);
  return {block[Application::kSettingTextLanguage], block[Application::kSettingVoiceLanguage]};
}

class SystemSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::store::ResetStoreForTests(); }
};

TEST_F(SystemSettingsTest, TheDefaultBlockIsByteForByteTheDefaults) {
  uint8_t block[kBlockSize];
  std::fill(std::begin(block), std::end(block), kKept);
  Application::SetDefaultSystemSettings(block);
  for (uint32_t i = 0; i < kBlockSize; ++i) EXPECT_EQ(block[i], kDefaultBlock[i]) << "position " << i;
}

TEST_F(SystemSettingsTest, TheFirstLanguagesFollowTheStoresLanguage) {
  EXPECT_EQ(FirstLanguages(), std::make_pair(1, 1));  // no store
  const std::pair<const char*, std::pair<int32_t, int32_t>> cases[] = {
      {"japanese", {0, 0}}, {"english", {1, 1}}, {"german", {2, 1}},  {"french", {3, 1}},
      {"spanish", {4, 1}},  {"latam", {4, 1}},   {"tchinese", {1, 1}}, {"schinese", {1, 1}},
      {"koreana", {1, 1}},  {"Japanese", {1, 1}}, {"klingon", {1, 1}},   {"", {1, 1}},
  };
  for (const auto& [language, expected] : cases) {
    plat::store::ResetStoreForTests();
    ASSERT_NO_FATAL_FAILURE(StartStore(language));
    EXPECT_EQ(FirstLanguages(), expected) << language;
  }
}

// An application object over a user folder of its own.
class ApplicationSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::store::ResetStoreForTests();
    ASSERT_TRUE(plat::CreateDirectories(folder_));
  }

  void TearDown() override {
    application_.reset();
    StopSaveData();
    plat::store::ResetStoreForTests();
  }

  void Start() {
    application_.reset();
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->IsReady());
  }

  // The save-data manager with the default block.
  uint8_t* StartSaveData() {
    StopSaveData();
    auto* manager = new tenvo::savedata::Manager();
    tenvo::savedata::Manager::SetInstance(manager);
    uint8_t* block = manager->GetSystemData().GetSettings();
    Application::SetDefaultSystemSettings(block);
    return block;
  }

  static void StopSaveData() {
    delete tenvo::savedata::Manager::GetInstance();
    tenvo::savedata::Manager::SetInstance(nullptr);
  }

  static vrx::GraphicsSetting& Graphics() { return vrx::RenderDevice::GetInstance()->GetSettings(); }

  // The saved file as a document.
  void LoadSaved(vrx::JSONImplText& document) const { ASSERT_EQ(document.Load(path_.c_str(), 0), 0) << path_; }

  test::TempDir savedGames_;
  test::EnvironmentOverride savedGamesVariable_{"VRX_SAVED_GAMES_DIR", savedGames_.Path().c_str()};
  const std::string folder_ = savedGames_.Join("Vesmar/Quellmarch");
  const std::string path_ = folder_ + "/setting.json";
  std::unique_ptr<Application> application_;
};

// A loaded settings record reaches the running application through the save data's link: mouse
// menu control (control_flags bit 0) decides whether the message windows take clicks.
TEST_F(ApplicationSettingsTest, AnAppliedSettingsRecordSwitchesTheMouseInput) {
  Start();
  StartSaveData();
  Application::InstallSaveSettingsLink();
  tenvo::savedata::SystemSaveData record{};
  record.Reset();
  record.Config().control_flags = 0x8A;
  tenvo::savedata::Manager::GetInstance()->ApplySystemData(record);
  EXPECT_EQ(application_->mouseInput, 0);
  EXPECT_FALSE(application_->confineShownCursor);
  record.Config().control_flags = 0xCB;
  tenvo::savedata::Manager::GetInstance()->ApplySystemData(record);
  EXPECT_EQ(application_->mouseInput, 1);
  EXPECT_TRUE(application_->confineShownCursor);
  Application::RemoveSaveSettingsLink();
}

// The option screen's clip-cursor row switches the application's cursor clip with its bit, by the
// keys and by a click on either cell.
TEST_F(ApplicationSettingsTest, TheClipCursorOptionRowSetsTheCursorClip) {
  Start();
  StartSaveData();
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  vrx::Array<tenvo::campmenu::OptionParam> page;
  tenvo::campmenu::SetupOptionControlsPage(nullptr, page);
  const tenvo::campmenu::OptionParam* clip = nullptr;
  for (const tenvo::campmenu::OptionParam& row : page) {
    if (row.textKey == vrx::NameHash("TXT_STEAM_OPT_TEXT_CLIP_MOUSE_CURSOR")) clip = &row;
  }
  ASSERT_NE(clip, nullptr);
  uint8_t& flags = save->GetSystemData().Config().control_flags;
  flags &= static_cast<uint8_t>(~0x40);
  clip->onButton(nullptr, vrx::kPadRight, save->GetSystemData(), save);
  EXPECT_EQ(flags & 0x40, 0x40);
  EXPECT_TRUE(application_->confineShownCursor);
  clip->onMouse(nullptr, save, vrx::ui::kMouseButtonDown, 1, {});
  EXPECT_EQ(flags & 0x40, 0);
  EXPECT_FALSE(application_->confineShownCursor);
  clip->onMouse(nullptr, save, vrx::ui::kMouseButtonDown, 0, {});
  EXPECT_TRUE(application_->confineShownCursor);
}

TEST_F(ApplicationSettingsTest, TheSettingsFileIsInTheUserFolder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  vrx::String path;
  Application::GetSettingsPath(path);
  EXPECT_EQ(std::string(path.CStr()), path_);
}

TEST_F(ApplicationSettingsTest, StartingReadsTheDisplaySettingsAndTheKeyBindings) {
  WriteWholeFile(path_, R"({"Graphics": {"window_mode": 1, "vsync": false, "resolution": {"width": 1280, "height": 720}},
                            "KeyConfig": {"Ver": 100, "dash": {"key": 42, "key_sub": 97}}})");
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Graphics().window_mode, 1);
  EXPECT_FALSE(Graphics().vsync);
  EXPECT_EQ(Graphics().width, 1280u);
  EXPECT_EQ(Graphics().height, 720u);
  EXPECT_EQ(application_->keyConfig.GetRecord(6)->key, 42);
  EXPECT_EQ(application_->keyConfig.GetRecord(6)->keySub, 97);
  EXPECT_EQ(application_->keyConfig.GetRecord(0)->key, 15);
}

TEST_F(ApplicationSettingsTest, AMissingOrBrokenFileLeavesTheSettingsInForce) {
  const std::pair<const char*, const char*> files[] = {
      {nullptr, ""},
      {R"({"Graphics": {"vsync": false}, "KeyConfig": {"Ver": 100, "dash": {"key": 42}})", "JSONの書式に異常が見られます"},
      {R"({"KeyConfig": {"Ver": 99, "dash": {"key": 42}}})", "Graphics setting file broken.\n"},
  };
  for (const auto& [text, message] : files) {
    SCOPED_TRACE(text != nullptr ? text : "no file");
    std::filesystem::remove(path_);
    if (text != nullptr) WriteWholeFile(path_, text);
    test::OutputCapture capture;
    ASSERT_NO_FATAL_FAILURE(Start());
    Graphics().vsync = true;
    Graphics().width = 1600;
    application_->keyConfig.GetRecord(6)->key = 50;
    application_->LoadSettings();
    EXPECT_TRUE(Graphics().vsync);
    EXPECT_EQ(Graphics().width, 1600u);
    EXPECT_EQ(application_->keyConfig.GetRecord(6)->key, 50);
    EXPECT_NE(capture.Debugger().find(message), std::string::npos) << capture.Debugger();
  }
}

TEST_F(ApplicationSettingsTest, TheFileIsReadOnceAtStartUp) {
  WriteWholeFile(path_, R"({"Graphics": {"window_mode": 1}, "KeyConfig": {"Ver": 100, "dash": {"key": 42}},
                            "Graphics2": {"draw_distance": 0}})");
  ASSERT_NO_FATAL_FAILURE(Start());
  // What start-up read is what the initial state and the load state take, whatever the file
  // holds by then.
  WriteWholeFile(path_, R"({"Graphics": {"window_mode": 0}, "KeyConfig": {"Ver": 100, "dash": {"key": 50}},
                            "Graphics2": {"draw_distance": 2}})");
  Graphics().window_mode = 2;
  application_->keyConfig.GetRecord(6)->key = 7;
  application_->LoadSettings();
  EXPECT_EQ(Graphics().window_mode, 1);
  EXPECT_EQ(application_->keyConfig.GetRecord(6)->key, 42);
  uint8_t* block = StartSaveData();
  application_->ReadGraphics2Settings(nullptr);
  EXPECT_EQ(block[Application::kSettingGraphicsFirst], 0);
}

TEST_F(ApplicationSettingsTest, AUserFolderTooLongToReadFromIsRefusedOnceAndNothingIsWritten) {
  std::string savedGames = savedGames_.Path();
  for (const char letter : {'a', 'b', 'c'}) savedGames += "/" + std::string(200, letter);
  test::EnvironmentOverride longFolder("VRX_SAVED_GAMES_DIR", savedGames.c_str());
  const std::string folder = savedGames + "/Vesmar/Quellmarch";
  ASSERT_TRUE(plat::CreateDirectories(folder));
  const std::string refusal = "The settings file is neither read nor saved: its path is longer than 511 bytes: " +
                              folder + "/setting.json";
  const auto count = [&](const std::string& text) {
    size_t found = 0;
    for (size_t at = text.find(refusal); at != std::string::npos; at = text.find(refusal, at + 1)) ++found;
    return found;
  };

  test::OutputCapture capture;
  ASSERT_NO_FATAL_FAILURE(Start());
  // Start-up as the states run it: the settings again, then the graphics options; then shut-down.
  application_->LoadSettings();
  uint8_t* block = StartSaveData();
  application_->ReadGraphics2Settings(nullptr);
  EXPECT_TRUE(application_->useDefaultGraphics2);
  EXPECT_EQ(block[Application::kSettingGraphicsFirst + 3], 5);
  EXPECT_EQ(Graphics().window_mode, vrx::GraphicsSetting::kBorderless);
  EXPECT_EQ(application_->Finalize(), 0);
  EXPECT_EQ(count(capture.Debugger()), 1u) << capture.Debugger();
  EXPECT_FALSE(std::filesystem::exists(folder + "/setting.json"));

  // Asked to save, it refuses again.
  EXPECT_FALSE(application_->SaveSettings());
  EXPECT_EQ(count(capture.Debugger()), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/setting.json"));
}

TEST_F(ApplicationSettingsTest, SavingWritesEverySectionAndStartingReadsItBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  uint8_t* block = StartSaveData();
  const uint8_t graphics[Application::kGraphicsOptionCount] = {0, 3, 2, 12, 0, 2, 3, 0, 1, 3, 0};
  std::copy(std::begin(graphics), std::end(graphics), block + Application::kSettingGraphicsFirst);
  Graphics().width = 2560;
  Graphics().hdr = true;
  application_->keyConfig.GetRecord(6)->key = 42;
  ASSERT_TRUE(application_->SaveSettings());

  // The sections, and the graphics options within theirs, come in this order.
  const std::string text = ReadWholeFile(path_);
  size_t at = 0;
  for (const char* key : {"\"Graphics\"", "\"Graphics2\"", "\"draw_distance\"", "\"lod_distance\"",
                          "\"light_distance\"", "\"rendering_scale\"", "\"shadow_map\"", "\"volumetric_light\"",
                          "\"ssao\"", "\"ssr\"", "\"anisotropic_filtering\"", "\"anti_aliasing\"", "\"dof\"",
                          "\"KeyConfig\""}) {
    const size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << text;
    at = found;
  }
  {
    // Documents take their memory from the application's memory manager: this one goes first.
    vrx::JSONImplText saved;
    ASSERT_NO_FATAL_FAILURE(LoadSaved(saved));
    const vrx::JSON section = saved.Find("Graphics2");
    ASSERT_EQ(saved.GetCount(section), 11u);
    for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(saved.GetInt(saved.GetElement(section, i)), graphics[i]) << i;
  }

  // The next start finds what was saved.
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Graphics().width, 2560u);
  EXPECT_TRUE(Graphics().hdr);
  EXPECT_EQ(application_->keyConfig.GetRecord(6)->key, 42);
  std::fill(block + Application::kSettingGraphicsFirst, block + kBlockSize - 9, 0xEE);
  application_->ReadGraphics2Settings(nullptr);
  EXPECT_TRUE(std::equal(std::begin(graphics), std::end(graphics), block + Application::kSettingGraphicsFirst));

  // Without the save-data manager there are no graphics options to write.
  StopSaveData();
  ASSERT_TRUE(application_->SaveSettings());
  vrx::JSONImplText withoutSaveData;
  ASSERT_NO_FATAL_FAILURE(LoadSaved(withoutSaveData));
  EXPECT_FALSE(withoutSaveData.Find("Graphics2").IsValid());
  EXPECT_TRUE(withoutSaveData.Find("KeyConfig").IsValid());
}

TEST_F(ApplicationSettingsTest, AFailedSaveKeepsThePreviousFile) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(application_->SaveSettings());
  const std::string before = ReadWholeFile(path_);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  application_->keyConfig.GetRecord(6)->key = 42;
  test::OutputCapture capture;
  EXPECT_FALSE(application_->SaveSettings());
  EXPECT_EQ(ReadWholeFile(path_), before);
  EXPECT_NE(capture.Debugger().find("The settings could not be saved to " + path_), std::string::npos)
      << capture.Debugger();

  // A user folder that is gone: nothing is written, and the failure is told too.
  ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  std::filesystem::remove_all(folder_);
  capture.Clear();
  EXPECT_FALSE(application_->SaveSettings());
  EXPECT_NE(capture.Debugger().find("The settings could not be saved"), std::string::npos);
}

TEST_F(ApplicationSettingsTest, ShutDownWritesTheSettingsButLeavesABrokenFileAlone) {
  ASSERT_NO_FATAL_FAILURE(Start());
  application_->keyConfig.GetRecord(6)->key = 42;
  EXPECT_EQ(application_->Finalize(), 0);
  {
    vrx::JSONImplText saved;
    ASSERT_NO_FATAL_FAILURE(LoadSaved(saved));
    EXPECT_EQ(vrx::JSON::GetInt(saved.Find("KeyConfig.dash"), "key", 0), 42);
  }

  // A file start-up could not read, or refused, is left for the player to mend.
  const std::string broken = R"({"KeyConfig": {"Ver": 100, )";
  // Valid, but larger than a settings file ever is: not parsed at all.
  const std::string oversized = R"({"Graphics": {"vsync": false}, "pad": ")" + std::string(1 << 20, 'x') + R"("})";
  const std::pair<const std::string*, std::string> files[] = {
      {&broken, "The settings file could not be read and is left as it is: " + path_},
      {&oversized, "The settings file is not read: it is larger than 1048576 bytes: " + path_},
  };
  for (const auto& [text, message] : files) {
    SCOPED_TRACE(message);
    WriteWholeFile(path_, *text);
    test::OutputCapture capture;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(Graphics().vsync);
    EXPECT_EQ(application_->Finalize(), 0);
    EXPECT_TRUE(ReadWholeFile(path_) == *text);
    EXPECT_NE(capture.Debugger().find(message), std::string::npos) << capture.Debugger().substr(0, 2000);
  }
}

// The graphics options as the block holds them after reading.
class Graphics2Test : public ApplicationSettingsTest {
 protected:
  void SetUp() override {
    ApplicationSettingsTest::SetUp();
    preset_ = tenvo::datatable::GraphicsPresetTableData{};
    const uint8_t values[9] = {2, 3, 0, 3, 2, 3, 1, 1, 0};  // draw ... anti-aliasing
    std::copy(std::begin(values), std::end(values), preset_.settings);
  }

  std::vector<int> ReadWith(const std::string& file, const tenvo::datatable::GraphicsPresetTableData* preset,
                            bool useDefault = false) {
    if (file.empty()) {
      std::filesystem::remove(path_);
    } else {
      WriteWholeFile(path_, file);
    }
    EXPECT_NO_FATAL_FAILURE(Start());
    block_ = StartSaveData();
    block_[Application::kSettingGraphicsFirst + 3] = 12;  // the rendering scale the block holds
    block_[Application::kSettingGraphicsFirst + 10] = 0;  // and its depth of field
    application_->useDefaultGraphics2 = useDefault;
    application_->ReadGraphics2Settings(preset);
    return std::vector<int>(block_ + Application::kSettingGraphicsFirst, block_ + Application::kSettingGraphicsFirst + 11);
  }

  tenvo::datatable::GraphicsPresetTableData preset_{};
  uint8_t* block_ = nullptr;
};

// Order of the values below: draw, LOD, light, rendering scale, shadow map, volumetric light,
// SSAO, SSR, anisotropic filtering, anti-aliasing, depth of field.
TEST_F(Graphics2Test, FileValuesWithinTheirRangesAreTakenAndAbsentOnesFallBack) {
  const std::string file = R"({"Graphics2": {"draw_distance": 0, "lod_distance": 2, "ssao": 0, "anti_aliasing": 1}})";
  // Absent: the preset's values, and the block's own rendering scale and depth of field.
  EXPECT_EQ(ReadWith(file, &preset_), (std::vector<int>{0, 2, 0, 12, 3, 2, 0, 1, 3, 1, 0}));
  EXPECT_FALSE(application_->useDefaultGraphics2);
  // No preset: the defaults.
  EXPECT_EQ(ReadWith(file, nullptr), (std::vector<int>{0, 2, 1, 12, 1, 1, 0, 2, 2, 1, 0}));
}

TEST_F(Graphics2Test, WithoutDepthOfFieldTheDefaultStays) {
  WriteWholeFile(path_, R"({"Graphics2": {"draw_distance": 1}})");
  ASSERT_NO_FATAL_FAILURE(Start());
  uint8_t* block = StartSaveData();
  application_->ReadGraphics2Settings(&preset_);
  EXPECT_EQ(block[Application::kSettingGraphicsFirst + 10], 1);
  EXPECT_EQ(block[Application::kSettingGraphicsFirst + 3], 5);
}

TEST_F(Graphics2Test, ValuesOutsideTheirRangesFallBack) {
  const std::string file = R"({"Graphics2": {"draw_distance": 3, "lod_distance": -1, "light_distance": 258,
      "rendering_scale": 21, "shadow_map": 4, "volumetric_light": "2", "ssao": 2.0, "ssr": 4,
      "anisotropic_filtering": 2147483647, "anti_aliasing": 4, "dof": 7}})";
  // Depth of field is on for any value but 0.
  EXPECT_EQ(ReadWith(file, &preset_), (std::vector<int>{2, 3, 0, 12, 3, 2, 1, 1, 3, 0, 1}));
  // A preset value outside its range gives way to the default.
  preset_.settings[tenvo::datatable::GraphicsPresetTableData::kDrawDistance] = 9;
  preset_.settings[tenvo::datatable::GraphicsPresetTableData::kSsr] = 200;
  std::vector<int> values = ReadWith(R"({"Graphics2": {}})", &preset_);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[7], 2);
  EXPECT_EQ(values[3], 12);
}

TEST_F(Graphics2Test, WithoutTheSectionOrWhenToldTheGraphicsTakeThePreset) {
  const std::vector<int> presetValues{2, 3, 0, 5, 3, 2, 1, 1, 3, 0, 1};
  for (const char* file : {"", R"({"Graphics": {}})", R"({"Graphics2": [1, 2]})", "{\"Graphics2\": {"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadWith(file, &preset_), presetValues);
    EXPECT_TRUE(application_->useDefaultGraphics2);
  }
  // Told to, the file's values are not read at all; the next save writes the preset's.
  EXPECT_EQ(ReadWith(R"({"Graphics2": {"draw_distance": 0, "dof": 0}})", &preset_, true), presetValues);
  ASSERT_TRUE(application_->SaveSettings());
  vrx::JSONImplText saved;
  ASSERT_NO_FATAL_FAILURE(LoadSaved(saved));
  EXPECT_EQ(vrx::JSON::GetInt(saved.Find("Graphics2"), "draw_distance", -1), 2);
  EXPECT_EQ(vrx::JSON::GetInt(saved.Find("Graphics2"), "dof", -1), 1);
}

TEST_F(Graphics2Test, WithoutTheSaveDataNothingIsRead) {
  WriteWholeFile(path_, R"({"Graphics2": {"draw_distance": 0}})");
  ASSERT_NO_FATAL_FAILURE(Start());
  application_->ReadGraphics2Settings(&preset_);
  EXPECT_FALSE(application_->useDefaultGraphics2);
}

// The path rules of the language options, over a path manager and an audio facade of their own
// and a multilingual resource list in the current folder.
class LanguagePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());
    vrx::FilePathManager::SetInstance(&paths_);
    vrx::audio::Audio::SetInstance(&audio_);
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("multilang_resource_list.json", R"({"ReplaceList": [
        {"language": 1, "platform": 0, "PathInfo": [{"src_path": "ui/title.dds", "dst_path": "ui/title_en.dds"}]},
        {"language": 2, "platform": 0, "PathInfo": [{"src_path": "ui/title.dds", "dst_path": "ui/title_de.dds"}]}]})",
                                       {}, &error))
        << error;
  }

  void TearDown() override {
    vrx::audio::Audio::SetInstance(nullptr);
    vrx::FilePathManager::SetInstance(nullptr);
    std::filesystem::current_path(previousFolder_);
  }

  std::string Resolve(const char* path, uint16_t* attribute = nullptr) {
    vrx::StaticString<vrx::FilePathManager::kPathCapacity> out;
    uint16_t word = 0;
    paths_.Resolve(out, word, path, false);
    if (attribute != nullptr) *attribute = word;
    return out.CStr();
  }

  // Every rule as "src>dst key attribute", files first.
  std::vector<std::string> Rules() const {
    std::vector<std::string> rules;
    for (const auto* list : {&paths_.GetFileRules(), &paths_.GetDirectoryRules()}) {
      for (const vrx::FilePathManager::ReplacePathInfo* rule : *list) {
        rules.push_back(std::string(rule->src.CStr()) + ">" + rule->dst.CStr() + " " + std::to_string(rule->key) +
                        " " + std::to_string(rule->attribute) + (rule->flags != 0 ? " flagged" : ""));
      }
    }
    return rules;
  }

  std::filesystem::path previousFolder_;
  test::TempDir folder_;
  vrx::FilePathManager paths_;
  vrx::audio::Audio audio_;
};

TEST_F(LanguagePathsTest, TextLanguagesReplaceEachOthersRules) {
  ASSERT_TRUE(paths_.AddReplacePathInfo("bgm1/", "bgm2/", 0, 3, 0));  // another option's rule

  Application::SetupLanguagePaths(0);
  EXPECT_EQ(Rules(), (std::vector<std::string>{"movie/webm/tenvo_1st_ed.webm>movie_en/webm/tenvo_1st_ed.webm 1 1",
                                               "bgm1/>bgm2/ 3 0"}));
  EXPECT_EQ(Resolve("script/a.dat"), "script/a.dat");

  Application::SetupLanguagePaths(2);
  EXPECT_EQ(Rules(), (std::vector<std::string>{"ui/title.dds>ui/title_de.dds 1 0", "bgm1/>bgm2/ 3 0",
                                               "script/>script_de/ 1 0", "table/>table_de/ 1 0",
                                               "movie/>movie_en/ 1 1"}));
  uint16_t attribute = 0;
  EXPECT_EQ(Resolve("script/a.dat"), "script_de/a.dat");
  EXPECT_EQ(Resolve("table/t_item.tbl"), "table_de/t_item.tbl");
  EXPECT_EQ(Resolve("movie/webm/tenvo_1st_ed.webm", &attribute), "movie_en/webm/tenvo_1st_ed.webm");
  EXPECT_EQ(attribute, 1);

  // A number outside the language table is English.
  for (const int32_t language : {8, -1, 255}) {
    Application::SetupLanguagePaths(language);
    EXPECT_EQ(Rules(), (std::vector<std::string>{"ui/title.dds>ui/title_en.dds 1 0", "bgm1/>bgm2/ 3 0",
                                                 "script/>script_en/ 1 0", "table/>table_en/ 1 0",
                                                 "movie/>movie_en/ 1 1"}))
        << language;
  }

  // Back to Japanese: only the opening movie's English copy is left.
  Application::SetupLanguagePaths(0);
  EXPECT_EQ(Rules(), (std::vector<std::string>{"movie/webm/tenvo_1st_ed.webm>movie_en/webm/tenvo_1st_ed.webm 1 1",
                                               "bgm1/>bgm2/ 3 0"}));
}

// A language change reads its list while packs are mounted on another thread (the loading thread
// mounts a scene's packs): the two must never wait for each other.
TEST_F(LanguagePathsTest, APackMountsWhileTheLanguageChanges) {
  std::string error;
  ASSERT_TRUE(tools::WritePack(tools::PackPath("scene_pack"), {tools::PackSource("a.txt", {'a'})}, {}, &error))
      << error;
  vrx::PackFileManager packs;
  vrx::PackFileManager::SetInstance(&packs);
  constexpr int kRounds = 200;
  // The first mount ends before the first change begins, so that a thread checker sees both
  // orders of taking the two managers' locks even where the threads would then wait for each other.
  plat::Event firstMounted(true, false);
  std::thread mounting([&] {
    for (int i = 0; i < kRounds; ++i) {
      const uint32_t id = packs.Mount("scene_pack");
      EXPECT_NE(id, vrx::kInvalidPackId);
      packs.Unmount(id);
      firstMounted.Set();
    }
  });
  EXPECT_TRUE(firstMounted.WaitFor(10000));
  for (int i = 0; i < kRounds; ++i) Application::SetupLanguagePaths(2 - i % 2);  // German, then English last
  mounting.join();
  vrx::PackFileManager::SetInstance(nullptr);
  EXPECT_EQ(packs.GetPackCount(), 0u);
  EXPECT_EQ(Resolve("ui/title.dds"), "ui/title_en.dds");
}

TEST_F(LanguagePathsTest, VoiceLanguagesRetargetOneRuleAndDropTheHeldVoices) {
  auto* engine = new test::AudioTestEngine();
  audio_.SetImpl(engine);
  const std::pair<int32_t, std::vector<std::string>> steps[] = {
      {1, {"voice/>voice_en/ 2 1"}}, {2, {"voice/>voice_de/ 2 1"}}, {0, {}},
      {7, {"voice/>voice_ko/ 2 1"}}, {8, {}},                       {-1, {}},
  };
  for (const auto& [language, rules] : steps) {
    Application::SetupVoiceLanguagePaths(language);
    EXPECT_EQ(Rules(), rules) << language;
  }
  EXPECT_EQ(Resolve("voice/v_0001.wav"), "voice/v_0001.wav");
  Application::SetupVoiceLanguagePaths(1);
  EXPECT_EQ(Resolve("voice/v_0001.wav"), "voice_en/v_0001.wav");

  ASSERT_EQ(engine->commands.size(), std::size(steps) + 1);
  for (const vrx::audio::AudioCommand* command : engine->commands) {
    EXPECT_EQ(command->group, vrx::audio::kCommandGroupSe);
    EXPECT_EQ(command->code, 31u);
    EXPECT_EQ(command->flags, 8u);
    EXPECT_EQ(test::AudioTestEngine::BlockOf<vrx::audio::UnloadSeDataBlock>(command).prefix, 'v');
  }

  // A refused command, or one with no engine or facade to go to, is freed (the sanitizer build's
  // leak check fails the program otherwise).
  engine->refuse = true;
  Application::SetupVoiceLanguagePaths(2);
  audio_.DestroyImpl();
  Application::SetupVoiceLanguagePaths(2);
  vrx::audio::Audio::SetInstance(nullptr);
  Application::SetupVoiceLanguagePaths(2);
  EXPECT_EQ(Rules(), (std::vector<std::string>{"voice/>voice_de/ 2 1"}));
}

TEST_F(LanguagePathsTest, MusicSetsAddTheirFolder) {
  const std::pair<int32_t, std::vector<std::string>> cases[] = {
      {0, {}}, {3, {}}, {-1, {}}, {1, {"bgm1/>bgm2/ 3 0"}}, {2, {"bgm1/>bgm3/ 3 0"}},
  };
  for (const auto& [set, rules] : cases) {
    paths_.RemoveReplacePathInfoByKey(vrx::FilePathManager::kKeyAll);
    Application::SetupMusicSetPaths(set);
    EXPECT_EQ(Rules(), rules) << set;
  }
}

// The lines as the music sees them: busy from a play until a stop; calls written as text.
class SwitchLines final : public tenvo::sound::MusicEngine {
 public:
  bool QueryLine(int32_t line, char (&name)[kNameSize], int32_t* position) const override {
    if (line < 0 || line >= 16 || !busy[line]) return false;
    std::snprintf(name, sizeof(name), "field");
    if (position != nullptr) *position = 7000;
    return true;
  }
  void PlayBgm(const vrx::audio::StreamPlayParam& p) override {
    calls.push_back("play " + std::to_string(p.line) + " @" + std::to_string(p.startPosition));
    busy[p.line] = true;
  }
  void PlayBgmMultiTrack(const vrx::audio::StreamPlayParam*, uint32_t) override {}
  void StopBgm(int32_t line, float fade) override {
    calls.push_back("stop " + std::to_string(line) + " " + std::to_string(fade).substr(0, 3));
    busy[line] = false;
  }
  void SetBgmVolume(int32_t, float, float) override {}
  bool busy[16] = {};
  std::vector<std::string> calls;
};

// Switching the soundtrack (the option row asks the save data, which reaches the application
// through the link it installs) while a piece plays restarts it from its position on the other
// bank, under the new folder, while the old lines fade out; switching back leaves no folder rule.
TEST_F(LanguagePathsTest, SwitchingTheMusicSetRestartsThePieceOnTheOtherBank) {
  const auto save = std::make_unique<tenvo::savedata::Manager>();
  tenvo::savedata::Manager::SetInstance(save.get());
  Application::InstallSaveSettingsLink();
  auto bgm = table_test::BuildSections<tenvo::datatable::BGMTable>(
      {{"", sizeof(tenvo::datatable::BGMTableData), {table_test::Row().I32(0, 5).Str(8, "bgm1/field")}, {}}});
  ASSERT_NE(bgm, nullptr);
  SwitchLines lines;
  tenvo::sound::Music music(&lines);
  music.SetTables(bgm.get(), nullptr);
  tenvo::sound::Music::SetInstance(&music);
  music.PlayBGM(5, 0.0f);
  lines.calls.clear();
  save->SetBgmSet(1);
  EXPECT_EQ(save->GetSystemData().Config().bgm_set, 1);
  EXPECT_EQ(Rules(), (std::vector<std::string>{"bgm1/>bgm2/ 3 0"}));
  EXPECT_EQ(Resolve("bgm1/field.wav"), "bgm2/field.wav");
  EXPECT_EQ(music.bank, 1u);
  EXPECT_EQ(lines.calls, (std::vector<std::string>{"stop 0 0.2", "stop 1 0.2", "stop 2 0.2", "play 3 @7000"}));
  save->SetBgmSet(0);
  EXPECT_EQ(save->GetSystemData().Config().bgm_set, 0);
  EXPECT_TRUE(Rules().empty());
  EXPECT_EQ(music.bank, 0u);
  tenvo::sound::Music::SetInstance(nullptr);
  Application::RemoveSaveSettingsLink();
  tenvo::savedata::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace application_settings_test
