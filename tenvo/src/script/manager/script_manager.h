// The game's single owner of what scripts share: the loaded script files with their reference
// counts, the 28 command groups, the 17 resident scripts, the 11 named threads game code runs
// functions on, and the three stores of game progress scripts read and write (scenario flags,
// talk flags, global work). Game code calls scripts through it by qualified name
// ("system.InitGame"): on a named thread, or synchronously up to the function's first wait.
//
// The script module is laid out by concern:
//   manager/  this manager, script threads and entries, the chara link and the command groups
//   chara/    the chara, IK, party, portrait and voice commands
//   field/    the map, map-jump, map-object, event-box, camera-environment, scene and mini-game
//             commands
//   menu/     the menu, game-menu, message, UI, quest, quest-screen, shop and item commands
//   system/   the system, device, pad and save-data commands
#pragma once

#include <cstdint>
#include <mutex>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/math/vrx_tween.h"
#include "platform/plat_sync.h"
#include "script/manager/script_entry.h"

namespace vrx::script {
class Script;
namespace command {
class CommandBase;
}
}  // namespace vrx::script

namespace tenvo {
class KeyConfig;
class SpeedUpIndicator;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {
class ObjectActor;
}

namespace tenvo::savedata {
struct GameSaveData;
}

namespace tenvo::script {

class Thread;

// Flags 0 to 0x7FFF exist; flag 0 means none.
inline constexpr uint32_t kScenarioFlagLimit = 0x8000;
inline constexpr uint32_t kScenarioFlagBytes = kScenarioFlagLimit / 8;
inline constexpr uint32_t kTalkFlagBytes = 0x10000;
inline constexpr uint32_t kGlobalWorkCount = 256;
inline constexpr uint32_t kCommandGroupCount = 28;
// The owner key that matches every loaded script.
inline constexpr uint32_t kOwnerKeyAny = 0xFFFF;
inline constexpr uint32_t kNoFunction = 0xFFFFFFFFu;
// The script value of the integer 0: what a call that cannot start answers.
inline constexpr uint32_t kScriptIntegerZero = 0x40000000u;
// Set at initialisation and on every restore of a save.
inline constexpr uint32_t kScenarioFlagInitialized = 302;

// The kind a script is loaded with: the release group of UnloadScriptsOfKind.
struct ScriptKind {
  static constexpr uint32_t kMinigame = 0;
  static constexpr uint32_t kResident = 1;
  static constexpr uint32_t kChara = 2;
  static constexpr uint32_t kMap = 3;
  static constexpr uint32_t kCharaExtra = 4;
  static constexpr uint32_t kBattle = 5;
};

// Slots of the resident scripts.
enum class ResidentScript : uint32_t {
  kSystem, kSystem2, kSound, kNpcSetting, kSysEvent, kTalkCommon, kBtlCom, kBtlMagic, kBtlItem, kBtlSupport,
  kAniCommon, kDoor, kBrkObj, kRecover, kTBox, kSoundAni, kBtlSys, kCount
};
inline constexpr uint32_t kResidentScriptCount = static_cast<uint32_t>(ResidentScript::kCount);

// Indices of the named threads; a thread id is 0xF0 + index (any of bits 4-7 with the index in
// the low four bits).
enum class ThreadId : uint32_t {
  kThread0, kThread1, kBtl0, kBtl1, kSound0, kSound1, kSound2, kSound3, kBtlSys, kBtl2, kDebug, kCount
};
inline constexpr uint32_t kNamedThreadCount = static_cast<uint32_t>(ThreadId::kCount);

// What the system commands and the script thread use of the application shell and its loading
// screen. Both include this module, so they are handed over instead of being included: the
// application sets the link once it has made the manager; a command whose part is missing logs and
// does nothing.
struct ApplicationLink {
  // Shows the loading screen (NowLoading::Start) and asks it to end (NowLoading::RequestClose).
  void (*startLoadingScreen)() = nullptr;
  void (*endLoadingScreen)() = nullptr;
  // The two time-scale transitions (slot 0 and 1); the application advances them every frame.
  vrx::Tween<float>* timeScales = nullptr;
  // The game's time step of the frame: the frame time times the game speed.
  const float* gameTimeStep = nullptr;
  const KeyConfig* keyConfig = nullptr;
  // The game's pause switch (Application::SetPause) and the state bits of a basic action (mode 1:
  // keys only) and of an extended action (Application::GetActionInput and GetExtActionInput).
  void (*setPause)(uint32_t flags, uint32_t uiGroupMask) = nullptr;
  uint8_t (*actionInput)(int32_t action, int32_t mode) = nullptr;
  uint8_t (*extActionInput)(int32_t action) = nullptr;
  // Whether the store's overlay is shown.
  bool (*isOverlayActive)() = nullptr;
  // The pad vibration request (Application::Vibrate): strengths, time, fade-in, fade-out.
  void (*vibrate)(float left, float right, float duration, float fadeIn, float fadeOut) = nullptr;
  // The application's fast-forward indicator (null until the application has made it).
  SpeedUpIndicator* const* speedUpIndicator = nullptr;
  // The application's speed override (three scales and a word; a third scale above 0 multiplies
  // the world's time), which the cooking scene's fast-forward writes.
  float* speedOverride = nullptr;
  // The application's mutex, which the update thread holds for its whole update. A command that
  // changes what the update thread reads (the battle's lists) from the loading thread during an
  // asynchronous run holds it around the change; never on the update thread, which holds it
  // already (it is not recursive).
  std::mutex* mutex = nullptr;
};

// Messages of the script manager, byte for byte.
inline constexpr char kMessageBadThreadId[] = "スレッドIDが不正です";
inline constexpr char kMessageBadFunctionName[] = "スクリプト関数名が不正 (%s)";
inline constexpr char kMessageScenarioFlagRange[] = "シナリオフラグ範囲外アクセス";
inline constexpr char kMessageGlobalWorkRange[] = "グローバルワーク範囲外アクセス";
inline constexpr char kMessageTalkFlagRange[] = "一般会話フラグの範囲外アクセス";
inline constexpr char kMessageUnloadScripts[] = "UnloadScripts(%s) 0x%llx";

class Manager : public vrx::Singleton<Manager> {
 public:
  // The file names of the resident scripts by slot, and the slots in load order.
  static const char* const kResidentScriptNames[kResidentScriptCount];
  static const uint32_t kResidentLoadOrder[kResidentScriptCount];
  static const char* const kNamedThreadNames[kNamedThreadCount];
  // The order Initialize creates the command groups in.
  static const uint32_t kGroupCreationOrder[kCommandGroupCount];

