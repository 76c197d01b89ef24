/*
 * Changes the live play data in place (item records, counters, roster, achievements), applies the
 * settings record and starts saves and loads. A save or load request stores its parameters in
 * saveLoad and queues a state on the flow; the work then advances as Update steps the flow and
 * after it the accessor. The thumbnail passes through two buffers: DrawThumbnail leaves a PNG in
 * capturedPng_, and RequestSave copies it to thumbnailPng_ for the save to use. Item changes
 * depend on tableLookups.itemLimit, so until that link is set they are refused, while the links
 * that only report a change are skipped when unset.
 */
#include "savedata/savedata_manager.h"

#include <algorithm>
#include <cstring>

#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/input/input.h"
#include "core/input/input_joypad_device.h"
#include "core/input/input_records.h"
#include "core/resource/resource_cache.h"
#include "core/resource/resource_loader.h"
#include "core/script/script_value.h"
#include "core/ui/ui_manager.h"
#include "core/memory/vrx_memory.h"
#include "core/resource/vrx_png.h"
#include "platform/plat_sync.h"
#include "scenario/scenario_flags.h"

namespace tenvo::savedata {
namespace {

// The device's standard states and the full-screen quad as the final copies draw it.
constexpr uint32_t kLinearClampSampler = 2;
constexpr uint32_t kNoDepthState = 1;
constexpr uint32_t kOpaqueBlendState = 0;
constexpr uint32_t kDefaultRasterizerState = 0;
// Bytes per vertex of the quad; it has to match the layout of the device's quad vertex buffer.
constexpr uint32_t kQuadStride = 16;
constexpr uint32_t kTriangleStrip = 4;
// The saving indicator's layout and its UI group.
constexpr int32_t kSavingIndicatorLayout = 78;
constexpr uint32_t kSavingIndicatorGroups = 2;
// The script global work that holds the title progress.
constexpr uint32_t kTitleProgressWork = 13;

}  // namespace

namespace {

// A region of the image seen as an array of another element type of the same size in bytes.
template <typename Array, typename Region>
Array& RegionAs(Region& region) {
  // The cast is only meaningful when both types cover the same bytes, so a change to a region's
  // size stops the build here instead of letting a view run past its region.
  static_assert(sizeof(Array) == sizeof(Region));
  return *reinterpret_cast<Array*>(&region);
}

}  // namespace

// Binds references and copies nothing, so a write through the view changes the image at once. The
// image must outlive the view.
FieldSaveData::FieldSaveData(GameSaveData& image)
    : scenarioFlags(image.scenarioFlags),
      talkFlags(image.scriptWork),
      globalWork(image.globalWork),
      mapName(image.sceneName),
      leaderPosition(image.playerPosition),
      leaderYaw(image.playerYaw),
      cameraRotation(image.cameraAngles),
      charaRecords(RegionAs<uint8_t[kCharaRecordCount * kCharaRecordSize]>(image.fieldCharas)),
      areaEntries(RegionAs<uint8_t[kAreaEntryBytes]>(image.monsterSpawns)),
      monsterRecords(RegionAs<uint8_t[kMonsterRecordBytes]>(image.fieldMonsters)) {}

void FieldSaveData::Clear() {
  // The members are references to arrays, so sizeof gives the size of the whole region, not that
  // of a pointer.
  std::memset(scenarioFlags, 0, sizeof scenarioFlags);
  std::memset(talkFlags, 0, sizeof talkFlags);
  std::memset(globalWork, 0, sizeof globalWork);
  std::memset(mapName, 0, sizeof mapName);
  std::memset(leaderPosition, 0, sizeof leaderPosition);
  leaderYaw = 0.0f;
  std::memset(cameraRotation, 0, sizeof cameraRotation);
  std::memset(charaRecords, 0, sizeof charaRecords);
  std::memset(areaEntries, 0, sizeof areaEntries);
  std::memset(monsterRecords, 0, sizeof monsterRecords);
}

// Copies the bytes out of the view, so later changes to the live image do not reach the snapshot.
FieldMonsterSnapshot::FieldMonsterSnapshot(const FieldSaveData& field) {
  std::memcpy(mapName, field.mapName, sizeof mapName);
  std::memcpy(areaEntries, field.areaEntries, sizeof areaEntries);
  std::memcpy(monsterRecords, field.monsterRecords, sizeof monsterRecords);
}

// Reset comes before anything reads the records, since an all-zero image is not the same as one
// with unused records.
Manager::Manager() {
  live_->Reset();
  icons_[kIconSystem] = LoadSystemIcon("systemicon");
}

Manager::~Manager() { Release(); }

// Can run more than once: each pointer is cleared after it is handed back, so the destructor's
// call after an explicit one finds nothing left to free.
void Manager::Release() {
  // The flow holds a plain pointer to the accessor, so it is taken away before the accessor is
  // destroyed.
  if (flow_ != nullptr) flow_->SetAccessor(nullptr);
  accessor_.reset();
  if (flow_ != nullptr) {
    flow_->savingIndicator = nullptr;
    LoadSaveMenuIcons(true);
  }
  if (thumbnailTarget != nullptr) vrx::ReleaseGraphicsResource(thumbnailTarget);
  thumbnailTarget = nullptr;
  vrx::FreeMemory(thumbnailPng_);
  thumbnailPng_ = nullptr;
  thumbnailPngSize_ = 0;
  vrx::FreeMemory(capturedPng_);
  capturedPng_ = nullptr;
  capturedPngSize_ = 0;
  if (icons_[kIconSystem] != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(icons_[kIconSystem]);
    icons_[kIconSystem] = nullptr;
  }
}

// The manager takes ownership and the flow gets a plain pointer. Null is accepted: Update and
// IsFree both check for it.
void Manager::SetAccessor(vrx::savedata::Accessor* accessor) {
  accessor_.reset(accessor);
  flow_->SetAccessor(accessor_.get());
}

void Manager::Update(float dt) {
  flow_->Update(dt);
  if (accessor_ != nullptr) accessor_->Update(dt);
  // The order of the tests matters: SaveSystemData is tried only with dirty settings and an idle
  // flow, and the mark is cleared only when it answers true. A refused write is therefore tried
  // again next frame.
  if (systemDataDirty && flow_->IsIdle() && flow_->SaveSystemData(false)) systemDataDirty = false;
  live_->playTime += dt;
  autoSaveCoolDown = std::max(autoSaveCoolDown - dt, 0.0f);
}

void Manager::RequestAutoSave() {
  // The cool-down starts only after an accepted request, so a refused one does not delay the next.
  // With 5 seconds set, a request 3 seconds later is dropped, not queued.
  if (scenario::GetFlag(kFlagNoAutoSave) || !flow_->IsIdle() || autoSaveCoolDown > 0.0f) return;
  flow_->Request(SaveLoadState::kAutoSave);
  autoSaveCoolDown = kAutoSaveCoolDown;
}

namespace {

constexpr const char* kIconNames[Manager::kIconCount] = {"saveicon", "systemicon", "backupicon", "autoicon",
                                                          "clearicon"};

}  // namespace

vrx::BinaryResource* Manager::LoadSystemIcon(const char* name) const {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache == nullptr || name == nullptr) return nullptr;
  vrx::StaticString<256> path;
  // With text_language 0 the name "saveicon" gives "system/saveicon.png"; with another value it
  // gives "system/saveicon_en.png".
  path.Format(systemData_.Config().text_language != 0 ? "%s/%s_en.png" : "%s/%s.png", "system", name);
  return cache->LoadBinaryResource(path.CStr());
}

