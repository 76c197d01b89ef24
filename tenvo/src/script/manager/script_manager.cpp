/*
 * Keeps the loaded scripts, the named threads, the command groups and the script state that is
 * saved: scenario flags, global work and talk flags. The constructor hands callbacks to other
 * modules, which reach the manager through GetInstance; Initialize then creates the groups, loads
 * the resident scripts and makes the named threads. A call by name is resolved by FindFunction to
 * a script and a function index, and runs on a named thread or on a temporary one. mutex_ guards
 * the script list, and a record leaves that list before ReleaseRecord detaches the threads from
 * its script and frees it.
 */
#include "script/manager/script_manager.h"

#include <atomic>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_command.h"
#include "core/script/script_file.h"
#include "core/text/vrx_string.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "platform/plat_thread.h"
#include "script/manager/script_chara_link.h"
#include "script/manager/script_command_groups.h"
#include "script/field/script_command_map.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// Numbers above 0x7FFF of a flag range are logged one by one up to this many, then once more
// for the rest, so that a range reaching the top of 32 bits ends quickly.
constexpr uint32_t kMaxRangeMessages = 16;

// "file.function": the file part before the first '.', at most 31 characters.
struct QualifiedName {
  vrx::StaticString<32> file;
  // Points into the string given to SplitName, so that string has to outlive this struct.
  const char* function = nullptr;
  bool hasFile = false;
  // False only when the file part is too long; FindFunction then logs the name and looks nothing
  // up.
  bool valid = true;
};

// Splits at the first '.': "system.OnItemCountChanged" gives file "system" and function
// "OnItemCountChanged", while "a.b.c" gives "a" and "b.c". Without a dot the whole name is the
// function and the file stays empty, which FindScriptFunction takes as the calling thread's own
// script.
QualifiedName SplitName(const char* name) {
  QualifiedName split;
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) {
    split.function = name;
    return split;
  }
  split.hasFile = true;
  split.function = dot + 1;
  const size_t length = static_cast<size_t>(dot - name);
  // 31 characters and the terminator fill the 32-byte buffer. A longer file part is refused rather
  // than cut, since the shortened name could match another script.
  if (length > 31) {
    split.valid = false;
    return split;
  }
  char file[32];
  std::memcpy(file, name, length);
  file[length] = '\0';
  split.file = file;
  return split;
}

// A null script counts as one without the function, so callers can pass empty slots without
// testing them.
uint32_t FindIn(vrx::script::Script* script, const char* function) {
  return script != nullptr ? script->FindFunctionIndex(function) : kNoFunction;
}

}  // namespace

// Indexed by resident slot, as resident_ is. LoadScriptFile adds the folder and the extension, so
// "scena/system" is read from "script/scena/system.dat" and afterwards found under the name
// "system".
const char* const Manager::kResidentScriptNames[kResidentScriptCount] = {
    "scena/system",   "scena/system2", "scena/sound",   "scena/npc_setting", "scena/sys_event", "scena/talk_common",
    "ani/btlcom",     "ani/btlmagic",  "ani/btlitem",   "ani/btlsupport",    "ani/common",      "obj/door",
    "obj/brk_obj",    "obj/recover",   "obj/tbox",      "ani/sound_ani",     "battle/btlsys"};

// Slot numbers in the order they are loaded: slot 15 comes before 11, and 14 before 13. Every slot
// has to appear once, since LoadResidentScripts loads nothing that is not listed here.
const uint32_t Manager::kResidentLoadOrder[kResidentScriptCount] = {0, 1, 2,  3,  4,  5,  6,  7, 8,
                                                                    9, 10, 15, 11, 12, 14, 13, 16};

// The position in this table is the thread's index, which FindNamedThread takes from the low four
// bits of a thread id.
const char* const Manager::kNamedThreadNames[kNamedThreadCount] = {
    "SCP_THREAD_0",       "SCP_THREAD_1",       "SCP_THREAD_BTL_0",   "SCP_THREAD_BTL_1",
    "SCP_THREAD_SOUND_0", "SCP_THREAD_SOUND_1", "SCP_THREAD_SOUND_2", "SCP_THREAD_SOUND_3",
    "SCP_THREAD_BTL_SYS", "SCP_THREAD_BTL_2",   "SCP_THREAD_DEBUG"};

// Holds each id from 0 to 27 once. Initialize walks this table alone, so an id left out would keep
// a null group unless SetCommandGroup had filled it.
const uint32_t Manager::kGroupCreationOrder[kCommandGroupCount] = {0,  10, 11, 1,  12, 2,  3,  4,  5,  13,
                                                                   14, 6,  15, 16, 17, 18, 19, 20, 21, 22,
                                                                   23, 24, 7,  25, 26, 8,  9,  27};

