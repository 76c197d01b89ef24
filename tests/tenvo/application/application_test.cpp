/*
 * Runs the application through construction, start-up and shut-down and checks what each phase
 * leaves behind. Start returns 0 on success and makes the manager singletons, which the tests then
 * reach through GetInstance to see that the links between them lead back to the application's own
 * fields. Creation and destruction are recorded in steps_, so order can be compared as a list of
 * names. Files matter by phase: packs have to exist before Construct, cursor files before Start.
 * The gamma, layer and cursor file tests need no application object and use plain TEST.
 */
#include "application/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battleflow/turn/battleflow_skip_stage.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/app/main_win32.h"
#include "core/scene/scene_actor.h"
#include "core/vfx/vfx_manager.h"
#include "tenvo/support/application_fixture.h"
#include "tenvo/support/sample_content.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/text/datatable_tips.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_deferred_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "application/application_now_loading.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/plat_folder.h"
#include "platform/display/plat_display.h"
#include "platform/store/plat_store.h"
#include "platform/window/plat_cursor.h"
#include "platform/window/plat_message_queue.h"
#include "platform/window/plat_window.h"
#include "platform/window/plat_window_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tests/platform/environment_override.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/tool_text.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/pack_writer/pack_writer.h"
#include "tools/table_writer/table_writer.h"
#include "ui/manager/ui_manager.h"

namespace application_test {
namespace {

using tenvo::Application;

// A cursor file with one image of `imageBytes` bytes; `count` images announced.
std::string CursorFile(uint16_t count, uint32_t imageBytes, uint32_t offset) {
  // A cursor file is a 6-byte header, then one 16-byte entry per image, so with one entry the
  // image data begins at 22. CursorFile(1, 8, 22) is therefore a well-formed file of 30 bytes.
  std::string bytes(6 + 16, '\0');
  // Type 2 marks a cursor; 1 would be an icon.
  bytes[2] = 2;
  bytes[4] = static_cast<char>(count);
  // Within the entry the image size sits at byte 8 and the image offset at byte 12. Both are
  // written unchecked, so a caller can announce values the file does not honour.
  std::memcpy(&bytes[6 + 8], &imageBytes, 4);
  std::memcpy(&bytes[6 + 12], &offset, 4);
  bytes.append(imageBytes, '\x11');
  return bytes;
}

// An existing file is replaced. The stream is a temporary that closes at the end of its statement,
// so the bytes can be read back as soon as this returns.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A table file of one section of the rows.
void WriteTableFile(const std::string& path, const char* section, uint32_t rowSize,
                    const std::vector<tools::table::Row>& rows) {
  std::vector<uint8_t> bytes;
  std::string error;
  // A failed ASSERT returns from this helper alone; callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE so that the test stops too.
  ASSERT_TRUE(tools::table::WriteTable({{section, rowSize, rows, {}}}, &bytes, &error, {})) << error;
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST_F(ApplicationTest, StartUpCreatesTheManagersInOrderAndShutDownDestroysThemInItsOrder) {
  ASSERT_EQ(Start(), 0);
  // The order is part of the contract: a manager moved in start-up has to be moved here as well.
  const std::vector<std::string> created = {
      "field actor type",        "vrx::JobManager",          "tenvo::online_shop::Manager",
      "tenvo::LoadingThread",    "tenvo::ASyncLoader",       "tenvo::script::Manager",
      "tenvo::datatable::Manager", "tenvo::graphics::DeferredManager", "tenvo::graphics::Manager",
      "tenvo::graphics::OffScreenRenderer", "tenvo::ui::Manager", "tenvo::NowLoading",
      "tenvo::FadeManager",      "tenvo::sound::Manager",    "vrx::video::Manager",
      "vrx::vfx::Manager",       "full-screen quads",        "tenvo::camera::Manager",
      "tenvo::fieldmap::Manager", "GPU timers",              "tenvo::resource::Manager",
  };
  EXPECT_EQ(Names(steps_, true), created);
  // The list above shows the actor type registrations as a single entry, so their number is
  // counted from the raw steps.
  size_t actorTypes = 0;
  for (const Step& step : steps_) actorTypes += step.name == "field actor type" ? 1 : 0;
  EXPECT_EQ(actorTypes, 13u);
  const vrx::ActorTypeInfo* path = vrx::Actor::FindType(0x5499DBCE);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path->typeName, "Path");
  EXPECT_EQ(path->typeId, 43u);
  // The turn battle's areas are made by name through their type, which the battle finds by hash.
  const vrx::ActorTypeInfo* turnArea = vrx::Actor::FindType(0xC3EB0A8A);
  ASSERT_NE(turnArea, nullptr);
  EXPECT_STREQ(turnArea->typeName, "TurnArea");
  EXPECT_EQ(turnArea->typeId, 66u);
  // An event box of a scene is made through its creator.
  const vrx::ActorTypeInfo* box = vrx::Actor::FindType(0x21DBBEC8);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->typeId, 39u);
  EXPECT_EQ(box->category, 2u);
  ASSERT_NE(box->creator, nullptr);
  // The creator hands over a new actor that nothing else owns, hence the delete below.
  vrx::Actor* made = box->creator();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTypeHash(), 0x21DBBEC8u);
  delete made;

