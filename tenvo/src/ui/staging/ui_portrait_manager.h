// The portraits of the game UI: still pictures over the game that scripts address by id 0-31.
// Texture portraits are a texture on a sprite attached to a host layout of their own (group 0x100,
// centre anchor), letterboxed by four black borders when the texture is larger than the design
// area; layout portraits are a whole layout (registered under id + 96) whose clips scripts play.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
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
  static constexpr uint32_t kHostGroupMask = 0x100;
  static constexpr int32_t kHostAnchor = 8;
  static constexpr int32_t kCentrePivot = 8;
  // The size a texture whose name begins with "svis" is stretched over.
  static constexpr float kSvisWidth = 2048.0f;
  static constexpr float kSvisHeight = 1024.0f;
  // How far the top and bottom borders move in while the cinema frame shows.
  static constexpr float kCinemaFrameInset = 32.0f;
  enum Border : uint32_t { kBorderTop = 0, kBorderBottom = 1, kBorderLeft = 2, kBorderRight = 3, kBorderCount = 4 };

  struct Portrait {
    vrx::Texture* texture = nullptr;
    vrx::ui::Sprite* sprite = nullptr;  // owned, attached to the host while shown
    // Owned; all null when the texture fits the design area.
    vrx::ui::Sprite* borders[kBorderCount] = {};
    uint32_t options = 0;
    vmath::Vector3 baseSize{0.0f, 0.0f, 0.0f};
    vrx::Tween<vmath::Vector3> scale;
    uint8_t shown = 0;
  };

  // Makes the host layout when the UI framework is there (else on first use).
  PortraitManager();
  PortraitManager(const PortraitManager&) = delete;
  PortraitManager& operator=(const PortraitManager&) = delete;
  // Clears, then releases the host layout.
  ~PortraitManager();

  // Loads the texture and makes its sprite, not shown. The rectangle is the part of the texture
  // shown, in texels: a negative x or y becomes 0, a negative width or height the texture's
  // (2048 x 1024 for "svis" textures); option bit 0 pivots the sprite on its centre. False for an
  // id in use (logged), an id above 31 or a texture that cannot be loaded.
  bool Add(uint32_t id, const char* textureName, float x, float y, float width, float height, uint32_t options);
  bool Remove(uint32_t id);
  // Attaches the sprite and its borders to the host and shows the host; true also when shown.
  bool Show(uint32_t id);
  // Detaches the sprite and its borders; the host stays as it is.
  bool Hide(uint32_t id);
  bool BringToFront(uint32_t id);
  bool SetColor(uint32_t id, const vmath::Vector3& color, float time, int32_t easing);
  // The sprite and its borders fade together; easing -1 keeps the tween's easing.
  bool SetAlpha(uint32_t id, float alpha, float time, int32_t easing);
  // A coordinate of -1 centres the portrait on that axis of the design area; the borders stay.
  bool Move(uint32_t id, float x, float y, float time, int32_t easing);
  bool Scale(uint32_t id, float x, float y, float time, int32_t easing);
  // The sprite and its borders on the render layer when the framework has it.
  bool SetRenderLayer(uint32_t id, int32_t layer);

  // Registers the layout file (checked as a data path) under id + 96 and makes its instance
  // (group 0x100, visible, root hidden); false (logged) for an id in use or a file that cannot be
  // registered or instantiated.
  bool AddLayout(uint32_t id, const char* path);
  bool RemoveLayout(uint32_t id);
  // Shows the layout's root and plays its clip from the start time; false when the clip is missing.
  bool PlayLayoutClip(uint32_t id, const char* clip, float startTime);
  bool IsLayoutClipPlaying(uint32_t id, const char* clip);
  // Removes every portrait and layout, each by its kind, and hides the host.
  void Clear();

  // Advances the scale tweens.
  void Update(float dt);

  // The portrait of an id; null for an id above 31 or a free one.
  const Portrait* Get(uint32_t id) const { return id < kCount && portraits_[id].sprite != nullptr ? &portraits_[id] : nullptr; }
  vrx::ui::Layout* GetLayout(uint32_t id) const { return id < kCount ? layouts_[id] : nullptr; }
  vrx::ui::Layout* GetLayer() const { return host_; }
  // Texture and layout portraits together.
  uint32_t GetEntryCount() const;

 private:
  // The portrait of an id, or null after logging "ポートレートが見つかりません(id = %d)".
  Portrait* Find(uint32_t id);
  // The layout of an id, or null after logging "レイアウトが見つかりません(id = %d)".
  vrx::ui::Layout* FindLayout(uint32_t id);
  // The host layout, made on first use; null without the UI framework.
  vrx::ui::Layout* Host();
  void CreateBorders(Portrait& portrait);
  void Attach(Portrait& portrait);
  void Detach(Portrait& portrait);
  void DeletePortrait(Portrait& portrait);
  void ReleaseLayoutOf(uint32_t id);
  // Hides the host once no entry is left.
  void HideHostWhenEmpty();
  float DesignWidth() const;
  float DesignHeight() const;

  Portrait portraits_[kCount];
  vrx::ui::Layout* layouts_[kCount] = {};
  vrx::ui::Layout* host_ = nullptr;
};

}  // namespace tenvo::ui