namespace {

// What the modules below the script manager read of its flags (scenario/scenario_flags.h).
constexpr scenario::Store kScenarioStore = {
    [] { return Manager::GetInstance() != nullptr; },
    [](uint32_t flag) { return Manager::GetInstance()->GetScenarioFlag(flag); },
    [](const uint16_t* set, uint32_t setCount, const uint16_t* clear, uint32_t clearCount) {
      return Manager::GetInstance()->CheckScenarioFlags(set, setCount, clear, clearCount);
    },
    [](uint32_t index) { return Manager::GetInstance()->GetGlobalWork(index); },
    [](uint32_t flag) { Manager::GetInstance()->SetScenarioFlag(flag); },
    [](uint32_t index, uint32_t value) { Manager::GetInstance()->SetGlobalWork(index, value); },
    [](uint32_t chrId) { return Manager::GetInstance()->GetTalkFlag(chrId); },
    [](uint32_t chrId, uint8_t bits) { Manager::GetInstance()->SetTalkFlags(chrId, bits); },
    [](uint32_t flag) { Manager::GetInstance()->ClearScenarioFlag(flag); },
};

constexpr char kOnItemCountChanged[] = "system.OnItemCountChanged";

// Runs "system.OnItemCountChanged" (id) to its end or first wait after the save data changed an
// item's count; a name that does not resolve is logged and skipped.
void OnItemCountChanged(uint32_t id) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kOnItemCountChanged, nullptr, &index, kOwnerKeyAny);
  // Both tests are needed: FindFunction can answer with the script it found while the index is
  // kNoFunction, when the file is loaded but has no such function.
  if (script == nullptr || index == kNoFunction) {
    VRX_LOG(3, kMessageBadFunctionName, kOnItemCountChanged);
    return;
  }
  // Arguments travel as raw script words, so the id is wrapped as a script integer first.
  const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(id)).GetWord();
  scripts->CallFunctionSync(nullptr, nullptr, script, index, &argument, 1);
}

// The named threads whose own chara is being deleted let go of it.
void ForgetFieldChara(const chara::Actor* chara) {
  const Manager* scripts = Manager::GetInstance();
  for (uint32_t i = 0; scripts != nullptr && i < kNamedThreadCount; ++i) {
    Thread* thread = scripts->GetNamedThread(i);
    if (thread != nullptr && thread->owner == chara) thread->owner = nullptr;
  }
}

// Runs a function to its end with integer arguments, of `script` or by its qualified name; the
// integer result (a float one converted) goes to *result.
bool CallFieldFunction(vrx::script::Script* script, const char* name, const int32_t* arguments, uint32_t count,
                       int32_t* result) {
  // With a script given, `name` is a bare function name in that script; without one it has to be
  // qualified as "file.function". On any failure the answer is false and *result keeps its old
  // value.
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr) return false;
  uint32_t index = kNoFunction;
  if (script != nullptr) {
    index = script->FindFunctionIndex(name);
  } else {
    script = scripts->FindFunction(name, nullptr, &index, kOwnerKeyAny);
  }
  if (script == nullptr || index == kNoFunction) {
    VRX_LOG(3, kMessageBadFunctionName, name);
    return false;
  }
  constexpr uint32_t kMaxArguments = 4;
  uint32_t words[kMaxArguments] = {};
  // Arguments after the fourth are dropped without a log; a count of 6 passes the first 4.
  count = count < kMaxArguments ? count : kMaxArguments;
  for (uint32_t i = 0; i < count; ++i) words[i] = vrx::script::Value::FromInt(arguments[i]).GetWord();
  uint32_t word = 0;
  if (!scripts->CallFunctionSync(nullptr, &word, script, index, words, count)) return false;
  if (result != nullptr) {
    // A script may return either number type, and the word tells which. A float is cut toward
    // zero, so 2.9 becomes 2 and -2.9 becomes -2.
    const vrx::script::Value value = vrx::script::Value(word);
    *result = value.IsFloat() ? static_cast<int32_t>(value.GetFloat()) : value.GetInt();
  }
  return true;
}

// The script manager's main thread: named thread 0.
constexpr uint32_t kMainThreadId = 0xF0 + static_cast<uint32_t>(ThreadId::kThread0);

// The outcome of the start is not passed on. A caller that needs to know whether the function
// started uses RunFieldFunctionOnThread.
void StartFieldFunction(const char* name) {
  if (Manager* scripts = Manager::GetInstance()) {
    scripts->RunFunctionOnThread(kMainThreadId, name, nullptr, nullptr, nullptr, 0);
  }
}

// Here the arguments are script words already, unlike CallFieldFunction, which takes plain
// integers and converts them.
bool RunFieldFunctionOnThread(uint32_t threadId, const char* name, chara::Actor* owner, const uint32_t* arguments,
                              uint32_t count) {
  Manager* scripts = Manager::GetInstance();
  return scripts != nullptr && scripts->RunFunctionOnThread(threadId, name, owner, nullptr, arguments, count);
}

bool RunFieldFunctionWithObject(uint32_t threadId, const char* name, chara::Actor* owner,
                                fieldmap::ObjectActor* object, const uint32_t* arguments, uint32_t count) {
  Manager* scripts = Manager::GetInstance();
  return scripts != nullptr && scripts->RunFunctionOnThread(threadId, name, owner, object, arguments, count);
}