  // The effect manager's configuration.
  const vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  ASSERT_TRUE(effects->IsInitialized());
  EXPECT_STREQ(effects->GetShader(0).name, "vfx_basic");
  // The splash shader is expected in the last slot, so a shader appended to the configuration has
  // to go before it.
  EXPECT_EQ(effects->GetShader(effects->GetShaderCount() - 1).kind, vrx::vfx::kShaderSplash);
  EXPECT_EQ(effects->GetCapacity(5), 0x8000u);
  EXPECT_EQ(effects->GetCapacity(8), 7000000u);
  // The five of the game and the manager's own "default".
  EXPECT_EQ(effects->GetRenderLayerCount(), 6u);
  EXPECT_STREQ(effects->FindRenderLayer(0)->label.CStr(), "default");
  // Every configured effect shader is in the sample content: a "_v"/"_p" pair, or a compute
  // program for the splash kind.
  std::string text;
  std::string error;
  std::vector<tools::dxbc::ShaderDescription> programs;
  ASSERT_TRUE(tools::ReadTextFile(std::string(tenvo_test::SampleShadersFolder()) + "/game_shaders.txt", &text));
  ASSERT_TRUE(tools::dxbc::ParseDescriptions(text, &programs, &error)) << error;
  // Name and stage must both match: a vertex program called "vfx_basic_p" would not count as the
  // pixel half of the pair.
  const auto described = [&programs](const std::string& name, tools::dxbc::Stage stage) {
    return std::any_of(programs.begin(), programs.end(), [&](const tools::dxbc::ShaderDescription& program) {
      return program.name == name && program.stage == stage;
    });
  };
  for (uint32_t i = 0; i < effects->GetShaderCount(); ++i) {
    const vrx::vfx::ShaderEntry& shader = effects->GetShader(i);
    if (shader.kind == vrx::vfx::kShaderSplash) {
      EXPECT_TRUE(described(shader.name, tools::dxbc::Stage::Compute)) << shader.name;
      // A splash entry is looked up by its bare name, without a suffix, so the pair check below
      // must be skipped for it.
      continue;
    }
    EXPECT_TRUE(described(std::string(shader.name) + "_v", tools::dxbc::Stage::Vertex)) << shader.name;
    EXPECT_TRUE(described(std::string(shader.name) + "_p", tools::dxbc::Stage::Pixel)) << shader.name;
  }
  ASSERT_NE(effects->FindRenderLayer(25), nullptr);
  EXPECT_STREQ(effects->FindRenderLayer(25)->label.CStr(), "UIの背景に重ねる");
  ASSERT_NE(effects->FindCollisionGroup(3), nullptr);
  EXPECT_EQ(effects->FindCollisionGroup(3)->value, 0xC0D00050u);
  ASSERT_NE(effects->FindSoundCategory(23), nullptr);
  EXPECT_EQ(vrx::Framework::GetInstance()->minFrameRate, 20u);
  // Effect camera slots 1 to 8 are the off-screen screens' cameras, in screen order.
  tenvo::graphics::OffScreenRenderer* offScreen = tenvo::graphics::OffScreenRenderer::GetInstance();
  ASSERT_NE(offScreen, nullptr);
  // CreateScreen returns the index of the new screen, so the two calls have to give 0 and 1.
  ASSERT_EQ(offScreen->CreateScreen(64, 32, -1), 0);
  ASSERT_EQ(offScreen->CreateScreen(64, 32, -1), 1);
  // Screen 0 is 64 x 32, and its aspect of 64 / 32 = 2 shows up in slot 1: the slot is the screen
  // index plus one.
  EXPECT_FLOAT_EQ(effects->GetCamera(1)->aspect, 2.0f);
  // Each slot is compared with its neighbour, and slot 8 wraps round to slot 1, so a camera handed
  // to two adjacent slots is noticed.
  for (uint32_t slot = 1; slot <= 8; ++slot) {
    ASSERT_NE(effects->GetCamera(slot), nullptr) << slot;
    EXPECT_NE(effects->GetCamera(slot), effects->GetCamera(slot == 8 ? 1 : slot + 1)) << slot;
  }
  // The graphics manager's target limit is the base render size within 1920 x 1080.
  ASSERT_NE(tenvo::graphics::Manager::GetInstance(), nullptr);
  // A base width of 3840 would be held to 1920, while 1280 would stay 1280.
  EXPECT_EQ(tenvo::graphics::Manager::GetInstance()->GetRenderWidth(), std::min(application_->baseRenderWidth, 1920u));
  ASSERT_NE(tenvo::graphics::DeferredManager::GetInstance(), nullptr);
  EXPECT_NE(tenvo::graphics::DeferredManager::GetInstance()->GetGPUBuffer(), nullptr);

