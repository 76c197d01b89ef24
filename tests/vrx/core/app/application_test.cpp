/*
 * Checks the application object: its clock helpers, the singletons it publishes, its answers to
 * resizing, cursor changes and low memory, and the folders it names. The two clock tests need no
 * application; the others start from the fixture's finished application, whose framework has not
 * been started. Tests that need the window or the resource cache set those up first, the cache
 * through StartFramework. Most tests change the state of a singleton, such as the input or the
 * device settings, call one method of the application and read the result from its fields, the UI
 * manager or the platform layer.
 */
#include <cstdint>
#include <string>

#include "application_fixture.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_loader.h"
#include "tools/dds_writer/dds_writer.h"
#include "platform/plat_file.h"
#include "core/store/steam/store_steam.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/vfx/vfx_manager.h"
#include "core/thread/vrx_job_manager.h"
#include "core/thread/vrx_clock.h"
#include "core/memory/vrx_memory_manager.h"
#include "platform/plat_folder.h"
#include "support/output_capture.h"

namespace application_test {

namespace {

namespace window = plat::window;
using test::ApplicationTest;

// The expected value is count * 10^9 / frequency, rounded down.
struct CounterCase {
  uint64_t count;
  uint64_t frequency;
  uint64_t nanoseconds;
};

TEST(FrameworkClock, CountsConvertToNanosecondsWithoutOverflow) {
  // One tick beyond a second at 24 MHz is 41.67 ns and gives 41, and 2 ticks at 3 Hz give
  // 666,666,666, so the fraction is dropped. In the large case the plain product is about 2.4 *
  // 10^22, beyond the 1.8 * 10^19 that 64 bits hold. A frequency of 0 gives 0 instead of dividing.
  const CounterCase cases[] = {
      {12345, 10'000'000, 1'234'500},
      {24'000'001, 24'000'000, 1'000'000'041},
      // A million seconds and a half at 24 MHz: count x 10^9 alone would not fit.
      {24'000'000ull * 1'000'000 + 12'000'000, 24'000'000, 1'000'000'500'000'000ull},
      {123'456'789'012, 1'000'000'000, 123'456'789'012},
      {2, 3, 666'666'666},
      {5, 0, 0},
  };
  for (const CounterCase& c : cases) {
    EXPECT_EQ(vrx::CounterToNanoseconds(c.count, c.frequency), c.nanoseconds) << c.count << " at " << c.frequency;
  }
}

TEST(FrameworkClock, AdvancesInWholeMicroseconds) {
  plat::SetPerformanceCounterSourceForTests(test::FakeCounter);
  test::g_clock = 1'234'567'891;
  // The last 891 nanoseconds are dropped, not rounded. Adding 999 makes 1,234,568,890, which
  // crosses into the next microsecond. Equality is exact because the result has to be the double
  // nearest to the decimal value.
  EXPECT_EQ(vrx::GetTimeSeconds(), 1.234567);
  test::g_clock += 999;
  EXPECT_EQ(vrx::GetTimeSeconds(), 1.234568);
  // This test has no fixture to restore the real counter, so it does so itself.
  plat::SetPerformanceCounterSourceForTests(nullptr);
}

TEST_F(ApplicationTest, TheConstructorPublishesEverySingletonAndTheDestructorTakesThemAway) {
  EXPECT_EQ(vrx::Application::GetInstance(), application());
  EXPECT_NE(vrx::MemoryManager::GetInstance(), nullptr);
  EXPECT_NE(vrx::user::Manager::GetInstance()->GetImpl(), nullptr);
  EXPECT_NE(device(), nullptr);
  EXPECT_NE(input(), nullptr);
  EXPECT_NE(vrx::PackageInstaller::GetInstance()->GetImpl(), nullptr);
  EXPECT_NE(vrx::ArchiveManager::GetInstance()->GetImpl(), nullptr);
  EXPECT_NE(vrx::trophy::Manager::GetInstance()->GetImpl(), nullptr);
  EXPECT_NE(vrx::activity::Manager::GetInstance()->GetImpl(), nullptr);
  EXPECT_NE(vrx::FileCacheManager::GetInstance(), nullptr);
  EXPECT_NE(vrx::FilePathManager::GetInstance(), nullptr);
  EXPECT_NE(vrx::PackFileManager::GetInstance(), nullptr);
  EXPECT_NE(vrx::JobManager::GetInstance(), nullptr);
  EXPECT_NE(vrx::vfx::Manager::GetInstance(), nullptr);
  EXPECT_NE(vrx::ui::Manager::GetInstance(), nullptr);
  // Audio is the exception among the singletons: the object and its configuration exist after
  // construction, but no implementation is attached yet.
  EXPECT_EQ(vrx::audio::Audio::GetInstance()->GetImpl(), nullptr);
  EXPECT_EQ(vrx::audio::Audio::GetInstance()->GetConfiguration().maxSimultaneousSe, 64u);
  EXPECT_NE(framework(), nullptr);
  EXPECT_STREQ(application()->name.CStr(), "vrx_app");
  EXPECT_STREQ(application()->title.CStr(), "VRX Application");
  EXPECT_NE(application()->arrowCursor, 0u);

  // Destroying the application early is allowed, because TearDown looks the framework up and
  // tolerates its absence.
  application_.reset();
  EXPECT_EQ(vrx::Application::GetInstance(), nullptr);
  EXPECT_EQ(vrx::MemoryManager::GetInstance(), nullptr);
  EXPECT_EQ(vrx::user::Manager::GetInstance(), nullptr);
  EXPECT_EQ(vrx::RenderDevice::GetInstance(), nullptr);
  EXPECT_EQ(vrx::Input::GetInstance(), nullptr);
  EXPECT_EQ(vrx::FilePathManager::GetInstance(), nullptr);
  EXPECT_EQ(vrx::JobManager::GetInstance(), nullptr);
  EXPECT_EQ(vrx::ui::Manager::GetInstance(), nullptr);
  EXPECT_EQ(vrx::audio::Audio::GetInstance(), nullptr);
  EXPECT_EQ(vrx::Framework::GetInstance(), nullptr);
}

TEST_F(ApplicationTest, NothingIsCreatedWhenTheMemoryManagerCannotStart) {
  application_.reset();
  // The fixture's application has to be gone first, as it owns a memory manager of its own. With
  // this one of 32 MiB already in place, the next application cannot start its own and must stop
  // before creating the rest.
  ASSERT_NE(vrx::MemoryManager::Create(32 << 20), nullptr);
  {
    // The inner scope ends the blocked application before the memory manager is taken down.
    vrx::Application blocked;
    EXPECT_FALSE(blocked.IsReady());
    EXPECT_EQ(vrx::RenderDevice::GetInstance(), nullptr);
    EXPECT_EQ(vrx::Framework::GetInstance(), nullptr);
  }
  vrx::MemoryManager::Destroy();
}

struct LetterboxCase {
  uint32_t clientWidth;
  uint32_t clientHeight;
  uint32_t width;
  uint32_t height;
  int32_t offsetX;
  int32_t offsetY;
};

TEST_F(ApplicationTest, ResizeLetterboxesIntoTheAspectRange) {
  vrx::ui::MouseDispatcher* dispatcher = vrx::ui::Manager::GetInstance()->GetMouseDispatcher();
  ASSERT_NE(dispatcher, nullptr);
  // The target is 16:9, and the offsets are half of what is left over. 2560 x 1080 keeps its
  // height, takes a width of 1080 * 16 / 9 = 1920 and leaves 640, so 320 a side. 1001 x 500 gives
  // 888.9, cut to 888, and half of the remaining 113 is cut to 56.
  const LetterboxCase cases[] = {
      {2560, 1080, 1920, 1080, 320, 0},
      {1920, 1200, 1920, 1080, 0, 60},
      {1001, 500, 888, 500, 56, 0},
      // floor(1001 / (16 / 9)) = 563 is odd and rounds up.
      {1001, 600, 1001, 564, 0, 18},
  };
  for (const LetterboxCase& c : cases) {
    SCOPED_TRACE(c.clientWidth);
    // The first two sizes both give 1920 x 1080 and differ in the offsets alone, and the resize
    // must still report a change.
    EXPECT_TRUE(application()->OnResize(c.clientWidth, c.clientHeight));
    EXPECT_EQ(application()->width, c.width);
    EXPECT_EQ(application()->height, c.height);
    EXPECT_EQ(application()->viewportOffsetX, c.offsetX);
    EXPECT_EQ(application()->viewportOffsetY, c.offsetY);
    EXPECT_EQ(dispatcher->viewportX, c.offsetX);
    EXPECT_EQ(dispatcher->viewportY, c.offsetY);
    EXPECT_EQ(dispatcher->viewportWidth, c.width);
    EXPECT_EQ(dispatcher->viewportHeight, c.height);
    // The scale is measured against the 1920 x 1080 design size, using the letterboxed size and
    // not the client area: a width of 888 gives 0.4625.
    EXPECT_EQ(vrx::ui::Manager::GetInstance()->screenScaleX, c.width / 1920.0);
    EXPECT_EQ(vrx::ui::Manager::GetInstance()->screenScaleY, c.height / 1080.0);
  }
}

TEST_F(ApplicationTest, ResizeRefitsEveryLiveLayoutWithoutAnError) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* layouts[] = {ui->CreateLayout(0, 1, true), ui->CreateLayout(0, 2, false)};
  test::OutputCapture capture;
  struct FitCase {
    uint32_t clientWidth, clientHeight;
    int32_t width, height;
  };
  // 1001 x 600 letterboxes to 1001 x 564, a hair taller than the design aspect: the height grows
  // to 1081.8, rounded and made even.
  const FitCase cases[] = {{2560, 1080, 1920, 1080}, {1001, 600, 1920, 1082}};
  // The layout keeps the design width of 1920 and scales the height to match: 564 * 1920 / 1001 is
  // 1081.8, hence 1082. A view of exactly 16:9 stays at 1080.
  for (const FitCase& c : cases) {
    for (vrx::ui::Layout* layout : layouts) {
      ASSERT_NE(layout, nullptr);
      layout->width = 7;  // out of shape until refitted
      layout->height = 7;
    }
    ASSERT_TRUE(application()->OnResize(c.clientWidth, c.clientHeight));
    for (vrx::ui::Layout* layout : layouts) {
      EXPECT_EQ(layout->width, c.width) << c.clientWidth;
      EXPECT_EQ(layout->height, c.height) << c.clientWidth;
    }
  }
  EXPECT_EQ(capture.Debugger(), "");
  // Releasing a layout does not end it; the second call destroys those released. Both are needed
  // while the UI manager still exists.
  for (vrx::ui::Layout* layout : layouts) ui->ReleaseLayout(layout);
  ui->DestroyReleasedLayouts();
}

TEST_F(ApplicationTest, ResizeReportsOnlyWhatChanged) {
  EXPECT_TRUE(application()->OnResize(1280, 720));
  EXPECT_FALSE(application()->OnResize(1280, 720));
  // The setting is changed on the device directly. The application learns of it at the next
  // resize, which therefore reports a change even though the size is the same.
  device()->GetSettings().hdr = true;
  EXPECT_TRUE(application()->OnResize(1280, 720));
  EXPECT_TRUE(application()->hdr);
  device()->GetSettings().refresh_rate = 144;
  EXPECT_TRUE(application()->OnResize(1280, 720));
  EXPECT_EQ(application()->refreshRate, 144u);
  EXPECT_FALSE(application()->OnResize(1280, 720));
  // A client area without width or height is refused.
  EXPECT_FALSE(application()->OnResize(0, 720));
  EXPECT_FALSE(application()->OnResize(1280, 0));

  // In editor mode a resize answers true even for an unchanged size, but the application keeps its
  // dimensions: 3000 x 100 leaves the width at 1280.
  application()->editorMode = true;
  EXPECT_TRUE(application()->OnResize(1280, 720));
  EXPECT_TRUE(application()->OnResize(3000, 100));
  EXPECT_EQ(application()->width, 1280u);
}

// The display count without changing it.
int32_t CursorDisplayCount() {
  // ShowCursor returns the count after its change, so one less is the count before. The second
  // call undoes the first. The cursor is visible while the count is 0 or more.
  const int32_t raised = window::ShowCursor(true);
  window::ShowCursor(false);
  return raised - 1;
}

TEST_F(ApplicationTest, TheCursorShowsWhileInactiveOrWithoutKeyboardAndMouse) {
  // With keyboard and mouse enabled, an active application and no mouse item in the UI, nothing
  // calls for the cursor, so it starts hidden.
  input()->keyboardMouseEnabled = 1;
  application()->UpdateCursor();
  EXPECT_FALSE(application()->cursorShown);
  EXPECT_LT(CursorDisplayCount(), 0);

  application()->inactive = true;
  application()->UpdateCursor();
  EXPECT_TRUE(application()->cursorShown);
  EXPECT_GE(CursorDisplayCount(), 0);
  application()->inactive = false;

  // The UI shows the cursor while one of its mouse items is visible and the mouse was used last.
  vrx::ui::MouseDispatcher* dispatcher = vrx::ui::Manager::GetInstance()->GetMouseDispatcher();
  ASSERT_NE(dispatcher, nullptr);
  // A visible mouse item is not enough by itself: the cursor stays hidden until the mouse or
  // keyboard was the device used last.
  dispatcher->mouseItemVisible = true;
  application()->UpdateCursor();
  EXPECT_FALSE(application()->cursorShown);
  input()->lastInputDevice = vrx::kLastInputKeyboardMouse;
  application()->UpdateCursor();
  EXPECT_TRUE(application()->cursorShown);
  dispatcher->mouseItemVisible = false;
  application()->UpdateCursor();
  EXPECT_FALSE(application()->cursorShown);

  // Without keyboard and mouse the cursor shows, and the shape goes back to the arrow.
  application()->cursors[1] = 0x777;
  // The index picks the shape from the cursor slots. A filled slot is used as it is, and an empty
  // one, set to 0 further down, falls back to the arrow.
  application()->cursorIndex = 1;
  input()->keyboardMouseEnabled = 0;
  application()->UpdateCursor();
  EXPECT_TRUE(application()->cursorShown);
  EXPECT_EQ(window::GetCursor(), 0x777u);
  input()->keyboardMouseEnabled = 1;
  application()->cursors[1] = 0;
  application()->UpdateCursor();
  EXPECT_EQ(window::GetCursor(), application()->arrowCursor);
  EXPECT_FALSE(application()->cursorShown);

  // While the store answers its device query with yes, the cursor may stay hidden.
  plat::store::Config config;
  config.deviceQuery = true;
  plat::store::ConfigureForTests(config);
  auto* store = new vrx::store::steam::Manager();
  vrx::store::steam::Manager::SetInstance(store);
  ASSERT_TRUE(store->Initialize());
  // The same setting showed the cursor before; now the store's answer overrides it.
  input()->keyboardMouseEnabled = 0;
  application()->UpdateCursor();
  EXPECT_FALSE(application()->cursorShown);
  delete store;
  // The store manager belongs to the test, so the pointer is cleared before TearDown could reach
  // the deleted object.
  vrx::store::steam::Manager::SetInstance(nullptr);
}

TEST_F(ApplicationTest, TheTrophyImplementationHandsTheAchievementListToTheStore) {
  // The platform starts without this achievement while the record list says it is earned, so it
  // can only end up achieved if the list gets through to the store.
  plat::store::SetAchievementForTests("TROPHY_PLATINUM", false);
  plat::store::SetAchievementForTests("TROPHY_A", true);
  const vrx::trophy::AchievementRecord records[] = {{"TROPHY_PLATINUM", true}, {"TROPHY_A", false}};
  vrx::trophy::ManagerImpl* trophies = vrx::trophy::Manager::GetInstance()->GetImpl();
  trophies->SetAchievementList(records, 2);  // no store manager yet: nothing happens
  vrx::store::steam::Manager store;
  ASSERT_TRUE(store.Initialize());
  vrx::store::steam::Manager::SetInstance(&store);
  trophies->SetAchievementList(records, 2);
  // The manager lives on the stack, so the instance pointer has to be cleared before the test
  // ends.
  vrx::store::steam::Manager::SetInstance(nullptr);
  EXPECT_TRUE(plat::store::IsAchievedForTests("TROPHY_PLATINUM"));
}

TEST_F(ApplicationTest, CursorPositionsAreViewportRelative) {
  CreateMainWindow();
  // The window is created at 0, 0, so its client area starts one border in and one border plus the
  // caption down. Cursor positions are in screen coordinates and include this.
  const int32_t clientX = window::kFrameBorder;
  const int32_t clientY = window::kFrameBorder + window::kCaptionHeight;
  application()->OnResize(2560, 1080);
  // Positions are fractions of the viewport. 0.5 of 1920 is 960, to which the 320 of the left bar
  // is added. 2.0 is limited to 1 and gives the bottom edge, 1080.
  application()->SetCursorPosition(0.5f, 2.0f);
  window::Point point;
  window::GetCursorPos(&point);
  EXPECT_EQ(point.x, clientX + 320 + 960);
  EXPECT_EQ(point.y, clientY + 1080);

  application()->WarpCursorToCenter();
  window::GetCursorPos(&point);
  // The warp to the centre lands at 960, 540 in the client area, without the viewport offset of
  // 320.
  EXPECT_EQ(point.x, clientX + 960);
  EXPECT_EQ(point.y, clientY + 540);

  // With keyboard and mouse disabled both calls leave the pointer where it was.
  input()->keyboardMouseEnabled = 0;
  application()->SetCursorPosition(0.0f, 0.0f);
  application()->WarpCursorToCenter();
  window::GetCursorPos(&point);
  EXPECT_EQ(point.x, clientX + 960);
}

TEST_F(ApplicationTest, LowMemoryAsksTheResourceCacheToEvict) {
  // The resource cache is used after the framework has started, so this comes before the instance
  // is fetched.
  StartFramework();
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  const std::vector<uint8_t> bytes(4096, 7);
  ASSERT_TRUE(plat::CreateDirectories("data"));
  ASSERT_TRUE(plat::WriteFileAtomically("data/raw.bin", bytes.data(), bytes.size()));
  tools::dds::Description texture;
  texture.encoding = tools::dds::Encoding::Masked32;
  const std::vector<uint8_t> dds = tools::dds::WriteDDS(texture);
  ASSERT_TRUE(plat::CreateDirectories("asset/dx11/image"));
  ASSERT_TRUE(plat::WriteFileAtomically("asset/dx11/image/t.dds", dds.data(), dds.size()));

  // Nothing unreferenced is cached: nothing can be freed.
  EXPECT_FALSE(application()->OnLowCPUMemory(1));
  EXPECT_FALSE(application()->OnLowGPUMemory(1));

  vrx::BinaryResource* raw = cache->LoadBinaryResource("data/raw.bin");
  ASSERT_NE(raw, nullptr);
  // Releasing leaves the resource in the cache without a user, which is what makes it evictable.
  // The first request then frees it and answers true; the second finds nothing left and answers
  // false.
  cache->Release(raw);
  EXPECT_TRUE(application()->OnLowCPUMemory(1));
  EXPECT_FALSE(application()->OnLowCPUMemory(1));

  // The name is given without folder or extension and resolves to the asset/dx11/image/t.dds
  // written above. Textures are freed by the GPU request, the raw file by the CPU one.
  vrx::Texture* image = cache->LoadTexture("t", 0);
  ASSERT_NE(image, nullptr);
  cache->Release(image);
  EXPECT_TRUE(application()->OnLowGPUMemory(1));
  EXPECT_FALSE(application()->OnLowGPUMemory(1));
}

TEST_F(ApplicationTest, TheUserFolderLiesUnderTheSavedGamesFolder) {
  // The string starts with other text to show that the call replaces it and does not append.
  vrx::String folder("unchanged");
  // A null name stands for the application's own name, vrx_app; a given name takes its place as
  // the last folder.
  application()->GetSaveFolderPath(folder, nullptr);
  EXPECT_EQ(std::string(folder.CStr()), savedGames_.Path() + "/Vesmar/vrx_app");
  application()->GetSaveFolderPath(folder, "tool");
  EXPECT_EQ(std::string(folder.CStr()), savedGames_.Path() + "/Vesmar/tool");

  vrx::String executable;
  vrx::Application::GetExecutableDirectory(executable);
  EXPECT_TRUE(plat::IsDirectory(executable.CStr()));
  const std::string nested = savedGames_.Join("a/b/c");
  EXPECT_TRUE(vrx::Application::CreateDirectory(nested.c_str()));
  // The first call makes the missing parent folders as well, and repeating it for a folder that
  // exists still counts as success.
  EXPECT_TRUE(vrx::Application::CreateDirectory(nested.c_str()));
  EXPECT_TRUE(plat::IsDirectory(nested));
}

}  // namespace

}  // namespace application_test
