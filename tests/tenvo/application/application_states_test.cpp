// The top-level states over the sample content: the start-up order of the managers' calls, the
// two-second wait before the logos, "system.InitGame", the resume paths, the in-game frame and a
// start-up stopped by missing tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "achievement/achievement_manager.h"
#include "activevoice/activevoice_manager.h"
#include "tenvo/support/application_fixture.h"
#include "application/application_boot_logos.h"
#include "chara/actor/chara_links.h"
#include "chara/model/chara_effect_controller.h"
#include "core/input/input.h"
#include "core/input/steam/input_steam.h"
#include "core/video/video_manager.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "shell/shell_loading_thread.h"
#include "campmenu/option/campmenu_option_menu.h"
#include "core/app/framework.h"
#include "platform/window/plat_window_record.h"
#include "title/title_lists.h"
#include "title/title_menu.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "platform/pad/plat_pad.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "tenvo/support/sample_content.h"
#include "minigame/minigame_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "notemenu/notemenu_quest_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "support/movie_test_player.h"
#include "support/output_capture.h"
#include "core/savedata/win32/savedata_accessor_win32.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_saveload_state.h"
#include "tools/save_slot_writer/save_slot_writer.h"
#include "tools/script_assembler/script_assembler.h"
#include "tools/table_writer/table_writer.h"

namespace application_states_test {
namespace {

using application_test::ApplicationTest;
using application_test::Names;
using tenvo::Application;

// Exact in binary, so that the elapsed time adds up without rounding.
constexpr float kFrame = 0.25f;
constexpr int32_t kKeyEscape = 27;

movie_test::FrameTexture g_movieFrame(64, 36);

// An attract movie that plays until the test stops it; the newest one opened is kept for the test.
class AttractMovie : public movie_test::Player {
 public:
  AttractMovie() {
    frame = &g_movieFrame;
    latest = this;
  }
  ~AttractMovie() override {
    if (latest == this) latest = nullptr;
  }
  bool Open(const char* path, uint32_t) override {
    opened = path;
    return true;
  }

  std::string opened;
  static AttractMovie* latest;
};
AttractMovie* AttractMovie::latest = nullptr;

class ApplicationStatesTest : public ApplicationTest {
 protected:
  // The sample tables, scripts and scenes as the build writes them beside the program: in the base
  // folders and the English ones, which the default text language reads.
  static void WriteSampleContent() {
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleContent(&error)) << error;
  }

