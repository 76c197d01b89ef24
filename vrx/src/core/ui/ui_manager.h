// The framework's UI singleton: owns the item factory, the layout templates registered from
// layout files, the preset layouts, the live layout instances in update order and the queue of
// released ones, the 32 group fades, the mouse dispatcher, and holds the screen scale, the
// layout-to-world conversion and the group masks the application writes. Created by the
// application's constructor and destroyed by its destructor; the game configures it once.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class ConstantBuffer;
class GPUBuffer;
class Material;
class MaterialInstance;
class Mesh;
class MeshBatch;
class MeshInstance;
class PixelShader;
class Renderer;
class Texture;
class VertexShader;
namespace datatable {
class TextTable;
}  // namespace datatable
}  // namespace vrx

namespace vrx::ui {

class IconDataFinder;
class Item;
class Layout;
class MouseDispatcher;
class TextTagParser;
struct RenderContext;

// A factory creator: a new item of its kind, or a deep copy of `source` (of the same kind).
using ItemCreator = Item* (*)(const Item* source);

struct ItemFactoryEntry {
  uint32_t typeHash = 0;
  const char* typeName = nullptr;
  ItemCreator create = nullptr;
};

// The text defaults the text items read, which the game configures once.
struct TextDefaults {
  const datatable::TextTable* textTable = nullptr;  // where text items look their keys up
  int32_t referenceSize = 48;      // base of the font-size presets
  float defaultShadowOffset[3] = {1.0f, 1.0f, 1.0f};
  float defaultRubyOffset = -7.0f;
  int32_t rubyLetterSize = 14;
  float iconScale = 1.0f;  // of icons inside texts
  int32_t monoSpaceCellWidth = 44;
  int32_t monoSpaceSwitch = 0;
  int32_t outlineShaderIndex = -1;  // shader of outlined letters; -1 none
  int32_t depthFadeOutlineShaderIndex = -1;
};

// The game's set-up of the UI (Initialize): the shader pairs, the default layer and the text
// defaults.
struct ManagerConfig : TextDefaults {
  Array<const char*> shaderNames;  // base names of "<name>_v" / "<name>_p" pairs
  int32_t defaultLayerCapacity = 1000;
};

// The number of layout groups, each with its fade.
inline constexpr int32_t kLayoutGroupCount = 32;

// A numbered render layer: the mesh batch into which the items on it submit their meshes each
// frame. An item's render-layer index is a position in the manager's list of these.
struct RenderLayer {
  StaticString<64> name;
  int32_t id = 0;
  MeshBatch* batch = nullptr;  // owned
  uint8_t flag = 0;            // kept for the game; the UI does not read it
};

// A UI shader pair loaded from "<name>_v" and "<name>_p"; items name it by its position.
struct ShaderEntry {
  StaticString<64> name;
  VertexShader* vertexShader = nullptr;  // one reference of the resource cache
  PixelShader* pixelShader = nullptr;
};

// What a UI drawable's material is made of. Keys are compared as their 32 bytes: equal keys share
// one material instance.
struct MaterialKey {
  int32_t shader = 0;      // position in the shader table
  int32_t blend = 1;       // blend code 0 to 5
  int32_t addressU = 0;    // sampler address codes: 0 repeat, 2 clamp
  int32_t addressV = 0;
  int32_t depthTest = 0;   // 0 or 1
  int32_t depthWrite = 0;  // 0 or 1
  Texture* texture = nullptr;  // null: the render device's default texture
};
static_assert(sizeof(MaterialKey) == 32, "the material key is compared as 32 bytes");

// A camera whose inverse projection the UI shaders read, with two values handed along with it.
struct CameraSlot {
  Camera* camera = nullptr;  // not owned; null when the slot is free
  float parameters[2] = {1.0f, 1.0f};
};

// How text items colour letters of a preset number.
struct TextColorPreset {
  float letter[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float outline[4] = {};
  float outlineThickness = 0.0f;
};

// A texture of icons laid out in square cells, row by row.
struct IconSlot {
  Texture* texture = nullptr;  // not owned
  float cellSize = 0.0f;       // texels
};

inline constexpr int32_t kTextColorPresetCount = 32;
inline constexpr int32_t kFontSizePresetCount = 10;
inline constexpr int32_t kIconSlotCount = 256;
inline constexpr int32_t kInitialCameraSlots = 8;
// One element of the camera buffer: the transposed inverse projection and the two parameters.
inline constexpr uint32_t kCameraBufferStride = 72;
// Where DrawRenderLayer binds what the UI shaders read besides the instances.
inline constexpr uint32_t kUIConstantSlot = 4;       // pixel-shader constant buffer
inline constexpr uint32_t kCameraBufferSlot = 2;     // vertex-shader resource
inline constexpr uint32_t kSceneDepthSlot = 1;       // pixel-shader resource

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

