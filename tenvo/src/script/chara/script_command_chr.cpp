/*
 * Runs the character commands of scripts. The constructor gives the command indices their flag
 * words and handlers, and VirtualCommand sends the first 28 to overridable methods. A handler
 * reads its arguments from the thread, numbered from 1, resolves a chr id to an actor and passes
 * the work on to that actor. Answers go back through the thread's result, and waiting commands are
 * run again until they clear the thread's wait state.
 */
#include "script/chara/script_command_chr.h"

#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"

namespace tenvo::script {

using vrx::script::command::CommandFlag;

CommandChr::CommandChr() {
  // These indices get just their flag word here, as their calls arrive through VirtualCommand and
  // not through a bound handler.
  for (uint32_t index = 0; index < kVirtualCount; ++index) AddFlags(index, FlagsOf(index));
  // Every index from 28 is a registered command: index 76 does nothing, the families bound below
  // take every other.
  for (uint32_t index = kVirtualCount; index < kCount; ++index) SetEmptyHandler(index, FlagsOf(index));
  // The binds come after the loop that fills in empty handlers, so that the loop does not
  // overwrite them. A new command needs its index constant, a Bind and, if it may run on the
  // loading thread, an entry in FlagsOf.
  Bind(kAddAnimeClip, &CommandChr::ScpChrAddAnimeClip);
  Bind(kLoadAnimeClip, &CommandChr::ScpChrLoadAnimeClip);
  Bind(kReleaseAnimeClip, &CommandChr::ScpChrReleaseAnimeClip);
  Bind(kLoadAnimeClipGroup, &CommandChr::ScpChrLoadAnimeClipGroup);
  Bind(kReplaceAnimeClip, &CommandChr::ScpChrReplaceAnimeClip);
  Bind(kHasAnimeClip, &CommandChr::ScpChrHasAnimeClip);
  Bind(kReleaseAnimeClipGroup, &CommandChr::ScpChrReleaseAnimeClipGroup);
  Bind(kLoadAniClips, &CommandChr::ScpChrLoadAniClips);
  Bind(kReleaseAniClips, &CommandChr::ScpChrReleaseAniClips);
  Bind(kDeleteAnimeClipGroup, &CommandChr::ScpChrDeleteAnimeClipGroup);
  Bind(kPlayAni, &CommandChr::ScpChrPlayAni);
  Bind(kIsAniPlaying, &CommandChr::ScpChrIsAniPlaying);
  Bind(kWaitAni, &CommandChr::ScpChrWaitAni);
  Bind(kSetFieldAttackParam, &CommandChr::ScpChrSetFieldAttackParam);
  Bind(kFieldAttackEntry, &CommandChr::ScpChrFieldAttackEntry);
  Bind(kSetFieldAttackMask, &CommandChr::ScpChrSetFieldAttackMask);
  Bind(kSetFieldTimer, &CommandChr::ScpChrSetFieldTimer);
  Bind(kSetAvoidCooldown, &CommandChr::ScpChrSetAvoidCooldown);
  SetIKHandlers();
  SetAnimeHandlers();
  SetMoveHandlers();
  SetCreateHandlers();
  SetInfoHandlers();
  SetTalkHandlers();
  SetMarkerHandlers();
  SetJointHandlers();
  SetAttachHandlers();
  SetSwingHandlers();
  SetNodeHandlers();
  SetTurnHandlers();
  SetLightHandlers();
  SetRenderHandlers();
  SetAniScriptHandlers();
  SetMaterialHandlers();
  SetMiscHandlers();
  SetPhysicsHandlers();
  SetFollowHandlers();
  SetSkinHandlers();
}

void CommandChr::VirtualCommand(uint32_t slot, Thread* thread) {
  // Taking off the first virtual slot turns the slot into a command index: with slots starting at
  // 5, slot 16 is index 11, kWaitMove. The subtraction is unsigned, so a slot below the first
  // wraps to a huge number and ends in the default case.
  switch (slot - kFirstVirtualSlot) {
    case kSetPos: ScpChrSetPos(thread); break;
    case kSetRot: ScpChrSetRot(thread); break;
    case kSetFlags: ScpChrSetFlags(thread); break;
    case kResetFlags: ScpChrResetFlags(thread); break;
    case kLookAngle: ScpChrLookAngle(thread); break;
    case kLookChr: ScpChrLookChr(thread); break;
    case kLookPos: ScpChrLookPos(thread); break;
    case kLookRoll: ScpChrLookRoll(thread); break;
    case kLookReset: ScpChrLookReset(thread); break;
    case kMove: ScpChrMove(thread); break;
    case kMoveForward: ScpChrMoveForward(thread); break;
    case kWaitMove: ScpChrWaitMove(thread); break;
    case kStopMove: ScpChrStopMove(thread); break;
    case kSetMoveAccel: ScpChrSetMoveAccel(thread); break;
    case kTurn: ScpChrTurn(thread); break;
    case kTurnToChr: ScpChrTurnToChr(thread); break;
    case kWaitTurn: ScpChrWaitTurn(thread); break;
    case kCurveBegin: ScpChrCurveBegin(thread); break;
    case kCurveAddPoint: ScpChrCurveAddPoint(thread); break;
    case kCurveMove: ScpChrCurveMove(thread); break;
    case kFadeColor: ScpChrFadeColor(thread); break;
    case kFadeAlpha: ScpChrFadeAlpha(thread); break;
    case kFadeAddColor: ScpChrFadeAddColor(thread); break;
    case kPlayAnimeClip: ScpChrPlayAnimeClip(thread); break;
    case kStopAnimeClip: ScpChrStopAnimeClip(thread); break;
    case kWaitAnimeClip: ScpChrWaitAnimeClip(thread); break;
    case kWaitAnimeFrame: ScpChrWaitAnimeFrame(thread); break;
    case kSetAnimeSpeed: ScpChrSetAnimeSpeed(thread); break;
    default: break;
  }
}

// ---- The rules the commands share ----

bool CommandChr::IsDataPathArgument(Thread* thread, const char* path) {
  if (vrx::IsConfinedDataPath(path)) return true;
  // A null path is reported as an empty text, because the message formats it with %s.
  thread->ScriptError(kMessageDataPathRefused, path != nullptr ? path : "");
  return false;
}

chara::Actor* CommandChr::ArgChara(const Thread* thread, uint32_t k) {
  return thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(k)));
}