void LoadFieldMapScripts(const char* map) { LoadMapScript(map); }

// Searches the current map's scripts in their order and calls the first one that has the function,
// on named thread 0. False means that the field manager or the thread is missing, that no map
// script has the function, or that the call did not start.
bool CallFieldMapScriptFunction(const char* name, const uint32_t* arguments, uint32_t count) {
  Manager* scripts = Manager::GetInstance();
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  Thread* thread = scripts != nullptr ? scripts->GetNamedThread(0) : nullptr;
  if (field == nullptr || thread == nullptr) return false;
  for (uint32_t i = 0; i < field->mapScriptCount && i < fieldmap::Manager::kMaxMapScripts; ++i) {
    vrx::script::Script* script = field->mapScripts[i];
    const uint32_t index = script != nullptr ? script->FindFunctionIndex(name) : kNoFunction;
    if (index == kNoFunction) continue;
    // A running thread 0 is left alone: the answer is true because the function exists, but this
    // call is neither started nor queued.
    if ((thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0) return true;
    // Cleared so that the map function does not run with the chara or map object of the thread's
    // previous call.
    thread->owner = nullptr;
    thread->object = nullptr;
    return thread->Call(script, index, arguments, count);
  }
  return false;
}

// Both kinds go whatever their reference counts, so a pointer to one of these scripts must not be
// used after this.
void UnloadFieldMapScripts() {
  if (Manager* scripts = Manager::GetInstance()) {
    scripts->UnloadScriptsOfKind(ScriptKind::kMap);
    scripts->UnloadScriptsOfKind(ScriptKind::kMinigame);
  }
}

void ClearFieldScenarioFlags(uint32_t first, uint32_t last) {
  if (Manager* scripts = Manager::GetInstance()) scripts->ClearScenarioFlags(first, last);
}

void SetFieldScenarioFlag(uint32_t flag, bool set) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr) return;
  if (set) {
    scripts->SetScenarioFlag(flag);
  } else {
    scripts->ClearScenarioFlag(flag);
  }
}

void ResetFieldStores() {
  if (Manager* scripts = Manager::GetInstance()) scripts->ResetStores();
}

void RestoreFieldStores(const savedata::GameSaveData& image) {
  if (Manager* scripts = Manager::GetInstance()) scripts->ReadSaveBlocks(image);
}

// Takes a plain thread index, not a thread id. The script and the function index both have to
// match, because an index means something only within its script: function 3 of one file is not
// function 3 of another.
bool NamedThreadRunsField(uint32_t index, const char* name) {
  Manager* scripts = Manager::GetInstance();
  const Thread* thread = scripts != nullptr ? scripts->GetNamedThread(index) : nullptr;
  if (thread == nullptr || (thread->GetRunState() & vrx::script::ThreadState::kRunning) == 0) return false;
  uint32_t function = kNoFunction;
  const vrx::script::Script* script = scripts->FindFunction(name, nullptr, &function, kOwnerKeyAny);
  return script != nullptr && function != kNoFunction && thread->GetScript() == script &&
         thread->GetCurrentFunction() == function;
}

void ResetFieldNamedThreads() {
  if (Manager* scripts = Manager::GetInstance()) scripts->ResetNamedThreads();
}

// Takes a thread id such as 0xF0, not an index. An id that names no thread, or a missing manager,
// counts as not busy.
bool FieldThreadBusy(uint32_t threadId) {
  const Manager* scripts = Manager::GetInstance();
  const Thread* thread = scripts != nullptr ? scripts->FindNamedThread(threadId) : nullptr;
  return thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
}

// Filled by position, so the order has to follow the members of ScriptLink. Several entries share
// a signature (UnloadFieldMapScripts, ResetFieldStores and ResetFieldNamedThreads take and return
// nothing), so swapping two of those would still compile and call the wrong one.
const fieldmap::Manager::ScriptLink kFieldScriptLink = {
    &ForgetFieldChara,       &CallFieldFunction,   &StartFieldFunction, &LoadFieldMapScripts, &UnloadFieldMapScripts,
    &ClearFieldScenarioFlags, &SetFieldScenarioFlag, &ResetFieldStores,  &RestoreFieldStores,
    &CallFieldMapScriptFunction, &RunFieldFunctionOnThread, &NamedThreadRunsField, &RunFieldFunctionWithObject,
    &ResetFieldNamedThreads, &FieldThreadBusy};

}  // namespace

// Only connects the callbacks. Groups, resident scripts and named threads do not exist until
// Initialize, so the code behind these callbacks has to cope with null threads and names that do
// not resolve.
Manager::Manager() {
  scenario::InstallStore(&kScenarioStore);
  savedata::Manager::itemCountChanged = OnItemCountChanged;
  InstallCharaScriptLink();
  fieldmap::Manager::scriptLink = &kFieldScriptLink;
}

