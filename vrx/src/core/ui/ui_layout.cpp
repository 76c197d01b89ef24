/*
 * Holds one UI layout: an item tree, animation clips with their players, and the matrices that
 * take layout coordinates to the screen. Load replaces the tree and clips from a file, while Clone
 * makes an instance with its own tree and players that borrows the source's clips, which must
 * therefore outlive it. SetupCamera derives the matrices from the mode, size and camera settings
 * and has to run again after a change to them, as Load, Clone and FitToScreen do. RecordStepInputs
 * tells the item step whether anything it reads from outside has moved.
 */
#include "core/ui/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/graphics/camera.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_json.h"
#include "core/ui/ui_manager.h"
#include "core/math/vrx_math.h"

namespace vrx::ui {
namespace {

// Mode 0 maps layout z onto depth 0.5 - z / 200000.
constexpr float kOrthoDepthRange = 200000.0f;
// Mode 1's perspective camera.
constexpr float kPerspectiveNear = 0.1f;
constexpr float kPerspectiveFar = 1000.0f;

// The largest design size a layout file may give a side; a fitted side stays within
// kLayoutMaxFittedSize whatever the screen's shape.
constexpr int32_t kLayoutMaxDesignSize = 65536;
constexpr double kLayoutMaxFittedSize = 1 << 30;

// Rounds to the nearest integer and makes it even by adding one; a size from a file is held to
// [0, kLayoutMaxFittedSize] first, so the result stays within an int.
int32_t EvenRound(double value) {
  // The cap of 2^30 is itself even, so the adjustment below never goes past it: 2^30 - 1 becomes
  // 2^30.
  const double held = value < 0.0 ? 0.0 : (value > kLayoutMaxFittedSize ? kLayoutMaxFittedSize : value);
  const int32_t result = static_cast<int32_t>(std::lround(held));
  return (result & 1) != 0 ? result + 1 : result;
}

// A perspective over no angle, over a half turn or from the plane itself has no pixel size.
bool HasUsablePerspective(float fov, float distance) { return fov > 0.0f && fov < kPi && distance > 0.0f; }

}  // namespace

Layout::Layout(int32_t layoutId) : id(layoutId) {
  SetupCamera();
  CreateRoot();
}

Layout::~Layout() {
  if (camera != nullptr) {
    if (Manager* manager = Manager::GetInstance()) manager->UnregisterCamera(camera);
  }
  players.Clear();
  delete root;
  root = nullptr;
  // An instance only borrows its clips, so just the layout that loaded them deletes them.
  if (instance == 0) {
    for (AnimationClip* clip : clips) delete clip;
  }
  clips.Clear();
}

void Layout::Destroy() { delete this; }

Layout* Layout::Clone(const Layout& source) {
  Layout* layout = new (std::nothrow) Layout(source.id);
  if (layout == nullptr) return nullptr;
  layout->mode = source.mode;
  layout->fov = source.fov;
  layout->cameraDistance = source.cameraDistance;
  layout->camera = source.camera;
  layout->cameraSlot = 0;
  layout->width = source.width;
  layout->height = source.height;
  layout->groupMask = source.groupMask;
  layout->mouseActiveAlpha = source.mouseActiveAlpha;
  layout->designWidth = source.designWidth;
  layout->designHeight = source.designHeight;
  // Set before the clips are copied, because the destructor goes by it: a copy abandoned further
  // down must not delete the source's clips.
  layout->instance = 1;
  layout->visible = 0;
  // The constructor ran this with its initial values; the copied mode, size and camera need it
  // again.
  layout->SetupCamera();

  // The constructor's empty root makes way for the copied tree. If copying fails, root is null and
  // the destructor has nothing to delete there.
  delete layout->root;
  Manager* manager = Manager::GetInstance();
  layout->root = manager != nullptr && source.root != nullptr ? manager->CloneItem(source.root, true) : nullptr;
  if (layout->root == nullptr) {
    VRX_LOG(3, "ui::Layout: the tree of layout %d could not be copied", source.id);
    delete layout;
    return nullptr;
  }
  layout->clips = source.clips;
  // A shorter array means that the copy ran out of room; the instance is dropped rather than kept
  // with some clips missing.
  if (layout->clips.GetCount() != source.clips.GetCount()) {
    delete layout;
    return nullptr;
  }
  AnimationClipPlayer::CreatePlayers(layout->players, *layout);
  return layout;
}

bool Layout::Load(const char* path, bool skipResourceLoads) {
  // Reloading deletes the clips, which instances still point to, and an instance does not own the
  // ones it would delete.
  if (instanceCount != 0 || instance != 0) {
    VRX_LOG(3, "ui::Layout: layout %d is shared by instances and is not loaded again", id);
    return false;
  }
  players.Clear();
  for (AnimationClip* clip : clips) delete clip;
  clips.Clear();
  // The old contents are gone before the file is opened, so a failed load leaves an empty root and
  // no clips, with the mode and size as they were.
  CreateRoot();
  if (root == nullptr) return false;
  JSONImplBinary document;
  if (path == nullptr || document.Load(path, kFileOpenUsePacks) != 0) return false;

  const JSON settings = document.Find("Layout");
  mode = JSON::GetInt(settings, "mode", 0);
  width = JSON::GetInt(settings, "width", 0);
  height = JSON::GetInt(settings, "height", 0);
  // A missing side reads as 0 and ends up here too. One bad side replaces both, which keeps the
  // proportions of the default size.
  if (!settings.IsValid() || width <= 0 || height <= 0 || width > kLayoutMaxDesignSize ||
      height > kLayoutMaxDesignSize) {
    // Camera set-up and fitting divide by the size.
    VRX_LOG(3, "ui::Layout: %s has no usable design size (%d x %d); %d x %d is used", path, width, height,
            kLayoutDesignWidth, kLayoutDesignHeight);
    width = kLayoutDesignWidth;
    height = kLayoutDesignHeight;
  }
  designWidth = width;
  designHeight = height;
  fov = JSON::GetFloat(settings, "cam_fov", 0.0f);
  cameraDistance = JSON::GetFloat(settings, "cam_dist", 0.0f);
  if (mode == 1 && !HasUsablePerspective(fov, cameraDistance)) {
    VRX_LOG(3, "ui::Layout: %s has no usable perspective (cam_fov %g, cam_dist %g); %g and %g are used", path,
            static_cast<double>(fov), static_cast<double>(cameraDistance), static_cast<double>(kLayoutDefaultFov),
            static_cast<double>(kLayoutDefaultCameraDistance));
    fov = kLayoutDefaultFov;
    cameraDistance = kLayoutDefaultCameraDistance;
  }

  root->BuildFromJSON(document.Find("Root"), skipResourceLoads);
  // Done after the build, which reads the root's flags from the file, so that this bit follows the
  // mode whatever the file holds.
  if (mode == 2) {
    root->flags |= kItemFlag3DRoot;
  } else {
    root->flags &= ~kItemFlag3DRoot;
  }

  const JSON list = document.Find("AnimationClips");
  const uint32_t count = list.IsValid() && document.GetType(list) == kJSONTypeArray ? document.GetCount(list) : 0;
  clips.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    AnimationClip* clip = new (std::nothrow) AnimationClip;
    if (clip == nullptr) break;
    AnimationClip::Read(*clip, document.GetElement(list, i));
    if (clips.Add(clip) == i) {
      delete clip;
      break;
    }
  }
  mouseActiveAlpha = ReadNumber(settings, "mouse_active_alpha", kLayoutDefaultMouseActiveAlpha);
  document.Clear();
  // Uses the design size as it stands; only FitToScreen adapts it to the screen.
  SetupCamera();
  return true;
}