vrx::ModelInstance* CommandChr::LoadedModelOf(const chara::Actor* chara) {
  // The loaded flag is tested before the model pointer is handed out, so a chara still loading
  // yields null even if its pointer is already set.
  return chara != nullptr && chara->loaded.load() ? chara->modelInstance : nullptr;
}

bool CommandChr::IsOperable(Thread* thread, const chara::Actor* chara) {
  // The chara is dereferenced unchecked, so callers rule out null first.
  if (chara->loaded.load() && !chara->hidden) return true;
  thread->ScriptError(kMessageCharaNotLoaded, chara->GetDisplayName(), static_cast<int>(chara->chrId));
  return false;
}

bool CommandChr::DecideWaitByChara(Thread* thread, const chara::Actor* chara, bool animation) {
  // The null test has to come before the loaded guard, which reads the chara.
  if (chara == nullptr) {
    SetWaiting(thread, false);
    return true;
  }
  if (!IsOperable(thread, chara)) {
    SetWaiting(thread, true);
    return true;
  }
  // A frozen chara's animation makes no progress, so waiting for its end could hold the script for
  // good. The first run finds the wait state off and turns it on; the next finds it on and turns
  // it off, and the script goes on.
  if (animation && chara->modelTimeScale.current <= 0.0f) {
    SetWaiting(thread, !IsWaiting(thread));
    return true;
  }
  return false;
}

void CommandChr::ScpChrAddAnimeClip(Thread* thread) {
  chara::Actor* owner = thread->GetActor(ChrId::kSelf);
  // The owner is tested first, so a thread without one raises no path error. The path check
  // precedes AddClip because the asset name comes straight from the script.
  if (owner == nullptr || !IsDataPathArgument(thread, thread->GetArgString(2))) return;
  owner->AddClip(thread->GetArgInt(1), thread->GetArgString(2), thread->GetArgString(3), thread->GetArgString(4),
                 thread->GetArgString(5), true);
}

void CommandChr::ScpChrLoadAnimeClip(Thread* thread) {
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (chara == nullptr) return;
  const char* asset = thread->GetArgString(2);
  const char* name = thread->GetArgString(3);
  if (!IsDataPathArgument(thread, asset)) return;
  // A negative index means the name is new. It then becomes the index of the added record, so both
  // cases share the load below.
  int32_t at = chara->FindClip(name);
  // A clip name stands for one asset per chara. Loading under the other asset's name would hand
  // the script a different animation than it asked for, so the call ends without taking a
  // reference.
  if (at >= 0 && std::strcmp(chara->clips[static_cast<uint64_t>(at)].path.CStr(), asset) != 0) {
    VRX_LOG(3, kMessageClipOtherAsset, static_cast<int>(chara->chrId), name);
    return;
  }
  if (at < 0) at = chara->AddClip(0, asset, name, thread->GetArgString(4), thread->GetArgString(5), false);
  // A failed registration ends the command here, before the index is used on the clip array.
  if (at < 0) return;
  // The record is looked up after AddClip, by index, so it is taken from the array as it stands
  // once the new entry is in.
  chara::Actor::ClipRecord& record = chara->clips[static_cast<uint64_t>(at)];
  if (!chara->LoadClip(record)) {
    thread->ScriptError(kMessageClipLoadScriptError, static_cast<int>(chara->chrId), record.name.CStr(),
                        record.path.CStr());
  }
}

void CommandChr::ScpChrReleaseAnimeClip(Thread* thread) {
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (chara == nullptr) return;
  const char* name = thread->GetArgString(2);
  const int32_t at = chara->FindClip(name);
  // An unknown name is a script error here, while ScpChrLoadAnimeClip registers it instead.
  if (at < 0) {
    thread->ScriptError(kMessageClipNotRegistered, static_cast<int>(chara->chrId), name);
    return;
  }
  chara->ReleaseClip(chara->clips[static_cast<uint64_t>(at)]);
}