  // Forgetting the creation steps leaves the record to shut-down alone.
  steps_.clear();
  Stop();
  // This is not the creation order reversed. The loading thread is joined first, so it no longer
  // runs while the other managers go, yet its object is destroyed near the end, after the job
  // manager.
  const std::vector<std::string> destroyed = {
      "tenvo::LoadingThread joined", "GPU timers",               "full-screen quads",        "tenvo::online_shop::Manager",
      // The game UI's widgets go before the field, the scripts and the tables they read.
      "tenvo::ui::Manager::Finalize",
      "tenvo::fieldmap::Manager", "tenvo::camera::Manager",   "tenvo::FadeManager",
      "tenvo::script::Manager",   "tenvo::NowLoading",        "tenvo::datatable::Manager",
      "tenvo::resource::Manager", "vrx::vfx::Manager",        "tenvo::ui::Manager",
      "tenvo::graphics::DeferredManager", "tenvo::graphics::OffScreenRenderer", "tenvo::graphics::Manager",
      "tenvo::sound::Manager",    "vrx::video::Manager",      "vrx::JobManager",
      "tenvo::LoadingThread",     "tenvo::ASyncLoader",
  };
  EXPECT_EQ(Names(steps_, false), destroyed);
  // The effect manager's instance outlives shut-down and merely loses its configuration, whereas
  // the managers checked below have no instance left.
  EXPECT_FALSE(vrx::vfx::Manager::GetInstance()->IsInitialized());
  EXPECT_EQ(vrx::vfx::Manager::GetInstance()->GetCamera(1), nullptr);
  EXPECT_EQ(tenvo::script::Manager::GetInstance(), nullptr);
  EXPECT_EQ(tenvo::graphics::OffScreenRenderer::GetInstance(), nullptr);
  EXPECT_EQ(tenvo::graphics::Manager::GetInstance(), nullptr);
  EXPECT_EQ(tenvo::graphics::DeferredManager::GetInstance(), nullptr);
}

TEST_F(ApplicationTest, TheScriptManagerReachesTheLoadingScreenTheTimeScalesAndTheKeyBindings) {
  ASSERT_EQ(Start(), 0);
  const tenvo::script::ApplicationLink& link = tenvo::script::Manager::GetInstance()->application;
  // The link holds pointers into the application rather than copies, so it is valid no longer than
  // the application itself.
  EXPECT_EQ(link.keyConfig, &application_->keyConfig);
  EXPECT_EQ(link.timeScales, application_->timeScaleTweens);
  ASSERT_NE(link.startLoadingScreen, nullptr);
  ASSERT_NE(link.endLoadingScreen, nullptr);
  // The link is a plain function without arguments; its effect is visible as the finished mark on
  // the loading screen singleton.
  link.endLoadingScreen();
  EXPECT_EQ(tenvo::NowLoading::GetInstance()->finished, 1);
  Stop();
}

// The battle's presentation skip speeds the world up through the application's time-scale
// override.
TEST_F(ApplicationTest, TheBattleSkipWritesTheApplicationsTimeScaleOverride) {
  ASSERT_EQ(Start(), 0);
  // The stage is made after start-up and is told nothing about the application, so the connection
  // has to come from what Start installed.
  tenvo::battle::FieldSkipStage stage;
  stage.SetOverrideColour(50.0f, 50.0f, 50.0f, 0.0f);
  // This points at the live array, so the second comparison reads what the second call wrote.
  const float* scales = application_->timeScaleOverride;
  EXPECT_EQ(std::vector<float>(scales, scales + 4), (std::vector<float>{50.0f, 50.0f, 50.0f, 0.0f}));
  // Negative values must arrive as given, neither clamped nor dropped.
  stage.SetOverrideColour(-1.0f, -1.0f, -1.0f, 0.0f);
  EXPECT_EQ(std::vector<float>(scales, scales + 4), (std::vector<float>{-1.0f, -1.0f, -1.0f, 0.0f}));
  Stop();
}

TEST_F(ApplicationTest, TheGameUiReadsTheMouseInputFlagAndTheCursorThroughTheApplication) {
  ASSERT_EQ(Start(), 0);
  const tenvo::ui::Manager* gameUi = tenvo::ui::Manager::GetInstance();
  ASSERT_NE(gameUi, nullptr);
  // All four combinations are tried, so two swapped getters would fail on the rows where the
  // values differ.
  const struct {
    uint8_t mouseInput;
    bool cursorShown;
  } cases[] = {{1, true}, {0, true}, {1, false}, {0, false}};
  for (const auto& c : cases) {
    // The flags change after start-up and the UI must follow at once, which a value copied during
    // Start would not do.
    application_->mouseInput = c.mouseInput;
    application_->cursorShown = c.cursorShown;
    EXPECT_EQ(gameUi->IsMouseInputOn(), c.mouseInput != 0);
    EXPECT_EQ(gameUi->IsCursorShown(), c.cursorShown);
  }
  Stop();
}