void Layout::CreateRoot() {
  delete root;
  root = CreateNullItem(nullptr);
  if (root != nullptr) root->name = "root";
  NoteLayoutSwitchChange();
}

void Layout::SetupCamera() {
  // A side that is not positive counts as 1, since the modes below divide by it.
  const float w = width > 0 ? static_cast<float>(width) : 1.0f;
  const float h = height > 0 ? static_cast<float>(height) : 1.0f;
  if (mode == 0) {
    // x 0..w onto -1..1, y 0..h onto 1..-1 (y grows downwards), z onto 0.5 - z / 200000.
    viewProjection = vmath::Matrix4(vmath::Vector4(2.0f / w, 0.0f, 0.0f, 0.0f), vmath::Vector4(0.0f, -2.0f / h, 0.0f, 0.0f),
                                    vmath::Vector4(0.0f, 0.0f, -1.0f / kOrthoDepthRange, 0.0f),
                                    vmath::Vector4(-1.0f, 1.0f, 0.5f, 1.0f));
    cameraWorld = vmath::Matrix4::Identity();
  } else if (mode == 1) {
    float viewFov = fov;
    float distance = cameraDistance;
    // Tested here as well as in Load, because the constructor gets here without a file. The
    // defaults go into locals and leave the fields unchanged.
    if (!HasUsablePerspective(viewFov, distance)) {
      viewFov = kLayoutDefaultFov;
      distance = kLayoutDefaultCameraDistance;
    }
    Camera view;
    view.eye = vmath::Vector3(0.0f, 0.0f, distance);
    view.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
    view.up = vmath::Vector3(0.0f, 1.0f, 0.0f);
    view.fov = viewFov;
    view.aspect = w / h;
    view.nearClip = kPerspectiveNear;
    view.farClip = kPerspectiveFar;
    view.Update();
    // The design height fills the view: pixels to plane units, x right, y down, (0, 0) top-left.
    const float pixel = 2.0f * distance * std::tan(viewFov * 0.5f) / h;
    // With a height of 1000, a width of 2000, a distance of 500 and a field of view of pi/2, pixel
    // is 2 x 500 x 1 / 1000 = 1: layout point (0, 0) lands at (-1000, 500, 0) and (2000, 1000) at
    // (1000, -500, 0).
    const vmath::Matrix4 placement(vmath::Vector4(pixel, 0.0f, 0.0f, 0.0f), vmath::Vector4(0.0f, -pixel, 0.0f, 0.0f),
                                   vmath::Vector4(0.0f, 0.0f, pixel, 0.0f),
                                   vmath::Vector4(-0.5f * w * pixel, 0.5f * h * pixel, 0.0f, 1.0f));
    // Column vectors: placement acts first, turning pixels into plane units, then the camera
    // projects them.
    viewProjection = view.viewProjection * placement;
    cameraWorld = vmath::Inverse(view.view);
  } else if (mode == 2) {
    const Camera* scene = GetViewCamera();
    // Without a scene camera both matrices keep their previous values.
    if (scene == nullptr) return;
    cameraWorld = vmath::Inverse(scene->view);
    viewProjection = scene->viewProjection;
  }
}