void Manager::LoadSaveMenuIcons(bool release) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  for (uint32_t i = 0; i < kIconCount; ++i) {
    // The system icon is the settings record's and stays with the manager.
    if (i == kIconSystem) continue;
    // An icon already held goes back to the cache before its entry is overwritten, so loading
    // twice, for example after a language change, does not keep the old reference.
    if (icons_[i] != nullptr && cache != nullptr) cache->Release(icons_[i]);
    icons_[i] = release ? nullptr : LoadSystemIcon(kIconNames[i]);
  }
  if (release) {
    if (flow_->savingIndicator != nullptr && ui != nullptr) ui->ReleaseLayout(flow_->savingIndicator);
    flow_->savingIndicator = nullptr;
  } else if (flow_->savingIndicator == nullptr && ui != nullptr) {
    flow_->savingIndicator = ui->CreateLayout(kSavingIndicatorLayout, kSavingIndicatorGroups, false);
  }
}

void Manager::StoreTitleProgress() {
  const vrx::script::Value work(scenario::GetGlobalWork(kTitleProgressWork));
  // A float counts by its whole part; strings and nothing read as 0.
  const uint8_t progress = work.IsInt() || work.IsFloat() ? static_cast<uint8_t>(work.AsInt()) : 0;
  systemData_.body[SystemSaveData::kTitleProgressOffset] = progress;
  systemDataDirty = true;
}