  static void WriteScript(const std::string& name, const std::string& text) {
    tools::script::ScriptAssembler assembler;
    std::string error;
    ASSERT_TRUE(tools::script::AssembleText(text, &assembler, &error)) << error;
    tools::script::ScriptImage image;
    ASSERT_TRUE(assembler.Build(&image, &error)) << error;
    for (const char* folder : {"script/", "script_en/"}) {
      const std::filesystem::path path = folder + name;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.bytes.data()),
                                                   static_cast<std::streamsize>(image.bytes.size()));
    }
  }

  int32_t State() const { return application_->stateMachine.GetCurrentState(); }

  // One frame of the update; once the load state has queued its job, the frame after waits for
  // the loading thread to have run it, so that the test decides when the job is seen as done.
  void Frame(float dt = kFrame) {
    application_->Update(dt);
    states_.push_back(State());
    if (State() == Application::kStateLoad) {
      tenvo::LoadingThread* loading = tenvo::LoadingThread::GetInstance();
      for (int i = 0; i < 100000 && !loading->IsGroupDone(1); ++i) std::this_thread::yield();
    }
  }

  // The states visited, each once in order.
  std::vector<int32_t> Visited() const {
    std::vector<int32_t> visited;
    for (int32_t state : states_) {
      if (visited.empty() || visited.back() != state) visited.push_back(state);
    }
    return visited;
  }

  // "-resume_latest" up to the game, over the save folder as the desktop accessor keeps it: with
  // `saveFound` a sound save lies in slot 2, else the folder holds none.
  void RunResume(bool saveFound) {
    Construct();
    vrx::Array<vrx::String> words;
    words.PushBack(vrx::String("-resume_latest"));
    application_->ParseCommandLine(words);
    ASSERT_EQ(Start(), 0);
    RunUntil(Application::kStateLoad);
    tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
    ASSERT_NE(save, nullptr);
    if (saveFound) {
      auto image = std::make_unique<tenvo::savedata::GameSaveData>();
      image->Reset();
      image->kind = tenvo::savedata::GameSaveData::kKind;
      image->version = tenvo::savedata::GameSaveData::kVersion;
      image->counters[tenvo::savedata::kCounterMira] = 2222;
      std::strcpy(image->sceneName, "sample01");
      image->checksum = image->Checksum();
      const auto* bytes = reinterpret_cast<const uint8_t*>(image.get());
      const auto* accessor = static_cast<const vrx::savedata::AccessorWin32*>(save->GetAccessor());
      std::string error;
      ASSERT_TRUE(tools::save_slot::WriteSlot(
          accessor->GetSaveRoot().CStr(), "save002",
          tools::save_slot::WriteDataFile({bytes, bytes + sizeof *image}, tools::save_slot::DataKind::Zstd),
          tools::save_slot::WriteDetail({}), true, &error))
          << error;
    }
    // The search and the load run on the accessor's worker threads: frames go on until they end.
    for (int i = 0; i < 100000 && State() != Application::kStateGame; ++i) {
      Frame();
      std::this_thread::yield();
    }
    if (saveFound) {
      EXPECT_EQ(save->GetMira(), 2222u);
    }
  }

  // Runs frames until `state` or the frame budget ends.
  void RunUntil(int32_t state, int frames = 64) {
    for (int i = 0; i < frames && State() != state && application_->startupFailed.load() == 0; ++i) Frame();
  }

  // Runs frames until the title's backdrop map has loaded (the field's state 1) or the budget ends.
  // The map load's job is waited for like the load state's.
  void RunUntilTitleMap(int frames = 240) {
    const tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
    tenvo::LoadingThread* loading = tenvo::LoadingThread::GetInstance();
    for (int i = 0; i < frames && field->GetCurrentState() != tenvo::fieldmap::Manager::kStateTitle; ++i) {
      Frame();
      for (int j = 0; j < 100000 && !loading->IsGroupDone(1); ++j) std::this_thread::yield();
    }
  }

  // Frames until the title is in `state` (or gone, for -1), waiting for the loading thread and the
  // save accessor's workers between frames: the searches and loads run on the accessor's threads,
  // so the budget is wide.
  void RunTitleUntil(int32_t state, int frames = 100000) {
    tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
    tenvo::LoadingThread* loading = tenvo::LoadingThread::GetInstance();
    const auto reached = [&] {
      return state < 0 ? field->titleMenu == nullptr
                       : field->titleMenu != nullptr && field->titleMenu->stateMachine.GetCurrentState() == state;
    };
    for (int i = 0; i < frames && !reached(); ++i) {
      Frame();
      for (int j = 0; j < 100000 && !(loading->IsGroupDone(1) && loading->IsGroupDone(4)); ++j) {
        std::this_thread::yield();
      }
      std::this_thread::yield();
    }
  }

  // Frames until the field has loaded `map` and plays on it.
  void RunUntilFieldMap(const char* map, int frames = 2000) {
    tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
    tenvo::LoadingThread* loading = tenvo::LoadingThread::GetInstance();
    for (int i = 0; i < frames && !(std::strcmp(field->currentMapName.CStr(), map) == 0 &&
                                    field->GetCurrentState() == tenvo::fieldmap::Manager::kStateField);
         ++i) {
      Frame();
      for (int j = 0; j < 100000 && !loading->IsGroupDone(1); ++j) std::this_thread::yield();
      std::this_thread::yield();
    }
  }

  // The sample title table with its row naming `movie` as the attract movie after `idle` seconds.
  static void WriteTitleMovie(const char* movie, const char* idle) {
    std::ifstream in(std::string(tenvo_test::SampleTablesFolder()) + "/t_title.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("f32 48 30");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, std::string("f32 48 ") + idle + "\nstr 40 \"" + movie + "\"");
    std::ofstream("t_title_movie.txt") << text;
    for (const char* output : {"table/t_title.tbl", "table_en/t_title.tbl"}) {
      std::string error;
      ASSERT_TRUE(tools::table::WriteTableFile("t_title_movie.txt", output, {}, &error)) << error;
    }
  }

  // One frame with `code` held down or let go, stepped through the input as the framework does
  // before the update.
  void FrameWithKey(int32_t code, bool down) {
    auto* input = static_cast<vrx::InputSteam*>(vrx::Input::GetInstance());
    input->rawKeyDown[code] = down ? 1 : 0;
    input->Update(kFrame);
    Frame();
  }

  // The title up to its command list over the sample content, with the cursor on `command`; with
  // `movie` the title row names that attract movie after two seconds without input.
  void OpenTitleAt(int32_t command, const char* movie = nullptr) {
    ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
    if (movie != nullptr) {
      ASSERT_NO_FATAL_FAILURE(WriteTitleMovie(movie, "2"));
    }
    ASSERT_EQ(Start(), 0);
    RunUntil(Application::kStateGame);
    RunUntilTitleMap();
    RunTitleUntil(tenvo::title::Menu::kStateMain);
    title_ = tenvo::fieldmap::Manager::GetInstance()->titleMenu;
    ASSERT_NE(title_, nullptr);
    ASSERT_EQ(title_->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
    commands_ = title_->GetCommandList();
    ASSERT_NE(commands_, nullptr);
    for (int32_t i = 0; i < commands_->GetRowCount(); ++i) {
      if (static_cast<tenvo::title::TopMenu::Item*>(commands_->rows[i])->command == command) {
        commands_->SetCursorIndex(i, -1, false);
      }
    }
  }

  // Frames until the option menu the title opened runs its list.
  tenvo::campmenu::OptionMenu* RunTitleOptions() {
    RunTitleUntil(tenvo::title::Menu::kStateSystem);
    Frame();
    tenvo::campmenu::OptionMenu* options = title_->GetOptionMenu();
    for (int i = 0; options != nullptr && i < 200 &&
                    options->stateMachine.GetCurrentState() != tenvo::campmenu::OptionMenu::kStateRunning;
         ++i) {
      Frame();
    }
    return options;
  }

  // The data file of a sound save image holding `mira` on the map `scene`, as a save writes it.
  static std::vector<uint8_t> SaveImageData(const char* scene, uint32_t mira) {
    auto image = std::make_unique<tenvo::savedata::GameSaveData>();
    image->Reset();
    image->kind = tenvo::savedata::GameSaveData::kKind;
    image->version = tenvo::savedata::GameSaveData::kVersion;
    image->counters[tenvo::savedata::kCounterMira] = mira;
    std::strcpy(image->sceneName, scene);
    image->checksum = image->Checksum();
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.get());
    return tools::save_slot::WriteDataFile({bytes, bytes + sizeof *image}, tools::save_slot::DataKind::Zstd);
  }
  // A slot directory with `data` as its data file under the save data's accessor's root.
  static void WriteSaveSlot(const char* name, const std::vector<uint8_t>& data) {
    const auto* accessor =
        static_cast<const vrx::savedata::AccessorWin32*>(tenvo::savedata::Manager::GetInstance()->GetAccessor());
    std::string error;
    ASSERT_TRUE(tools::save_slot::WriteSlot(accessor->GetSaveRoot().CStr(), name, data,
                                            tools::save_slot::WriteDetail({}), true, &error))
        << error;
  }
  // From the title's command list on continue: decided, and yes to the question.
  void ContinueFromTitle(tenvo::title::Menu* title) {
    ASSERT_TRUE(title->GetCommandList()->Decide());
    RunTitleUntil(tenvo::title::Menu::kStateContinueAnswer);
    tenvo::ui::Menu* answer = tenvo::ui::Manager::GetInstance()->GetMenu(0);
    ASSERT_NE(answer, nullptr);
    answer->SetCursorIndex(0, -1, false);
    ASSERT_TRUE(answer->Decide());
  }

  tenvo::title::Menu* title_ = nullptr;
  tenvo::title::TopMenu* commands_ = nullptr;
  std::vector<int32_t> states_;
};