  // Every store zeroed, no groups, scripts or threads until Initialize.
  Manager();
  // Releases every loaded script, then destroys the groups in id order and the named threads.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Creates the 28 command groups, sets scenario flag 302, loads the resident scripts and creates
  // the named threads. Once: a second call does nothing.
  void Initialize();
  // Loads the resident scripts not loaded yet, in their load order (Initialize's step; a resident
  // whose file is missing is left out and may come on a later call).
  void LoadResidentScripts();
  // Runs the named threads in index order, as the in-game state does every frame.
  void UpdateNamedThreads(float timeStep);
  // A map change: every named thread stops what it ran (its end calls run, its waits are
  // cleared), so that nothing a map or an event started goes on into the next map. A run of a
  // thread on another OS thread (its asynchronous section) is waited for and then ends.
  void ResetNamedThreads();

  // A shared script of `name` and `ownerKey` with one more reference when `reuse` is set and one
  // is loaded; otherwise a new load. Null when the file cannot be loaded.
  vrx::script::Script* LoadScript(const char* name, uint32_t ownerKey, uint32_t kind, bool reuse);
  // Drops one reference; the last one releases the script.
  void UnloadScripts(vrx::script::Script* script);
  // Releases every script of a kind whatever its reference count.
  void UnloadScriptsOfKind(uint32_t kind);

  // The script that holds the function of a qualified name ("file.function", "this.function",
  // "map.function", "btl.function" or "function") and the function's index (kNoFunction when
  // the script has no such function); null when no script resolves. `thread` gives "this" and
  // names without a file; `ownerKey` selects among scripts loaded for characters.
  vrx::script::Script* FindFunction(const char* qualifiedName, const Thread* thread, uint32_t* functionIndex,
                                    uint32_t ownerKey);
  vrx::script::Script* FindScriptFunction(const char* file, const char* function, const Thread* thread,
                                          uint32_t* functionIndex, uint32_t ownerKey);

  // Starts a function on a named thread (id 0xF0 + index), ending what it ran. False for a bad
  // id (with a message), a thread running asynchronously, or a call that did not start.
  bool RunOnThread(uint32_t threadId, vrx::script::Script* script, const char* function, chara::Actor* owner,
                   fieldmap::ObjectActor* object, const uint32_t* arguments, uint32_t count);
  bool RunFunctionOnThread(uint32_t threadId, const char* qualifiedName, chara::Actor* owner,
                           fieldmap::ObjectActor* object, const uint32_t* arguments, uint32_t count);
  // Runs a function on a temporary thread up to its end or first wait; `result` gets register 0,
  // or the integer 0 when the call did not start (then false, with a message).
  bool CallFunctionSync(chara::Actor* owner, uint32_t* result, vrx::script::Script* script, uint32_t functionIndex,
                        const uint32_t* arguments, uint32_t argumentCount);
  // The same for a qualified name, with a map object as the thread's object and no arguments.
  bool CallObjectFunctionSync(uint32_t* result, const char* qualifiedName, fieldmap::ObjectActor* object);

