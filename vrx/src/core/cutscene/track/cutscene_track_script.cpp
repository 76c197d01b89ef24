/*
 * Loads a script through the player's callback and calls its functions as the function curve
 * reaches their keys. Bind obtains the script handle and derives the prefix that Update puts
 * before plain function names; Unbind gives the handle back. Update remembers the last index fired
 * and, after a successful mode 0 call, polls the callback until the script stops, then passes the
 * entry's skip choice to the player.
 */
#include "core/cutscene/track/cutscene_track_script.h"

#include <cstring>
#include <new>

#include "core/cutscene/cutscene_player.h"
#include "core/cutscene/cutscene_player_callback.h"
#include "core/debug/debug_print.h"
#include "core/templates/vrx_bounded_copy.h"

namespace vrx::cutscene::track {
namespace {

constexpr Track::CurveInfo kScriptCurves[] = {{"function", 12}};

}  // namespace

sequence::Track* Script::Create() { return new (std::nothrow) Script; }

Script::Script() { AddCurves(kScriptCurves, sizeof(kScriptCurves) / sizeof(kScriptCurves[0])); }

// The handle is released through player, so player must still be valid here while a script is
// loaded.
Script::~Script() { Script::Unbind(); }

bool Script::Load(const JSON& node) {
  cutscene::Track::Load(node);
  const char* path = sequence::FindJSONString(node, "script_path");
  scriptPath = path != nullptr ? path : "";
  if (node.impl == nullptr) return true;
  const JSON list = node.impl->Find(node, "FuncInfo");
  // A missing list, or one that is no array, leaves functions as they were and still counts as
  // loaded.
  if (!list.IsValid() || list.impl->GetType(list) != kJSONTypeArray) return true;
  const uint32_t count = list.impl->GetCount(list);
  if (!functions.Resize(count)) {
    VRX_LOG(3, "script track: no memory for %u functions", count);
    functions.Clear();
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = list.impl->GetElement(list, i);
    const char* text = sequence::FindJSONString(element, "name");
    functions[i].name = text != nullptr ? text : "";
    // An element without a call_mode gets 0, the mode that is waited for.
    functions[i].call_mode = JSON::GetInt(element, "call_mode", 0);
    functions[i].flags = JSON::GetInt(element, "flags", 0);
  }
  return true;
}

bool Script::Save(JSONImpl& writer) const {
  cutscene::Track::Save(writer);
  writer.WriteString("script_path", scriptPath.CStr());
  writer.BeginArray("FuncInfo");
  for (const FuncInfo& function : functions) {
    writer.BeginObject(nullptr);
    writer.WriteString("name", function.name.CStr());
    writer.WriteInt("call_mode", function.call_mode);
    writer.WriteInt("flags", function.flags);
    writer.EndObject();
  }
  writer.EndArray();
  return true;
}

void Script::Bind() {
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  if (callback == nullptr || scriptPath.IsEmpty()) return;
  script = callback->LoadScript(scriptPath.CStr());
  const char* path = scriptPath.CStr();
  // "cut/intro.lua" becomes "intro". A backslash counts as a separator only when the path has no
  // slash, and only the last extension is cut: "a.b.lua" gives "a.b".
  const char* file = std::strrchr(path, '/');
  if (file == nullptr) file = std::strrchr(path, '\\');
  file = file != nullptr ? file + 1 : path;
  char base[sizeof(scriptPath)];
  CopyTerminated(base, file);
  if (char* dot = std::strrchr(base, '.')) *dot = '\0';
  scriptName = base;
}

void Script::Unbind() {
  // Handle 0 means nothing is loaded, which lets the destructor call this again after an explicit
  // Unbind.
  if (script == 0) return;
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  if (callback != nullptr) callback->UnloadScript(script);
  script = 0;
}

void Script::Reset() {
  lastFunction = -1;
  waiting = false;
}

int32_t Script::PeekFunction(float time) const {
  return KeyedStep(GetCurve(kFunction), time, functions.GetCount(), lastFunction);
}

bool Script::FindNextWaitedKey(float time, float* keyTime) const {
  const AnimationCurve* curve = GetCurve(kFunction);
  if (curve == nullptr) return false;
  // Key k belongs to functions[k], so the search stops at the shorter of the two lists. With keys
  // at 1, 3 and 5, modes 0, 1 and 0 and time 2, the result is 5.
  const uint64_t count = curve->Keys.GetCount() < functions.GetCount() ? curve->Keys.GetCount() : functions.GetCount();
  for (uint64_t k = 0; k < count; ++k) {
    if (curve->Keys[k].time >= time && functions[k].call_mode == 0) {
      *keyTime = curve->Keys[k].time;
      return true;
    }
  }
  return false;
}

void Script::Update(float time) {
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  if (callback == nullptr) return;
  const int32_t index = PeekFunction(time);
  if (index >= 0) {
    lastFunction = index;
    const FuncInfo& function = functions[static_cast<uint64_t>(index)];
    StaticString<128> name(function.name.CStr());
    // With scriptName "intro", "start" is called as "intro.start"; a name that already has a dot
    // goes out unchanged.
    if (std::strchr(name.CStr(), '.') == nullptr && !scriptName.IsEmpty()) {
      name.Format("%s.%s", scriptName.CStr(), function.name.CStr());
    }
    if (function.call_mode == 0) {
      if (callback->CallScript(name.CStr())) {
        waiting = true;
        skipAfterWait = (function.flags & kFlagSkipAfterWait) != 0;
      }
    } else if (function.call_mode == 1) {
      callback->CallScriptAlt(name.CStr());
    }
  }
  // Also reached in the update that made the call, so a function that has already ended does not
  // wait for another update.
  if (waiting && !callback->IsScriptRunning()) {
    waiting = false;
    player->SetSkip(skipAfterWait);
  }
}

}  // namespace vrx::cutscene::track
