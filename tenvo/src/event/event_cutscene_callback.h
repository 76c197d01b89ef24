// The game's side of the field scene's cutscene player: its actor tracks move the charas of the
// field by chr id, its camera track writes the camera in place of the current camera slot while
// the cutscene plays, and its script tracks call functions of the loaded scripts on the event's
// second script thread, which the player waits on. The event commands install one on the field
// scene's player when a cutscene is loaded; the player owns it.
#pragma once

#include <cstdint>

#include "core/cutscene/cutscene_player_callback.h"

namespace tenvo::event {

class CutsceneCallback final : public vrx::cutscene::PlayerCallback {
 public:
  // The named script thread the script tracks call their functions on (thread 1, which the
  // event's own thread 0 leaves free while it waits for the cutscene).
  static constexpr uint32_t kScriptThreadId = 0xF1;
  // The chara's script thread its actor-track functions play on (the animation thread).
  static constexpr uint32_t kAniThread = 2;
  static constexpr float kAniBlend = 0.2f;

  // Installs a new callback on the player when it has none.
  static void InstallOn(vrx::cutscene::Player* player);

  // A field chara by its chr id; the tracks never create charas.
  void* FindActor(int32_t chrid, const char* name, bool* created) override;
  void ReleaseActor(void* actor) override;
  void OnActorBound(void* actor, const FuncList& functions) override;
  void OnActorUnbound(void* actor, const FuncList& functions) override;
  // Mode 0 plays the Ani function on the chara's animation thread; mode 1 runs it to its end at
  // once.
  void CallActorFunction(void* actor, const vrx::cutscene::track::Actor::FuncInfo* function, int32_t index) override;
  void CallActorFunctionAlt(void* actor, const vrx::cutscene::track::Actor::FuncInfo* function,
                            int32_t index) override;
  void ResetActor(void* actor) override;
  void SetActorTransform(void* actor, const vmath::Vector3* position, const vmath::Quat* rotation,
                         const vmath::Vector3* scale) override;
  // While playing the camera is written from outside; at the end the current slot's controller
  // takes the last view over.
  void SetPlaying(bool playing) override;
  void SetCamera(const vrx::cutscene::CameraParam* camera) override;
  // The loaded script of the path's base name: the tracks call functions of scripts already
  // loaded (a map's or a resident one), so nothing is loaded or released here.
  uint64_t LoadScript(const char* path) override;
  void UnloadScript(uint64_t script) override;
  // Starts the qualified function on thread 1; true when it started.
  bool CallScript(const char* function) override;
  bool IsScriptRunning() override;
  // Runs the function to its end (or first wait) at once.
  void CallScriptAlt(const char* function) override;
};

}  // namespace tenvo::event