  // False with "シナリオフラグ範囲外アクセス" for a number above 0x7FFF.
  static bool CheckScenarioFlagRange(uint32_t flag);
  // Flag 0 reads as not set and is never written; numbers above 0x7FFF are logged and not used.
  bool GetScenarioFlag(uint32_t flag) const;
  void SetScenarioFlag(uint32_t flag);
  void ClearScenarioFlag(uint32_t flag);
  // Sets or clears every flag from first to last inclusive; numbers above 0x7FFF are logged one
  // by one up to a cap, then once for the rest of the range.
  void SetScenarioFlags(uint32_t first, uint32_t last);
  void ClearScenarioFlags(uint32_t first, uint32_t last);
  // Every flag of list A set (0 or out of range: false) and none of list B (0 ignored).
  bool CheckScenarioFlags(const uint16_t* listA, uint32_t countA, const uint16_t* listB, uint32_t countB) const;

  // Out of range: logged; the read answers the integer 0 and the write stores nothing.
  uint32_t GetGlobalWork(uint32_t index) const;
  void SetGlobalWork(uint32_t index, uint32_t value);

  // Bit 0 of the character's byte; ids above 0xFFFF are logged and ignored.
  bool GetTalkFlag(uint32_t chrId) const;
  void SetTalkFlags(uint32_t chrId, uint8_t bits);
  void ClearTalkFlags(uint32_t chrId, uint8_t bits);

  // The three stores a play-data image holds: scenario flags, talk flags (its script work area)
  // and global work.
  void WriteSaveBlocks(savedata::GameSaveData& image) const;
  // Restores the stores and sets scenario flag 302.
  void ReadSaveBlocks(const savedata::GameSaveData& image);
  // Zeroes the three stores (a map re-initialisation in reset mode).
  void ResetStores();

  // Puts `group` (owned from now on) in place of group `id`, deleting the one there; the groups
  // of modules above the scripts come this way. False, with `group` deleted, for a bad id.
  bool SetCommandGroup(uint32_t id, vrx::script::command::CommandBase* group);
  vrx::script::command::CommandBase* GetCommandGroup(uint32_t id) const {
    return id < kCommandGroupCount ? groups_[id] : nullptr;
  }
  vrx::script::command::CommandBase* const* GetCommandGroups() const { return groups_; }
  vrx::script::Script* GetResidentScript(uint32_t slot) const {
    return slot < kResidentScriptCount ? resident_[slot] : nullptr;
  }
  Thread* GetNamedThread(uint32_t index) const { return index < kNamedThreadCount ? threads_[index] : nullptr; }
  // The named thread a thread id names, null for an id that names none (no message).
  Thread* FindNamedThread(uint32_t threadId) const;
  // Loaded scripts, for tests and tools.
  uint64_t GetLoadedCount() const;
  bool GetLoadedEntry(uint64_t i, ScriptEntry* out) const;

  ApplicationLink application;
  // The manager's flag byte; kFlagNoResult keeps the battle result dialog shut.
  static constexpr uint8_t kFlagNoResult = 0x10;
  uint8_t flags = 0;
  // Bit n is bit (n & 7) of byte n >> 3.
  uint8_t scenarioFlags[kScenarioFlagBytes] = {};
  // One byte of flag bits per character id.
  uint8_t talkFlags[kTalkFlagBytes] = {};
  // Tagged script values.
  uint32_t globalWork[kGlobalWorkCount] = {};

 private:
  // Under the mutex: the first record whose base name is `file` and whose key matches.
  vrx::script::Script* FindLoaded(const char* file, uint32_t ownerKey) const;
  // Stops the threads that use the record's script, drops calls deferred to it, forgets it where
  // the manager holds it and releases it. Under the mutex.
  void ReleaseRecord(ScriptEntry& entry);
  void WalkScenarioFlags(uint32_t first, uint32_t last, bool set);

  vrx::Array<ScriptEntry> scripts_;
  vrx::script::command::CommandBase* groups_[kCommandGroupCount] = {};
  vrx::script::Script* resident_[kResidentScriptCount] = {};
  Thread* threads_[kNamedThreadCount] = {};
  mutable plat::RecursiveMutex mutex_;
  bool initialized_ = false;
};

}  // namespace tenvo::script
