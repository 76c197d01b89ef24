// Stand-in for the store platform's SDK: start-up and shut-down, the callback queue that only the
// per-loop pump runs, the user's statistics and achievements, remote-storage write batches, the
// store's language and device query, and its controller interface. Every answer is configurable
// by tests, by default it starts, and while a test switches recording on every call that asks the
// store for something is logged (nothing is kept otherwise).
// Main thread only: callbacks run on the thread that pumps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::store {

// Callback ids and their payloads.
inline constexpr int32_t kCallbackOverlayActivated = 331;
inline constexpr int32_t kCallbackUserStatsReceived = 1101;
inline constexpr int32_t kCallbackUserStatsStored = 1102;

struct OverlayActivated {
  uint8_t active = 0;
};
struct UserStatsReceived {
  uint64_t gameId = 0;
  int32_t result = 0;
  uint64_t userId = 0;
};
struct UserStatsStored {
  uint64_t gameId = 0;
  int32_t result = 0;
};

// Result codes of the statistics callbacks.
inline constexpr int32_t kResultOk = 1;
inline constexpr int32_t kResultNoConnection = 3;

// Controller kinds answered by GetInputTypeForHandle.
inline constexpr int32_t kInputTypeUnknown = 0;
inline constexpr int32_t kInputTypePlayStation4 = 5;
inline constexpr int32_t kInputTypeSwitchJoyConPair = 8;
inline constexpr int32_t kInputTypeSwitchJoyConSingle = 9;
inline constexpr int32_t kInputTypeSwitchPro = 10;
inline constexpr int32_t kInputTypePlayStation5 = 13;
inline constexpr int32_t kInputTypeSteamDeck = 14;

// Start-up: 0 on success, else the failure code. Shut-down stops everything; registered
// callbacks stay registered until their owners unregister them.
int32_t Init();
void Shutdown();
bool IsRunning();

// The controller interface. Starting or stopping it twice is harmless. Handles and kinds are
// answered only while the store runs and the interface is started; 0 means no controller.
bool InputInit(bool explicitFrameStepping);
void InputShutdown();
uint64_t GetControllerForGamepadIndex(int32_t index);
int32_t GetInputTypeForHandle(uint64_t handle);

// Callbacks: `function` receives `context` and a pointer to the payload of the id.
using CallbackFunction = void (*)(void* context, const void* payload);
void RegisterCallback(int32_t callbackId, CallbackFunction function, void* context);
void UnregisterCallback(int32_t callbackId, void* context);
// Runs the callbacks queued before the call, in order; nothing while the store is not running.
void RunCallbacks();

uint64_t GetUserId();

// Statistics. A request or a store answers later through its callback, with the result the
// configuration gives. An achievement the store does not know cannot be read or set.
bool RequestUserStats(uint64_t userId);
bool GetAchievement(const char* apiName, bool* achieved);
bool SetAchievement(const char* apiName);
bool StoreStats();

// Remote storage: an end without an open batch answers false.
bool BeginFileWriteBatch();
bool EndFileWriteBatch();

// The language the store runs the game in, such as "english" or "japanese".
const char* GetCurrentGameLanguage();

// The store's yes/no device query.
bool GetDeviceQuery();

// Test hooks.
struct Config {
  int32_t initResult = 0;
  bool inputInitSucceeds = true;
  int32_t statsReceivedResult = kResultOk;
  int32_t statsStoredResult = kResultOk;
  uint64_t userId = 0x0000000100000001ull;
  std::string language = "english";
  bool deviceQuery = false;
};
void ConfigureForTests(const Config& config);
void SetAchievementForTests(const char* apiName, bool achieved);
bool IsAchievedForTests(const char* apiName);
void SetControllerForTests(int32_t index, uint64_t handle, int32_t inputType);
void QueueOverlayActivatedForTests(bool active);
void QueueUserStatsReceivedForTests(int32_t result);
void QueueUserStatsStoredForTests(int32_t result);
// Switches the call log on or off (off at start and after a reset); switching it off empties it.
void SetRecordingForTests(bool on);
// The calls made while recording, one line each: "Init", "Shutdown", "InputInit", "InputShutdown",
// "RequestUserStats", "GetAchievement <name>", "SetAchievement <name>", "StoreStats",
// "BeginFileWriteBatch", "EndFileWriteBatch".
std::vector<std::string> GetCallLogForTests();
void ClearCallLogForTests();
int32_t GetRegisteredCallbackCountForTests();
// Back to the defaults: stopped, default configuration, no achievements, controllers, callbacks,
// queued events or log, recording off.
void ResetStoreForTests();

}  // namespace plat::store
