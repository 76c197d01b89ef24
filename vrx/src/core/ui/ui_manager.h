// The framework's UI singleton: owns the item factory, the layout templates registered from
// layout files, the live layout instances in update order and the queue of released ones, the
// mouse dispatcher, and holds the screen scale and the group masks the application writes.
// Created by the application's constructor and destroyed by its destructor.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "platform/plat_sync.h"

namespace vrx {
class Renderer;
class Texture;
}

namespace vrx::ui {

class Item;
class Layout;
class MouseDispatcher;

// A factory creator: a new item of its kind, or a deep copy of `source` (of the same kind).
using ItemCreator = Item* (*)(const Item* source);

struct ItemFactoryEntry {
  uint32_t typeHash = 0;
  const char* typeName = nullptr;
  ItemCreator create = nullptr;
};

class Manager : public Singleton<Manager> {
 public:
  // Registers the item kinds of the framework (Null, Sprite, Text).
  Manager();
  // Destroys the released layouts, the templates and the mouse dispatcher. Live layouts belong to
  // their owners, who release them first; any left are destroyed too.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  MouseDispatcher* GetMouseDispatcher() const { return mouseDispatcher; }

  // Appends a factory entry unless its hash is already registered.
  void RegisterItemType(uint32_t typeHash, const char* typeName, ItemCreator create);
  // A new item of the kind, or a copy of `source`; null for a hash without an entry.
  Item* CreateItem(uint32_t typeHash, const Item* source);
  // A deep copy of an item through its kind's entry; with rebuildMaterials the copy's materials
  // are rebuilt. Null when the kind has no entry.
  Item* CloneItem(const Item* source, bool rebuildMaterials);

  // Loads a layout file as the template of `id` (not 0). False with a message for a taken id or
  // a file that cannot be loaded. Callable from any thread: the file is read outside the lock.
  bool RegisterLayout(const char* path, int32_t id);
  // Destroys the template of `id`; its instances must have been released before.
  void UnregisterLayout(int32_t id);
  // A new live instance of the template of `id` (id 0: an empty layout), fitted to the screen;
  // null with a message when there is no such template.
  Layout* CreateLayout(int32_t id, uint32_t groupMask, bool visible);
  // Takes an instance out of the live list; it is destroyed by DestroyReleasedLayouts, so that it
  // is never freed while a frame still uses it. Called once per instance, never for a template.
  void ReleaseLayout(Layout* layout);
  // Destroys the released layouts; the render preparation runs it at the start of each frame's
  // drawing side.
  void DestroyReleasedLayouts();

  // Once per frame: advances the clip players and item trees of the visible live layouts whose
  // groups are neither hidden nor paused.
  void Update(float dt);

  // The start of each frame's drawing side, under the render lock: destroys the layouts released
  // since the last frame.
  void PrepareRender(Renderer* renderer);
  // Gathers the shown items on a render layer (id) of the visible live layouts whose groups are
  // not hidden, in update order, and returns how many there are. The item kinds' renderers come
  // with the UI renderers: until then nothing reaches the renderer.
  uint32_t DrawRenderLayer(Renderer* renderer, int32_t layerId);

  // The live layouts in creation order: the update order.
  Array<Layout*> layouts;
  // Layouts with a group bit here are neither updated nor drawn; with a bit in the paused mask
  // they are drawn but not updated. The game changes them from its update thread while the main
  // thread draws, without the manager's lock: each change is one atomic operation.
  std::atomic<uint32_t> hiddenGroupMask{0};
  std::atomic<uint32_t> pausedGroupMask{0};
  // Owned; none until the UI module makes one.
  MouseDispatcher* mouseDispatcher = nullptr;
  // The render area against the 1920 x 1080 design size.
  double screenScaleX = 1.0;
  double screenScaleY = 1.0;
  // The auxiliary texture UI materials may sample (the scene's depth, or the white texture the
  // application sets while the field draws); not owned, null when none.
  Texture* auxiliaryTexture = nullptr;

  // The text colour presets (red, green, blue, 0..1) that colour tags and speakers name by
  // number; white until the UI framework's settings fill them.
  static constexpr int32_t kTextColorPresetCount = 32;
  float textColorPresets[kTextColorPresetCount][3];
  // Preset `preset` as 0xRRGGBB, each channel times 255 truncated. A preset of 32 or more logs
  // kMessageTextColorPresetOver and gives preset 0; a negative one gives 0 (the default colour).
  uint32_t GetTextColorRGB(int32_t preset) const;

 private:
  Layout* FindTemplate(int32_t id) const;

  Array<ItemFactoryEntry> factory_;
  Array<Layout*> templates_;
  Array<Layout*> released_;
  // Guards the layout lists; recursive because layout building creates items through the factory.
  plat::RecursiveMutex mutex_;
};

inline constexpr char kMessageTextColorPresetOver[] = "文字色番号がプリセットの最大数を超えています (%d)";

}  // namespace vrx::ui