TEST_F(ApplicationStatesTest, StartUpRunsTheStatesInOrderOverTheSampleContent) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_EQ(Start(), 0);
  steps_.clear();
  test::OutputCapture output;
  float elapsedAtLogos = -1.0f;
  float fieldStepDuringLogos = -1.0f;
  // Kind, version and a matching checksum of the live and the retry image as the load state left
  // them.
  std::vector<bool> imagesAfterLoad;
  const auto newGameImage = [](const tenvo::savedata::GameSaveData& image) {
    return image.kind == 6 && image.version == 2 && image.checksum == image.Checksum();
  };
  for (int i = 0; i < 64 && State() != Application::kStateGame; ++i) {
    const bool logos = State() == Application::kStateLogo;
    const bool loading = State() == Application::kStateLoad;
    Frame();
    if (loading && State() != Application::kStateLoad) {
      tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
      // The live image's play time runs from the frame on; the rest is as the reset left it.
      const auto live = std::make_unique<tenvo::savedata::GameSaveData>();
      std::memcpy(static_cast<void*>(live.get()), &save->GetLiveImage(), sizeof *live);
      live->playTime = 0.0;
      imagesAfterLoad = {newGameImage(*live), newGameImage(save->GetRetryImage())};
    }
    if (logos && fieldStepDuringLogos < 0.0f) fieldStepDuringLogos = tenvo::fieldmap::Manager::GetInstance()->frameTime;
    if (State() == Application::kStateLogo && elapsedAtLogos < 0.0f) elapsedAtLogos = application_->elapsed;
  }
  // The field map steps behind the logos with the frame time.
  EXPECT_FLOAT_EQ(fieldStepDuringLogos, kFrame);
  EXPECT_EQ(Visited(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(imagesAfterLoad, (std::vector<bool>{true, true}));
  // The logos begin once two seconds have passed since the load state began, though the job
  // ended at once.
  EXPECT_EQ(elapsedAtLogos, 2.0f);

  // The managers' start-up calls in their order, "system.InitGame" last.
  const std::vector<std::string> calls = Names(steps_, true);
  const std::vector<std::string> expected = {
      "tenvo::savedata::Manager",        "tenvo::script::Manager::Initialize",
      "tenvo::datatable::Manager::Initialize", "tenvo::sound::Manager::Initialize",
      "tenvo::activevoice::Manager",
      "tenvo::fieldmap::Manager::Initialize", "tenvo::event::Manager", "tenvo::minimap::Manager",
      "tenvo::battle::Manager",
      "tenvo::item::Manager",            "tenvo::quest::Manager",
      "tenvo::achievement::Manager",     "tenvo::SpeedUpIndicator",
      "system.InitGame",
  };
  EXPECT_EQ(calls, expected);
  // The sample "system.InitGame" sets scenario flag 1; the sample tables all loaded.
  EXPECT_TRUE(tenvo::script::Manager::GetInstance()->GetScenarioFlag(1));
  EXPECT_NE(tenvo::datatable::Manager::GetInstance()->GetGraphicsPresetTable(), nullptr);
  // The achievement manager reads the quest records and hears of items and mira added.
  const tenvo::achievement::Manager* achievements = tenvo::achievement::Manager::GetInstance();
  ASSERT_NE(achievements, nullptr);
  ASSERT_NE(achievements->links.questBook, nullptr);
  EXPECT_EQ(achievements->links.questBook(), &tenvo::quest::Manager::GetInstance()->quests);
  EXPECT_NE(achievements->links.countEquippedInParty, nullptr);
  EXPECT_NE(tenvo::savedata::Manager::GetInstance()->achievementLink.itemAdded, nullptr);
  // The save-data manager holds the platform's accessor, set up and stepped every frame.
  const vrx::savedata::Accessor* accessor = tenvo::savedata::Manager::GetInstance()->GetAccessor();
  ASSERT_NE(accessor, nullptr);
  EXPECT_TRUE(accessor->IsIdle());
  EXPECT_EQ(application_->renderSuspended.load(), 0);
  // The sample scripts build the voice graph through the sound manager's hook; nothing is
  // refused.
  const std::string log = output.Debugger();
  EXPECT_EQ(log.find("不正"), std::string::npos) << log;
  EXPECT_EQ(log.find("ボイスハンドルが無効です"), std::string::npos) << log;
  EXPECT_EQ(output.Debugger().find("failed"), std::string::npos) << output.Debugger();
  // (The sample content has no images, models or UI layouts: those are missed, not the scripts
  // and tables.)
  EXPECT_EQ(output.Debugger().find("file not found: script"), std::string::npos) << output.Debugger();
  EXPECT_EQ(output.Debugger().find("file not found: table"), std::string::npos) << output.Debugger();

  // Shut-down joins the loading thread before the script manager goes.
  steps_.clear();
  Stop();
  const std::vector<std::string> gone = Names(steps_, false);
  const auto joined = std::find(gone.begin(), gone.end(), "tenvo::LoadingThread joined");
  const auto scripts = std::find(gone.begin(), gone.end(), "tenvo::script::Manager");
  ASSERT_NE(joined, gone.end());
  ASSERT_NE(scripts, gone.end());
  EXPECT_LT(joined, scripts);
  // The field HUD's minimap goes before the save data and unlinks itself from the field map.
  const auto minimapGone = std::find(gone.begin(), gone.end(), "tenvo::minimap::Manager");
  ASSERT_NE(minimapGone, gone.end());
  EXPECT_LT(minimapGone, std::find(gone.begin(), gone.end(), "tenvo::savedata::Manager"));
  // The active-voice manager goes right after the script manager.
  const auto voices = std::find(gone.begin(), gone.end(), "tenvo::activevoice::Manager");
  ASSERT_NE(voices, gone.end());
  EXPECT_EQ(voices, scripts + 1);
  // The quest manager goes after the save data and before the battle manager.
  const auto saves = std::find(gone.begin(), gone.end(), "tenvo::savedata::Manager");
  const auto quests = std::find(gone.begin(), gone.end(), "tenvo::quest::Manager");
  const auto battles = std::find(gone.begin(), gone.end(), "tenvo::battle::Manager");
  ASSERT_NE(quests, gone.end());
  EXPECT_LT(saves, quests);
  EXPECT_LT(quests, battles);
  EXPECT_EQ(tenvo::quest::Manager::GetInstance(), nullptr);
  // The item manager goes between the quest and the battle managers.
  const auto items = std::find(gone.begin(), gone.end(), "tenvo::item::Manager");
  EXPECT_LT(quests, items);
  EXPECT_LT(items, battles);
  EXPECT_EQ(tenvo::item::Manager::GetInstance(), nullptr);
  // The achievement manager goes between the quest and the item managers.
  const auto achievementsGone = std::find(gone.begin(), gone.end(), "tenvo::achievement::Manager");
  EXPECT_LT(quests, achievementsGone);
  EXPECT_LT(achievementsGone, items);
  EXPECT_EQ(tenvo::achievement::Manager::GetInstance(), nullptr);
}

TEST_F(ApplicationStatesTest, TheLogosEndInTheTitlesBackdropMapOfTheSampleContent) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  test::OutputCapture output;
  RunUntilTitleMap();
  EXPECT_EQ(field->GetCurrentState(), tenvo::fieldmap::Manager::kStateTitle);
  EXPECT_STREQ(field->currentMapName.CStr(), "title00");
  ASSERT_NE(field->titleMenu, nullptr);
  EXPECT_NE(field->titleMenu->GetRow(), nullptr);
  EXPECT_EQ(field->busy, 0u);
  EXPECT_EQ(field->mapScriptCount, 1u);
  EXPECT_NE(field->currentPlace, nullptr);
  // Every file and function the change reads is in the sample content.
  const std::string log = output.Debugger();
  const size_t end = log.find("Map Load End");
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_EQ(log.find("Map Load End", end + 1), std::string::npos) << log;
  EXPECT_LT(log.find("Map Load Request (title00)"), log.find("Scene Load Finish"));
  EXPECT_EQ(log.find("スクリプト関数名が不正"), std::string::npos) << log;
  EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
  EXPECT_EQ(log.find("地名が見つかりません"), std::string::npos) << log;
}