TEST_F(ApplicationTest, TheEffectsSoundsAndTheSoundScriptsGoThroughTheSoundManager) {
  ASSERT_EQ(Start(), 0);
  tenvo::sound::Manager* sounds = tenvo::sound::Manager::GetInstance();
  ASSERT_NE(sounds, nullptr);
  ASSERT_NE(sounds->callScript, nullptr);
  test::OutputCapture output;
  // An unknown hook name is reported in the debugger output and answered with false; it does not
  // stop the program.
  EXPECT_FALSE(sounds->callScript("sound.NoSuchHook", nullptr, 0));
  EXPECT_NE(output.Debugger().find("スクリプト関数名が不正 (sound.NoSuchHook)\n"), std::string::npos);
  const vrx::vfx::PlaySeCallback& effectSound = vrx::vfx::Manager::GetInstance()->GetPlaySeCallback();
  ASSERT_TRUE(effectSound);
  // The effect's request is recorded by the sound manager as it plays.
  sounds->SetSECaptureMode(tenvo::sound::Manager::kCaptureStart);
  vrx::vfx::PlaySeCallbackArgs request;
  request.play.name = "spark";
  // The id returned to the effect has to be the very one the sound manager recorded, which shows
  // that the callback plays through it.
  const vrx::audio::PlayId play = effectSound(request);
  EXPECT_EQ(sounds->GetRecordedPlays(), std::vector<vrx::audio::PlayId>{play});
  sounds->SetSECaptureMode(tenvo::sound::Manager::kCaptureStop);
  Stop();
}

TEST_F(ApplicationTest, AFailedCreationStopsStartUpAndShutDownDestroysOnlyWhatWasMade) {
  ASSERT_NO_FATAL_FAILURE(Construct());
  // The effect manager refuses a second configuration: start-up stops there.
  const vrx::vfx::ShaderEntry shader{"other", 0};
  vrx::vfx::InitParam param;
  param.shaders = &shader;
  param.shaderCount = 1;
  // Initialize succeeds here because start-up has not run yet; the application's own call then
  // becomes the refused second one.
  ASSERT_TRUE(vrx::vfx::Manager::GetInstance()->Initialize(param));
  test::OutputCapture output;
  EXPECT_EQ(Start(), 1);
  EXPECT_NE(output.Debugger().find("vrx::vfx::Manager could not be created"), std::string::npos);
  EXPECT_NE(output.Debugger().find("Application Initialize failed"), std::string::npos);
  const std::vector<std::string> created = Names(steps_, true);
  ASSERT_FALSE(created.empty());
  // In the full order the video manager comes right before the effect manager, so the step that
  // failed is not recorded as created.
  EXPECT_EQ(created.back(), "vrx::video::Manager");

  steps_.clear();
  Stop();
  // Against a complete shut-down the quads, the GPU timers, the camera, field, resource and effect
  // managers are absent, and the rest keep their relative order. The UI's Finalize step still
  // runs.
  const std::vector<std::string> destroyed = {
      "tenvo::LoadingThread joined", "tenvo::online_shop::Manager", "tenvo::ui::Manager::Finalize", "tenvo::FadeManager", "tenvo::script::Manager", "tenvo::NowLoading",
      "tenvo::datatable::Manager",   "tenvo::ui::Manager", "tenvo::graphics::DeferredManager",
      "tenvo::graphics::OffScreenRenderer", "tenvo::graphics::Manager", "tenvo::sound::Manager",  "vrx::video::Manager",
      "vrx::JobManager",             "tenvo::LoadingThread", "tenvo::ASyncLoader",
  };
  EXPECT_EQ(Names(steps_, false), destroyed);
  // The configuration start-up did not make is left alone.
  EXPECT_TRUE(vrx::vfx::Manager::GetInstance()->IsInitialized());
}

TEST_F(ApplicationTest, TheDescriptionAndThePacksAreSetAtConstruction) {
  // The capture has to exist before Construct, because the packs are mounted and their failures
  // logged during construction.
  test::OutputCapture output;
  ASSERT_NO_FATAL_FAILURE(Construct());
  EXPECT_STREQ(application_->name.CStr(), "Quellmarch");
  EXPECT_STREQ(application_->title.CStr(), "Quellmarch Demo");
  EXPECT_FLOAT_EQ(application_->minAspect, 1.6f);
  EXPECT_FLOAT_EQ(application_->maxAspect, 43.0f / 18.0f);
  // No pack exists here: every mount fails, in order, and every failed id is kept.
  ASSERT_EQ(application_->packIds.GetCount(), Application::kPackCount);
  for (uint32_t id : application_->packIds) EXPECT_EQ(id, vrx::kInvalidPackId);
  const std::string log = output.Debugger();
  // The search resumes just behind the previous hit, so a message that appears too early in the
  // log is not found and the order is checked along with the presence.
  size_t at = 0;
  for (const char* pack : Application::kPackNames) {
    const size_t found = log.find("PackFile Mount failed(" + std::string(pack) + ")", at);
    ASSERT_NE(found, std::string::npos) << pack;
    at = found + 1;
  }
  EXPECT_STREQ(Application::kPackNames[0], "asset_common_font");
  EXPECT_STREQ(Application::kPackNames[Application::kPackCount - 1], "misc");
}