void CommandChr::ScpChrLoadAnimeClipGroup(Thread* thread) {
  if (chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)))) {
    chara->LoadClipGroup(thread->GetArgInt(2));
  }
}

void CommandChr::ScpChrReplaceAnimeClip(Thread* thread) {
  chara::Actor* owner = thread->GetActor(ChrId::kSelf);
  if (owner == nullptr || !IsDataPathArgument(thread, thread->GetArgString(2))) return;
  owner->ReplaceClip(thread->GetArgInt(1), thread->GetArgString(2), thread->GetArgString(3), thread->GetArgString(4),
                     thread->GetArgString(5));
}

void CommandChr::ScpChrHasAnimeClip(Thread* thread) {
  const chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  const char* name = thread->GetArgString(2);
  // The chara's own registry is asked first, then the clips of its model. An id that names nobody
  // still stores 0, so the script always gets an answer.
  bool found = chara != nullptr && chara->FindClip(name) >= 0;
  // A chara may have no model, and a model no animation, so both pointers are tested before the
  // search.
  if (!found && chara != nullptr && chara->modelInstance != nullptr && chara->modelInstance->GetAnimation() != nullptr) {
    found = chara->modelInstance->GetAnimation()->FindClip(name) >= 0;
  }
  thread->SetResultInt(found ? 1 : 0);
}

void CommandChr::ScpChrReleaseAnimeClipGroup(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) chara->ReleaseClipGroup(thread->GetArgInt(2));
}

void CommandChr::ScpChrLoadAniClips(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    chara->LoadAniClips(thread->GetArgString(2), static_cast<uint32_t>(thread->GetArgInt(3)));
  }
}

void CommandChr::ScpChrReleaseAniClips(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    chara->ReleaseAniClips(thread->GetArgString(2), static_cast<uint32_t>(thread->GetArgInt(3)));
  }
}

void CommandChr::ScpChrDeleteAnimeClipGroup(Thread* thread) {
  // This acts on the thread's own chara, so no chr id comes first and the group is argument 1, not
  // 2 as in ScpChrReleaseAnimeClipGroup.
  if (chara::Actor* owner = thread->GetActor(ChrId::kSelf)) owner->DeleteClipGroup(thread->GetArgInt(1));
}

// ---- Ani functions on the chara's threads ----

void CommandChr::ScpChrPlayAni(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  // Fewer arguments leave more to the function's own defaults (the flags' default bits).
  const uint32_t count = thread->GetArgCount();
  float blend = kAniDefaultBlend;
  float speed = kAniDefaultSpeed;
  // Each default bit tells PlayAni to use the function's own value, and each further argument
  // drops one. With 3 arguments all three bits stay; with 4 the blend is the script's and
  // kDefaultValue1 goes; with 5 the speed is too and just kDefaultFlags is left.
  int32_t flags = chara::AniFlag::kDefaultValue1 | chara::AniFlag::kDefaultValue2 | chara::AniFlag::kDefaultFlags;
  if (count >= 4) {
    blend = thread->GetArgFloat(4);
    flags = chara::AniFlag::kDefaultValue2 | chara::AniFlag::kDefaultFlags;
  }
  if (count >= 5) {
    speed = thread->GetArgFloat(5);
    flags = chara::AniFlag::kDefaultFlags;
  }
  // A sixth argument replaces the whole word, so no default bit remains unless the script passes
  // it.
  if (count >= 6) flags = thread->GetArgInt(6);
  chara->PlayAni(static_cast<uint32_t>(thread->GetArgInt(2)), thread->GetArgString(3), blend, speed, flags);
}

namespace {

// The thread index of argument 2, compared unsigned; a bad one is logged and answers false.
bool AniThreadArgument(const Thread* thread, uint32_t* index) {
  *index = static_cast<uint32_t>(thread->GetArgInt(2));
  // Because the comparison is unsigned, a negative argument fails too: -1 becomes 0xFFFFFFFF.
  if (*index < chara::Actor::kScriptThreadCount) return true;
  VRX_LOG(3, chara::kMessageBadThreadIndex);
  return false;
}

}  // namespace

void CommandChr::ScpChrIsAniPlaying(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  // Unlike ScpChrHasAnimeClip, this stores no result for an id that names nobody.
  if (chara == nullptr) return;
  uint32_t index = 0;
  // The index is checked first, so a bad one never reaches IsAniRunning and the answer is 0.
  thread->SetResultInt(AniThreadArgument(thread, &index) && chara->IsAniRunning(index, thread->GetArgString(3)) ? 1 : 0);
}

void CommandChr::ScpChrWaitAni(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  // A null chara is settled in this call, so the code below can use the pointer.
  if (DecideWaitByChara(thread, chara, true)) return;
  uint32_t index = 0;
  // The condition is tested anew on each run. A bad thread index gives false, which ends the wait
  // instead of holding the script on a thread that does not exist.
  SetWaiting(thread, AniThreadArgument(thread, &index) && chara->IsAniRunning(index, thread->GetArgString(3)));
}

}  // namespace tenvo::script
