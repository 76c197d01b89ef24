#include "savedata/savedata_manager.h"

#include <algorithm>
#include <cstring>

#include "core/application.h"
#include "core/debug/debug_print.h"
#include "core/framework.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/input/input.h"
#include "core/input/input_joypad_device.h"
#include "core/input/input_records.h"
#include "platform/plat_sync.h"
#include "scenario/scenario_flags.h"

namespace tenvo::savedata {
namespace {

// The device's standard states and the full-screen quad as the final copies draw it.
constexpr uint32_t kLinearClampSampler = 2;
constexpr uint32_t kNoDepthState = 1;
constexpr uint32_t kOpaqueBlendState = 0;
constexpr uint32_t kDefaultRasterizerState = 0;
constexpr uint32_t kQuadStride = 16;
constexpr uint32_t kTriangleStrip = 4;

}  // namespace

namespace {

// A region of the image seen as an array of another element type of the same size in bytes.
template <typename Array, typename Region>
Array& RegionAs(Region& region) {
  static_assert(sizeof(Array) == sizeof(Region));
  return *reinterpret_cast<Array*>(&region);
}

}  // namespace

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

FieldMonsterSnapshot::FieldMonsterSnapshot(const FieldSaveData& field) {
  std::memcpy(mapName, field.mapName, sizeof mapName);
  std::memcpy(areaEntries, field.areaEntries, sizeof areaEntries);
  std::memcpy(monsterRecords, field.monsterRecords, sizeof monsterRecords);
}

Manager::Manager() { live_->Reset(); }

Manager::~Manager() {
  if (thumbnailTarget != nullptr) vrx::ReleaseGraphicsResource(thumbnailTarget);
  thumbnailTarget = nullptr;
}

void Manager::SetAccessor(vrx::savedata::Accessor* accessor) {
  accessor_.reset(accessor);
  if (accessor_ != nullptr) accessor_->Setup(nullptr, 0);
}

void Manager::Update(float dt) {
  if (accessor_ != nullptr) accessor_->Update(dt);
  // No system data is stored yet: the block keeps the defaults the application gave it.
  saveLoad.systemDataLoaded = 1;
  if (saveLoad.state == SaveLoadState::kSearching) {
    saveLoad.foundSlot = -1;
    saveLoad.lastResult = SaveLoadState::kResultFailure;
  } else if (saveLoad.state == SaveLoadState::kLoading) {
    saveLoad.lastResult = SaveLoadState::kResultFailure;
  } else if (saveLoad.state == SaveLoadState::kSaveDialog || saveLoad.state == SaveLoadState::kSaveSlot ||
             saveLoad.state == SaveLoadState::kAutoSave) {
    VRX_LOG(3, kMessageSavingNotBuilt, saveLoad.state == SaveLoadState::kSaveSlot ? saveLoad.requestedSlot : -1);
    saveLoad.lastResult = SaveLoadState::kResultFailure;
  }
  autoSaveRequested_ = false;
  saveLoad.state = SaveLoadState::kIdle;
  saveLoad.dialogFinished = 1;
  live_->playTime += dt;
  autoSaveCoolDown = std::max(autoSaveCoolDown - dt, 0.0f);
}

void Manager::RequestAutoSave() {
  if (scenario::GetFlag(kFlagNoAutoSave) || saveLoad.state != SaveLoadState::kIdle || autoSaveCoolDown > 0.0f) return;
  saveLoad.state = SaveLoadState::kAutoSave;
  autoSaveRequested_ = true;
  autoSaveCoolDown = kAutoSaveCoolDown;
}

namespace {

// A gauge of the settings whose marker byte, right after it, says it was ever set: an unset one
// takes its default and the marker (the two bytes written as one little-endian u16).
struct MarkedGauge {
  uint32_t offset;
  uint8_t value;
};
constexpr MarkedGauge kMarkedGauges[] = {{580, 3}, {582, 5}, {584, 5}};

constexpr uint8_t kControlConfirmOn265 = 0x02;
constexpr uint8_t kControlKeyboardMouseOff = 0x20;
constexpr uint8_t kControlClipCursor = 0x40;
constexpr uint8_t kControlPauseInBackground = 0x80;
constexpr int32_t kConfirmAlternate = 265;

void ApplyEngineSettings(const ConfigData& config) {
  if (vrx::Input* input = vrx::Input::GetInstance()) {
    if (input->pad != nullptr) {
      input->pad->leftSensitivity = Manager::StickFactor(config.stick_left_sensitivity);
      input->pad->rightSensitivity = Manager::StickFactor(config.stick_right_sensitivity);
    }
    input->confirmPadCode = (config.control_flags & kControlConfirmOn265) != 0 ? kConfirmAlternate : vrx::kPadB;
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

float Manager::StickFactor(uint8_t gauge) { return std::min(1.0f, static_cast<float>(gauge) / 10.0f * 0.4f + 0.5f); }

void Manager::ApplySystemData(const SystemSaveData& record) {
  systemData_ = record;
  for (const MarkedGauge& gauge : kMarkedGauges) {
    if (systemData_.body[gauge.offset + 1] != 0) continue;
    systemData_.body[gauge.offset] = gauge.value;
    systemData_.body[gauge.offset + 1] = 1;
  }
  ApplyEngineSettings(systemData_.Config());
  if (SettingsLinkInstalled(settingsLink.applySystemData != nullptr, 1u, "settings application")) {
    settingsLink.applySystemData(systemData_);
  }
}

void Manager::SetBgmSet(int32_t set) {
  systemData_.Config().bgm_set = static_cast<uint8_t>(set);
  if (SettingsLinkInstalled(settingsLink.switchMusicSet != nullptr, 2u, "soundtrack switch")) {
    settingsLink.switchMusicSet(set);
  }
}

bool Manager::SettingsLinkInstalled(bool installed, uint32_t bit, const char* what) {
  if (!installed && (missingSettingsLinks_ & bit) == 0) {
    missingSettingsLinks_ |= bit;
    VRX_LOG(3, kMessageSettingsLinkMissing, what);
  }
  return installed;
}

void Manager::RequestSave(int32_t mode) {
  saveLoad.dialogFinished = 0;
  saveLoad.saveMode = mode;
  saveLoad.state = SaveLoadState::kSaveDialog;
}

void Manager::RequestSaveSlot(int32_t slot) {
  saveLoad.requestedSlot = slot;
  saveLoad.state = SaveLoadState::kSaveSlot;
}

void Manager::CaptureThumbnail() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr || thumbnailTarget == nullptr || thumbnailTarget->GetTexture() == nullptr) return;
  plat::ScopedLock lock(device->GetContextMutex());
  vrx::Renderer* renderer = device->GetImmediateRenderer();
  const vrx::RenderTarget* frame = device->GetMainColorTarget();
  if (renderer == nullptr || frame == nullptr || frame->GetTexture() == nullptr) return;
  const vrx::TextureDesc& size = thumbnailTarget->GetTexture()->GetDesc();
  renderer->SetViewport(0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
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
  renderer->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
}

void Manager::RequestSearchLatest() {
  saveLoad.foundSlot = -1;
  saveLoad.state = SaveLoadState::kSearching;
}

void Manager::RequestLoadSlot(int32_t) { saveLoad.state = SaveLoadState::kLoading; }

namespace {

void LogInvalidItemId(uint32_t id) {
  VRX_LOG(3, "不正なアイテムIDでセーブデータにアクセスしようとしています(%d)", static_cast<int>(id));
}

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
  if (IsSepith(id)) return counters[id - kFirstSepithItem];
  if (id == kAllSepithItem) return 0;
  const ItemRecord* record = GetItemRecord(id);
  return record != nullptr ? record->count : 0;
}

bool Manager::AddItem(uint32_t id, int32_t n) {
  if (!ChangeItemCount(id, n)) return false;
  if (achievementLink.itemAdded != nullptr) achievementLink.itemAdded(id);
  return true;
}

bool Manager::RemoveItem(uint32_t id, int32_t n) { return ChangeItemCount(id, -int64_t{n}); }

bool Manager::ChangeItemCount(uint32_t id, int64_t n) {
  uint32_t stackLimit = 0;
  if (tableLookups.itemLimit == nullptr || !tableLookups.itemLimit(id, &stackLimit)) {
    LogInvalidItemId(id);
    return false;
  }
  auto clamp = [n](int64_t count, int64_t limit) {
    return std::clamp<int64_t>(count + n, 0, std::max<int64_t>(limit, 0));
  };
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
  const int64_t limit = n > 0 ? int64_t{stackLimit} : int64_t{record->count};
  record->count = static_cast<uint16_t>(std::min<int64_t>(clamp(record->count, limit), 0xFFFF));
  if (itemCountChanged != nullptr) itemCountChanged(id);
  return true;
}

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
  if (achievementLink.miraAdded != nullptr) achievementLink.miraAdded(n);
}

void Manager::SetAchievementUnlocked(uint32_t index) {
  if (index >= kAchievementCount) {
    VRX_LOG(3, kMessageBadAchievementIndex);
    return;
  }
  achievements[index] = static_cast<uint8_t>(achievements[index] | 1u);
}

bool Manager::IsAchievementUnlocked(uint32_t index) const {
  if (index < kAchievementCount) return achievements[index] != 0;
  VRX_LOG(3, kMessageBadAchievementIndex);
  return false;
}

void Manager::AddToCounter(uint32_t counter, int64_t n, uint32_t limit) {
  counters[counter] = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{counters[counter]} + n, 0, limit));
}

bool Manager::SetWeedingFlag(uint32_t mapKey, uint32_t weedingBase, uint32_t index, bool set) {
  const uint64_t flag = uint64_t{weedingBase} + index;
  if (flag >= WeedingSlot::kFlagCount) {
    VRX_LOG(3, kMessageWeedingFlagOutOfRange, static_cast<int32_t>(std::min<uint64_t>(flag, INT32_MAX)));
    return false;
  }
  return weeding.Set(mapKey, static_cast<uint32_t>(flag), set);
}

battle::Status* Manager::FindCharaRecord(uint16_t chrId) {
  if (chrId == battle::Status::kUnusedChrId) return nullptr;
  for (battle::Status& record : roster) {
    if (record.chrId == chrId) return &record;
  }
  const uint32_t slot = tableLookups.rosterSlot != nullptr ? tableLookups.rosterSlot(chrId) : 0;
  return slot != 0 && slot < kRosterCount ? &roster[slot] : nullptr;
}

}  // namespace tenvo::savedata
