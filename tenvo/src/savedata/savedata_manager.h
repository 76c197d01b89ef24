// The save-data manager: the singleton that owns the game state kept from one run to the next.
// So far it holds the settings record, whose system settings block the application shell fills
// with defaults and the graphics options, and which input, fast-forward and the loading screen
// read, the autosave request that the end of a turn battle makes, and the save/load state the
// application's states follow; the play data and the save files arrive with the save-data
// subsystem.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace vrx {
class RenderTarget;
namespace ui {
class Layout;
}
}  // namespace vrx

namespace tenvo::savedata {

// The save and load requests as the application's states follow them. There are no save files
// yet: the system data keeps the defaults it was given, a search finds no save and a load fails,
// each answered by the manager's next Update.
struct SaveLoadState {
  static constexpr int32_t kIdle = 13;
  static constexpr int32_t kSearching = 1;
  static constexpr int32_t kLoading = 2;
  static constexpr int32_t kResultSuccess = 1;
  static constexpr int32_t kResultFailure = 0;

  int32_t state = kIdle;
  int32_t lastResult = kResultFailure;
  int32_t foundSlot = -1;
  // Set once the system data was read or replaced by defaults.
  uint8_t systemDataLoaded = 0;
  // The saving indicator's layout, given by the load state; the UI manager owns it.
  vrx::ui::Layout* savingIndicator = nullptr;
};

// The settings record as it is stored: a header, then 600 body bytes.
struct SystemSaveData {
  static constexpr uint32_t kBodySize = 600;
  // The system settings block: its place in the body and its size.
  static constexpr uint32_t kSettingsOffset = 512;
  static constexpr uint32_t kSettingsSize = 75;

  uint8_t* GetSettings() { return body + kSettingsOffset; }
  const uint8_t* GetSettings() const { return body + kSettingsOffset; }

  // The eleven "Graphics2" values in the settings block, from this byte on: draw distance, LOD
  // distance, light distance, rendering scale, shadow map, volumetric light, SSAO, SSR,
  // anisotropic filtering, anti-aliasing, depth of field.
  static constexpr uint32_t kSettingGraphicsFirst = 55;
  // The nine of them a graphics preset holds, in the preset's order (draw distance, LOD distance,
  // light distance, shadow map, volumetric light, anisotropic filtering, SSAO, SSR,
  // anti-aliasing), into `out`.
  void GetPresetSettings(uint8_t out[9]) const {
    constexpr uint8_t kPresetOrder[9] = {0, 1, 2, 4, 5, 8, 6, 7, 9};
    for (uint32_t i = 0; i < 9; ++i) out[i] = GetSettings()[kSettingGraphicsFirst + kPresetOrder[i]];
  }

  uint32_t kind = 0;
  uint32_t version = 0;
  uint32_t checksum = 0;
  uint8_t body[kBodySize] = {};
};
static_assert(sizeof(SystemSaveData) == 612);

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  // Releases the thumbnail target.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Asks for an autosave at the next chance; the save flow takes the request.
  void RequestAutoSave() { autoSaveRequested_ = true; }
  bool IsAutoSaveRequested() const { return autoSaveRequested_; }

  SystemSaveData& GetSystemData() { return systemData_; }
  const SystemSaveData& GetSystemData() const { return systemData_; }

  // Once per frame: answers the pending request (see SaveLoadState).
  void Update(float dt);
  // Looks for the newest save; then foundSlot, or -1.
  void RequestSearchLatest();
  void RequestLoadSlot(int32_t slot);

  SaveLoadState saveLoad;
  // The save thumbnail's render target, made by the load state; released with the manager.
  vrx::RenderTarget* thumbnailTarget = nullptr;

 private:
  SystemSaveData systemData_;
  bool autoSaveRequested_ = false;
};

}  // namespace tenvo::savedata
