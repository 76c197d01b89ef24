// The cutscene's actor track: binds a character (found by id through the player's callback) and
// places it from its position, rotation and scale curves, turning it towards its direction of
// travel; its function and state curves call the character's functions and change its flags.
#pragma once

#include <cstdint>

#include "core/cutscene/cutscene_track.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::cutscene::track {

class Actor : public cutscene::Track {
 public:
  struct FuncInfo {
    StaticString<64> name;
    int32_t call_mode = 0;
  };

  enum CurveIndex : uint32_t { kPosition = 0, kRotation, kScale, kFunction, kState };
  // Flag bit 0: turn the actor to face its direction of travel.
  static constexpr int32_t kFlagFaceTravel = 0x1;
  static constexpr uint32_t kTypeHash = 0x7A4B8602u;

  static sequence::Track* Create();

  Actor();
  // Unbinds.
  ~Actor() override;

  const char* GetTypeName() const override { return "Actor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  // The common members, "chrid", "FuncInfo" and "StateInfo".
  bool Load(const JSON& node) override;
  bool Save(JSONImpl& writer) const override;
  void Update(float time) override;
  void Bind() override;
  void Unbind() override;
  void Reset() override;

  void* GetActor() const { return actor_; }

  int32_t flags = kFlagFaceTravel;
  int32_t chrid = 0;
  Array<FuncInfo> functions;
  Array<int32_t> states;
  int32_t lastFunction = -1;
  int32_t lastState = -1;
  bool moving = false;
  vmath::Quat facing = vmath::Quat::Identity();
  float blend = 0.0f;

 private:
  // Pointers to every function entry, in order, for the callback.
  bool CollectFunctions(Array<const FuncInfo*>* out) const;

  void* actor_ = nullptr;
  bool created_ = false;
};

}  // namespace vrx::cutscene::track