// The mixer stand-in records its voices for one test and forgets them after.
struct MixerRecording {
  MixerRecording() { plat::xaudio2::Environment::Get().SetRecording(true); }
  ~MixerRecording() {
    plat::xaudio2::Environment::Get().SetRecording(false);
    plat::xaudio2::Environment::Get().ClearRecords();
  }
};

// The sample "sound.Init" builds its submixes and reverb on the mixer stand-in and binds them to
// their buses (bus 0 the music's, which every piece plays into); run again, it rebuilds the graph on fresh handles without refusing a bus.
TEST_F(ApplicationStatesTest, TheSampleVoiceGraphIsBuiltAndCanBeBuiltAgain) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  const MixerRecording recording;
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  tenvo::sound::Manager* sounds = tenvo::sound::Manager::GetInstance();
  ASSERT_NE(sounds, nullptr);
  ASSERT_NE(sounds->callScript, nullptr);
  const auto submixes = [] {
    int count = 0;
    for (const plat::xaudio2::VoiceRecord& voice : plat::xaudio2::Environment::Get().GetVoices()) {
      count += voice.kind == plat::xaudio2::VoiceKind::Submix && voice.result == plat::xaudio2::kOk ? 1 : 0;
    }
    return count;
  };
  const int first = submixes();
  EXPECT_GE(first, 4);
  for (int32_t bus : {0, 59, 60, 61}) EXPECT_NE(sounds->GetBusVoice(bus), vrx::audio::kNoVoice) << bus;

  test::OutputCapture output;
  EXPECT_TRUE(sounds->callScript("sound.Init", nullptr, 0));
  EXPECT_GT(submixes(), first);
  for (int32_t bus : {0, 59, 60, 61}) EXPECT_NE(sounds->GetBusVoice(bus), vrx::audio::kNoVoice) << bus;
  const std::string log = output.Debugger();
  EXPECT_EQ(log.find("既に作成済みのボイスです"), std::string::npos) << log;
  EXPECT_EQ(log.find("ボイスハンドルが無効です"), std::string::npos) << log;
}

// The title's backdrop map asks for the sample active voice: its line pops up in the first window
// of the sample layout and its voice, read from the voice folder, reaches the mixer stand-in.
TEST_F(ApplicationStatesTest, TheSampleActiveVoiceShowsItsPopupAndPlaysItsVoice) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  const MixerRecording recording;
  ASSERT_EQ(Start(), 0);
  test::OutputCapture output;
  RunUntil(Application::kStateGame);
  const tenvo::activevoice::Manager* voices = tenvo::activevoice::Manager::GetInstance();
  ASSERT_NE(voices, nullptr);
  ASSERT_NE(voices->GetLayout(), nullptr);
  tenvo::LoadingThread* loading = tenvo::LoadingThread::GetInstance();
  for (int i = 0; i < 240 && voices->GetState() != tenvo::activevoice::Manager::kPlay; ++i) {
    Frame();
    for (int j = 0; j < 100000 && !loading->IsGroupDone(1); ++j) std::this_thread::yield();
  }
  ASSERT_EQ(voices->GetState(), tenvo::activevoice::Manager::kPlay);
  const tenvo::activevoice::Manager::Popup& popup = voices->GetPopup(0);
  ASSERT_NE(popup.window, nullptr);
  EXPECT_FALSE(popup.window->IsHidden());
  ASSERT_NE(popup.text, nullptr);
  EXPECT_STREQ(popup.text->text.CStr(), "Hm, the meadow smells of rain.\nLet's keep going.");
  // The engine's threads read the voice and give it a source voice of its own format (the sample
  // voice is the content's only mono 22050 Hz sound).
  const auto voiced = [] {
    for (const plat::xaudio2::VoiceRecord& voice : plat::xaudio2::Environment::Get().GetVoices()) {
      if (voice.kind == plat::xaudio2::VoiceKind::Source && voice.channels == 1 && voice.sampleRate == 22050 &&
          voice.result == plat::xaudio2::kOk) {
        return true;
      }
    }
    return false;
  };
  for (int i = 0; i < 60 && !voiced(); ++i) {
    Frame();
    for (int j = 0; j < 100000 && !voiced(); ++j) std::this_thread::yield();
  }
  EXPECT_TRUE(voiced());
  EXPECT_EQ(output.Debugger().find("sample_voice.wav"), std::string::npos) << output.Debugger();
}

TEST_F(ApplicationStatesTest, AMissingInitGameIsLoggedAndStartUpGoesOn) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_NO_FATAL_FAILURE(WriteScript("scena/system.dat", "function Other\n  return\n"));
  ASSERT_EQ(Start(), 0);
  test::OutputCapture output;
  RunUntil(Application::kStateGame);
  EXPECT_EQ(Visited(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_NE(output.Debugger().find("スクリプト関数名が不正 (system.InitGame)"), std::string::npos);
  EXPECT_FALSE(tenvo::script::Manager::GetInstance()->GetScenarioFlag(1));
}

TEST_F(ApplicationStatesTest, MissingTablesStopStartUpAndEndTheProgram) {
  ASSERT_EQ(Start(), 0);
  test::OutputCapture output;
  RunUntil(Application::kStateGame, 8);
  EXPECT_EQ(application_->startupFailed.load(), 1);
  EXPECT_EQ(State(), Application::kStateLoad);
  EXPECT_NE(output.Debugger().find("tenvo::datatable::Manager::Initialize failed, start-up stopped"),
            std::string::npos);
  // Further frames change nothing; the main thread's next frame asks the program to end.
  Frame();
  EXPECT_EQ(State(), Application::kStateLoad);
  application_->PreUpdate(kFrame);
  application_->PreUpdate(kFrame);
  plat::window::Message message;
  int quits = 0;
  while (plat::window::PeekMessage(&message, plat::window::kPeekRemove)) {
    if (message.message != plat::window::kMessageQuit) continue;
    ++quits;
    EXPECT_EQ(message.wParam, 1u);
  }
  EXPECT_EQ(quits, 1);
}

// "-resume_latest": the newest save is searched for and loaded.

TEST_F(ApplicationStatesTest, ResumeLatestWithoutASaveShowsTheLogos) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_NO_FATAL_FAILURE(RunResume(false));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{0, 1, 2, 5, 3, 4}));
  EXPECT_FALSE(application_->resumeLatest);
}

