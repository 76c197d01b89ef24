// The cutscene's script track: loads a script file through the player's callback and calls its
// functions at their keys; a function called to be waited for holds the cutscene until it ends.
#pragma once

#include <cstdint>

#include "core/cutscene/cutscene_track.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx::cutscene::track {

class Script : public cutscene::Track {
 public:
  struct FuncInfo {
    StaticString<64> name;
    int32_t call_mode = 0;
    int32_t flags = 0;  // bit 0: once the function has ended, skip to the next waited key
  };

  enum CurveIndex : uint32_t { kFunction = 0 };
  static constexpr int32_t kFlagSkipAfterWait = 0x1;
  static constexpr uint32_t kTypeHash = 0xE4D27DF3u;

  static sequence::Track* Create();

  Script();
  // Unloads the script.
  ~Script() override;

  const char* GetTypeName() const override { return "Script"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  // The common members, "script_path" and "FuncInfo".
  bool Load(const JSON& node) override;
  bool Save(JSONImpl& writer) const override;
  void Update(float time) override;
  void Bind() override;
  void Unbind() override;
  void Reset() override;

  // The index the function curve would fire at `time`, without firing; -1 for none.
  int32_t PeekFunction(float time) const;
  // The time of the first function key at or after `time` whose entry is called with mode 0;
  // false when there is none.
  bool FindNextWaitedKey(float time, float* keyTime) const;

  StaticString<128> scriptPath;
  StaticString<32> scriptName;
  uint64_t script = 0;
  Array<FuncInfo> functions;
  int32_t lastFunction = -1;
  bool waiting = false;
  bool skipAfterWait = false;
};

}  // namespace vrx::cutscene::track