void Layout::FitToScreen() {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr) {
    const double sx = manager->screenScaleX;
    const double sy = manager->screenScaleY;
    if (sx > 0.0 && sy > 0.0) {
      // The side with the smaller scale keeps its design size and the other grows, always from the
      // design size, so repeated calls do not add up. For 1280 x 720 with scales 2 and 1.5 the
      // width is 1706.67, rounded to 1707 and made even as 1708; the height stays 720.
      if (sx > sy) {
        width = EvenRound(sx / sy * designWidth);
        height = designHeight;
      } else {
        width = designWidth;
        height = EvenRound(designHeight * sy / sx);
      }
    }
  }
  SetupCamera();
}

// Gives how far a point tied to an edge or centre moves when the layout outgrows its design size:
// the full difference for the right or bottom, half for a centre, nothing for the left or top.
// With a width of 1708 against 1280, anchor 1 gives (428, 0) and anchor 6 gives (214, 0).
AnchorOffset Layout::GetWidescreenAnchorOffset(int32_t anchor) const {
  const int32_t dw = width - designWidth;
  const int32_t dh = height - designHeight;
  switch (anchor) {
    case 1: return {dw, 0};
    case 2: return {0, dh};
    case 3: return {dw, dh};
    case 4: return {0, dh / 2};
    case 5: return {dw, dh / 2};
    case 6: return {dw / 2, 0};
    case 7: return {dw / 2, dh};
    case 8: return {dw / 2, dh / 2};
    default: return {0, 0};
  }
}

// The result serves as parentKept in Item::Step, so a new outside value read by an item's step
// must be recorded here, or items would keep stale results. Call it once per step: each call
// overwrites the record, and a second one would hide the change.
bool Layout::RecordStepInputs() {
  StepInputs now;
  // Clears the padding too, since the comparison below goes over raw bytes.
  std::memset(static_cast<void*>(&now), 0, sizeof now);
  now.viewProjection = viewProjection;
  now.cameraWorld = cameraWorld;
  // The scene camera can move without SetupCamera running, so its current view is recorded besides
  // the stored matrices.
  if (mode == 2) {
    now.viewCamera = GetViewCamera();
    if (now.viewCamera != nullptr) now.cameraView = now.viewCamera->view;
  }
  if (const Manager* manager = Manager::GetInstance()) {
    // Tells a missing manager from one whose values are all zero.
    now.managerPresent = 1;
    now.worldToLayout = manager->worldToLayout;
    now.layoutToWorldScale[0] = manager->layoutToWorldScale.x;
    now.layoutToWorldScale[1] = manager->layoutToWorldScale.y;
    now.layoutToWorldScale[2] = manager->layoutToWorldScale.z;
  }
  now.alpha = alpha;
  now.mode = mode;
  now.width = width;
  now.height = height;
  now.designWidth = designWidth;
  now.designHeight = designHeight;
  // The first call has no record to match and returns false, so everything is stepped once.
  const bool same = stepInputsRecorded_ && std::memcmp(&now, &stepInputs_, sizeof now) == 0;
  std::memcpy(static_cast<void*>(&stepInputs_), &now, sizeof now);
  stepInputsRecorded_ = true;
  return same;
}

// The layout's own camera goes before the manager's default; null when there is neither.
const Camera* Layout::GetViewCamera() const {
  if (camera != nullptr) return camera;
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->defaultCamera : nullptr;
}

}  // namespace vrx::ui
