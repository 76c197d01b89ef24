// What the frame driver asks of the program it drives: the start-up and shut-down hooks, the
// per-frame hooks in their order, the cursor update and the two modes that change how a frame
// runs. The application implements it; the framework knows nothing else of the application.
#pragma once

namespace vrx {

class FrameworkClient {
 public:
  virtual ~FrameworkClient() = default;

  // After the path rules, before the resource cache; non-zero stops start-up.
  virtual int PreInitialize() = 0;
  // After every framework manager, before the update thread starts; non-zero stops start-up.
  virtual int Initialize() = 0;
  // After the update thread stopped and the render device drained.
  virtual int Finalize() = 0;
  // Main thread, before the render lock.
  virtual int PreUpdate(float dt) = 0;
  // The "ParallelUpdate" thread, while the main thread renders.
  virtual int Update(float dt) = 0;
  // Main thread, under the render lock, before the update starts.
  virtual int PreRender(float dt) = 0;
  // The first hook of a frame after the device updates.
  virtual void BeginFrame() = 0;
  // Main thread, while the render event is reset.
  virtual int Render() = 0;
  // Shows or hides the system cursor; once per frame.
  virtual void UpdateCursor() = 0;
  // Tool mode: no display handling, and a frame that clears the screen instead of showing the
  // scene.
  virtual bool IsEditorMode() const = 0;
  // Frames run whatever the activation.
  virtual bool IsHiddenWindow() const = 0;
};

}  // namespace vrx