namespace {

// A gauge of the settings whose marker byte, right after it, says it was ever set: an unset one
// takes its default and the marker (the two bytes written as one little-endian u16).
struct MarkedGauge {
  uint32_t offset;
  uint8_t value;
};
// The first entry keeps its value at byte 580 and its marker at 581. A gauge the player set to 0
// has its marker set, and so is not mistaken for an unset one.
constexpr MarkedGauge kMarkedGauges[] = {{580, 3}, {582, 5}, {584, 5}};

constexpr uint8_t kControlConfirmOn265 = 0x02;
constexpr uint8_t kControlKeyboardMouseOff = 0x20;
constexpr uint8_t kControlClipCursor = 0x40;
constexpr uint8_t kControlPauseInBackground = 0x80;
constexpr int32_t kConfirmAlternate = 265;

// Each engine object is looked up and tested by itself, so one that does not exist yet is skipped
// and the others still get their settings.
void ApplyEngineSettings(const ConfigData& config) {
  if (vrx::Input* input = vrx::Input::GetInstance()) {
    if (input->pad != nullptr) {
      input->pad->leftSensitivity = Manager::StickFactor(config.stick_left_sensitivity);
      input->pad->rightSensitivity = Manager::StickFactor(config.stick_right_sensitivity);
    }
    input->confirmPadCode = (config.control_flags & kControlConfirmOn265) != 0 ? kConfirmAlternate : vrx::kPadB;
    // The bit is stored inverted: set means off, so a zeroed flag byte leaves keyboard and mouse
    // enabled. The background bit below works the same way.
    input->keyboardMouseEnabled = (config.control_flags & kControlKeyboardMouseOff) != 0 ? 0 : 1;
  }
  if (vrx::Framework* framework = vrx::Framework::GetInstance()) {
    framework->runInBackground = (config.control_flags & kControlPauseInBackground) == 0;
  }
  if (vrx::Application* application = vrx::Application::GetInstance()) {
    application->confineShownCursor = (config.control_flags & kControlClipCursor) != 0;
  }
}

}  // namespace

// Gauge 0 gives 0.5, 5 gives 0.7 and 10 gives 0.9. The cap matters only for values past the
// gauge's range: 13 would give 1.02 and is held at 1.
float Manager::StickFactor(uint8_t gauge) { return std::min(1.0f, static_cast<float>(gauge) / 10.0f * 0.4f + 0.5f); }