Manager::~Manager() {
  // Cleared only while it still points to this table, so a link that something else has installed
  // since stays in place.
  if (fieldmap::Manager::scriptLink == &kFieldScriptLink) fieldmap::Manager::scriptLink = nullptr;
  UninstallCharaScriptLink();
  vrx::Array<ScriptEntry> released;
  {
    plat::ScopedLock lock(mutex_);
    // The records are copied out and the list emptied under the lock, then released outside it,
    // because ReleaseRecord takes mutex_ itself and may wait for other threads.
    released = scripts_;
    scripts_.RemoveAll();
  }
  for (ScriptEntry& entry : released) ReleaseRecord(entry);
  // A section on the loading thread still uses the groups: let it end first.
  for (Thread* thread : threads_) {
    if (thread == nullptr) continue;
    thread->RequestAsyncStop();
    while (thread->IsAsyncRunning()) plat::YieldThread();
  }
  // Groups go before the threads, which is possible only because the loop above has waited for
  // every asynchronous run to end.
  for (vrx::script::command::CommandBase*& group : groups_) {
    delete group;
    group = nullptr;
  }
  for (Thread*& thread : threads_) {
    delete thread;
    thread = nullptr;
  }
  scripts_.Clear();
}

void Manager::Initialize() {
  // Later calls do nothing, even if some resident scripts failed to load the first time.
  if (initialized_) return;
  initialized_ = true;
  for (uint32_t id : kGroupCreationOrder) {
    // A group registered before keeps its place.
    if (groups_[id] == nullptr) groups_[id] = CreateCommandGroup(id);
  }
  SetScenarioFlag(kScenarioFlagInitialized);
  LoadResidentScripts();
  for (uint32_t i = 0; i < kNamedThreadCount; ++i) threads_[i] = new Thread(kNamedThreadNames[i]);
}

void Manager::LoadResidentScripts() {
  // Filled slots are skipped, so a repeated call loads only those that failed or were unloaded
  // since. One missing file does not stop the others; its slot stays null.
  for (uint32_t slot : kResidentLoadOrder) {
    if (resident_[slot] != nullptr) continue;
    ScriptEntry entry;
    if (!LoadScriptFile(&entry, kResidentScriptNames[slot], kOwnerKeyAny, ScriptKind::kResident)) continue;
    // The slot is a second pointer to the script, not a second reference. The record in scripts_
    // owns it, and ReleaseRecord clears the slot before the script is deleted.
    resident_[slot] = entry.script;
    plat::ScopedLock lock(mutex_);
    scripts_.PushBack(entry);
  }
}

// Takes ownership of `group` in both outcomes: an id out of range deletes it at once, and a valid
// id deletes the group in place before storing it. The group passed must therefore not be the one
// already registered under that id.
bool Manager::SetCommandGroup(uint32_t id, vrx::script::command::CommandBase* group) {
  if (id >= kCommandGroupCount) {
    delete group;
    return false;
  }
  plat::ScopedLock lock(mutex_);
  delete groups_[id];
  groups_[id] = group;
  return true;
}

void Manager::UpdateNamedThreads(float timeStep) {
  // Threads are updated in index order, so what one does in a frame is visible to those after it
  // in the same frame. Before Initialize all entries are null and nothing runs.
  for (Thread* thread : threads_) {
    if (thread != nullptr) thread->Update(timeStep);
  }
}

void Manager::ResetNamedThreads() {
  for (Thread* thread : threads_) {
    if (thread == nullptr) continue;
    // Stopping and clearing happen with the thread's run excluded, so a run on another OS thread
    // does not lose its owner or object halfway.
    thread->WithRunExcluded([thread] {
      thread->waitWord = 0;
      thread->secondWaitWord = 0;
      thread->Stop();
      // The charas and map objects it named go with the map.
      thread->owner = nullptr;
      thread->object = nullptr;
    });
  }
}

// Returns a script that the caller gives back with one UnloadScripts call per LoadScript call.
// With `reuse` false a new record is made even if the same file is loaded already. Null means the
// load failed and nothing was added.
vrx::script::Script* Manager::LoadScript(const char* name, uint32_t ownerKey, uint32_t kind, bool reuse) {
  if (name == nullptr) name = "";
  if (reuse) {
    plat::ScopedLock lock(mutex_);
    for (ScriptEntry& entry : scripts_) {
      // Compares the name the script was set up with, not entry.name, which has lost its folder:
      // "ani/common" and "obj/common" would otherwise pass for one script. The key has to be equal
      // here; a shared record does not serve a request for a particular character, as it does in
      // FindLoaded.
      if (entry.ownerKey == ownerKey && entry.script != nullptr && std::strcmp(entry.script->GetName(), name) == 0) {
        ++entry.referenceCount;
        return entry.script;
      }
    }
  }
  // ScriptEntry has no destructor that frees anything, so this local can be copied into the list
  // and go out of scope; the list's copy is then the one that owns the script and the resource.
  ScriptEntry entry;
  if (!LoadScriptFile(&entry, name, ownerKey, kind)) return nullptr;
  plat::ScopedLock lock(mutex_);
  scripts_.PushBack(entry);
  return entry.script;
}