  // The game's one-time set-up: the framework's item kinds, render layer 0 "default", the shader
  // table (a name whose pair is incomplete is skipped, so the names after it move up), the two
  // plane meshes, the text defaults and font-size presets, then the default material (shader 0,
  // alpha blending, no texture), whose reference is kept until Finalize and which is returned.
  MaterialInstance* Initialize(const ManagerConfig& config);
  // The game's UI manager ends the UI: the released layouts, the templates (one still shared by
  // live instances ends with its last instance) and the preset layouts are destroyed; then the
  // render layers, cached materials and plane meshes go to the render device's deferred release,
  // the shaders back to the resource cache, and the camera and UI constant buffers are deleted.
  void Finalize();
  bool IsInitialized() const { return initialized_; }

  // Appends a factory entry unless its hash is already registered.
  void RegisterItemType(uint32_t typeHash, const char* typeName, ItemCreator create);
  // The framework's kinds in their order: Null, Sprite, Text, Window, Number, Circle, VertexSprite.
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

  // The mouse dispatcher's state bits for the item and whether it is enabled.
  uint32_t GetItemMouseState(const Item* item) const;
  bool IsMouseEnabled() const;
  // Every item's destructor calls this: the clip bindings of live and queued layouts that name
  // the item are cleared, and the mouse dispatcher forgets it.
  void OnItemDestroyed(const Item* item);

  // Once per frame: advances the group fades, sets the alpha of every live layout whose groups are
  // neither hidden nor paused, and advances the clip players and item trees of the visible ones
  // (items whose step would give what they hold already keep it: Item::Step).
  // While no fade moves and neither the layouts' switches (layoutSwitchChanges) nor the two masks
  // change, the other layouts would keep the alpha they hold: only the visible ones are walked.
  void Update(float dt);

  // Once per frame on the render thread, under the lock, before any layer is drawn: destroys the
  // released layouts, grows and writes the camera buffer, clears every layer's batch, lets the
  // shown live layouts (visible, alpha above 0, no hidden group) submit their items with depths
  // counted down per layer in mode 0, uploads every batch and writes the UI constant (the HDR
  // brightness scale for UI while HDR output is on, else 1).
  // The candidates (visible, a root, no hidden group) are listed again only when a layout's switches
  // or the hidden mask changed (layoutSwitchChanges).
  // A layer whose layouts are as they were keeps its batch (draw list and upload) and is not
  // walked: a layout counts as unchanged when the manager's steps since the last frame kept every
  // item (Layout::stepsSinceDraw), its mode, camera slot and mode-2 view are the same, and no item
  // went through a change the step does not see (NoteDrawChange). Between a step and this call
  // items are changed through their functions, which tell the manager.
  void PrepareRender(Renderer* renderer);
  // An item changed in a way the next step may not show (hidden, moved in the tree, destroyed,
  // given another material, mesh or layer, its letters rewritten): every layer is walked again at
  // the next render preparation. Any thread.
  void NoteDrawChange() { drawChanges_.fetch_add(1, std::memory_order_relaxed); }
  // Binds the UI constants (pixel constant buffer 4), the camera buffer (vertex resource 2) and
  // the scene-depth texture (pixel resource 1), draws the batch of the first layer with the id and
  // unbinds the three. Nothing for an id no layer has. Takes no lock.
  void DrawRenderLayer(Renderer* renderer, int32_t layerId);

