#include "core/app/application.h"

#include <cmath>
#include <new>
#include <string>

#include "core/activity/win32/activity_manager_win32.h"
#include "core/audio/engine/audio.h"
#include "core/debug/debug_print.h"
#include "core/file/pack/archive_manager.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/json/json_impl_text.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/file/pack/package_installer.h"
#include "core/text/font.h"
#include "core/app/framework.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/render_resource_loader.h"
#include "core/input/steam/input_steam.h"
#include "core/resource/resource_cache.h"
#include "core/store/steam/store_steam.h"
#include "core/store/store_device.h"
#include "core/trophy/steam/trophy_manager_steam.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/user/win32/user_manager_win32.h"
#include "core/vfx/vfx_manager.h"
#include "core/thread/vrx_job_manager.h"
#include "core/memory/vrx_memory.h"
#include "core/memory/vrx_memory_manager.h"
#include "platform/plat_folder.h"
#include "platform/plat_thread.h"
#include "platform/window/plat_cursor.h"

namespace vrx {
namespace window = plat::window;

namespace {

Application* g_application = nullptr;

// Each singleton is published as soon as it exists; one whose allocation fails stays absent.
template <typename T, typename Base = T>
void CreateSingleton() {
  Base::SetInstance(new (std::nothrow) T());
}

template <typename Facade, typename Impl, typename... Args>
void CreateFacade(Args... args) {
  Impl* impl = new (std::nothrow) Impl(args...);
  Facade* facade = new (std::nothrow) Facade(impl);
  if (facade == nullptr) delete impl;
  Facade::SetInstance(facade);
}

// The store manager keeps the achievement list the game hands to the trophy implementation.
void HandAchievementsToStore(const trophy::AchievementRecord* records, uint32_t count) {
  if (store::steam::Manager* store = store::steam::Manager::GetInstance()) store->SetAchievementList(records, count);
}

template <typename T>
void DestroySingleton() {
  T* object = T::GetInstance();
  if (object == nullptr) return;
  delete object;
  T::SetInstance(nullptr);
}

const GraphicsSetting& CurrentSettings() {
  static const GraphicsSetting defaults;
  RenderDevice* device = RenderDevice::GetInstance();
  return device != nullptr ? device->GetSettings() : defaults;
}

ui::MouseDispatcher* GetMouseDispatcher() {
  ui::Manager* manager = ui::Manager::GetInstance();
  return manager != nullptr ? manager->GetMouseDispatcher() : nullptr;
}

// The mouse dispatcher's link: the cursor table and the key-simulation hook.
uintptr_t SelectCursor(int32_t id) {
  Application* application = Application::GetInstance();
  if (application == nullptr || id < 0 || static_cast<uint32_t>(id) >= Application::kCursorCount) return 0;
  const window::CursorHandle handle = application->cursors[id];
  if (handle != 0) application->cursorIndex = static_cast<uint32_t>(id);
  return handle;
}

void SimulateKey(int32_t code) {
  if (Application* application = Application::GetInstance()) application->PressActionButton(code);
}

uint32_t EvenUp(uint32_t value) { return (value & 1u) != 0 ? value + 1 : value; }

}  // namespace

Application::Application() {
  arrowCursor = window::LoadSystemCursor(window::kCursorArrow);
  g_application = this;
  CreateSingletons();
}

void Application::CreateSingletons() {
  MemoryManager* memory = MemoryManager::Create(MemoryManager::kDefaultBudget);
  if (memory == nullptr) return;
  memory->SetOutOfMemoryHandler(OnOutOfMemory, this);
  JSONImplText::SetAllocator(AllocateMemory, FreeMemory);

  CreateFacade<user::Manager, user::ManagerImplWin32>();
  CreateSingleton<RenderDeviceDX11, RenderDevice>();
  CreateSingleton<InputSteam, Input>();
  CreateFacade<PackageInstaller, PackageInstallerImplWin32>();
  CreateFacade<ArchiveManager, ArchiveManagerImplWin32>();
  CreateFacade<trophy::Manager, trophy::ManagerImplSteam>(&HandAchievementsToStore);
  CreateFacade<activity::Manager, activity::ManagerImplWin32>();
  CreateSingleton<FileCacheManager>();
  CreateSingleton<FilePathManager>();
  CreateSingleton<PackFileManager>();
  CreateSingleton<ResourceCache>();
  if (ResourceCache* cache = ResourceCache::GetInstance()) {
    cache->SetThreadTests(IsMainThreadOf, IsMainOrParallelUpdateThreadOf, this);
    RegisterGraphicsResourceTypes(*cache);
  }
  CreateSingleton<JobManager>();
  CreateSingleton<Font>();
  CreateSingleton<vfx::Manager>();
  if (vfx::Manager* effects = vfx::Manager::GetInstance()) {
    effects->screenWidth = width;
    effects->screenHeight = height;
  }
  CreateSingleton<ui::Manager>();
  if (ui::MouseDispatcher* dispatcher = GetMouseDispatcher()) {
    dispatcher->SetLink(ui::MouseDispatcherLink{SelectCursor, SimulateKey});
    dispatcher->viewportWidth = width;
    dispatcher->viewportHeight = height;
  }
  CreateSingleton<audio::Audio>();
  Framework::SetInstance(new (std::nothrow) Framework(this));
  ready_ = true;
}

Application::~Application() {
  DestroySingleton<RenderDevice>();
  DestroySingleton<Input>();
  DestroySingleton<PackageInstaller>();
  DestroySingleton<ArchiveManager>();
  DestroySingleton<trophy::Manager>();
  DestroySingleton<activity::Manager>();
  DestroySingleton<FileCacheManager>();
  DestroySingleton<FilePathManager>();
  DestroySingleton<PackFileManager>();
  DestroySingleton<ResourceCache>();
  DestroySingleton<JobManager>();
  DestroySingleton<Font>();
  DestroySingleton<vfx::Manager>();
  DestroySingleton<ui::Manager>();
  DestroySingleton<audio::Audio>();
  DestroySingleton<Framework>();
  DestroySingleton<user::Manager>();
  MemoryManager::Destroy();
  name = "";
  title = "";
  if (g_application == this) g_application = nullptr;
}

Application* Application::GetInstance() { return g_application; }

void Application::ParseCommandLine(const Array<String>&) {}
void Application::OnDisplayChanged() {}
int Application::PreInitialize() { return 0; }
int Application::Initialize() { return 0; }
int Application::Finalize() { return 0; }
int Application::PreUpdate(float) { return 0; }
int Application::Update(float) { return 0; }
int Application::PreRender(float) { return 0; }
void Application::BeginFrame() {}
void Application::OnResizeFinished() {}
int Application::Render() { return 0; }
void Application::OnTrophyUnlocked(uint32_t) {}
void Application::PressActionButton(int32_t) {}

bool Application::OnResize(uint32_t clientWidth, uint32_t clientHeight) {
  if (editorMode) return true;
  if (clientWidth == 0 || clientHeight == 0) return false;

  const float aspect = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
  uint32_t viewportWidth = clientWidth;
  uint32_t viewportHeight = clientHeight;
  bool clamped = false;
  if (aspect > maxAspect) {
    viewportWidth = EvenUp(static_cast<uint32_t>(std::floor(maxAspect * static_cast<float>(clientHeight))));
    clamped = true;
  }
  if (aspect < minAspect) {
    viewportHeight = EvenUp(static_cast<uint32_t>(std::floor(static_cast<float>(viewportWidth) / minAspect)));
    clamped = true;
  }
  viewportOffsetX = (static_cast<int32_t>(clientWidth) - static_cast<int32_t>(viewportWidth)) / 2;
  viewportOffsetY = (static_cast<int32_t>(clientHeight) - static_cast<int32_t>(viewportHeight)) / 2;
  ui::MouseDispatcher* dispatcher = GetMouseDispatcher();
  if (dispatcher != nullptr) {
    dispatcher->viewportX = viewportOffsetX;
    dispatcher->viewportY = viewportOffsetY;
  }

  const GraphicsSetting& settings = CurrentSettings();
  const uint32_t settingsRefreshRate = static_cast<uint32_t>(settings.refresh_rate);
  if (!clamped && viewportWidth == width && viewportHeight == height && settings.hdr == hdr &&
      settingsRefreshRate == refreshRate) {
    return false;
  }
  width = viewportWidth;
  height = viewportHeight;
  hdr = settings.hdr;
  refreshRate = settingsRefreshRate;
  if (dispatcher != nullptr) {
    dispatcher->viewportWidth = viewportWidth;
    dispatcher->viewportHeight = viewportHeight;
  }
  if (vfx::Manager* effects = vfx::Manager::GetInstance()) {
    effects->screenWidth = viewportWidth;
    effects->screenHeight = viewportHeight;
  }
  if (ui::Manager* manager = ui::Manager::GetInstance()) {
    manager->screenScaleX = static_cast<double>(viewportWidth) / kDesignWidth;
    manager->screenScaleY = static_cast<double>(viewportHeight) / kDesignHeight;
    for (ui::Layout* layout : manager->layouts) layout->FitToScreen();
  }
  return true;
}

bool Application::IsMainThread() const { return plat::GetCurrentThreadId() == Framework::GetMainThreadId(); }

bool Application::IsMainOrParallelUpdateThread() const {
  if (IsMainThread()) return true;
  const Framework* framework = Framework::GetInstance();
  return framework != nullptr && plat::GetCurrentThreadId() == framework->parallelUpdateThreadId.load();
}

void Application::OnActivityLaunched(const char* activity) {
  VRX_LOG(0, "Application::OnActivityLaunched(%s)", activity != nullptr ? activity : "");
}

bool Application::OnLowCPUMemory(uint64_t size) {
  VRX_LOG(0, "Application::OnLowCPUMemory(%u)", static_cast<unsigned>(size));
  ResourceCache* cache = ResourceCache::GetInstance();
  // Whichever thread ran out of memory may hold the cache already: the cache is only tried.
  return cache != nullptr && cache->MakeFreeSpaceInCPUMemory(size, false) >= size;
}

bool Application::OnLowGPUMemory(uint64_t size) {
  VRX_LOG(0, "Application::OnLowGPUMemory(%u)", static_cast<unsigned>(size));
  ResourceCache* cache = ResourceCache::GetInstance();
  return cache != nullptr && cache->MakeFreeSpaceInGPUMemory(size, IsMainOrParallelUpdateThread()) >= size;
}

void Application::OnOutOfMemory(uint64_t& size, void* user) { static_cast<Application*>(user)->OnLowCPUMemory(size); }

bool Application::IsMainThreadOf(void* application) {
  return static_cast<const Application*>(application)->IsMainThread();
}

bool Application::IsMainOrParallelUpdateThreadOf(void* application) {
  return static_cast<const Application*>(application)->IsMainOrParallelUpdateThread();
}

void Application::RenderSize(void* context, uint32_t* renderWidth, uint32_t* renderHeight) {
  const auto* application = static_cast<const Application*>(context);
  *renderWidth = application->width;
  *renderHeight = application->height;
}

void Application::SetWindow(window::WindowHandle handle) {
  window = handle;
  if (RenderDevice* device = RenderDevice::GetInstance()) {
    device->SetWindow(handle);
    device->SetRenderSizeSource(RenderSize, this);
  }
}

void Application::GetSaveFolderPath(String& out, const char* subFolder) const {
  const std::string savedGames = plat::GetSavedGamesFolder();
  if (savedGames.empty()) return;
  String path(savedGames.c_str());
  path.Append("/Vesmar/");
  path.Append(subFolder != nullptr ? subFolder : name.CStr());
  out = path;
}

void Application::GetExecutableDirectory(String& out) {
  const std::string folder = plat::GetExecutableDirectory();
  if (!folder.empty()) out = String(folder.c_str());
}

bool Application::CreateDirectory(const char* path) { return path != nullptr && plat::CreateDirectories(path); }

void Application::UpdateCursor() {
  const Input* input = Input::GetInstance();
  const ui::MouseDispatcher* dispatcher = GetMouseDispatcher();
  const bool uiWantsCursor = input != nullptr && input->lastInputDevice == kLastInputKeyboardMouse &&
                             dispatcher != nullptr && dispatcher->mouseItemVisible;
  bool show = inactive || uiWantsCursor;
  const bool keyboardMouse = input == nullptr || input->keyboardMouseEnabled != 0;
  if (!keyboardMouse) {
    if (!store::IsDeviceQueryTrue()) show = true;
  }
  if (keyboardMouse != keyboardMouseApplied) {
    const window::CursorHandle chosen = cursorIndex < kCursorCount ? cursors[cursorIndex] : 0;
    window::SetCursor(chosen != 0 ? chosen : arrowCursor);
    keyboardMouseApplied = keyboardMouse;
  }
  if (show != cursorShown) {
    if (show) {
      while (window::ShowCursor(true) < 0) {
      }
    } else {
      while (window::ShowCursor(false) >= 0) {
      }
    }
    cursorShown = show;
  }
}

bool Application::GetClientOrigin(window::Point* origin) const {
  *origin = window::Point{};
  return window::ClientToScreen(window, origin);
}

void Application::SetCursorPosition(float x, float y) {
  const Input* input = Input::GetInstance();
  if (input == nullptr || input->keyboardMouseEnabled == 0) return;
  window::Point origin;
  if (!GetClientOrigin(&origin)) return;
  x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
  y = y < 0.0f ? 0.0f : y > 1.0f ? 1.0f : y;
  window::SetCursorPos(origin.x + viewportOffsetX + static_cast<int32_t>(x * static_cast<float>(width)),
                       origin.y + viewportOffsetY + static_cast<int32_t>(y * static_cast<float>(height)));
}

void Application::WarpCursorToCenter() {
  const Input* input = Input::GetInstance();
  if (input == nullptr || input->keyboardMouseEnabled == 0) return;
  window::Rect client;
  window::Point origin;
  if (!window::GetClientRect(window, &client) || !GetClientOrigin(&origin)) return;
  window::SetCursorPos(origin.x + (client.right - client.left) / 2, origin.y + (client.bottom - client.top) / 2);
}

}  // namespace vrx
