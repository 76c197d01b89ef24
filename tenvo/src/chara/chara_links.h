// What the chara asks of the modules that sit above it (they include the chara): one link record
// per neighbour, installed by that module when it starts. A link that is not installed answers
// "nothing there" and logs once.
#pragma once

#include <cstdint>

namespace vrx::script {
class Script;
}

namespace tenvo::script {
class Thread;
}

namespace tenvo::chara {

class Actor;

// The script runtime's side: the Ani-function lookup beyond the chara's own scripts, the five
// named threads and synchronous calls.
struct ScriptLink {
  // The qualified-name lookup ("file.func" or "func") with `context` as the context thread and
  // owner key 0xFFFF; the script and index, or null.
  vrx::script::Script* (*findFunction)(const char* name, const script::Thread* context, uint32_t* index) = nullptr;
  // The resident script "ani/common", or null.
  vrx::script::Script* (*aniCommon)() = nullptr;
  // A thread of that full name with the chara as owner; null when none could be made.
  script::Thread* (*createThread)(const char* name, Actor* owner) = nullptr;
  void (*destroyThread)(script::Thread* thread) = nullptr;
  // Starts a function from its beginning, replacing what ran; false when it did not start.
  bool (*call)(script::Thread* thread, vrx::script::Script* script, uint32_t index, const uint32_t* arguments,
               uint32_t count) = nullptr;
  // Whether the thread runs (its run flags are not 0), and the name of its current function.
  bool (*isRunning)(const script::Thread* thread) = nullptr;
  const char* (*currentFunctionName)(const script::Thread* thread) = nullptr;
  void (*stop)(script::Thread* thread) = nullptr;
  // Runs a function to its end on a temporary thread with the chara as owner and no arguments.
  bool (*callSync)(Actor* owner, vrx::script::Script* script, uint32_t index) = nullptr;
};

// The field map's side: the lock of the field's chara list (recursive; taken for whole walks).
struct FieldLink {
  void (*lockCharaList)() = nullptr;
  void (*unlockCharaList)() = nullptr;
};

// Each installs a copy of the record; null removes it.
void InstallScriptLink(const ScriptLink* link);
void InstallFieldLink(const FieldLink* link);
// The installed record (every entry null when none).
const ScriptLink& GetScriptLink();
const FieldLink& GetFieldLink();
// Logs once per missing entry that the chara asked for.
void ReportMissingLink(const char* entry);

// Holds the field's chara-list lock for a scope; does nothing without the field link.
class CharaListLock {
 public:
  CharaListLock();
  ~CharaListLock();
  CharaListLock(const CharaListLock&) = delete;
  CharaListLock& operator=(const CharaListLock&) = delete;

 private:
  bool held_ = false;
};

inline constexpr char kMessageMissingLink[] = "chara: the %s link is not installed";

}  // namespace tenvo::chara
