/*
 * Keeps an in-memory store in one shared state object that the public functions read or change.
 * Calls that answer later do not run a callback themselves: they queue an event carrying the
 * configured result, and RunCallbacks later hands it to the registrations with the same id. Init
 * has to succeed before the store answers anything, and the controller lookups need InputInit
 * after it. The test hooks write the same state directly, without checking whether the store runs.
 */
#include "platform/store/plat_store.h"

#include <deque>
#include <map>

namespace plat::store {
namespace {

// Has room for every payload, but only the one selected by callbackId is meaningful; PayloadOf
// makes that choice.
struct Event {
  int32_t callbackId = 0;
  OverlayActivated overlay;
  UserStatsReceived received;
  UserStatsStored stored;
};

struct Registration {
  int32_t callbackId;
  CallbackFunction function;
  void* context;
};

struct Controller {
  uint64_t handle = 0;
  int32_t inputType = kInputTypeUnknown;
};

constexpr uint64_t kGameId = 0x00000000000F4240ull;
constexpr int32_t kControllerSlots = 16;

struct StoreState {
  Config config;
  bool running = false;
  bool inputRunning = false;
  bool batchOpen = false;
  // A key being present means the store knows the achievement; the value tells whether it is
  // achieved. Only SetAchievementForTests adds keys.
  std::map<std::string, bool> achievements;
  Controller controllers[kControllerSlots];
  std::vector<Registration> registrations;
  std::deque<Event> queue;
  bool recording = false;
  std::vector<std::string> log;
};

// Built on first use, so it is ready even for a call made during static initialization.
StoreState& State() {
  static StoreState state;
  return state;
}

// Callers log before they check their arguments or the running flag, so refused calls appear in
// the log too.
void Log(const char* call, const char* argument = nullptr) {
  if (!State().recording) return;
  std::string line = call;
  if (argument != nullptr) {
    line += ' ';
    line += argument;
  }
  State().log.push_back(std::move(line));
}

// The result points into the event, so it is valid only as long as that event lives.
const void* PayloadOf(const Event& event) {
  switch (event.callbackId) {
    case kCallbackOverlayActivated:
      return &event.overlay;
    case kCallbackUserStatsReceived:
      return &event.received;
    default:
      return &event.stored;
  }
}

// The result and user id are copied now, so a later ConfigureForTests does not alter an event
// already waiting.
void QueueReceived(int32_t result) {
  Event event;
  event.callbackId = kCallbackUserStatsReceived;
  event.received = UserStatsReceived{kGameId, result, State().config.userId};
  State().queue.push_back(event);
}

void QueueStored(int32_t result) {
  Event event;
  event.callbackId = kCallbackUserStatsStored;
  event.stored = UserStatsStored{kGameId, result};
  State().queue.push_back(event);
}

}  // namespace

int32_t Init() {
  StoreState& state = State();
  Log("Init");
  if (state.config.initResult != 0) return state.config.initResult;
  state.running = true;
  return 0;
}

// Achievements, controllers, registrations and configuration survive for the next Init;
// undelivered events and an open batch do not.
void Shutdown() {
  StoreState& state = State();
  Log("Shutdown");
  state.running = false;
  state.inputRunning = false;
  state.batchOpen = false;
  state.queue.clear();
}

bool IsRunning() { return State().running; }

bool InputInit(bool) {
  StoreState& state = State();
  Log("InputInit");
  if (!state.running || !state.config.inputInitSucceeds) return false;
  state.inputRunning = true;
  return true;
}

void InputShutdown() {
  Log("InputShutdown");
  State().inputRunning = false;
}

uint64_t GetControllerForGamepadIndex(int32_t index) {
  const StoreState& state = State();
  if (!state.running || !state.inputRunning || index < 0 || index >= kControllerSlots) return 0;
  return state.controllers[index].handle;
}

int32_t GetInputTypeForHandle(uint64_t handle) {
  const StoreState& state = State();
  // Empty slots hold handle 0, so without the zero check a search for 0 would match one of them.
  if (!state.running || !state.inputRunning || handle == 0) return kInputTypeUnknown;
  for (const Controller& controller : state.controllers) {
    if (controller.handle == handle) return controller.inputType;
  }
  return kInputTypeUnknown;
}

void RegisterCallback(int32_t callbackId, CallbackFunction function, void* context) {
  if (function != nullptr)
    State().registrations.push_back(Registration{callbackId, function, context});
}

// Removes only the first match, so a pair registered twice needs two calls. The function pointer
// is not compared. Returning right after the erase matters because the iterator is no longer
// valid.
void UnregisterCallback(int32_t callbackId, void* context) {
  std::vector<Registration>& registrations = State().registrations;
  for (auto it = registrations.begin(); it != registrations.end(); ++it) {
    if (it->callbackId == callbackId && it->context == context) {
      registrations.erase(it);
      return;
    }
  }
}

// With two events queued, pending starts at 2; if the first callback calls StoreStats, the new
// event is third and stays queued. The running test ends the loop when a callback leaves the store
// shut down, since Shutdown has emptied the queue.
void RunCallbacks() {
  StoreState& state = State();
  // Events raised while the callbacks run wait for the next pump.
  for (std::size_t pending = state.queue.size(); pending > 0 && state.running; --pending) {
    // Copied because pop_front destroys the element, while the callbacks still need its payload.
    const Event event = state.queue.front();
    state.queue.pop_front();
    // A callback may register or unregister others: deliver to the registrations of now.
    const std::vector<Registration> registrations = state.registrations;
    // Walking the copy keeps the iteration valid when a callback changes the registrations; such
    // changes count from the next event on.
    for (const Registration& registration : registrations) {
      if (registration.callbackId == event.callbackId) {
        registration.function(registration.context, PayloadOf(event));
      }
    }
  }
}

uint64_t GetUserId() { return State().running ? State().config.userId : 0; }

// True means only that an answer was queued; a configured failure arrives in the payload's result.
bool RequestUserStats(uint64_t userId) {
  StoreState& state = State();
  Log("RequestUserStats");
  if (!state.running || userId != state.config.userId) return false;
  QueueReceived(state.config.statsReceivedResult);
  return true;
}

bool GetAchievement(const char* apiName, bool* achieved) {
  StoreState& state = State();
  Log("GetAchievement", apiName != nullptr ? apiName : "(null)");
  if (!state.running || apiName == nullptr || achieved == nullptr) return false;
  const auto it = state.achievements.find(apiName);
  if (it == state.achievements.end()) return false;
  *achieved = it->second;
  return true;
}

// The change is visible to GetAchievement at once, without waiting for StoreStats. An unknown name
// is refused, not added.
bool SetAchievement(const char* apiName) {
  StoreState& state = State();
  Log("SetAchievement", apiName != nullptr ? apiName : "(null)");
  if (!state.running || apiName == nullptr) return false;
  const auto it = state.achievements.find(apiName);
  if (it == state.achievements.end()) return false;
  it->second = true;
  return true;
}

bool StoreStats() {
  StoreState& state = State();
  Log("StoreStats");
  if (!state.running) return false;
  QueueStored(state.config.statsStoredResult);
  return true;
}

// Batches do not nest: a second begin answers false and leaves the first one open.
bool BeginFileWriteBatch() {
  StoreState& state = State();
  Log("BeginFileWriteBatch");
  if (!state.running || state.batchOpen) return false;
  state.batchOpen = true;
  return true;
}

bool EndFileWriteBatch() {
  StoreState& state = State();
  Log("EndFileWriteBatch");
  if (!state.running || !state.batchOpen) return false;
  state.batchOpen = false;
  return true;
}

// While running, the pointer refers to the configuration's own string, so do not keep it across
// ConfigureForTests or ResetStoreForTests.
const char* GetCurrentGameLanguage() {
  return State().running ? State().config.language.c_str() : "";
}

bool GetDeviceQuery() { return State().running && State().config.deviceQuery; }

// Replaces the whole configuration but not the running state; a new initResult matters only at the
// next Init.
void ConfigureForTests(const Config& config) { State().config = config; }

void SetAchievementForTests(const char* apiName, bool achieved) {
  if (apiName != nullptr) State().achievements[apiName] = achieved;
}

bool IsAchievedForTests(const char* apiName) {
  const auto it = State().achievements.find(apiName != nullptr ? apiName : "");
  return it != State().achievements.end() && it->second;
}

void SetControllerForTests(int32_t index, uint64_t handle, int32_t inputType) {
  if (index >= 0 && index < kControllerSlots) {
    State().controllers[index] = Controller{handle, inputType};
  }
}

// Also queues while the store is stopped; since Init keeps the queue, the event is delivered by
// the first pump after it.
void QueueOverlayActivatedForTests(bool active) {
  Event event;
  event.callbackId = kCallbackOverlayActivated;
  event.overlay.active = active ? 1 : 0;
  State().queue.push_back(event);
}

void QueueUserStatsReceivedForTests(int32_t result) { QueueReceived(result); }

void QueueUserStatsStoredForTests(int32_t result) { QueueStored(result); }

void SetRecordingForTests(bool on) {
  StoreState& state = State();
  state.recording = on;
  if (!on) state.log = std::vector<std::string>();
}

std::vector<std::string> GetCallLogForTests() { return State().log; }

void ClearCallLogForTests() { State().log.clear(); }

int32_t GetRegisteredCallbackCountForTests() {
  return static_cast<int32_t>(State().registrations.size());
}

// Assigns over the same object, so references from State() stay valid. Registrations vanish
// without notice to their owners, whose later UnregisterCallback simply finds nothing.
void ResetStoreForTests() { State() = StoreState(); }

}  // namespace plat::store