TEST_F(ApplicationTest, PacksThatExistAreMountedAndUnmountedAtTheEnd) {
  // One pack with a file, one empty, as the build makes them.
  ASSERT_TRUE(plat::CreateDirectories("source"));
  ASSERT_TRUE(plat::CreateDirectories("empty"));
  WriteFile("source/a.txt", "x");
  std::string error;
  // The packs are written to the working folder before Construct, since that is when mounting
  // happens.
  ASSERT_TRUE(tools::PackFolder("source", ".", "shader", {}, &error)) << error;
  ASSERT_TRUE(tools::PackFolder("empty", ".", "misc", {}, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(Construct());
  EXPECT_NE(application_->packIds[20], vrx::kInvalidPackId);  // "shader"
  EXPECT_NE(application_->packIds[42], vrx::kInvalidPackId);  // "misc"
  // The pack next to "shader" was not made, so its slot stays invalid and the ids after it do not
  // move up.
  EXPECT_EQ(application_->packIds[21], vrx::kInvalidPackId);
  // The empty pack counts as mounted like the other.
  EXPECT_EQ(vrx::PackFileManager::GetInstance()->GetPackCount(), 2u);
}

TEST_F(ApplicationTest, TheOpeningMovieComesFromTheEnglishFolder) {
  ASSERT_EQ(Start(), 0);
  vrx::FilePathManager* paths = vrx::FilePathManager::GetInstance();
  // The rule is found by the path the game asks for; dst is the path that takes its place.
  const vrx::FilePathManager::ReplacePathInfo* rule = paths->FindReplacePathInfo("movie/webm/tenvo_1st_ed.webm");
  ASSERT_NE(rule, nullptr);
  EXPECT_STREQ(rule->dst.CStr(), "movie_en/webm/tenvo_1st_ed.webm");
  EXPECT_EQ(rule->key, 1);
  EXPECT_EQ(rule->attribute, 1);
}

TEST_F(ApplicationTest, TheCommandLineSwitchesCombineInTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(Construct());
  struct Case {
    std::vector<const char*> words;
    int32_t buffering;
    bool defaultGraphics2;
    bool resume;
  };
  // The words act from left to right. In the first case the buffering switch sets 2 and the reset
  // then puts the default 0 back; in the second the reset comes first and the 2 stays. The last
  // case shows that words are matched whole and with their case: "-Reset_graphics" and
  // "-reset_graphics2" do nothing, so buffering keeps its starting 1.
  const Case cases[] = {
      {{"-no_extra_host_buffering", "-reset_graphics"}, 0, true, false},
      {{"-reset_graphics", "-no_extra_host_buffering"}, 2, true, false},
      {{"-no_extra_host_buffering"}, 2, false, false},
      {{"-resume_latest", "-Reset_graphics", "-reset_graphics2"}, 1, false, true},
  };
  vrx::GraphicsSetting& settings = vrx::RenderDevice::GetInstance()->GetSettings();
  for (const Case& c : cases) {
    // The starting values differ from the defaults, so a reset shows in every field checked below
    // and a missing reset shows in the width.
    settings.extra_buffering_mode = 1;
    settings.width = 800;
    settings.vsync = false;
    settings.display_name = "DISPLAY2";
    // Both marks are cleared for each case, or one set by an earlier case would be taken for this
    // one's result.
    application_->useDefaultGraphics2 = false;
    application_->resumeLatest = false;
    vrx::Array<vrx::String> words;
    for (const char* word : c.words) words.PushBack(vrx::String(word));
    application_->ParseCommandLine(words);
    EXPECT_EQ(settings.extra_buffering_mode, c.buffering) << c.words[0];
    EXPECT_EQ(application_->useDefaultGraphics2, c.defaultGraphics2) << c.words[0];
    EXPECT_EQ(application_->resumeLatest, c.resume) << c.words[0];
    if (c.defaultGraphics2) {
      EXPECT_EQ(settings.width, 1920u);
      EXPECT_TRUE(settings.vsync);
      EXPECT_STREQ(settings.display_name.CStr(), "");
      EXPECT_EQ(settings.window_mode, vrx::GraphicsSetting::kBorderless);
    } else {
      EXPECT_EQ(settings.width, 800u);
    }
  }
}

TEST_F(ApplicationTest, TheFirstRenderSizeIsTheWidestTableEntryThatFitsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Construct());
  struct Case {
    uint32_t windowWidth;
    uint32_t windowHeight;
    uint32_t renderWidth;
    uint32_t renderHeight;
  };
  // The width decides: 5000 x 2000 takes 3840 x 2160 although 2160 is more than the window's
  // height, and 2559 is one short of 2560 and falls back to 1920. At 600 wide no entry fits, and
  // the default entry, 1920 x 1080, is used.
  const Case cases[] = {
      {1366, 768, 1280, 720}, {600, 400, 1920, 1080}, {1920, 1080, 1920, 1080},
      {640, 360, 640, 360},   {5000, 2000, 3840, 2160}, {2559, 1440, 1920, 1080},
  };
  for (const Case& c : cases) {
    application_->width = c.windowWidth;
    application_->height = c.windowHeight;
    // Clearing the mark and restoring the default index makes each round a first call, independent
    // of the entry chosen in the round before.
    application_->renderSizeInitialized = false;
    application_->automaticResolutionIndex = Application::kDefaultResolutionIndex;
    application_->UpdateRenderSize();
    EXPECT_EQ(application_->renderWidth, c.renderWidth) << c.windowWidth;
    EXPECT_EQ(application_->renderHeight, c.renderHeight) << c.windowWidth;
    EXPECT_EQ(application_->baseRenderWidth, c.renderWidth) << c.windowWidth;
    // The back buffer follows the window, not the chosen entry: for 1366 x 768 it is 1366 wide
    // while rendering is 1280 wide.
    EXPECT_EQ(application_->backBufferWidth, c.windowWidth);
    EXPECT_FLOAT_EQ(application_->renderScaleX, 1.0f);
    EXPECT_TRUE(application_->renderSizeInitialized);
  }
  // A 16:9 entry reduces to 16:9.
  EXPECT_EQ(application_->dynamicResolution.aspectWidth, 16u);
  EXPECT_EQ(application_->dynamicResolution.aspectHeight, 9u);

  // A fixed index holds whatever the window: the render scale is the chosen entry over the base.
  application_->fixedResolutionIndex = true;
  application_->resolutionIndex = 3;
  application_->UpdateRenderSize();
  EXPECT_EQ(application_->renderWidth, 1280u);
  // The base is still 1920 from the last case, since the render size was already initialized, so
  // the scale is about 0.667.
  EXPECT_FLOAT_EQ(application_->renderScaleX, 1280.0f / 1920.0f);
}

// The four points lie on 2.2 / (1.1 + 0.022 * brightness): 0 gives 2.2 / 1.1 = 2, 75 gives 2.2 /
// 2.75 = 0.8 and 100 gives 2.2 / 3.3. The middle setting is compared exactly, because it has to
// leave the picture unchanged.
TEST(ApplicationGammaTest, BrightnessMapsToTheGammaFactor) {
  EXPECT_EQ(Application::GammaFromBrightness(50), 1.0f);
  EXPECT_FLOAT_EQ(Application::GammaFromBrightness(0), 2.0f);
  EXPECT_NEAR(Application::GammaFromBrightness(100), 0.6667f, 1e-4f);
  EXPECT_FLOAT_EQ(Application::GammaFromBrightness(75), 2.2f / 2.75f);
}

// Records what the composition draws.
class LayerLog : public tenvo::FrameLayers {
 public:
  // All the calls write to one log, so the order between UI, effects and stages is kept and not
  // just the order within each kind.
  void DrawUi(int32_t layer) override { log.push_back("ui " + std::to_string(layer)); }
  void DrawEffects(int32_t layer) override { log.push_back("vfx " + std::to_string(layer)); }
  void ComposeStage(int32_t stage) override { log.push_back("stage " + std::to_string(stage)); }
  void DrawFieldBlur() override { log.push_back("blur"); }
  void DrawFieldOverlay() override { log.push_back("overlay"); }
  std::vector<std::string> log;
};

TEST(ApplicationRenderTest, TheLayersAreDrawnInTheirOrder) {
  LayerLog layers;
  // The composition talks to the FrameLayers interface alone, so no device or started application
  // is needed.
  Application::ComposeLayers(layers);
  std::vector<std::string> expected = {"ui 0", "stage 1"};
  for (int layer = 5; layer <= 15; ++layer) expected.push_back("ui " + std::to_string(layer));
  for (const char* step : {"ui 19", "vfx 25", "stage 2", "ui 20", "ui 21", "blur", "overlay", "ui 85", "vfx 20"}) {
    expected.push_back(step);
  }
  for (int layer = 90; layer <= 100; ++layer) expected.push_back("ui " + std::to_string(layer));
  // Comparing the whole list also catches a layer drawn twice or one that was added: 2 + 11 + 9 +
  // 11 = 33 entries.
  EXPECT_EQ(layers.log, expected);
}

TEST_F(ApplicationTest, AnAchievementSetsItsFlagsAndQueuesOneNotice) {
  ASSERT_EQ(Start(), 0);
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  tenvo::ui::Manager* gameUi = tenvo::ui::Manager::GetInstance();
  // Id 3 sets two flags, 900 + 3 and 8000 + 3.
  application_->OnTrophyUnlocked(3);
  EXPECT_TRUE(scripts->GetScenarioFlag(903));
  EXPECT_TRUE(scripts->GetScenarioFlag(8003));
  tenvo::ui::Manager::Notice notice;
  // Taking the notice removes it from the queue, so the count of 0 after the second unlock means
  // that no further one was queued.
  ASSERT_TRUE(gameUi->TakeNotice(&notice));
  EXPECT_EQ(notice.kind, tenvo::ui::Manager::kNoticeAchievement);
  EXPECT_EQ(notice.id, 3u);
  // Again: nothing new.
  application_->OnTrophyUnlocked(3);
  EXPECT_EQ(gameUi->GetNoticeCount(), 0u);
  // Past 99: only the 900 range.
  application_->OnTrophyUnlocked(150);
  EXPECT_TRUE(scripts->GetScenarioFlag(1050));
  EXPECT_FALSE(scripts->GetScenarioFlag(8150));
  EXPECT_EQ(gameUi->GetNoticeCount(), 0u);
  // Out of the flags' range, also where 900 + id would wrap: refused with the message.
  for (uint32_t id : {0x8000u - 900u, 0xFFFFFFFFu - 899u}) {
    // A capture per id keeps the first id's message from satisfying the check for the second.
    test::OutputCapture output;
    application_->OnTrophyUnlocked(id);
    EXPECT_NE(output.Debugger().find("シナリオフラグ範囲外アクセス"), std::string::npos) << id;
    EXPECT_FALSE(scripts->GetScenarioFlag(0)) << id;
  }
}

// A map's clean-up empties the system log through the link the application gives the field.
TEST_F(ApplicationTest, TheFieldsSystemLogResetEmptiesTheGameUisSystemLog) {
  ASSERT_EQ(Start(), 0);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->shellLink.resetSystemLog, nullptr);
  tenvo::ui::Manager* gameUi = tenvo::ui::Manager::GetInstance();
  // The unlock serves to put one notice in the queue, so that the reset has something to remove.
  application_->OnTrophyUnlocked(3);
  ASSERT_EQ(gameUi->GetNoticeCount(), 1u);
  field->shellLink.resetSystemLog();
  EXPECT_EQ(gameUi->GetNoticeCount(), 0u);
}