// Expects a record already taken off scripts_, so that no new lookup finds the script while its
// threads are being detached. Call it without holding mutex_: the run being waited for may need
// that lock to load a script.
void Manager::ReleaseRecord(ScriptEntry& entry) {
  vrx::script::Script* script = entry.script;
  const auto detach = [script](Thread* thread) {
    // Queued calls are dropped even when the thread is running another script, since they would
    // otherwise start in this one after it is deleted.
    thread->DropDeferredCalls(script);
    if (thread->UsesScript(script)) thread->Detach();
  };
  // A thread another OS thread runs right now (the loading thread's asynchronous section, or a
  // call made there, a synchronous call's temporary thread among them) is waited for with the
  // list's lock released, since its run may make threads of its own. The list is then walked
  // again rather than the busy threads kept: a temporary thread is gone once its call returns.
  // Detaching a thread twice changes nothing.
  for (;;) {
    bool busy = false;
    // Written with |= so that every live thread is tried on each pass, even after one was found
    // busy. The loop ends only after a pass in which all of them could be detached.
    ForEachLiveThread([&](Thread* thread) { busy |= !thread->TryWithRunExcluded([&] { detach(thread); }); });
    if (!busy) break;
    plat::YieldThread();
  }
  {
    plat::ScopedLock lock(mutex_);
    for (vrx::script::Script*& resident : resident_) {
      if (resident == script) resident = nullptr;
    }
  }
  ReleaseScriptEntry(&entry);
}

// Gives back one reference, despite the plural name. A script loaded once and reused twice has a
// count of 3, so the first two calls only count down and the third releases it. Null, or a script
// not in the list, does nothing.
void Manager::UnloadScripts(vrx::script::Script* script) {
  if (script == nullptr) return;
  ScriptEntry released;
  {
    plat::ScopedLock lock(mutex_);
    ScriptEntry* found = nullptr;
    for (ScriptEntry& entry : scripts_) {
      if (entry.script == script) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr || --found->referenceCount > 0) return;
    // Copied before Erase, because `found` points into the array and no longer refers to this
    // record afterwards.
    released = *found;
    scripts_.Erase(found);
  }
  VRX_LOG(0, kMessageUnloadScripts, released.name.CStr(),
          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(script)));
  ReleaseRecord(released);
}

// Does not look at reference counts: every record of the kind goes, including scripts that several
// holders share.
void Manager::UnloadScriptsOfKind(uint32_t kind) {
  // Taken off the list under the lock, so that nothing finds them; released outside it, since
  // releasing may wait for a run on the loading thread that loads scripts itself.
  vrx::Array<ScriptEntry> released;
  {
    plat::ScopedLock lock(mutex_);
    // The index moves on only past a record that stays. Erase puts another record at position i,
    // so with two matching records in a row the second is tested at the same i instead of being
    // skipped.
    for (uint64_t i = 0; i < scripts_.GetCount();) {
      if (scripts_[i].kind != kind) {
        ++i;
        continue;
      }
      released.PushBack(scripts_[i]);
      scripts_.Erase(&scripts_[i]);
    }
  }
  for (ScriptEntry& entry : released) ReleaseRecord(entry);
}

// Takes the bare file name, without its folder. With key 12 a record matches if it was loaded for
// character 12 or is shared, but not if it belongs to character 7; kOwnerKeyAny matches every
// record. The first match in load order wins.
vrx::script::Script* Manager::FindLoaded(const char* file, uint32_t ownerKey) const {
  plat::ScopedLock lock(mutex_);
  for (const ScriptEntry& entry : scripts_) {
    const bool keyMatches = ownerKey == kOwnerKeyAny || entry.ownerKey == kOwnerKeyAny || entry.ownerKey == ownerKey;
    if (keyMatches && std::strcmp(entry.name.CStr(), file) == 0) return entry.script;
  }
  return nullptr;
}

// Splits the name and leaves the search to FindScriptFunction. The index is set to kNoFunction
// before anything can fail, so callers never read a stale one, and a null functionIndex is
// accepted when only the script is wanted.
vrx::script::Script* Manager::FindFunction(const char* qualifiedName, const Thread* thread, uint32_t* functionIndex,
                                           uint32_t ownerKey) {
  uint32_t ignored = kNoFunction;
  if (functionIndex == nullptr) functionIndex = &ignored;
  *functionIndex = kNoFunction;
  if (qualifiedName == nullptr) return nullptr;
  const QualifiedName split = SplitName(qualifiedName);
  if (!split.valid) {
    VRX_LOG(3, kMessageBadFunctionName, qualifiedName);
    return nullptr;
  }
  return FindScriptFunction(split.file.CStr(), split.function, thread, functionIndex, ownerKey);
}