TEST_F(ApplicationStatesTest, ResumeLatestWithASaveStartsFromIt) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_NO_FATAL_FAILURE(RunResume(true));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{0, 1, 2, 5, 6, 4}));
}

// An effect instance that records its steps.
class StepLog : public vrx::vfx::Instance {
 public:
  bool Update(float dt, bool normal) override {
    steps.push_back(normal ? dt : -dt);
    return true;
  }
  void UpdatePaused() override { steps.push_back(0.0f); }
  std::vector<float> steps;
};

TEST_F(ApplicationStatesTest, TheGameFrameScalesTheStepsUnlessTimeIsPaused) {
  ASSERT_EQ(Start(), 0);
  application_->stateMachine.Reset(Application::kStateGame);
  application_->timeScaleTweens[0].Start(0.5f, 0.0f, 0);
  application_->timeScaleTweens[1].Start(0.25f, 0.0f, 0);
  application_->timeScaleTweens[0].Start(1.0f, 1.0f, 0);  // runs from 0.5 to 1.0 over a second
  StepLog effect;
  effect.startTime = 0.05f;
  vrx::vfx::Manager::GetInstance()->AddInstance(&effect);
  // The field monsters' frame time is 1 until the first in-game frame.
  EXPECT_EQ(application_->gameFrameTime, 1.0f);

  Frame();
  const float* context = application_->updateContext.steps;
  EXPECT_EQ(context[0], kFrame);
  EXPECT_EQ(context[1], kFrame);
  EXPECT_EQ(context[2], kFrame * 0.5f * 0.25f);
  EXPECT_EQ(context[3], kFrame * 0.5f);
  EXPECT_EQ(context[4], kFrame * 0.25f);
  EXPECT_EQ(application_->scaledFrameTime, kFrame);
  EXPECT_EQ(application_->gameFrameTime, kFrame);
  ASSERT_NE(tenvo::chara::GetGameLink().frameTime, nullptr);
  EXPECT_EQ(tenvo::chara::GetGameLink().frameTime(), kFrame);
  // The tweens moved by the frame; the effect caught up with two whole 1/30 s steps first.
  EXPECT_EQ(application_->timeScaleTweens[0].current, 0.625f);
  EXPECT_EQ(effect.steps, (std::vector<float>{-1.0f / 30.0f, -1.0f / 30.0f, kFrame}));

  // Pause flag 0x01: the three scaled steps are the game step, the tweens stand still; an
  // override multiplies them but not the game step.
  application_->SetPause(Application::kPauseTime, 0);
  application_->timeScaleOverride[2] = 2.0f;
  Frame();
  EXPECT_EQ(context[0], kFrame);
  EXPECT_EQ(context[2], 2.0f * kFrame);
  EXPECT_EQ(context[3], 2.0f * kFrame);
  EXPECT_EQ(context[4], 2.0f * kFrame);
  EXPECT_EQ(application_->timeScaleTweens[0].current, 0.625f);
  vrx::vfx::Manager::GetInstance()->RemoveInstance(&effect);
  EXPECT_EQ(tenvo::script::Manager::GetInstance()->application.gameTimeStep, &application_->scaledFrameTime);
}

TEST_F(ApplicationStatesTest, ALanguageChangeReloadsTheTablesFromItsFolder) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  const tenvo::datatable::Manager* tables = tenvo::datatable::Manager::GetInstance();
  ASSERT_NE(tables->GetGraphicsPresetTable(), nullptr);
  // The German folder holds every table but the graphics presets.
  std::filesystem::copy("table_en", "table_de");
  const std::string presets = tenvo::datatable::Manager::GetStartupPath(tenvo::datatable::kHolderGraphicsPreset);
  ASSERT_TRUE(std::filesystem::remove("table_de/" + presets.substr(presets.find('/') + 1)));

  test::OutputCapture output;
  Application::SetupLanguagePaths(2);
  EXPECT_EQ(tables->GetGraphicsPresetTable(), nullptr);
  EXPECT_NE(tables->GetTipsTable(), nullptr);
  Application::SetupLanguagePaths(1);
  EXPECT_NE(tables->GetGraphicsPresetTable(), nullptr);
}

TEST_F(ApplicationStatesTest, PauseFlag0x10HoldsTheNamedScriptThreads) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  // Waits a tenth of a second, then ends.
  ASSERT_NO_FATAL_FAILURE(WriteScript("scena/wait.dat", "function Main\n  push 0.1\n  command 0 6 1\n"
                                                        "  drop_values 1\n  return\n"));
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  ASSERT_EQ(State(), Application::kStateGame);
  // The title map's change lifts the pause when it cleans the scene up: the test pauses after it.
  RunUntilTitleMap();
  ASSERT_EQ(tenvo::fieldmap::Manager::GetInstance()->GetCurrentState(), tenvo::fieldmap::Manager::kStateTitle);
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  vrx::script::Script* script = scripts->LoadScript("scena/wait", tenvo::script::kOwnerKeyAny, 0, false);
  ASSERT_NE(script, nullptr);
  ASSERT_TRUE(scripts->RunOnThread(0xF0, script, "Main", nullptr, nullptr, nullptr, 0));
  const tenvo::script::Thread* thread = scripts->GetNamedThread(0);
  application_->SetPause(Application::kPauseScripts, 0);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_NE(thread->GetRunState(), 0u);
  application_->SetPause(0, 0);
  Frame();
  Frame();
  EXPECT_EQ(thread->GetRunState(), 0u);
}

TEST_F(ApplicationStatesTest, TheLoadStateAppliesTheGraphicsOptionsAndTheirRenderingScale) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  // The settings file is read once, as the application is made, from its user folder.
  const std::filesystem::path path = folder_.Join("Vesmar/Quellmarch/setting.json");
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << R"({"Graphics2": {"rendering_scale": 0, "anti_aliasing": 3, "lod_distance": 2}})";
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateInitGame);
  ASSERT_EQ(State(), Application::kStateInitGame);
  const tenvo::graphics::RenderQuality& quality = application_->renderQuality[0];
  EXPECT_FLOAT_EQ(quality.renderingScale, 0.5f);
  EXPECT_FLOAT_EQ(quality.lodScale, 3.0f);
  EXPECT_TRUE(quality.smaa && quality.taa && !quality.fxaa);
  // Half the window's size is the base and the current render size.
  EXPECT_EQ(application_->baseRenderWidth, application_->windowWidth / 2);
  EXPECT_EQ(application_->baseRenderHeight, application_->windowHeight / 2);
  EXPECT_EQ(application_->renderWidth, application_->windowWidth / 2);
  EXPECT_EQ(application_->renderHeight, application_->windowHeight / 2);
}

