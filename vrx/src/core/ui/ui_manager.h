// The framework's UI singleton: owns the item factory, the layout templates registered from
// layout files, the preset layouts, the live layout instances in update order and the queue of
// released ones, the 32 group fades, the mouse dispatcher, and holds the screen scale, the
// layout-to-world conversion and the group masks the application writes. Created by the
// application's constructor and destroyed by its destructor; the game configures it once.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_tween.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class MaterialInstance;
class Renderer;
class TextTable;
class Texture;
}  // namespace vrx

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

// The game's set-up of the UI (Initialize): the shader pairs, the default layer and the text
// defaults the drawing side and the text items read.
struct ManagerConfig {
  Array<const char*> shaderNames;  // base names of "<name>_v" / "<name>_p" pairs
  int32_t defaultLayerCapacity = 1000;
  TextTable* textTable = nullptr;
  int32_t referenceSize = 48;
  float defaultShadowOffset[3] = {1.0f, 1.0f, 1.0f};
  float defaultRubyOffset = -7.0f;
  int32_t rubyLetterSize = 14;
  float iconScale = 1.0f;
  int32_t monoSpaceCellWidth = 44;
  int32_t monoSpaceSwitch = 0;
  int32_t outlineShaderIndex = -1;
  int32_t depthFadeOutlineShaderIndex = -1;
};

// The number of layout groups, each with its fade.
inline constexpr int32_t kLayoutGroupCount = 32;

class Manager : public Singleton<Manager> {
 public:
  // Empty lists, the group fades at 1, the layout-to-world conversion, and the framework's item
  // kinds, so that layouts can be built before the game configures the manager.
  Manager();
  // Destroys what Finalize destroys, the live layouts left (their owners release them first) and
  // the mouse dispatcher.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  MouseDispatcher* GetMouseDispatcher() const { return mouseDispatcher; }

  // The game's one-time set-up: the framework's item kinds, then the initialised flag. Returns
  // the default material instance, which the drawing side provides (null until it is built).
  MaterialInstance* Initialize(const ManagerConfig& config);
  // The game's UI manager ends the UI: the released layouts, the templates (one still shared by
  // live instances ends with its last instance) and the preset layouts are destroyed.
  void Finalize();
  bool IsInitialized() const { return initialized_; }

  // Appends a factory entry unless its hash is already registered.
  void RegisterItemType(uint32_t typeHash, const char* typeName, ItemCreator create);
  // The framework's kinds in their order: Null, Sprite, Text.
  void RegisterItemTypes();
  // A new item of the kind, or a copy of `source`; null for a hash without an entry.
  Item* CreateItem(uint32_t typeHash, const Item* source);
  // A deep copy of an item through its kind's entry; with rebuildMaterials the copy's materials
  // are rebuilt. Null when the kind has no entry.
  Item* CloneItem(const Item* source, bool rebuildMaterials);

  // Loads a layout file as the template of `id` (not 0). False with a message for a taken id or
  // a file that cannot be loaded. Callable from any thread: the file is read outside the lock.
  bool RegisterLayout(const char* path, int32_t id);
  // Takes the template of `id` out of the templates (the id can be registered again) and
  // destroys it, or, while instances of it are live or queued, with the last of them: they share
  // its clips. Nothing when there is none.
  void UnregisterLayout(int32_t id);
  // A new live instance of the template of `id` (id 0: an empty layout), fitted to the screen;
  // null with a message when there is no such template.
  Layout* CreateLayout(int32_t id, uint32_t groupMask, bool visible);
  // Takes an instance out of the live list and queues it; it is destroyed by
  // DestroyReleasedLayouts, so that it is never freed while a frame still uses it. A layout that
  // is not live (released already, or a template) is logged and left alone.
  void ReleaseLayout(Layout* layout);
  // Destroys the released layouts; the render preparation runs it at the start of each frame's
  // drawing side.
  void DestroyReleasedLayouts();
  // Loads a layout file (id -2, no textures) whose root's children serve items as presets; a
  // file that cannot be loaded logs and adds nothing.
  bool AddPresetLayout(const char* path);
  // The first direct child of a preset layout's root of the kind and name; null when none.
  const Item* FindPreset(uint32_t typeHash, const char* name) const;

  // Fades the groups of `groupMask` linearly to `alpha` over `time` seconds (at once for 0 or
  // less). A layout's alpha is the product of its groups' fades.
  void SetGroupAlpha(uint32_t groupMask, float alpha, float time);

  // The mouse dispatcher's state bits for the item and whether it is enabled; 0 and false until
  // the dispatcher answers them.
  uint32_t GetItemMouseState(const Item* item) const;
  bool IsMouseEnabled() const;
  // Every item's destructor calls this: the clip bindings of live and queued layouts that name
  // the item are cleared.
  void OnItemDestroyed(const Item* item);

  // Once per frame: advances the group fades, sets the alpha of every live layout whose groups are
  // neither hidden nor paused, and advances the clip players and item trees of the visible ones.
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
  Tween<float> groupFades[kLayoutGroupCount];
  // The render area against the 1920 x 1080 design size.
  double screenScaleX = 1.0;
  double screenScaleY = 1.0;
  // Layout pixels to 3D units (y flipped) and back: diag(0.01, -0.01, 0.01, 1) and its inverse,
  // with their diagonals.
  vmath::Matrix4 layoutToWorld;
  vmath::Matrix4 worldToLayout;
  vmath::Vector3 layoutToWorldScale{0.01f, -0.01f, 0.01f};
  vmath::Vector3 worldToLayoutScale{100.0f, -100.0f, 100.0f};
  // The scene camera of mode-2 layouts without one of their own; not owned, null when none.
  Camera* defaultCamera = nullptr;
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
  // Destroys a layout; an instance's template ends with its last instance once it was let go.
  void DestroyLayout(Layout* layout);
  // Destroys a template now, or marks it to end with its last instance.
  void RetireTemplate(Layout* layout);

  Array<ItemFactoryEntry> factory_;
  Array<Layout*> templates_;
  Array<Layout*> released_;
  Array<Layout*> presets_;
  bool initialized_ = false;
  // Guards the layout lists; recursive because layout building creates items through the factory.
  mutable plat::RecursiveMutex mutex_;
};

inline constexpr char kMessageTextColorPresetOver[] = "文字色番号がプリセットの最大数を超えています (%d)";

}  // namespace vrx::ui