// The order counts: unset gauges get their defaults, then the options are bounded, and only then
// do the engine and the settings link see the record. Filling in defaults does not mark the
// settings dirty; a bounded option does.
void Manager::ApplySystemData(const SystemSaveData& record) {
  systemData_ = record;
  for (const MarkedGauge& gauge : kMarkedGauges) {
    if (systemData_.body[gauge.offset + 1] != 0) continue;
    systemData_.body[gauge.offset] = gauge.value;
    systemData_.body[gauge.offset + 1] = 1;
  }
  // A stored record passed its checksum, not the option rows: nothing past what they offer is
  // used (a volume of 255, a language the game does not have).
  if (BoundConfigOptions(systemData_) != 0) systemDataDirty = true;
  ApplyEngineSettings(systemData_.Config());
  if (SettingsLinkInstalled(settingsLink.applySystemData != nullptr, 1u, "settings application")) {
    settingsLink.applySystemData(systemData_);
  }
}

// Changes the record in memory and leaves systemDataDirty as it is, so a caller that wants the
// choice written must set that mark itself.
void Manager::SetBgmSet(int32_t set) {
  systemData_.Config().bgm_set = static_cast<uint8_t>(set);
  if (SettingsLinkInstalled(settingsLink.switchMusicSet != nullptr, 2u, "soundtrack switch")) {
    settingsLink.switchMusicSet(set);
  }
}

// Each link has its own bit in missingSettingsLinks_, so callers must pass distinct bits; a shared
// one would silence the second link's message.
bool Manager::SettingsLinkInstalled(bool installed, uint32_t bit, const char* what) {
  if (!installed && (missingSettingsLinks_ & bit) == 0) {
    missingSettingsLinks_ |= bit;
    VRX_LOG(3, kMessageSettingsLinkMissing, what);
  }
  return installed;
}

bool Manager::IsFree() const { return flow_->IsIdle() && (accessor_ == nullptr || accessor_->IsIdle()); }

bool Manager::FlowFree(const char* request) const {
  if (IsFree()) return true;
  VRX_LOG(2, "savedata: %s refused while another save operation runs", request);
  return false;
}

bool Manager::RequestSave(int32_t mode) {
  // The test comes before the buffer is freed, because a running save may still be reading
  // thumbnailPng_.
  if (!FlowFree("the save dialog")) return false;
  vrx::FreeMemory(thumbnailPng_);
  thumbnailPng_ = nullptr;
  thumbnailPngSize_ = 0;
  {
    // The capture read the thumbnail back on the main thread; the save takes its own copy, which
    // stays unchanged while the save runs.
    plat::ScopedLock<plat::Mutex> lock(capturedPngMutex_);
    // Without a capture, or when the allocation fails, the pointer stays null and the size 0, and
    // the save goes ahead without a thumbnail.
    if (capturedPng_ != nullptr && capturedPngSize_ != 0) {
      thumbnailPng_ = static_cast<uint8_t*>(vrx::AllocateMemory(capturedPngSize_));
      if (thumbnailPng_ != nullptr) {
        std::memcpy(thumbnailPng_, capturedPng_, capturedPngSize_);
        thumbnailPngSize_ = capturedPngSize_;
      }
    }
  }
  saveLoad.dialogFinished = 0;
  // Failure is preset, so a result left over from an earlier operation cannot be read as this
  // one's.
  saveLoad.lastResult = SaveLoadState::kResultFailure;
  saveLoad.saveMode = mode;
  flow_->Request(SaveLoadState::kSaveDialog, true);
  return true;
}

bool Manager::RequestLoad(int32_t mode) {
  if (!FlowFree("the load dialog")) return false;
  saveLoad.dialogFinished = 0;
  saveLoad.lastResult = SaveLoadState::kResultFailure;
  saveLoad.loadMode = mode;
  flow_->Request(SaveLoadState::kLoadDialog, true);
  return true;
}

// Unlike RequestSave, this neither tests for an idle flow nor refreshes thumbnailPng_, which keeps
// the copy taken by the last dialog save.
void Manager::RequestSaveSlot(int32_t slot) {
  saveLoad.requestedSlot = slot;
  flow_->Request(SaveLoadState::kSaveSlot);
}

