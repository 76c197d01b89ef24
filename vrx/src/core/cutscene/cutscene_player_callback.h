// What a cutscene player needs of the game: finding, placing and releasing characters, calling
// their functions, setting the camera and running script functions. The game supplies one object
// of this interface to the player, which owns it.
#pragma once

#include <cstdint>

#include "core/cutscene/track/cutscene_track_actor.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::cutscene {

struct CameraParam {
  vmath::Vector3 eye;
  vmath::Vector3 lookAt;
  vmath::Vector3 up;
  float fov = 0.0f;  // radians
};

class PlayerCallback {
 public:
  using FuncList = Array<const track::Actor::FuncInfo*>;

  virtual ~PlayerCallback() = default;
  // The actor of a character id, null when none; `created` tells whether it was made for the
  // track (and is to be released on unbind).
  virtual void* FindActor(int32_t chrid, const char* name, bool* created) = 0;
  virtual void ReleaseActor(void* actor) = 0;
  virtual void OnActorBound(void* actor, const FuncList& functions) = 0;
  virtual void OnActorUnbound(void* actor, const FuncList& functions) = 0;
  virtual void CallActorFunction(void* actor, const track::Actor::FuncInfo* function, int32_t index) = 0;
  virtual void CallActorFunctionAlt(void* actor, const track::Actor::FuncInfo* function, int32_t index) = 0;
  virtual void ResetActor(void* actor) = 0;
  virtual void SetActorTransform(void* actor, const vmath::Vector3* position, const vmath::Quat* rotation,
                                 const vmath::Vector3* scale) = 0;
  virtual void SetPlaying(bool playing) = 0;
  virtual void SetCamera(const CameraParam* camera) = 0;
  // A script handle, 0 for none.
  virtual uint64_t LoadScript(const char* path) = 0;
  virtual void UnloadScript(uint64_t script) = 0;
  // True when a call was started that the track is to wait for.
  virtual bool CallScript(const char* function) = 0;
  virtual bool IsScriptRunning() = 0;
  virtual void CallScriptAlt(const char* function) = 0;
};

}  // namespace vrx::cutscene