TEST_F(ApplicationStatesTest, TheTitleStartsANewGameOnNormalThatPlaysOnTheFirstMap) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  RunUntilTitleMap();
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field->titleMenu, nullptr);
  RunTitleUntil(tenvo::title::Menu::kStateMain);
  tenvo::title::Menu* title = field->titleMenu;
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
  ASSERT_NE(title->GetLayout(), nullptr);
  EXPECT_TRUE(title->GetLayout()->visible);
  EXPECT_TRUE(title->IsMusicStarted());
  // Without a save the list starts on new game.
  ASSERT_NE(title->GetCommandList(), nullptr);
  ASSERT_TRUE(title->GetCommandList()->Decide());
  RunTitleUntil(tenvo::title::Menu::kStateDifficultySelect);
  ASSERT_EQ(title->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateDifficultySelect);
  Frame();
  ASSERT_TRUE(title->GetDifficultyList()->Decide());
  RunTitleUntil(-1);
  ASSERT_EQ(field->titleMenu, nullptr);
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  EXPECT_EQ(scripts->globalWork[10], 0x40000002u);
  EXPECT_TRUE(scripts->GetScenarioFlag(302));
  RunUntilFieldMap("sample01");
  EXPECT_STREQ(field->currentMapName.CStr(), "sample01");
  EXPECT_EQ(field->GetCurrentState(), tenvo::fieldmap::Manager::kStateField);
  EXPECT_NE(field->parties[field->partyIndex].count, 0u);
}

TEST_F(ApplicationStatesTest, TheTitleContinuesFromTheNewestSaveOnItsMap) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  ASSERT_NO_FATAL_FAILURE(WriteSaveSlot("save004", SaveImageData("sample02", 3333)));
  RunUntilTitleMap();
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  RunTitleUntil(tenvo::title::Menu::kStateMain);
  tenvo::title::Menu* title = field->titleMenu;
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
  EXPECT_EQ(save->saveLoad.foundSlot, 4);
  // The newest save puts the cursor on continue; the question's yes loads it.
  ASSERT_NO_FATAL_FAILURE(ContinueFromTitle(title));
  RunTitleUntil(-1);
  ASSERT_EQ(field->titleMenu, nullptr);
  EXPECT_EQ(save->GetMira(), 3333u);
  RunUntilFieldMap("sample02");
  EXPECT_STREQ(field->currentMapName.CStr(), "sample02");
}

// A continue the save flow refuses (a damaged slot, a slot whose image names a map the content
// has not, or none) shows the refused-load text and leaves the title where it was, with the live
// image untouched; after each the next slot is tried.
TEST_F(ApplicationStatesTest, ARefusedContinueShowsItsTextAndTheTitleStays) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  ASSERT_NO_FATAL_FAILURE(WriteSaveSlot(
      "save000", tools::save_slot::WriteDataFile(std::vector<uint8_t>(4096, 0x5A), tools::save_slot::DataKind::Random)));
  RunUntilTitleMap();
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  RunTitleUntil(tenvo::title::Menu::kStateMain);
  tenvo::title::Menu* title = field->titleMenu;
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(save->saveLoad.foundSlot, 0);
  const std::string refused =
      tenvo::datatable::Manager::FindText(vrx::ComputeNameHash(tenvo::savedata::kTextSaveDataIncorrect));
  ASSERT_NE(refused, "");
  const std::vector<uint8_t> live(save->GetPlayData(), save->GetPlayData() + tenvo::savedata::GameSaveData::kSize);
  for (const char* slot : {"damaged", "nosuchmap", ""}) {
    SCOPED_TRACE(slot);
    if (std::strcmp(slot, "damaged") != 0) {
      ASSERT_NO_FATAL_FAILURE(WriteSaveSlot("save000", SaveImageData(slot, 4444)));
    }
    ASSERT_NO_FATAL_FAILURE(ContinueFromTitle(title));
    tenvo::ui::Message* message = nullptr;
    for (int i = 0; i < 5000 && message == nullptr; ++i) {
      Frame();
      std::this_thread::yield();
      tenvo::ui::Message* found = tenvo::ui::Manager::GetInstance()->FindMessage();
      if (found != nullptr && found->IsOpen() && std::string(found->GetText()) == refused) message = found;
    }
    ASSERT_NE(message, nullptr);
    message->Close();
    RunTitleUntil(tenvo::title::Menu::kStateMain);
    EXPECT_EQ(field->titleMenu, title);
    EXPECT_EQ(title->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
    EXPECT_EQ(save->saveLoad.lastResult, tenvo::savedata::SaveLoadState::kResultLoadFailed);
    // The live image as it was, but for the play time that runs on.
    std::vector<uint8_t> now(save->GetPlayData(), save->GetPlayData() + live.size());
    const size_t clock = offsetof(tenvo::savedata::GameSaveData, playTime);
    std::memcpy(now.data() + clock, live.data() + clock, sizeof(double));
    EXPECT_EQ(now, live);
    EXPECT_EQ(save->GetMira(), 0u);
  }
}

// With a file where the settings folder belongs, the settings cannot be written: one line says so
// over the start-up and 1,200 frames of the title, which is reached and played on the defaults.
TEST_F(ApplicationStatesTest, AnUnwritableSettingsFolderIsToldOnceAndTheTitleIsReached) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  Construct();
  vrx::String root;
  application_->GetSaveFolderPath(root, nullptr);
  std::filesystem::create_directories(std::filesystem::path(root.CStr()) / "savedata");
  std::ofstream(std::filesystem::path(root.CStr()) / "savedata" / "sdmem000") << "not a folder";
  test::OutputCapture capture;
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  RunUntilTitleMap();
  RunTitleUntil(tenvo::title::Menu::kStateMain);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field->titleMenu, nullptr);
  ASSERT_EQ(field->titleMenu->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  // A change of the settings is tried once more, and still told only once.
  save->GetSystemData().Config().bgm_volume = 3;
  save->systemDataDirty = true;
  for (int i = 0; i < 1200; ++i) Frame(1.0f / 60.0f);
  EXPECT_TRUE(save->saveLoad.settingsUnwritable);
  const std::string log = capture.Debugger();
  const std::string told = "the settings could not be written";
  const size_t at = log.find(told);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(told, at + 1), std::string::npos) << log;
  EXPECT_NE(log.find("sdmem000/: a file stands in place of the folder", at), std::string::npos) << log;
  EXPECT_EQ(field->titleMenu->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
}