void Manager::CaptureThumbnail() {
  const vrx::Application* app = vrx::Application::GetInstance();
  // Both tests are needed: the first call also answers true on the main thread, where the capture
  // can be drawn at once.
  if (app != nullptr && app->IsMainOrParallelUpdateThread() && !app->IsMainThread()) {
    thumbnailPending_.store(true);
    return;
  }
  DrawThumbnail();
}

void Manager::CapturePendingThumbnail() {
  // The exchange reads and clears the mark in one step. Several requests made before this call
  // give one capture, and a request made while it draws stays for the next call.
  if (thumbnailPending_.exchange(false)) DrawThumbnail();
}

// The render lock is held from the draw to the end of the readback, and capturedPngMutex_ is taken
// inside it. RequestSave takes only the second lock, so the two cannot block each other.
void Manager::DrawThumbnail() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr || thumbnailTarget == nullptr || thumbnailTarget->GetTexture() == nullptr) return;
  plat::ScopedLock lock(device->GetContextMutex());
  vrx::Renderer* renderer = device->GetImmediateRenderer();
  const vrx::RenderTarget* frame = device->GetMainColorTarget();
  if (renderer == nullptr || frame == nullptr || frame->GetTexture() == nullptr) return;
  // The frame is drawn at the thumbnail's size in design units, so a frame larger than the design
  // size fills the same share of the thumbnail as the design frame would.
  const vrx::TextureDesc& size = thumbnailTarget->GetTexture()->GetDesc();
  const vrx::TextureDesc& screen = frame->GetTexture()->GetDesc();
  const double scaleX = static_cast<double>(screen.width) / vrx::Application::kDesignWidth;
  const double scaleY = static_cast<double>(screen.height) / vrx::Application::kDesignHeight;
  // A target 320 wide with a frame twice the design width gets a viewport 640 wide.
  renderer->SetViewport(0, 0, static_cast<int32_t>(size.width * scaleX), static_cast<int32_t>(size.height * scaleY));
  renderer->SetPSSampler(0, kLinearClampSampler);
  renderer->SetDepthStencilState(kNoDepthState);
  renderer->SetBlendState(kOpaqueBlendState);
  renderer->SetRasterizerState(kDefaultRasterizerState);
  renderer->SetVertexShader(device->GetCopyTargetVS(), 0);
  renderer->SetPixelShader(device->GetCopyTargetPS());
  vrx::RenderTarget* targets[1] = {thumbnailTarget};
  renderer->SetRenderTargets(1, targets, nullptr, false, nullptr, 0);
  renderer->SetPSResource(0, frame->GetTexture());
  renderer->SetVertexBuffer(device->GetQuadVertexBuffer(), kQuadStride, 0);
  renderer->SetPrimitiveTopology(kTriangleStrip);
  renderer->Draw(4);
  // Unbinds the frame's texture, so it is not still a shader input when it is next drawn to.
  renderer->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
  // Read back here, under the render lock the main thread holds, for the next save to take.
  uint64_t pngSize = 0;
  uint8_t* png = nullptr;
  if (vrx::TextureData* pixels = thumbnailTarget->GetTexture()->ReadSubresource(0, 0)) {
    // The rows must fit in the data read back before the encoder walks them. The product is taken
    // in 64 bits so that it cannot wrap and pass the test.
    if (pixels->data != nullptr && uint64_t{pixels->rowPitch} * size.height <= pixels->size) {
      png = vrx::EncodePNG(pixels->data, size.width, size.height, pixels->rowPitch, pngSize);
    }
    delete pixels;
  }
  // The lock covers only the swap, so a save does not wait for the encoding. A failed readback
  // stores null, which drops the older capture instead of showing an outdated picture.
  plat::ScopedLock<plat::Mutex> captured(capturedPngMutex_);
  vrx::FreeMemory(capturedPng_);
  capturedPng_ = png;
  capturedPngSize_ = png != nullptr ? pngSize : 0;
}

void Manager::RequestLoadSlot(int32_t slot) {
  saveLoad.slotToLoad = slot;
  flow_->Request(SaveLoadState::kLoadSlot);
}

