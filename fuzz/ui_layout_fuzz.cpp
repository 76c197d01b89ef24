// Random bytes as a UI layout file (binary JSON: "Layout", "Root", "AnimationClips"), registered
// as a template the way the UI manager reads layout files, its sprites taking their textures
// through the resource cache; then an instance of it made, refitted to a wider and a taller
// screen, stepped with every clip playing, gathered for drawing on the layers the game draws,
// and released. Whatever the file holds, the instance has one clip player per clip and a tree as
// large as the template's, and the side fitted to the screen is even.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "fuzz_support.h"
#include "tools/dds_writer/dds_writer.h"

namespace {

using fuzz::Require;

constexpr int32_t kTemplateId = 1;
constexpr int32_t kDrawnLayers[] = {0, 5, 15, 19, 20, 21, 85, 90, 95, 96, 100};

vrx::ui::Manager* g_ui = nullptr;

void StopUi() {
  vrx::ui::Manager::SetInstance(nullptr);
  delete g_ui;
  g_ui = nullptr;
}

uint32_t CountItems(const vrx::ui::Item* item) {
  if (item == nullptr) return 0;
  uint32_t count = 1;
  for (const vrx::ui::Item* child : item->children) count += CountItems(child);
  return count;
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
  fuzz::WriteFile("layout/fuzz.lay", data, size);
  vrx::ui::Layout probe(kTemplateId);
  const bool readable = probe.Load("layout/fuzz.lay", true);
  if (!g_ui->RegisterLayout("layout/fuzz.lay", kTemplateId)) return 0;
  Require(readable);
  vrx::ui::Layout* layout = g_ui->CreateLayout(kTemplateId, 1, true);
  if (layout != nullptr) {
    Require(layout->players.GetCount() == layout->clips.GetCount());
    Require(CountItems(layout->root) == CountItems(probe.root));
    for (const vrx::ui::AnimationClip* clip : layout->clips) layout->PlayAnimationClip(clip->name.CStr());
    for (const double scale : {4.0 / 3.0, 0.75}) {
      g_ui->screenScaleX = scale;
      layout->FitToScreen();
      Require((scale > 1.0 ? layout->width : layout->height) % 2 == 0);
      for (int frame = 0; frame < 3; ++frame) g_ui->Update(0.4f);
      for (const int32_t layer : kDrawnLayers) g_ui->DrawRenderLayer(nullptr, layer);
    }
    g_ui->screenScaleX = 1.0;
    g_ui->ReleaseLayout(layout);
  }
  g_ui->DestroyReleasedLayouts();
  g_ui->UnregisterLayout(kTemplateId);
  return 0;
}