// Tries the special file names "this", "map" and "btl" first, then the loaded scripts. The
// returned script and the index are separate answers: a script with kNoFunction means the file was
// found but the function was not.
vrx::script::Script* Manager::FindScriptFunction(const char* file, const char* function, const Thread* thread,
                                                 uint32_t* functionIndex, uint32_t ownerKey) {
  uint32_t ignored = kNoFunction;
  if (functionIndex == nullptr) functionIndex = &ignored;
  *functionIndex = kNoFunction;
  if (file == nullptr) file = "";
  if (function == nullptr) function = "";
  vrx::script::Script* script = nullptr;
  // No file part means the script the thread is in now. Without a thread there is none, so an
  // unqualified name gives null.
  if (file[0] == '\0') {
    script = thread != nullptr ? thread->GetScript() : nullptr;
    *functionIndex = FindIn(script, function);
    return script;
  }
  // "this" stands for the scripts of the thread's own chara: aniScript first, then each of
  // extraScripts. If none has the function, aniScript is returned with kNoFunction. Without an
  // owner or an aniScript, "this" is looked up as an ordinary file name below.
  if (std::strcmp(file, "this") == 0 && thread != nullptr && thread->owner != nullptr &&
      thread->owner->aniScript != nullptr) {
    const chara::Actor* actor = thread->owner;
    if ((*functionIndex = FindIn(actor->aniScript, function)) != kNoFunction) return actor->aniScript;
    for (vrx::script::Script* extra : actor->extraScripts) {
      if ((*functionIndex = FindIn(extra, function)) != kNoFunction) return extra;
    }
    return actor->aniScript;
  }
  if (std::strcmp(file, "map") == 0) {
    // The map scripts are searched in order until one has the function. If none does, the search
    // goes on below for a loaded script that is itself named "map".
    if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      for (uint32_t i = 0; i < field->mapScriptCount && i < fieldmap::Manager::kMaxMapScripts; ++i) {
        if ((*functionIndex = FindIn(field->mapScripts[i], function)) != kNoFunction) return field->mapScripts[i];
      }
    }
  } else if (std::strcmp(file, "btl") == 0) {
    const battle::Manager* battle = battle::Manager::GetInstance();
    // Unlike "map", a battle script that is present settles the search even if it lacks the
    // function; only its absence leads on to the loaded scripts.
    if (battle != nullptr && battle->battleScript != nullptr) {
      *functionIndex = FindIn(battle->battleScript, function);
      return battle->battleScript;
    }
  }
  script = FindLoaded(file, ownerKey);
  *functionIndex = FindIn(script, function);
  return script;
}

// An id needs a bit set in its second hex digit and a valid index in its lowest: 0xF3 gives thread
// 3, 0x03 gives null. Higher bits are ignored.
Thread* Manager::FindNamedThread(uint32_t threadId) const {
  if ((threadId & 0xF0u) == 0 || (threadId & 0x0Fu) >= kNamedThreadCount) return nullptr;
  return threads_[threadId & 0x0Fu];
}

bool Manager::RunOnThread(uint32_t threadId, vrx::script::Script* script, const char* function, chara::Actor* owner,
                          fieldmap::ObjectActor* object, const uint32_t* arguments, uint32_t count) {
  Thread* thread = FindNamedThread(threadId);
  if (thread == nullptr) {
    VRX_LOG(3, kMessageBadThreadId);
    return false;
  }
  // Refused before owner and object are written, so the asynchronous run keeps its own. Past this
  // point both are replaced, even if the call then fails to start.
  if (thread->IsAsyncRunning()) return false;
  thread->owner = owner;
  thread->object = object;
  return thread->CallByName(script, function, arguments, count);
}

// An owner's chrId limits the lookup to scripts loaded for that character and shared ones. No
// thread is given to the lookup, so a name without a file part does not resolve here, even if the
// target thread is in a script that has the function.
bool Manager::RunFunctionOnThread(uint32_t threadId, const char* qualifiedName, chara::Actor* owner,
                                  fieldmap::ObjectActor* object, const uint32_t* arguments, uint32_t count) {
  uint32_t index = kNoFunction;
  vrx::script::Script* script =
      FindFunction(qualifiedName, nullptr, &index, owner != nullptr ? owner->chrId : kOwnerKeyAny);
  if (script == nullptr || index == kNoFunction) {
    VRX_LOG(3, kMessageBadFunctionName, qualifiedName != nullptr ? qualifiedName : "");
    return false;
  }
  return RunOnThread(threadId, script, script->GetFunctionName(index), owner, object, arguments, count);
}

// Runs on a temporary thread, so the named threads keep their state. That thread is destroyed on
// return, so a function that stops at a wait is not resumed. *result gets register 0, or a script
// integer zero if the call did not start, so it is written either way.
bool Manager::CallFunctionSync(chara::Actor* owner, uint32_t* result, vrx::script::Script* script,
                               uint32_t functionIndex, const uint32_t* arguments, uint32_t argumentCount) {
  Thread thread("", owner);
  const bool started = thread.Call(script, functionIndex, arguments, argumentCount);
  if (result != nullptr) *result = started ? thread.GetRegister(0) : kScriptIntegerZero;
  if (!started) {
    VRX_LOG(3, "script: CallFunctionSync did not start (%s:%u)", script != nullptr ? script->GetName() : "",
            functionIndex);
  }
  return started;
}