namespace {

void LogInvalidItemId(uint32_t id) {
  VRX_LOG(3, "不正なアイテムIDでセーブデータにアクセスしようとしています(%d)", static_cast<int>(id));
}

// True for ids 310 to 317. Id 318, which stands for all eight kinds, is not included and is tested
// separately by the callers.
bool IsSepith(uint32_t id) { return id >= kFirstSepithItem && id < kFirstSepithItem + kSepithKindCount; }

}  // namespace

ItemRecord* Manager::GetItemRecord(uint32_t id) {
  if (id >= kItemRecordCount) {
    LogInvalidItemId(id);
    return nullptr;
  }
  return &items_[id];
}

uint32_t Manager::GetItemCount(uint32_t id) {
  // Sepith amounts live in the counters, not in the item records: id 312 reads counters[2].
  if (IsSepith(id)) return counters[id - kFirstSepithItem];
  if (id == kAllSepithItem) return 0;
  const ItemRecord* record = GetItemRecord(id);
  return record != nullptr ? record->count : 0;
}

// ChangeItemCount also answers true when the stack was already full, so the achievement link is
// told of the add even if the count did not grow.
bool Manager::AddItem(uint32_t id, int32_t n) {
  if (!ChangeItemCount(id, n)) return false;
  if (achievementLink.itemAdded != nullptr) achievementLink.itemAdded(id);
  return true;
}

// Widened before the negation, since the lowest 32-bit value has no positive counterpart in 32
// bits.
bool Manager::RemoveItem(uint32_t id, int32_t n) { return ChangeItemCount(id, -int64_t{n}); }

bool Manager::ChangeItemCount(uint32_t id, int64_t n) {
  uint32_t stackLimit = 0;
  if (tableLookups.itemLimit == nullptr || !tableLookups.itemLimit(id, &stackLimit)) {
    LogInvalidItemId(id);
    return false;
  }
  auto clamp = [n](int64_t count, int64_t limit) {
    // The limit is raised to at least 0 because std::clamp is undefined when its upper bound lies
    // below its lower one.
    return std::clamp<int64_t>(count + n, 0, std::max<int64_t>(limit, 0));
  };
  // The item row is still required for these ids, but its stack limit is not used; kSepithLimit
  // applies instead. For id 318 the loop changes counters 0 to 7, each clamped separately.
  if (IsSepith(id) || id == kAllSepithItem) {
    const uint32_t first = id == kAllSepithItem ? 0 : id - kFirstSepithItem;
    const uint32_t last = id == kAllSepithItem ? kSepithKindCount : first + 1;
    for (uint32_t i = first; i < last; ++i) {
      counters[i] = static_cast<uint32_t>(clamp(counters[i], kSepithLimit));
    }
    return true;
  }
  ItemRecord* record = GetItemRecord(id);
  if (record == nullptr) return false;
  if (n > 0) record->flags |= kItemFlagObtained;
  // A removal is bounded by the present count, not the stack limit. With 120 held and a limit of
  // 99, removing 5 leaves 115; using the stack limit would cut it to 99.
  const int64_t limit = n > 0 ? int64_t{stackLimit} : int64_t{record->count};
  record->count = static_cast<uint16_t>(std::min<int64_t>(clamp(record->count, limit), 0xFFFF));
  // Called after the new count is stored, so a handler that reads it back sees the new value. It
  // is also called when the clamp left the count unchanged.
  if (itemCountChanged != nullptr) itemCountChanged(id);
  return true;
}

