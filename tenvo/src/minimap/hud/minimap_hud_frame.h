// The minimap's on-screen part: layout 63 ("layout/minimap.lay") with the disc that shows the
// minimap's render target, the ring turned with the view, the rim arrows' root, the key help and
// the templates the minimap scene copies; and its two states, shown and hidden by scenario flag 11.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
class Layout;
class VertexSprite;
}  // namespace vrx::ui

namespace tenvo::minimap {

class HudFrame {
 public:
  static constexpr int32_t kLayoutId = 63;
  static constexpr uint32_t kGroupMask = 0x821;
  static constexpr int32_t kStateShown = 0;
  static constexpr int32_t kStateHidden = 1;
  static constexpr int32_t kStateCount = 2;
  // Hides the HUD while set.
  static constexpr uint32_t kFlagHidden = 11;
  // Hides the key help while set.
  static constexpr uint32_t kFlagNoKeyHelp = 90;
  static constexpr float kFadeSeconds = 0.1f;
  static constexpr int32_t kDiscSegments = 64;
  // The side of the target the disc's texture coordinates are made for.
  static constexpr float kBaseSize = 256.0f;

  // Creates the layout (visible), finds its items (a missing one logged by name), turns
  // "minimap_rt" into the disc showing `texture` and makes the layout invisible; the state machine
  // starts at shown.
  explicit HudFrame(vrx::Texture* texture);
  HudFrame(const HudFrame&) = delete;
  HudFrame& operator=(const HudFrame&) = delete;
  // Gives the layout back to the UI manager.
  ~HudFrame();

  // The disc shows `texture` with texture coordinates scaled by 256 / its size; a null texture
  // clears it (logged by the sprite).
  void BindTexture(vrx::Texture* texture);
  void Update(float dt);

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::VertexSprite* minimapImage = nullptr;
  vrx::ui::Item* outsideMarkerRoot = nullptr;
  vrx::ui::Item* frame = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  vrx::ui::Item* cameraDirTemplate = nullptr;
  vrx::ui::Item* lookFovTemplate = nullptr;
  vrx::StateMachine<HudFrame, kStateCount> states;

 private:
  static void StateShown(HudFrame* self, float dt);
  static void StateHidden(HudFrame* self, float dt);
};

}  // namespace tenvo::minimap