// Has its own temporary thread instead of using CallFunctionSync, because the object has to be set
// between making the thread and calling the function.
bool Manager::CallObjectFunctionSync(uint32_t* result, const char* qualifiedName, fieldmap::ObjectActor* object) {
  uint32_t index = kNoFunction;
  vrx::script::Script* script = FindFunction(qualifiedName, nullptr, &index, kOwnerKeyAny);
  if (script == nullptr || index == kNoFunction) {
    VRX_LOG(3, kMessageBadFunctionName, qualifiedName != nullptr ? qualifiedName : "");
    if (result != nullptr) *result = kScriptIntegerZero;
    return false;
  }
  Thread thread("");
  thread.object = object;
  const bool started = thread.Call(script, index, nullptr, 0);
  if (result != nullptr) *result = started ? thread.GetRegister(0) : kScriptIntegerZero;
  return started;
}

bool Manager::CheckScenarioFlagRange(uint32_t flag) {
  if (flag < kScenarioFlagLimit) return true;
  VRX_LOG(3, kMessageScenarioFlagRange);
  return false;
}

// The flags are read and set from the loading thread too (map scripts and the map's set-up run in
// its load job while the update thread goes on), so each byte is accessed atomically: a bit set
// on one thread never takes back a neighbour set on the other.
namespace {

// The const_cast lets const methods read through atomic_ref, which needs a non-const object here.
// Relaxed order is enough because each access concerns only the flag bits; a set flag does not
// promise that other data written before it is visible.
std::atomic_ref<uint8_t> ScenarioFlagByte(const uint8_t& byte) { return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(byte)); }

}  // namespace

bool Manager::GetScenarioFlag(uint32_t flag) const {
  // Flag 0 reads as clear and cannot be set, without a log, so it can stand for "no flag" in data.
  // Numbers past the limit are logged by the range check.
  if (!CheckScenarioFlagRange(flag) || flag == 0) return false;
  return (ScenarioFlagByte(scenarioFlags[flag >> 3]).load(std::memory_order_relaxed) & (1u << (flag & 7))) != 0;
}

void Manager::SetScenarioFlag(uint32_t flag) {
  if (!CheckScenarioFlagRange(flag) || flag == 0) return;
  // The low three bits choose the bit and the rest the byte: flag 13 is bit 5 (0x20) of byte 1.
  ScenarioFlagByte(scenarioFlags[flag >> 3]).fetch_or(static_cast<uint8_t>(1u << (flag & 7)), std::memory_order_relaxed);
}

void Manager::ClearScenarioFlag(uint32_t flag) {
  if (!CheckScenarioFlagRange(flag) || flag == 0) return;
  ScenarioFlagByte(scenarioFlags[flag >> 3]).fetch_and(static_cast<uint8_t>(~(1u << (flag & 7))), std::memory_order_relaxed);
}

// Both ends are included, and a `first` above `last` does nothing. With a limit of 0x8000, the
// range 0x7FFE to 0x8013 changes 2 flags and leaves 20 out of range, logged as 16 single messages
// and one for "4 more".
void Manager::WalkScenarioFlags(uint32_t first, uint32_t last, bool set) {
  // A 64-bit counter, so that a last of 0xFFFFFFFF ends the walk.
  const uint64_t end = uint64_t{last} + 1;
  const uint64_t inRangeEnd = end < kScenarioFlagLimit ? end : kScenarioFlagLimit;
  for (uint64_t n = first; n < inRangeEnd; ++n) {
    if (set) {
      SetScenarioFlag(static_cast<uint32_t>(n));
    } else {
      ClearScenarioFlag(static_cast<uint32_t>(n));
    }
  }
  const uint64_t outStart = first > kScenarioFlagLimit ? first : kScenarioFlagLimit;
  if (end <= outStart) return;
  const uint64_t outCount = end - outStart;
  const uint64_t logged = outCount < kMaxRangeMessages ? outCount : kMaxRangeMessages;
  for (uint64_t i = 0; i < logged; ++i) VRX_LOG(3, kMessageScenarioFlagRange);
  if (outCount > logged) {
    VRX_LOG(3, "%s (%llu more)", kMessageScenarioFlagRange, static_cast<unsigned long long>(outCount - logged));
  }
}

void Manager::SetScenarioFlags(uint32_t first, uint32_t last) { WalkScenarioFlags(first, last, true); }
void Manager::ClearScenarioFlags(uint32_t first, uint32_t last) { WalkScenarioFlags(first, last, false); }

