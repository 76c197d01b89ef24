// The save-data manager: the singleton that owns the game state kept from one run to the next.
// So far it holds the settings record, whose system settings block the application shell fills
// with defaults and the graphics options, and which input, fast-forward and the loading screen
// read, and the autosave request that the end of a turn battle makes; the play data, saving and
// loading arrive with the save-data subsystem.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace tenvo::savedata {

// The settings record as it is stored: a header, then 600 body bytes.
struct SystemSaveData {
  static constexpr uint32_t kBodySize = 600;
  // The system settings block: its place in the body and its size.
  static constexpr uint32_t kSettingsOffset = 512;
  static constexpr uint32_t kSettingsSize = 75;

  uint8_t* GetSettings() { return body + kSettingsOffset; }
  const uint8_t* GetSettings() const { return body + kSettingsOffset; }

  uint32_t kind = 0;
  uint32_t version = 0;
  uint32_t checksum = 0;
  uint8_t body[kBodySize] = {};
};
static_assert(sizeof(SystemSaveData) == 612);

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Asks for an autosave at the next chance; the save flow takes the request.
  void RequestAutoSave() { autoSaveRequested_ = true; }
  bool IsAutoSaveRequested() const { return autoSaveRequested_; }

  SystemSaveData& GetSystemData() { return systemData_; }
  const SystemSaveData& GetSystemData() const { return systemData_; }

 private:
  SystemSaveData systemData_;
  bool autoSaveRequested_ = false;
};

}  // namespace tenvo::savedata