// A map change whose flags carry the loading type bit starts the loading screen without a tip;
// one without the bit lets the screen show the tip on offer.
TEST_F(ApplicationTest, AMapChangesLoadingTypeBitStartsTheLoadingScreenWithoutATip) {
  tools::table::Row tip;
  tip.U16(0, 1).U16(2, 1).Str(40, "Title").Str(48, "Text");
  ASSERT_NO_FATAL_FAILURE(
      WriteTableFile("table/t_tips.tbl", "TipsTableData", sizeof(tenvo::datatable::TipsTableData), {tip}));
  ASSERT_EQ(Start(), 0);
  auto* tables = tenvo::datatable::Manager::GetInstance();
  tables->CreateHolders();
  tables->GetHolder(tenvo::datatable::kHolderTips)->Load("table/t_tips.tbl");
  ASSERT_NE(tables->GetTipsTable(), nullptr);
  // The load state makes the save data; the application's shut-down deletes it.
  auto* save = new tenvo::savedata::Manager();
  tenvo::savedata::Manager::SetInstance(save);
  // Tips are switched on, so their absence in the first start below is due to the loading type bit
  // and not to the setting.
  save->GetSystemData().GetSettings()[tenvo::NowLoading::kTipsSetting] = 1;
  tenvo::NowLoading* screen = tenvo::NowLoading::GetInstance();
  screen->Initialize();
  const tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  const tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field->shellLink.startLoadingScreen, nullptr);

  // With the bit the delay is 0.5 and flag 7501 stays unset; without it, further down, the delay
  // is 0.2 and the flag is set. This case must come first, as the flag would still be set after
  // the other.
  field->shellLink.startLoadingScreen(tenvo::fieldmap::Manager::kJumpLoadingType);
  EXPECT_FLOAT_EQ(screen->showDelay, 0.5f);
  EXPECT_FALSE(scripts->GetScenarioFlag(7501));
  // Closed before it opened, the screen is hidden again.
  screen->RequestClose();
  // Two updates of zero length are enough to get back to hidden; no time has to pass. The second
  // start below then begins from that state.
  screen->Update(0.0f);
  screen->Update(0.0f);
  ASSERT_EQ(screen->GetState(), tenvo::NowLoading::kStateHidden);

  field->shellLink.startLoadingScreen(0);
  EXPECT_FLOAT_EQ(screen->showDelay, 0.2f);
  EXPECT_TRUE(scripts->GetScenarioFlag(7501));
}

