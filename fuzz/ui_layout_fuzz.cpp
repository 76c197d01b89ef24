// Random bytes as a UI layout file, registered as a template, instanced, its clips played by name
// and its trees updated and released, as a screen does. Whatever the file holds, the fitted size
// stays positive and even, the tree keeps within its caps, clip bindings point into the
// instance's own tree, and nothing reads outside a buffer or outlives its owner (the sanitizers
// catch that).
#include <cstddef>
#include <cstdint>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

constexpr int32_t kTemplateId = 7;
constexpr const char* kPath = "layout/fuzz.lay";

// Every child names its parent: the tree is whole.
uint64_t CountItems(const vrx::ui::Item* item) {
  uint64_t count = 1;
  for (const vrx::ui::Item* child : item->children) {
    Require(child->parent == item);
    count += CountItems(child);
  }
  return count;
}

bool InTree(const vrx::ui::Item* item, const vrx::ui::Item* tree) {
  if (item == tree) return true;
  for (const vrx::ui::Item* child : tree->children) {
    if (InTree(item, child)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile(kPath, data, size);
  vrx::ui::Manager manager;
  vrx::ui::Manager::SetInstance(&manager);
  manager.screenScaleX = 1.3333;
  if (manager.RegisterLayout(kPath, kTemplateId)) {
    vrx::ui::Layout* layout = manager.CreateLayout(kTemplateId, 1, true);
    if (layout != nullptr) {
      Require(layout->width > 0 && layout->height > 0 && layout->width % 2 == 0);
      Require(CountItems(layout->root) <= 1 + vrx::ui::kMaxTreeItems);
      for (const vrx::ui::AnimationClipPlayer& player : layout->players) {
        for (const vrx::ui::AnimationClipPlayer::Binding& binding : player.bindings) {
          Require(InTree(binding.item, layout->root));
        }
      }
      // Unregistered while the instance lives: its clips stay with it.
      manager.UnregisterLayout(kTemplateId);
      for (uint64_t i = 0; i < layout->clips.GetCount(); ++i) {
        const char* name = layout->clips[i]->name.CStr();
        if (i % 2 == 0) {
          layout->PlayAnimationClip(name);
        } else {
          layout->PlayAnimationClipReverse(name);
        }
        vrx::ui::GetAnimationClipKeyValue(*layout, name, 0.0f, layout->root);
      }
      for (int frame = 0; frame < 3; ++frame) manager.Update(0.4f);
      manager.ReleaseLayout(layout);
    }
    manager.PrepareRender(nullptr);
  }
  vrx::ui::Manager::SetInstance(nullptr);
  return 0;
}