  // Appends a layer whose batch holds `capacity` instances; false when the id is taken. The name
  // keeps 63 characters.
  bool AddRenderLayer(int32_t layerId, const char* name, int32_t capacity, uint8_t flag);
  // The position of the first layer with the id; -1 when there is none.
  int32_t FindRenderLayerIndex(int32_t layerId) const;
  const Array<RenderLayer>& GetRenderLayers() const { return renderLayers_; }
  const Array<ShaderEntry>& GetShaderTable() const { return shaders_; }

  // The shared material instance of the key, one more reference; null when the shader table is
  // empty or the key's shader is not in it.
  MaterialInstance* AcquireMaterial(const MaterialKey& key);
  // One reference less; the last hands instance and material to the render device's deferred
  // release. An instance the cache does not hold is ignored.
  void ReleaseMaterial(MaterialInstance* instance);
  // How many materials the cache holds.
  uint32_t GetMaterialCount() const;
  // A new instance of plane mesh 0 (corners ±0.5, texture coordinates 0 to 1) or 1 (corners ±1,
  // coordinates -0.5 to 1.5), owned by the caller; null for another index or before Initialize.
  MeshInstance* CreateMeshInstance(int32_t index);

  // The camera's slot (1 or more): the one it holds already (its parameters updated), else the
  // first free one, else a new one. 0 for no camera.
  int32_t RegisterCamera(Camera* camera, float parameter0, float parameter1);
  // Frees every slot from 1 on that holds the camera; the parameters stay.
  void UnregisterCamera(const Camera* camera);
  // Slot 0 and the default camera (mode-2 layouts without a camera of their own use it).
  void SetDefaultCamera(Camera* camera, float parameter0, float parameter1);
  CameraSlot GetCameraSlot(int32_t index) const;
  uint32_t GetCameraSlotCount() const;
  GPUBuffer* GetCameraBuffer() const { return cameraBuffer_; }
  ConstantBuffer* GetUIConstantBuffer() const { return uiConstants_; }

  // The texel rectangle (u, v, w, h) of icon number `index` in icon slot 0: cells of the slot's
  // size row by row; a width or height of 0 or less is the cell size. (0, 0, 0, 0) without a
  // texture, for a cell size of 0 or less, a texture narrower than a cell or a negative index.
  vmath::Vector4 GetIconCell(int32_t index, float width, float height) const;
  // A slot outside 0..255 logs kMessageIconSlotOver; the getter then answers no texture.
  void SetIconSlot(int32_t index, Texture* texture, float cellSize);
  IconSlot GetIconSlot(int32_t index) const;
  // Presets outside 0..9 log kMessageFontSizePresetOver; the setter changes nothing, the getter
  // answers preset 0. A negative size is stored as 0.
  void SetFontSizePreset(int32_t index, int32_t size);
  int32_t GetFontSizePreset(int32_t index) const;
  // A preset outside 0..31 logs kMessageTextColorPresetOver and answers preset 0.
  const TextColorPreset& GetTextColorPreset(int32_t index) const;

  // The live layouts in creation order: the update order.
  Array<Layout*> layouts;
  // Layouts with a group bit here are neither updated nor drawn; with a bit in the paused mask
  // they are drawn but not updated. The game changes them from its update thread while the main
  // thread draws, without the manager's lock: each change is one atomic operation.
  std::atomic<uint32_t> hiddenGroupMask{0};
  std::atomic<uint32_t> pausedGroupMask{0};
  // Owned; made by the constructor. Its live list mirrors `layouts`, changed only through its
  // operations with the manager's lock held first.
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
  // The scene-depth texture bound as pixel resource 1 while a layer is drawn (the scene renderer
  // sets the scene's depth around its UI layer, the application the white texture while the field
  // draws); not owned, null when none.
  Texture* auxiliaryTexture = nullptr;

