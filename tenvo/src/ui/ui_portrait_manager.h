// The portraits of the game UI: up to 32 full-screen pictures on a layer of their own, each a
// texture on a sprite that can be shown, hidden, tinted, faded, moved, scaled and brought to the
// front, and up to 32 picture layouts (registered under id + 96) whose clips scripts play.
#pragma once

#include <cstdint>

#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {
class Layout;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::ui {

class PortraitManager {
 public:
  static constexpr uint32_t kCount = 32;
  static constexpr int32_t kLayoutIdBase = 96;
  static constexpr uint32_t kOptionCentred = 0x1;
  static constexpr int32_t kTopRenderLayer = 95;
  // The size a texture whose name begins with "svis" is stretched over.
  static constexpr float kSvisWidth = 2048.0f;
  static constexpr float kSvisHeight = 1024.0f;

  struct Portrait {
    vrx::Texture* texture = nullptr;
    vrx::ui::Sprite* sprite = nullptr;  // owned, attached to the layer while shown
    uint32_t options = 0;
    vmath::Vector3 baseSize{0.0f, 0.0f, 0.0f};
    vrx::Tween<vmath::Vector3> scale;
    uint8_t shown = 0;
  };

  PortraitManager() = default;
  PortraitManager(const PortraitManager&) = delete;
  PortraitManager& operator=(const PortraitManager&) = delete;
  // Removes every portrait and layout, then the layer.
  ~PortraitManager();

  // Loads the texture and shows it in the rectangle: a negative x or y becomes 0, a negative
  // width or height the texture's (2048 x 1024 for "svis" textures); option bit 0 centres the
  // picture on its position. False for an id in use (logged) or a texture that cannot be loaded.
  bool Add(uint32_t id, const char* textureName, float x, float y, float width, float height, uint32_t options);
  void Remove(uint32_t id);
  void Show(uint32_t id);
  void Hide(uint32_t id);
  void BringToFront(uint32_t id);
  void SetColor(uint32_t id, const vmath::Vector3& color, float time, int32_t easing);
  void SetAlpha(uint32_t id, float alpha, float time, int32_t easing);
  // A coordinate of -1 centres the portrait on that axis of the UI screen.
  void Move(uint32_t id, float x, float y, float time, int32_t easing);
  void Scale(uint32_t id, float x, float y, float time, int32_t easing);
  void SetRenderLayer(uint32_t id, int32_t layer);

  // Registers the layout file under id + 96 and makes a hidden instance; false (logged) when it
  // cannot be loaded or the id holds one.
  bool AddLayout(uint32_t id, const char* path);
  void RemoveLayout(uint32_t id);
  // Shows the layout and plays its clip from the start time.
  void PlayLayoutClip(uint32_t id, const char* clip, float startTime);
  bool IsLayoutClipPlaying(uint32_t id, const char* clip);

  // Advances the scale tweens.
  void Update(float dt);

  // The portrait of an id; null for an id above 31 or a free one.
  const Portrait* Get(uint32_t id) const { return id < kCount && portraits_[id].sprite != nullptr ? &portraits_[id] : nullptr; }
  vrx::ui::Layout* GetLayout(uint32_t id) const { return id < kCount ? layouts_[id] : nullptr; }
  vrx::ui::Layout* GetLayer() const { return layer_; }

 private:
  // The portrait of an id, or null after logging "ポートレートが見つかりません(id = %d)".
  Portrait* Find(uint32_t id);
  // The layer the portraits are attached to, made on first use; null without the UI framework.
  vrx::ui::Layout* Layer();
  void Attach(Portrait& portrait);
  void Detach(Portrait& portrait);

  Portrait portraits_[kCount];
  vrx::ui::Layout* layouts_[kCount] = {};
  vrx::ui::Layout* layer_ = nullptr;
};

}  // namespace tenvo::ui
