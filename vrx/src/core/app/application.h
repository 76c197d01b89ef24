// The framework's application base: exactly one object of a class derived from it exists. Its
// constructor creates every framework singleton in a fixed order and its destructor destroys them;
// it holds the application's description (name, title, design size, aspect limits, modes), the
// window and the cursor state, and offers the hooks through which the framework and the entry
// point drive the game (the framework through FrameworkClient). Also the folder helpers.
#pragma once

#include <cstdint>

#include "core/app/framework_client.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/window/plat_window.h"

namespace vrx {

class Application : public FrameworkClient {
 public:
  static constexpr uint32_t kCursorCount = 4;
  // The size the UI scale is measured against.
  static constexpr double kDesignWidth = 1920.0;
  static constexpr double kDesignHeight = 1080.0;

  // Creates the framework singletons, the memory manager first. When the memory manager cannot
  // start nothing else is created and IsReady answers false: start-up must stop then.
  Application();
  // Destroys the framework singletons, the memory manager last.
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* GetInstance();
  bool IsReady() const { return ready_; }

  // Hooks of the framework and the entry point; the base behaviour is given with each.
  // The command line split at blanks. Nothing.
  virtual void ParseCommandLine(const Array<String>& words);
  // The desktop's display configuration changed. Nothing.
  virtual void OnDisplayChanged();
  // After the path rules, before the resource cache. 0.
  int PreInitialize() override;
  // After every framework manager, before the update thread starts. 0.
  int Initialize() override;
  // After the update thread stopped and the render device drained. 0.
  int Finalize() override;
  // Main thread, before the render lock. 0.
  int PreUpdate(float dt) override;
  // The "ParallelUpdate" thread, while the main thread renders. 0.
  int Update(float dt) override;
  // Main thread, under the render lock, before the update starts: hands the last update's
  // results to rendering. 0.
  int PreRender(float dt) override;
  // The first hook of a frame after the device updates. Nothing.
  void BeginFrame() override;
  // Letterboxes the client size into the allowed aspect range; true when the viewport or the
  // display settings it depends on changed.
  virtual bool OnResize(uint32_t clientWidth, uint32_t clientHeight);
  // After the back buffer was resized. Nothing.
  virtual void OnResizeFinished();
  // Main thread, while the render event is reset. 0.
  int Render() override;
  virtual bool IsMainOrParallelUpdateThread() const;
  virtual bool IsMainThread() const;
  // Logs the activity's name.
  virtual void OnActivityLaunched(const char* name);
  // Just before an achievement is unlocked on the platform. Nothing.
  virtual void OnTrophyUnlocked(uint32_t id);
  // Ask the resource cache to free `size` bytes; true when it freed that much.
  virtual bool OnLowCPUMemory(uint64_t size);
  virtual bool OnLowGPUMemory(uint64_t size);
  // Presses the pad button bound to an action for the UI. Nothing.
  virtual void PressActionButton(int32_t action);

  // Stores the main window and tells the render device to present to it and to size its main
  // targets by the viewport.
  void SetWindow(plat::window::WindowHandle handle);

  // The user folder: the saved-games folder, "/Vesmar/", then the sub-folder or, without one, the
  // application's name. Unchanged when the system has no saved-games folder.
  void GetSaveFolderPath(String& out, const char* subFolder) const;
  // The running program's folder; unchanged when the system cannot tell.
  static void GetExecutableDirectory(String& out);
  // Creates the folder and its missing parents; true also when it exists already.
  static bool CreateDirectory(const char* path);

  // Shows or hides the system cursor and picks its shape; once per frame and on activation
  // changes.
  void UpdateCursor() override;
  bool IsEditorMode() const override { return editorMode; }
  bool IsHiddenWindow() const override { return hiddenWindow; }
  // x and y relative to the viewport, 0 to 1; only while keyboard and mouse are in use.
  void SetCursorPosition(float x, float y);
  void WarpCursorToCenter();

  // The description.
  StaticString<32> name{"vrx_app"};
  StaticString<128> title{"VRX Application"};
  // The size the window is created with; after a resize, the size of the letterboxed viewport.
  uint32_t width = 1920;
  uint32_t height = 1080;
  // Tool mode: its own window-state file, a full overlapped window, no letterboxing, no display
  // handling, and a frame that clears the screen instead of showing the scene.
  bool editorMode = false;
  // Frames run whatever the activation, the window-state file is not written, and the window is
  // placed without being shown.
  bool hiddenWindow = false;
  // The allowed range of viewport width / height.
  float minAspect = 16.0f / 9.0f;
  float maxAspect = 16.0f / 9.0f;

  plat::window::WindowHandle window = 0;
  // Shapes used while keyboard and mouse are in use, chosen by cursorIndex; the game loads them.
  plat::window::CursorHandle cursors[kCursorCount] = {};
  plat::window::CursorHandle arrowCursor = 0;
  // The display settings in force at the last resize that changed something.
  uint32_t refreshRate = 60;
  bool hdr = false;
  bool cursorShown = true;
  // Confine the cursor to the client area also while it shows.
  bool confineShownCursor = false;
  // The input's keyboard-and-mouse switch last applied to the cursor shape.
  bool keyboardMouseApplied = true;
  uint32_t cursorIndex = 0;
  // The application is not the active application.
  bool inactive = false;
  // The letterbox offsets of the viewport inside the client area.
  int32_t viewportOffsetX = 0;
  int32_t viewportOffsetY = 0;

 private:
  static void OnOutOfMemory(uint64_t& size, void* user);
  // The thread roles as the resource cache asks for them.
  static bool IsMainThreadOf(void* application);
  static bool IsMainOrParallelUpdateThreadOf(void* application);
  static void RenderSize(void* context, uint32_t* renderWidth, uint32_t* renderHeight);
  void CreateSingletons();
  // The client area's top-left corner on the desktop.
  bool GetClientOrigin(plat::window::Point* origin) const;

  bool ready_ = false;
};

}  // namespace vrx