// The autosave waits while the field runs something in place of free play: a mini-game, or a
// menu that has not finished.
TEST_F(ApplicationStatesTest, TheAutosaveWaitsForTheFieldsMiniGameAndMenus) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleContent());
  ASSERT_EQ(Start(), 0);
  RunUntil(Application::kStateGame);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->minigames, nullptr);
  ASSERT_NE(tenvo::savedata::SaveLoadState::link.autoSaveAllowed, nullptr);
  const auto allowed = [] { return tenvo::savedata::SaveLoadState::link.autoSaveAllowed(); };
  field->busy = 0;
  EXPECT_TRUE(allowed());
  field->minigames->stateMachine.stack[0].current = tenvo::minigame::Manager::kStateRun;
  EXPECT_FALSE(allowed());
  field->minigames->stateMachine.stack[0].current = tenvo::minigame::Manager::kStateNone;
  tenvo::notemenu::NoteMenu notebook(tenvo::notemenu::NoteMenu::kTypeMain, tenvo::notemenu::NoteMenu::kNoPage);
  field->noteMenu = &notebook;
  EXPECT_FALSE(allowed());
  field->noteMenu = nullptr;
  EXPECT_TRUE(allowed());
}

TEST_F(ApplicationStatesTest, TheTitlesExitMarksTheProgramQuittingAndClosesTheWindowEveryStep) {
  ASSERT_NO_FATAL_FAILURE(OpenTitleAt(tenvo::title::TopMenu::kExit));
  const plat::window::WindowRecord* window = plat::window::FindWindowRecord(application_->window);
  ASSERT_NE(window, nullptr);
  const auto closes = [window] {
    return std::count_if(window->posted.begin(), window->posted.end(), [](const plat::window::PostedMessage& m) {
      return m.message == plat::window::kMessageClose;
    });
  };
  const auto before = closes();
  ASSERT_TRUE(commands_->Decide());
  // The command list's decision, then the exit state's first step.
  Frame();
  Frame();
  EXPECT_TRUE(application_->quitting.load());
  vrx::Input* input = vrx::Input::GetInstance();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->keyboardMouseEnabled, 0);
  application_->PreUpdate(kFrame);
  EXPECT_EQ(input->keyboardMouseEnabled, 0);
  EXPECT_TRUE(vrx::Framework::GetInstance()->runInBackground.load());
  // The decide sound has no file in the sample content: once the engine (on its own thread) has
  // forgotten it, the close goes out with every step.
  for (int i = 0; i < 120 && closes() - before < 2; ++i) Frame();
  EXPECT_GE(closes() - before, 2);
  const auto counted = closes();
  Frame();
  EXPECT_EQ(closes(), counted + 1);
}

TEST_F(ApplicationStatesTest, TheTitlesOptionsRunAsARootAndLeaveToTheCommandList) {
  ASSERT_NO_FATAL_FAILURE(OpenTitleAt(tenvo::title::TopMenu::kSystem));
  // The sample row names no attract movie: its idle timer never runs.
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_EQ(title_->GetIdleTime(), 0.0f);
  ASSERT_TRUE(commands_->Decide());
  tenvo::campmenu::OptionMenu* options = RunTitleOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetOpenedFromTitle(), 1);
  EXPECT_STREQ(options->GetIntroClip(), "in");
  EXPECT_STREQ(options->GetOutroClip(), "out");
  ASSERT_EQ(options->stateMachine.GetCurrentState(), tenvo::campmenu::OptionMenu::kStateRunning);
  options->Close();
  RunTitleUntil(tenvo::title::Menu::kStateMain, 200);
  EXPECT_EQ(title_->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
  EXPECT_EQ(title_->GetOptionMenu(), nullptr);
  EXPECT_TRUE(commands_->inputEnabled);
}

TEST_F(ApplicationStatesTest, ALanguageChangedInTheTitlesOptionsReloadsAndKeepsTheTitlesRowAndMusic) {
  ASSERT_NO_FATAL_FAILURE(OpenTitleAt(tenvo::title::TopMenu::kSystem));
  tenvo::title::Menu* title = title_;
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  const uint16_t key = title->GetRow()->key;
  ASSERT_TRUE(commands_->Decide());
  tenvo::campmenu::OptionMenu* options = RunTitleOptions();
  ASSERT_NE(options, nullptr);
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  const int32_t language = title->GetTextLanguage();
  // Japanese reads the base folders, which the sample content fills as it does the English ones.
  save->GetSystemData().Config().text_language = static_cast<uint8_t>(language == 0 ? 1 : 0);
  options->Close();
  std::vector<int32_t> visited;
  for (int i = 0; i < 100000 && field->titleMenu != nullptr &&
                  !(visited.size() > 2 && field->titleMenu->stateMachine.GetCurrentState() == tenvo::title::Menu::kStateMain);
       ++i) {
    Frame();
    // A pushed level reads -1 until it first runs, and the level below shows its old state until
    // its request is taken: only the states entered count.
    const int32_t state = field->titleMenu != nullptr ? field->titleMenu->stateMachine.GetCurrentState() : -1;
    if (state >= 0 && std::find(visited.begin(), visited.end(), state) == visited.end()) visited.push_back(state);
    std::this_thread::yield();
  }
  ASSERT_EQ(field->titleMenu, title);
  EXPECT_EQ(title->stateMachine.GetCurrentState(), tenvo::title::Menu::kStateMain);
  const std::vector<int32_t> expected = {tenvo::title::Menu::kStateSystem, tenvo::title::Menu::kStateLanguageFadeOut,
                                         tenvo::title::Menu::kStateLanguageReload, tenvo::title::Menu::kStateLoad};
  ASSERT_GE(visited.size(), expected.size());
  EXPECT_EQ(std::vector<int32_t>(visited.begin(), visited.begin() + 4), expected);
  EXPECT_EQ(title->GetTextLanguage(), save->GetSystemData().Config().text_language);
  ASSERT_NE(title->GetRow(), nullptr);
  EXPECT_EQ(title->GetRow()->key, key);
  EXPECT_NE(title->GetLayout(), nullptr);
  EXPECT_TRUE(title->IsMusicStarted());
}