  // The text colour presets that colour tags, speakers and text items name by number; white
  // letters without outline until the game fills them.
  TextColorPreset textColorPresets[kTextColorPresetCount];
  // The letter colour of a preset as 0xRRGGBB, each channel times 255 truncated (as
  // GetTextColorPreset picks the preset).
  uint32_t GetTextColorRGB(int32_t preset) const;

  // Set by the constructor, then from the configuration by Initialize.
  TextDefaults textDefaults;
  float lettersPerSecond = 20.0f;
  float defaultSpeedFactor = 1.0f;
  // The cut mark that ends a cut line and the emphasis mark of <B>: strings of the game's text
  // table (not owned) with their key hashes; empty until the game sets them.
  const char* cutMarkText = "";
  uint32_t cutMarkKeyHash = 0;
  const char* emphasisMarkText = "";
  uint32_t emphasisMarkKeyHash = 0;
  // Set by the game, not owned: the parser of commands text items do not know (when they have
  // none of their own) and where icons of texts are found.
  TextTagParser* defaultTagParser = nullptr;
  IconDataFinder* iconDataFinder = nullptr;

 private:
  Layout* FindTemplate(int32_t id) const;
  // One live layout's step of Update.
  void UpdateLayout(Layout* layout, float dt, uint32_t skipped);
  // Lists the layouts Update steps while the switches and masks stand: visible ones outside the
  // skipped groups, with their place in the live list.
  void ListSteppedLayouts(uint32_t changes, uint32_t skipped);
  // Lists the layouts the render preparation may show: visible, with a root, outside the hidden groups.
  void ListDrawableLayouts(uint32_t changes, uint32_t hidden);
  // Destroys a layout; an instance's template ends with its last instance once it was let go.
  void DestroyLayout(Layout* layout);
  // Destroys a template now, or marks it to end with its last instance.
  void RetireTemplate(Layout* layout);

  struct MaterialEntry {
    int32_t references = 0;
    Material* material = nullptr;          // owned
    MaterialInstance* instance = nullptr;  // owned
    MaterialKey key;
  };

  // Where FindRenderLayerIndex looks a layer id up first: a slot holds the one layer whose id
  // falls on it, or says that none or several do (the list is searched then).
  static constexpr int32_t kLayerSlotEmpty = -1;
  static constexpr int32_t kLayerSlotShared = -2;
  static constexpr uint32_t kLayerSlotCount = 128;
  struct LayerSlot {
    int32_t id = 0;
    int32_t index = kLayerSlotEmpty;
  };
  static uint32_t LayerSlotOf(int32_t layerId) {
    return (static_cast<uint32_t>(layerId) * 2654435761u) >> 25;
  }
  // Fills the slots from the layer list.
  void IndexRenderLayers();

  // The text defaults and the font-size presets from their reference size.
  void ApplyTextDefaults(const TextDefaults& defaults);
  void LoadShaders(const Array<const char*>& names);
  // The render side of Finalize.
  void ReleaseRenderResources();
  // Steps 2 and 7 of PrepareRender.
  void WriteCameraBuffer(Renderer* renderer);
  void WriteUIConstants(Renderer* renderer);
  // What the last render preparation walked of a shown layout.
  struct DrawnLayout {
    Layout* layout = nullptr;
    const Item* root = nullptr;
    int32_t mode = 0;
    int32_t cameraSlot = 0;
    const Camera* viewCamera = nullptr;  // mode 2
    vmath::Matrix4 cameraView;           // mode 2: the view its depths were measured in
    uint64_t reached = 0;                // the layers of the items its walk reached
    uint64_t layers = 0;                 // the layers it drew on
    bool walkWrites = false;             // walked every frame
    bool stale = false;                  // this frame's: walked again
  };
  // Whether the shown layout must be walked again although its layers could be kept.
  static bool IsStale(const DrawnLayout& drawn, const Layout& layout);
  static void RecordDrawn(DrawnLayout* drawn, Layout* layout, const RenderContext& context);
  // Walks the shown layouts into the layers of `rebuild` (and counts the depths of those it
  // leaves alone); false when a walked layout reached a layer outside it.
  bool WalkShown(Renderer* renderer, uint64_t rebuild, bool full);

