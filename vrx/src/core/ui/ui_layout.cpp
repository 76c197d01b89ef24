#include "core/ui/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/file_stream.h"
#include "core/file/json_impl_binary.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"

namespace vrx::ui {
namespace {

// The root of a mode-2 layout: its matrix carries the layout-to-world conversion.
constexpr uint32_t kItemFlag3DRoot = 0x80000000u;

// Rounds to the nearest integer and makes it even by adding one. The design size comes from the
// layout file: the result is held within what an int32_t takes, and stays even there.
int32_t EvenRound(double value) {
  const long long rounded = std::llround(std::clamp(value, -2147483648.0, 2147483646.0));
  return static_cast<int32_t>((rounded & 1) != 0 ? rounded + 1 : rounded);
}

}  // namespace

Layout::Layout(int32_t layoutId) : id(layoutId) { CreateRoot(); }

Layout::~Layout() {
  players.Clear();
  delete root;
  root = nullptr;
  if (instance == 0) {
    for (AnimationClip* clip : clips) delete clip;
  }
  clips.Clear();
}

Layout* Layout::Clone(const Layout& source) {
  Layout* layout = new (std::nothrow) Layout(source.id);
  if (layout == nullptr) return nullptr;
  layout->mode = source.mode;
  layout->width = source.width;
  layout->height = source.height;
  layout->designWidth = source.designWidth;
  layout->designHeight = source.designHeight;
  layout->groupMask = source.groupMask;
  layout->instance = 1;
  layout->visible = 0;

  delete layout->root;
  Manager* manager = Manager::GetInstance();
  layout->root = manager != nullptr && source.root != nullptr ? manager->CloneItem(source.root, true) : nullptr;
  if (layout->root == nullptr) {
    VRX_LOG(3, "ui::Layout: the tree of layout %d could not be copied", source.id);
    delete layout;
    return nullptr;
  }
  layout->clips = source.clips;
  if (layout->clips.GetCount() != source.clips.GetCount()) {
    delete layout;
    return nullptr;
  }
  AnimationClipPlayer::CreatePlayers(layout->players, layout->clips);
  return layout;
}

bool Layout::Load(const char* path, bool skipResourceLoads) {
  CreateRoot();
  if (root == nullptr) return false;
  JSONImplBinary document;
  if (path == nullptr || document.Load(path, kFileOpenUsePacks) != 0) return false;

  const JSON settings = document.Find("Layout");
  mode = JSON::GetInt(settings, "mode", 0);
  width = JSON::GetInt(settings, "width", 0);
  height = JSON::GetInt(settings, "height", 0);
  designWidth = width;
  designHeight = height;

  root->BuildFromJSON(document.Find("Root"), skipResourceLoads);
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
  document.Clear();
  return true;
}

void Layout::CreateRoot() {
  delete root;
  root = CreateNullItem(nullptr);
  if (root != nullptr) root->name = "root";
}

void Layout::FitToScreen() {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  const double sx = manager->screenScaleX;
  const double sy = manager->screenScaleY;
  if (!(sx > 0.0) || !(sy > 0.0)) return;
  if (sx > sy) {
    width = EvenRound(sx / sy * designWidth);
    height = designHeight;
  } else {
    width = designWidth;
    height = EvenRound(designHeight * sy / sx);
  }
}

}  // namespace vrx::ui
