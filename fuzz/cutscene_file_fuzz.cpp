// Random bytes as a cutscene file (binary JSON: "Cutscene" and its "Timeline" list of sequence
// timelines with their actor, camera and script tracks), loaded by a cutscene player whose game
// callback finds an actor for every character id and runs every waited script call for a few
// polls; bound, played past its end in uneven steps, and stopped. Each timeline also goes through
// its JSON form, as the tools save it (see CheckJSONForm).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/cutscene/cutscene_cutscene.h"
#include "core/cutscene/cutscene_player.h"
#include "core/cutscene/cutscene_player_callback.h"
#include "core/cutscene/cutscene_track_types.h"
#include "core/cutscene/sequence_timeline.h"
#include "core/cutscene/sequence_track.h"
#include "core/file/json/json_impl_text.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

// Answers as the game would, with one stand-in actor for every character, and remembers nothing.
class Callback : public vrx::cutscene::PlayerCallback {
 public:
  void* FindActor(int32_t, const char*, bool* created) override {
    *created = false;
    return &actor_;
  }
  void ReleaseActor(void*) override {}
  void OnActorBound(void*, const FuncList&) override {}
  void OnActorUnbound(void*, const FuncList&) override {}
  void CallActorFunction(void*, const vrx::cutscene::track::Actor::FuncInfo*, int32_t) override {}
  void CallActorFunctionAlt(void*, const vrx::cutscene::track::Actor::FuncInfo*, int32_t) override {}
  void ResetActor(void*) override {}
  void SetActorTransform(void*, const vmath::Vector3*, const vmath::Quat*, const vmath::Vector3*) override {}
  void SetPlaying(bool) override {}
  void SetCamera(const vrx::cutscene::CameraParam*) override {}
  uint64_t LoadScript(const char*) override { return 1; }
  void UnloadScript(uint64_t) override {}
  bool CallScript(const char*) override {
    pollsLeft_ = 2;
    return true;
  }
  bool IsScriptRunning() override { return pollsLeft_-- > 0; }
  void CallScriptAlt(const char*) override {}

 private:
  int actor_ = 0;
  int pollsLeft_ = 0;
};

vrx::JSON Root(const vrx::JSONImplText& document) {
  return vrx::JSON{const_cast<vrx::JSONImplText*>(&document), reinterpret_cast<uint64_t>(document.GetRoot())};
}

void Save(const vrx::sequence::Timeline& timeline, vrx::JSONImplText& out) {
  Require(out.BeginObject(nullptr) == 0);
  timeline.Save(out);
  Require(out.EndObject() == 0);
}

// Saved and read back, a timeline keeps its tracks, length and loop; and once saved, it saves as the
// same document again. (A name that is not UTF-8, which only a binary file can hold, is left out
// of the first save: the text writer refuses it rather than writing a broken file.)
void CheckJSONForm(const vrx::sequence::Timeline& timeline) {
  vrx::JSONImplText saved;
  Save(timeline, saved);
  vrx::sequence::Timeline copy;
  Require(copy.Load(Root(saved)));
  Require(copy.GetTracks().GetCount() == timeline.GetTracks().GetCount());
  Require(copy.timeLength == timeline.timeLength && copy.isLoop == timeline.isLoop);
  vrx::JSONImplText again;
  Save(copy, again);
  vrx::sequence::Timeline third;
  Require(third.Load(Root(again)));
  vrx::JSONImplText last;
  Save(third, last);
  Require(last.IsEqual(again));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  vrx::cutscene::RegisterTrackTypes();
  std::atexit(vrx::sequence::Track::ReleaseTypes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("cutscene/fuzz.cut", data, size);
  vrx::cutscene::Player player(nullptr);
  player.SetCallback(new Callback);
  if (!player.Load("cutscene/fuzz.cut")) return 0;
  for (const vrx::sequence::Timeline* timeline : player.GetCutscene()->GetTimelines()) CheckJSONForm(*timeline);
  player.Bind();
  player.Play();
  for (int step = 0; step < 24 && player.IsPlaying(); ++step) player.Update(step % 3 == 0 ? 0.05f : 0.7f);
  player.Stop();
  Require(player.GetTracks().IsEmpty());
  return 0;
}