  Array<ItemFactoryEntry> factory_;
  Array<ShaderEntry> shaders_;
  Array<RenderLayer> renderLayers_;
  Array<Layout*> templates_;
  Array<Layout*> released_;
  Array<Layout*> presets_;
  Array<MaterialEntry> materials_;
  Array<CameraSlot> cameraSlots_;
  int32_t fontSizePresets_[kFontSizePresetCount] = {};
  // The projection a slot's row was inverted from.
  struct CameraRowSource {
    vmath::Matrix4 projection;
    bool inverted = false;
  };

  // What the camera buffer holds, 18 floats a slot: slots without a camera keep their rows.
  Array<float> cameraRows_;
  Array<CameraRowSource> cameraRowSources_;
  GPUBuffer* cameraBuffer_ = nullptr;
  uint32_t cameraBufferElements_ = 0;
  // The rows changed since the buffer was last written.
  bool cameraRowsPending_ = true;
  Mesh* planeMeshes_[2] = {};
  IconSlot iconSlots_[kIconSlotCount];
  ConstantBuffer* uiConstants_ = nullptr;
  // The brightness scale the UI constants were last written with.
  float uiConstantsValue_ = 0.0f;
  bool uiConstantsWritten_ = false;
  // The default material's reference, held until Finalize.
  MaterialInstance* defaultMaterial_ = nullptr;
  // One counter per render layer, reused every frame.
  Array<float> depthCounters_;
  LayerSlot layerSlots_[kLayerSlotCount];
  // The layouts the last render preparation showed, in order, and where each found every layer's
  // counter and how far it moved it (a row of the layer count each).
  Array<DrawnLayout> drawn_;
  Array<float> drawnStarts_;
  Array<float> drawnDepths_;
  Array<Layout*> shown_;
  // The fades' values the last update left, and a count of the updates that moved one (from 1:
  // a layout's alpha product of epoch 0 was never computed).
  float fadesSeen_[kLayoutGroupCount] = {};
  uint32_t fadesEpoch_ = 1;
  struct SteppedLayout {
    Layout* layout = nullptr;
    uint64_t index = 0;  // in `layouts`
  };
  // What Update walks while layoutSwitchChanges and the skipped groups are as they were listed with.
  Array<SteppedLayout> stepped_;
  uint32_t steppedChanges_ = 0;
  uint32_t steppedSkipped_ = 0;
  bool steppedValid_ = false;
  // What the render preparation considers, as the stepped list.
  Array<Layout*> drawable_;
  uint32_t drawableChanges_ = 0;
  uint32_t drawableHidden_ = 0;
  bool drawableValid_ = false;
  std::atomic<uint32_t> drawChanges_{0};
  uint32_t drawChangesSeen_ = 0;
  Renderer* drawnRenderer_ = nullptr;
  bool drawnValid_ = false;
  bool initialized_ = false;
  // Guards the layout lists; recursive because layout building creates items through the factory.
  mutable plat::RecursiveMutex mutex_;
};

// The UI manager's NoteDrawChange, when there is a manager.
inline void NoteDrawChange() {
  if (Manager* manager = Manager::GetInstance()) manager->NoteDrawChange();
}

inline constexpr char kMessageTextColorPresetOver[] = "文字色番号がプリセットの最大数を超えています (%d)";
inline constexpr char kMessageFontSizePresetOver[] = "文字サイズ番号がプリセットの最大数を超えています (%d)";
inline constexpr char kMessageIconSlotOver[] = "アイコンテクスチャのインデックスが範囲外です(%d/%d)";

}  // namespace vrx::ui
