// Shared set-up of the timeline and cutscene tests: a fresh folder with the file managers, the
// cutscene's track types registered, cutscene files written from JSON text, and a callback that
// records what the player asks of the game.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/cutscene/cutscene_player_callback.h"
#include "core/cutscene/cutscene_track_types.h"
#include "core/cutscene/sequence_track.h"
#include "core/file/json/json_impl_text.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "vrx/core/file/file_fixture.h"

namespace cutscene_test {

// Records every call as one line; answers from its public settings.
class RecordingCallback : public vrx::cutscene::PlayerCallback {
 public:
  // Placements hold copies, because SetActorTransform is handed pointers while the tests read the
  // values several updates later.
  struct Placement {
    vmath::Vector3 position;
    vmath::Quat rotation;
    vmath::Vector3 scale;
  };

  // The call is logged before the lookup, so a miss shows up too. `created` is filled in either
  // case. An id without an entry in `actors` gives null, which is how a test stages an actor that
  // can't be found.
  void* FindActor(int32_t chrid, const char* name, bool* created) override {
    Log("FindActor " + std::to_string(chrid) + " '" + name + "'");
    const auto found = actors.find(chrid);
    *created = createdActors;
    return found != actors.end() ? found->second : nullptr;
  }
  void ReleaseActor(void* actor) override { Log("ReleaseActor " + Name(actor)); }
  void OnActorBound(void* actor, const FuncList& functions) override {
    Log("OnActorBound " + Name(actor) + " " + std::to_string(functions.GetCount()));
  }
  void OnActorUnbound(void* actor, const FuncList& functions) override {
    Log("OnActorUnbound " + Name(actor) + " " + std::to_string(functions.GetCount()));
  }
  void CallActorFunction(void* actor, const vrx::cutscene::track::Actor::FuncInfo* function, int32_t index) override {
    Log("CallActorFunction " + Name(actor) + " " + function->name.CStr() + " " + std::to_string(index));
  }
  void CallActorFunctionAlt(void* actor, const vrx::cutscene::track::Actor::FuncInfo* function,
                            int32_t index) override {
    Log("CallActorFunctionAlt " + Name(actor) + " " + function->name.CStr() + " " + std::to_string(index));
  }
  void ResetActor(void* actor) override { Log("ResetActor " + Name(actor)); }
  // Transforms go to `placements` and not to `calls`, so tests can compare the whole call list
  // without a line for each update. The three pointers are dereferenced unchecked and must not be
  // null.
  void SetActorTransform(void*, const vmath::Vector3* position, const vmath::Quat* rotation,
                         const vmath::Vector3* scale) override {
    placements.push_back({*position, *rotation, *scale});
  }
  void SetPlaying(bool playing) override { Log(playing ? "SetPlaying 1" : "SetPlaying 0"); }
  void SetCamera(const vrx::cutscene::CameraParam* camera) override { cameras.push_back(*camera); }
  uint64_t LoadScript(const char* path) override {
    Log(std::string("LoadScript ") + path);
    return scriptHandle;
  }
  void UnloadScript(uint64_t script) override { Log("UnloadScript " + std::to_string(script)); }
  bool CallScript(const char* function) override {
    Log(std::string("CallScript ") + function);
    // A started script keeps running until the test clears `scriptRunning`. If `startsRunning`
    // stays true, the next CallScript sets it again, so a test that ends a script for good clears
    // both.
    scriptRunning = startsRunning;
    return startsRunning;
  }
  bool IsScriptRunning() override { return scriptRunning; }
  void CallScriptAlt(const char* function) override { Log(std::string("CallScriptAlt ") + function); }

  // The calls whose line starts with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      // A prefix can cover several calls: "CallActor" also finds CallActorFunctionAlt, and
      // "CallScript" also finds CallScriptAlt. The order of the calls is kept.
      if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    }
    return found;
  }

  // Handles by character id, to be filled before the player binds. They are compared and never
  // dereferenced here, so the address of any object will do.
  std::map<int32_t, void*> actors;
  bool createdActors = false;
  uint64_t scriptHandle = 7;
  bool startsRunning = false;
  bool scriptRunning = false;
  std::vector<std::string> calls;
  std::vector<Placement> placements;
  std::vector<vrx::cutscene::CameraParam> cameras;

 private:
  void Log(const std::string& line) { calls.push_back(line); }
  // Turns a handle back into its id by a linear search. A handle that is not in the map reads "?";
  // if two ids shared one, the lower id would be named.
  std::string Name(void* actor) const {
    for (const auto& [chrid, handle] : actors) {
      if (handle == actor) return "chr" + std::to_string(chrid);
    }
    return "?";
  }
};

class CutsceneFixture : public file_test::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    // The registry is shared by all tests in the process, so it is emptied before the cutscene
    // types go in. A subclass that adds its own type must do so after this SetUp.
    vrx::sequence::Track::ReleaseTypes();
    vrx::cutscene::RegisterTrackTypes();
  }

  void TearDown() override {
    vrx::sequence::Track::ReleaseTypes();
    FileFixture::TearDown();
  }

  // A text document read from `text` (the log is cleared after).
  void LoadText(vrx::JSONImplText& document, const std::string& text) {
    WriteFile("doc.json", text);
    // A failed ASSERT leaves only this helper, and the calling test goes on with an unloaded
    // document.
    ASSERT_EQ(document.Load("doc.json", 0), 0) << text;
    capture_.Clear();
  }

  // The result points into `document` and must not outlive it. The const_cast is needed because
  // JSON takes a non-const document pointer.
  static vrx::JSON Root(const vrx::JSONImplText& document) {
    return vrx::JSON{const_cast<vrx::JSONImplText*>(&document), reinterpret_cast<uint64_t>(document.GetRoot())};
  }

  // Writes the binary cutscene file `path` from JSON text.
  static void WriteCutscene(const std::string& path, const std::string& text) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary(path, text, {}, &error)) << error;
  }
};

// A curve member in the JSON form: keys of {time, value...} with one interpolation kind.
inline std::string Curve(int attr, int interp, const std::vector<std::vector<float>>& keys) {
  // Curve(12, 1, {{0.5f, 0}}) gives {"attr": 12, "Keys": [{"time": 0.500000, "interp": 1, "value":
  // [0.000000]}]}. Each inner list needs at least its time; what follows it becomes the value
  // components.
  std::string text = "{\"attr\": " + std::to_string(attr) + ", \"Keys\": [";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) text += ", ";
    text += "{\"time\": " + std::to_string(keys[i][0]) + ", \"interp\": " + std::to_string(interp) + ", \"value\": [";
    for (size_t c = 1; c < keys[i].size(); ++c) {
      if (c > 1) text += ", ";
      text += std::to_string(keys[i][c]);
    }
    text += "]}";
  }
  return text + "]}";
}

}  // namespace cutscene_test