// True when every flag of list A is set and every flag of list B is clear. A null or empty list
// passes. Entries of 0 differ by list: in A a 0 makes the whole check fail, in B it is skipped.
bool Manager::CheckScenarioFlags(const uint16_t* listA, uint32_t countA, const uint16_t* listB,
                                 uint32_t countB) const {
  for (uint32_t i = 0; listA != nullptr && i < countA; ++i) {
    if (listA[i] == 0 || !GetScenarioFlag(listA[i])) return false;
  }
  for (uint32_t i = 0; listB != nullptr && i < countB; ++i) {
    if (listB[i] != 0 && GetScenarioFlag(listB[i])) return false;
  }
  return true;
}

uint32_t Manager::GetGlobalWork(uint32_t index) const {
  if (index < kGlobalWorkCount) return globalWork[index];
  VRX_LOG(3, kMessageGlobalWorkRange);
  // A script integer zero rather than a plain 0, since the stored words are script values and the
  // caller may read their type.
  return kScriptIntegerZero;
}

void Manager::SetGlobalWork(uint32_t index, uint32_t value) {
  if (index < kGlobalWorkCount) {
    globalWork[index] = value;
    return;
  }
  VRX_LOG(3, kMessageGlobalWorkRange);
}

bool Manager::GetTalkFlag(uint32_t chrId) const {
  // Only bit 0 counts as the talk flag; the other seven bits of the byte are kept and saved but
  // not seen here. After SetTalkFlags(7, 2) on a clear byte this still answers false for 7.
  if (chrId < kTalkFlagBytes) return (talkFlags[chrId] & 1u) != 0;
  VRX_LOG(3, kMessageTalkFlagRange);
  return false;
}

void Manager::SetTalkFlags(uint32_t chrId, uint8_t bits) {
  if (chrId < kTalkFlagBytes) {
    talkFlags[chrId] = static_cast<uint8_t>(talkFlags[chrId] | bits);
    return;
  }
  VRX_LOG(3, kMessageTalkFlagRange);
}

void Manager::ClearTalkFlags(uint32_t chrId, uint8_t bits) {
  if (chrId < kTalkFlagBytes) {
    talkFlags[chrId] = static_cast<uint8_t>(talkFlags[chrId] & ~bits);
    return;
  }
  VRX_LOG(3, kMessageTalkFlagRange);
}

// The save and load below copy whole arrays, so each block of the save data has to match its store
// in size, or they would run past the end of one of them.
static_assert(sizeof(savedata::GameSaveData::scenarioFlags) == kScenarioFlagBytes &&
              sizeof(savedata::GameSaveData::scriptWork) == kTalkFlagBytes &&
              sizeof(savedata::GameSaveData::globalWork) == kGlobalWorkCount * 4);

// Flags are read byte by byte because the loading thread may set some meanwhile. Each byte is
// whole, but the block is not one snapshot: a flag set during the copy may or may not be in the
// image.
void Manager::WriteSaveBlocks(savedata::GameSaveData& image) const {
  for (uint32_t i = 0; i < kScenarioFlagBytes; ++i) {
    image.scenarioFlags[i] = ScenarioFlagByte(scenarioFlags[i]).load(std::memory_order_relaxed);
  }
  std::memcpy(image.scriptWork, talkFlags, sizeof(talkFlags));
  std::memcpy(image.globalWork, globalWork, sizeof(globalWork));
}

void Manager::ReadSaveBlocks(const savedata::GameSaveData& image) {
  for (uint32_t i = 0; i < kScenarioFlagBytes; ++i) {
    ScenarioFlagByte(scenarioFlags[i]).store(image.scenarioFlags[i], std::memory_order_relaxed);
  }
  std::memcpy(talkFlags, image.scriptWork, sizeof(talkFlags));
  std::memcpy(globalWork, image.globalWork, sizeof(globalWork));
  // Set again because the image has just replaced every flag, and it may come from data in which
  // this one is clear.
  SetScenarioFlag(kScenarioFlagInitialized);
}

// kScenarioFlagInitialized is cleared with the rest.
void Manager::ResetStores() {
  for (uint8_t& byte : scenarioFlags) ScenarioFlagByte(byte).store(0, std::memory_order_relaxed);
  std::memset(talkFlags, 0, sizeof(talkFlags));
  std::memset(globalWork, 0, sizeof(globalWork));
}

uint64_t Manager::GetLoadedCount() const {
  plat::ScopedLock lock(mutex_);
  return scripts_.GetCount();
}

// Copies the record out under the lock without adding a reference, so its pointers last only as
// long as the script stays loaded. The list can shrink between GetLoadedCount and this call, so a
// walk has to heed a false answer.
bool Manager::GetLoadedEntry(uint64_t i, ScriptEntry* out) const {
  plat::ScopedLock lock(mutex_);
  if (i >= scripts_.GetCount()) return false;
  *out = scripts_[i];
  return true;
}

// These sizes give 4096 * 8 = 32768 flags, one talk byte for each 16-bit chrId, and 1024 / 4 = 256
// global work words.
static_assert(sizeof(Manager::scenarioFlags) == 4096 && sizeof(Manager::talkFlags) == 65536 &&
              sizeof(Manager::globalWork) == 1024);

}  // namespace tenvo::script