// The all-achievements row unlocks with the last missing other row, once; rows of that kind
// never hold the others back.
TEST_F(ApplicationTest, TheLastMissingAchievementUnlocksTheCompletionRow) {
  // Byte 0 is the type and type 3 marks the completion row. Ids are row positions, so in the table
  // below the completion row is id 1 and the others are 0, 2 and 3.
  auto row = [](uint8_t type) {
    tools::table::Row achievement;
    achievement.U8(0, type).I32(8, 1);
    return achievement;
  };
  ASSERT_NO_FATAL_FAILURE(WriteTableFile("table/t_achievement.tbl", "AchievementTableData",
                                         sizeof(tenvo::datatable::AchievementTableData),
                                         {row(1), row(3), row(2), row(1)}));
  ASSERT_EQ(Start(), 0);
  // The load state loads the start-up tables; here only the achievements are needed.
  auto* tables = tenvo::datatable::Manager::GetInstance();
  tables->CreateHolders();
  tables->GetHolder(tenvo::datatable::kHolderAchievement)->Load("table/t_achievement.tbl");
  ASSERT_NE(tables->GetAchievementTable(), nullptr);
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  tenvo::ui::Manager* gameUi = tenvo::ui::Manager::GetInstance();
  tenvo::ui::Manager::Notice notice;

  // After ids 0 and 2, row 3 is still missing. Row 2 has another type than rows 0 and 3.
  application_->OnTrophyUnlocked(0);
  application_->OnTrophyUnlocked(2);
  // The queue is emptied here, so the count of 2 further down belongs to the last unlock alone.
  while (gameUi->TakeNotice(&notice)) {
  }
  EXPECT_FALSE(scripts->GetScenarioFlag(8001));
  // Id 3 completes the set and id 1 follows within the same call, so the notices come out as 3,
  // then 1.
  application_->OnTrophyUnlocked(3);
  EXPECT_TRUE(scripts->GetScenarioFlag(8001));
  ASSERT_EQ(gameUi->GetNoticeCount(), 2u);
  ASSERT_TRUE(gameUi->TakeNotice(&notice));
  EXPECT_EQ(notice.id, 3u);
  ASSERT_TRUE(gameUi->TakeNotice(&notice));
  EXPECT_EQ(notice.id, 1u);
  application_->OnTrophyUnlocked(3);
  EXPECT_EQ(gameUi->GetNoticeCount(), 0u);
}