// Writes the count directly and, unlike ChangeItemCount, does not call itemCountChanged.
bool Manager::SetItemCount(uint32_t id, int32_t count) {
  uint32_t stackLimit = 0;
  if (id >= kItemRecordCount || tableLookups.itemLimit == nullptr || !tableLookups.itemLimit(id, &stackLimit)) {
    LogInvalidItemId(id);
    return false;
  }
  const uint32_t value = static_cast<uint32_t>(std::max(count, 0));
  if (IsSepith(id) || id == kAllSepithItem) {
    counters[id == kAllSepithItem ? 0 : id - kFirstSepithItem] = value;
    return true;
  }
  // The count field is 16 bits wide, so 0xFFFF caps a larger stack limit that would otherwise wrap
  // in the cast.
  items_[id].count = static_cast<uint16_t>(std::min({value, stackLimit, uint32_t{0xFFFF}}));
  return true;
}

bool Manager::HasItemFlag(uint32_t id, uint8_t flag) {
  const ItemRecord* record = GetItemRecord(id);
  return record != nullptr && (record->flags & flag) != 0;
}

void Manager::ChangeItemFlag(uint32_t id, uint8_t flag, bool set) {
  ItemRecord* record = GetItemRecord(id);
  if (record == nullptr) return;
  record->flags = static_cast<uint8_t>(set ? record->flags | flag : record->flags & ~flag);
}

void Manager::AddMira(int32_t n) {
  AddToCounter(kCounterMira, n, kMiraLimit);
  // The link gets the amount asked for, not the amount stored: at 9999990 mira, adding 20 stores
  // 9999999 and reports 20.
  if (achievementLink.miraAdded != nullptr) achievementLink.miraAdded(n);
}

void Manager::SetAchievementUnlocked(uint32_t index, uint8_t bits) {
  if (index >= kAchievementCount) {
    VRX_LOG(3, kMessageBadAchievementIndex);
    return;
  }
  // Bits are only added, so setting the reward bit keeps the achieved bit: 1 with bits 2 becomes
  // 3.
  achievements[index] = static_cast<uint8_t>(achievements[index] | bits);
}

uint8_t Manager::GetAchievementFlags(uint32_t index) const {
  if (index < kAchievementCount) return achievements[index];
  VRX_LOG(3, kMessageBadAchievementIndex);
  return 0;
}

bool Manager::IsAchievementUnlocked(uint32_t index) const {
  if (index < kAchievementCount) return achievements[index] != 0;
  VRX_LOG(3, kMessageBadAchievementIndex);
  return false;
}

// The counter index is not checked, so callers must pass one below kCounterCount. The 64-bit sum
// lets a large removal go below zero and be clamped to 0 instead of wrapping.
void Manager::AddToCounter(uint32_t counter, int64_t n, uint32_t limit) {
  counters[counter] = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{counters[counter]} + n, 0, limit));
}

bool Manager::SetWeedingFlag(uint32_t mapKey, uint32_t weedingBase, uint32_t index, bool set) {
  // Added in 64 bits, so a huge base plus an index fails the range test instead of wrapping round
  // to a low, valid flag.
  const uint64_t flag = uint64_t{weedingBase} + index;
  if (flag >= WeedingSlot::kFlagCount) {
    // The message prints a signed 32-bit number, so a larger flag is shown as INT32_MAX.
    VRX_LOG(3, kMessageWeedingFlagOutOfRange, static_cast<int32_t>(std::min<uint64_t>(flag, INT32_MAX)));
    return false;
  }
  return weeding.Set(mapKey, static_cast<uint32_t>(flag), set);
}

battle::Status* Manager::FindCharaRecord(uint16_t chrId) {
  // Free records carry this id, so the search would otherwise return the first free one as a
  // match.
  if (chrId == battle::Status::kUnusedChrId) return nullptr;
  for (battle::Status& record : roster) {
    if (record.chrId == chrId) return &record;
  }
  // Reached only when no record holds the id, so the record at the table's slot carries a
  // different chr id, possibly the unused one. Callers that need a match must compare chrId
  // themselves.
  const uint32_t slot = tableLookups.rosterSlot != nullptr ? tableLookups.rosterSlot(chrId) : 0;
  return slot != 0 && slot < kRosterCount ? &roster[slot] : nullptr;
}

}  // namespace tenvo::savedata
