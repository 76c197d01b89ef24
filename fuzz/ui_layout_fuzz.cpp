// Random bytes as a UI layout file (binary JSON: "Layout", "Root", "AnimationClips"), registered
// as a template the way the UI manager reads layout files, its sprites taking their textures
// through the resource cache; then an instance of it made, unregistered while the instance lives,
// refitted to a wider and a taller screen, stepped with every clip playing forwards or in reverse,
// gathered for drawing on the layers the game draws, and released. Whatever the file holds, the
// instance has one clip player per clip and a whole tree as large as the template's within the
// tree caps, clip bindings point into the instance's own tree, the side fitted to the screen is
// even, and nothing reads outside a buffer or outlives its owner (the sanitizers catch that).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "fuzz_support.h"
#include "tools/dds_writer/dds_writer.h"

namespace {

using fuzz::Require;

constexpr int32_t kTemplateId = 1;
constexpr const char* kPath = "layout/fuzz.lay";
constexpr int32_t kDrawnLayers[] = {0, 5, 15, 19, 20, 21, 85, 90, 95, 96, 100};

vrx::ui::Manager* g_ui = nullptr;

void StopUi() {
  vrx::ui::Manager::SetInstance(nullptr);
  delete g_ui;
  g_ui = nullptr;
}

// Every child names its parent: the tree is whole.
uint64_t CountItems(const vrx::ui::Item* item) {
  if (item == nullptr) return 0;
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
  fuzz::Start(argc, argv, fuzz::kResources);
  // A texture the seeds' sprites name, so that a sprite's size follows a real one.
  tools::dds::Description texture;
  texture.encoding = tools::dds::Encoding::Masked32;
  texture.width = 16;
  texture.height = 8;
  const std::vector<uint8_t> bytes = tools::dds::WriteDDS(texture);
  fuzz::WriteFile("asset/dx11/image/ui_fade.dds", bytes.data(), bytes.size());
  g_ui = new vrx::ui::Manager;
  vrx::ui::Manager::SetInstance(g_ui);
  std::atexit(StopUi);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile(kPath, data, size);
  vrx::ui::Layout probe(kTemplateId);
  const bool readable = probe.Load(kPath, true);
  if (!g_ui->RegisterLayout(kPath, kTemplateId)) return 0;
  Require(readable);
  vrx::ui::Layout* layout = g_ui->CreateLayout(kTemplateId, 1, true);
  if (layout != nullptr) {
    Require(layout->players.GetCount() == layout->clips.GetCount());
    const uint64_t items = CountItems(layout->root);
    Require(items == CountItems(probe.root) && items <= 1 + vrx::ui::kMaxTreeItems);
    for (const vrx::ui::AnimationClipPlayer& player : layout->players) {
      for (const vrx::ui::AnimationClipPlayer::Binding& binding : player.bindings) {
        Require(InTree(binding.item, layout->root));
      }
    }
    // Unregistered while the instance lives: its clips stay with it.
    g_ui->UnregisterLayout(kTemplateId);
    for (uint64_t i = 0; i < layout->clips.GetCount(); ++i) {
      const char* name = layout->clips[i]->name.CStr();
      if (i % 2 == 0) {
        layout->PlayAnimationClip(name);
      } else {
        layout->PlayAnimationClipReverse(name);
      }
      vrx::ui::GetAnimationClipKeyValue(*layout, name, 0.0f, layout->root);
    }
    for (const double scale : {4.0 / 3.0, 0.75}) {
      g_ui->screenScaleX = scale;
      layout->FitToScreen();
      Require(layout->width > 0 && layout->height > 0);
      Require((scale > 1.0 ? layout->width : layout->height) % 2 == 0);
      for (int frame = 0; frame < 3; ++frame) g_ui->Update(0.4f);
      for (const int32_t layer : kDrawnLayers) g_ui->DrawRenderLayer(nullptr, layer);
    }
    g_ui->screenScaleX = 1.0;
    g_ui->ReleaseLayout(layout);
  }
  g_ui->PrepareRender(nullptr);
  g_ui->DestroyReleasedLayouts();
  g_ui->UnregisterLayout(kTemplateId);
  return 0;
}