TEST_F(ApplicationTest, TheCursorsComeFromTheirFilesWhenTheyExist) {
  // Start loads the cursors, so both files have to be there before it.
  WriteFile("cursor/cursor_off.cur", CursorFile(1, 8, 22));
  WriteFile("cursor/cursor_on.cur", CursorFile(1, 8, 22));
  ASSERT_EQ(Start(), 0);
  EXPECT_NE(application_->cursors[0], 0u);
  EXPECT_NE(application_->cursors[1], 0u);
  // The two files have the same bytes, yet their handles must differ: each path gets its own
  // cursor.
  EXPECT_NE(application_->cursors[0], application_->cursors[1]);
  EXPECT_EQ(application_->cursorIndex, 0u);
  EXPECT_EQ(plat::window::GetCursor(), application_->cursors[0]);
}

TEST_F(ApplicationTest, WithoutCursorFilesTheDefaultCursorStays) {
  // Missing cursor files are no start-up failure; the handles simply stay 0.
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(application_->cursors[0], 0u);
  EXPECT_EQ(application_->cursors[1], 0u);
}

TEST(CursorFileTest, OnlyWellFormedCursorFilesLoad) {
  test::TempDir folder;
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  // Each broken file is the good one with a single fault, so a refusal can be traced to that
  // fault.
  std::string wrongType = CursorFile(1, 8, 22);
  wrongType[2] = 1;
  std::string pastEnd = CursorFile(1, 8, 22);
  // This is the low byte of the size field: 22 + 9 = 31, but the file ends at 30.
  pastEnd[6 + 8] = 9;  // one byte more than the file holds
  // Two announced entries need 6 + 2 * 16 = 38 bytes, more than the 22 kept in that case. The
  // short one passes its length explicitly, since the string begins with zero bytes and would
  // otherwise be empty.
  const Case cases[] = {
      {"good", CursorFile(1, 8, 22), true},
      {"no images", CursorFile(0, 8, 22), false},
      {"wrong type", wrongType, false},
      {"image past the end", pastEnd, false},
      {"offset past the end", CursorFile(1, 8, 0xFFFFFFF0u), false},
      {"entries past the end", CursorFile(2, 8, 22).substr(0, 22), false},
      {"short", std::string("\0\0\2", 3), false},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Join(c.name);
    WriteFile(path, c.bytes);
    EXPECT_EQ(plat::window::LoadCursorFromFile(path.c_str()) != 0, c.loads) << c.name;
  }
  EXPECT_EQ(plat::window::LoadCursorFromFile(folder.Join("missing").c_str()), 0u);
  const std::string good = folder.Join("good");
  // Loading the same path twice has to return the same handle.
  EXPECT_EQ(plat::window::LoadCursorFromFile(good.c_str()), plat::window::LoadCursorFromFile(good.c_str()));
}

}  // namespace
}  // namespace application_test
