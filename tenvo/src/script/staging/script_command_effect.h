// Group 14, the effect commands: scripts load effects into the load slots of the field map's or a
// chara's effect controller, play, stop and wait for them by play slot, and query them. The group
// keeps no state of its own: loaded data and instances live in the controllers and the effect
// manager.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "core/templates/vrx_array.h"
#include "script/manager/script_thread.h"

namespace tenvo {
class EffectController;
}

namespace tenvo::script {

inline constexpr char kMessageEffectPlayNotLoaded[] =
    "エフェクト再生に失敗。エフェクトがロードされていません。(chr(%d)=%s, id=%d)";
inline constexpr char kMessageEffectAutoIdFailed[] = "エフェクトIDの自動割り当てに失敗";
inline constexpr char kMessageEffectNodeMissing[] = "ノードが見つかりません(%s)";
inline constexpr char kMessageEffectMapObjectMissing[] = "マップオブジェクトが見つかりません(obj = %s)";
inline constexpr char kMessageEffectCutinTexture[] =
    "エフェクトのテクスチャをカットインテクスチャに置き換えられませんでした";

// What the group reads of the event manager, which sits above the scripts: the kind of the running
// event and its list of effects to release when it finishes. Installed by the application.
struct EffectEventLink {
  void* context = nullptr;
  uint32_t (*runningKind)(void* context) = nullptr;
  vrx::Array<uint32_t>* (*heldEffects)(void* context) = nullptr;
};

class CommandEffect : public vrx::script::command::Command<CommandEffect, Thread, 37> {
 public:
  // The owner code of the field map's controller.
  static constexpr uint32_t kFieldOwner = 0xFFFF;
  // The field map's ids that LoadAuto hands out by path.
  static constexpr uint32_t kAutoIdFirst = 4800;
  static constexpr uint32_t kAutoIdLast = 4999;
  // Ids loaded during a kind-1 event that the event releases when it finishes.
  static constexpr uint32_t kEventIdFirst = 3000;
  static constexpr uint32_t kEventIdLast = 3200;
  static constexpr uint32_t kEventKindHeld = 1;

  CommandEffect();

  // Copied; null (or an entry left null) lists no event ids.
  static void InstallEventLink(const EffectEventLink* link);

  // The controller an owner code names: 0xFFFF the field map's (unless `charaOnly`), any other a
  // chara's; null when nothing answers. `actor` receives the chara, or null.
  static EffectController* ResolveOwner(Thread* thread, uint32_t code, bool charaOnly, chara::Actor** actor);

  void ScpEffectLoad(Thread* thread);
  void ScpEffectRelease(Thread* thread);
  void ScpEffectPlay(Thread* thread);
  void ScpEffectStop(Thread* thread);
  void ScpEffectWait(Thread* thread);
  void ScpEffectWaitId(Thread* thread);
  void ScpEffectPlayHit(Thread* thread);
  void ScpEffectWaitMove(Thread* thread);
  void ScpEffectIsPlaying(Thread* thread);
  void ScpEffectIsLoaded(Thread* thread);
  void ScpEffectBarrier(Thread* thread);
  void ScpEffectGetAlpha(Thread* thread);
  void ScpEffectLoadResident(Thread* thread);
  void ScpEffectLoadAuto(Thread* thread);
  void ScpEffectGetTransform(Thread* thread);
  void ScpEffectPlayFootStep(Thread* thread);
  void ScpEffectSetCutinTexture(Thread* thread);

  // The placement, movement, tween and aim rows (script_command_effect_place.cpp).
  void ScpEffectSetTransform(Thread* thread);
  void ScpEffectSetTransformChr(Thread* thread);
  void ScpEffectSetTransformChrObj(Thread* thread);
  void ScpEffectAttachChr(Thread* thread);
  void ScpEffectAttachChrObj(Thread* thread);
  void ScpEffectAttachMaya(Thread* thread);
  void ScpEffectSetTransformMapObj(Thread* thread);
  void ScpEffectSetTransformSurface(Thread* thread);
  void ScpEffectSetTransformBetween(Thread* thread);
  void ScpEffectThrow(Thread* thread);
  void ScpEffectMoveHoming(Thread* thread);
  void ScpEffectMoveCurve(Thread* thread);
  void ScpEffectAimTarget(Thread* thread);
  void ScpEffectSetColor(Thread* thread);
  void ScpEffectSetAlpha(Thread* thread);
  void ScpEffectSetSpecular(Thread* thread);
  void ScpEffectSetHSV(Thread* thread);
  void ScpEffectAimChr(Thread* thread);
  void ScpEffectDetach(Thread* thread);
  void ScpEffectSetSpeed(Thread* thread);

 private:
  void RegisterPlacement();
};

}  // namespace tenvo::script