// The attract movie: two seconds on the command list without input fade the title out and play
// the row's movie full screen; once it ends, or the player skips it, the title ends with the movie
// result and the field starts it again on its command list. A key pressed meanwhile restarts the
// wait.
TEST_F(ApplicationStatesTest, TheTitlesAttractMoviePlaysAfterTheIdleTimeAndTheTitleComesBack) {
  using tenvo::title::Menu;
  ASSERT_NO_FATAL_FAILURE(OpenTitleAt(tenvo::title::TopMenu::kNewGame, "title_demo"));
  // Installed after the boot logos, whose movies are not waited for here.
  vrx::video::Manager::GetInstance()->SetPlayerCreator([]() -> vrx::video::Player* { return new AttractMovie(); });
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  const tenvo::ui::Manager* gameUi = tenvo::ui::Manager::GetInstance();
  ASSERT_NE(gameUi, nullptr);
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "ended");
    Menu* title = field->titleMenu;
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->stateMachine.GetCurrentState(), Menu::kStateMain);
    ASSERT_NE(title->GetRow(), nullptr);
    EXPECT_STREQ(title->GetRow()->movie, "title_demo");
    const float idle = title->GetIdleTime();
    for (int i = 0; i < 6; ++i) FrameWithKey(kKeyEscape, false);
    EXPECT_FLOAT_EQ(title->GetIdleTime(), idle + 1.5f);
    FrameWithKey(kKeyEscape, true);
    EXPECT_EQ(title->GetIdleTime(), 0.0f);
    // The let-go frame still reads the key; the next one is idle.
    FrameWithKey(kKeyEscape, false);
    FrameWithKey(kKeyEscape, false);
    EXPECT_FLOAT_EQ(title->GetIdleTime(), kFrame);
    // Over two seconds since the list came up, but under two since the key: still on the list.
    for (int i = 0; i < 6; ++i) FrameWithKey(kKeyEscape, false);
    EXPECT_EQ(title->stateMachine.GetCurrentState(), Menu::kStateMain);
    EXPECT_LE(title->GetIdleTime(), 2.0f);
    for (int i = 0; i < 4 && title->stateMachine.GetCurrentState() == Menu::kStateMain; ++i) {
      FrameWithKey(kKeyEscape, false);
    }
    ASSERT_EQ(title->stateMachine.GetCurrentState(), Menu::kStateDemoFadeOut);
    RunTitleUntil(Menu::kStateDemoMovie, 40);
    ASSERT_EQ(title->stateMachine.GetCurrentState(), Menu::kStateDemoMovie);
    Frame();
    AttractMovie* movie = AttractMovie::latest;
    ASSERT_NE(movie, nullptr);
    EXPECT_NE(movie->opened.find("/webm/title_demo.webm"), std::string::npos) << movie->opened;
    EXPECT_TRUE(movie->playing);
    ASSERT_GE(title->GetMovieHandle(), 0);
    EXPECT_EQ(gameUi->GetMovieHandle(), title->GetMovieHandle());
    ASSERT_NE(title->GetLayout(), nullptr);
    EXPECT_FALSE(title->GetLayout()->visible);
    // The movie keeps the title waiting while it plays.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(title->stateMachine.GetCurrentState(), Menu::kStateDemoMovie);
    if (skip) {
      FrameWithKey(kKeyEscape, true);
      FrameWithKey(kKeyEscape, false);
      FrameWithKey(kKeyEscape, false);
    } else {
      movie->playing = false;
    }
    for (int i = 0; i < 100 && title->stateMachine.GetCurrentState() == Menu::kStateDemoMovie; ++i) Frame();
    ASSERT_EQ(field->titleMenu, title);
    EXPECT_EQ(title->GetResult(), Menu::kResultMovie);
    EXPECT_EQ(gameUi->IsMovieSkipped(), skip);
    // The field ends this title and makes the next one, which starts below the command list.
    for (int i = 0; i < 400 && field->titleMenu != nullptr &&
                    field->titleMenu->stateMachine.GetCurrentState() >= Menu::kStateMain;
         ++i) {
      Frame();
    }
    ASSERT_TRUE(field->titleMenu == nullptr || field->titleMenu->stateMachine.GetCurrentState() < Menu::kStateMain);
    RunTitleUntil(Menu::kStateMain);
    ASSERT_NE(field->titleMenu, nullptr);
    EXPECT_EQ(field->titleMenu->stateMachine.GetCurrentState(), Menu::kStateMain);
    EXPECT_STREQ(field->currentMapName.CStr(), "title00");
    EXPECT_EQ(gameUi->GetMovieHandle(), -1);
  }
}

// A window resized while the title's options are open places the logo effect again at the
// layout's point for the new screen, keeping the rotation it had; frames without a resize leave it
// where it is.
TEST_F(ApplicationStatesTest, AWindowResizedUnderTheTitlesOptionsPlacesTheLogoAgainKeepingItsRotation) {
  using tenvo::title::Menu;
  ASSERT_NO_FATAL_FAILURE(OpenTitleAt(tenvo::title::TopMenu::kSystem));
  ASSERT_TRUE(commands_->Decide());
  ASSERT_NE(RunTitleOptions(), nullptr);
  tenvo::EffectController* effects = tenvo::fieldmap::Manager::GetInstance()->effects;
  ASSERT_NE(effects, nullptr);
  const int32_t slot = title_->GetLogoEffectSlot();
  ASSERT_NE(slot, -1);
  const vmath::Quat turned = vmath::Quat::RotationZ(0.5f);
  ASSERT_TRUE(effects->SetTransform(slot, vmath::Vector3(5.0f, 5.0f, 5.0f), turned, vmath::Vector3(1.0f), nullptr,
                                    nullptr, 3, true));
  Frame();
  const tenvo::EffectController::Instance* logo = effects->FindInstance(slot);
  ASSERT_NE(logo, nullptr);
  EXPECT_FLOAT_EQ(logo->transform.position.x, 5.0f);

  const uint32_t oldWidth = application_->width;
  const uint32_t oldHeight = application_->height;
  ASSERT_TRUE(application_->OnResize(1024, 768));
  ASSERT_TRUE(application_->width != oldWidth || application_->height != oldHeight);
  Frame();
  ASSERT_EQ(title_->stateMachine.GetCurrentState(), Menu::kStateSystem);
  float position[3] = {};
  float scale = 0.0f;
  // The sample layout's "logo_effect_point" stands at (960, 300); the layout takes the new screen's
  // aspect (1920 x 1200 on 16:10).
  const vrx::ui::Layout* layout = title_->GetLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_NE(layout->height, 1080);
  Menu::ComputeLogoTransform(960.0f, 300.0f, static_cast<float>(layout->width), static_cast<float>(layout->height),
                             static_cast<float>(application_->width), static_cast<float>(application_->height),
                             position, &scale);
  logo = effects->FindInstance(slot);
  ASSERT_NE(logo, nullptr);
  EXPECT_NEAR(logo->transform.position.x, position[0], 1e-4f);
  EXPECT_NEAR(logo->transform.position.y, position[1], 1e-4f);
  EXPECT_NEAR(logo->transform.position.z, position[2], 1e-4f);
  EXPECT_NEAR(logo->transform.scale.x, scale, 1e-5f);
  EXPECT_NEAR(logo->transform.rotation.z, turned.z, 1e-5f);
  EXPECT_NEAR(logo->transform.rotation.w, turned.w, 1e-5f);
}

}  // namespace
}  // namespace application_states_test
