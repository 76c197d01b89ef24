// The character group's ani-script commands: further ani scripts for a chara, the Ani-function
// query and the synchronous call, a clip played on a material part, and one chara's animation
// state copied onto another.
#include <cstdint>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/model/chara_model_part_set.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "core/text/vrx_string.h"
#include "core/text/vrx_utf8.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// The argument of the Ani function call that becomes its first value.
constexpr uint32_t kFirstAniArgument = 3;

// ScpChrCopyAnime's flags.
constexpr int32_t kCopyClips = 0x1;
constexpr int32_t kCopyPlacement = 0x2;
// Takes effect only together with kCopyClips, because the handler returns before any speed is set
// when that bit is clear: 0x5 copies the clips and holds them at speed 0, while 0x4 alone changes
// nothing.
constexpr int32_t kCopyFrozen = 0x4;

// "ani/<name>" in at most 31 bytes, the name cut before the character that would not fit; false
// for a name that would leave the data folders.
bool AniScriptPath(const char* name, vrx::StaticString<32>& out) {
  constexpr char kPrefix[] = "ani/";
  if (name == nullptr || !vrx::CheckDataPath(name)) return false;
  // Zero-filled so that the bytes copied below always end in a terminator.
  char cut[32] = {};
  // sizeof(kPrefix) is 5, as it counts the terminator, which leaves 32 - 5 = 27 bytes for the
  // name: 4 + 27 + 1 fill the 32 exactly.
  const std::size_t room = sizeof(cut) - sizeof(kPrefix);
  std::memcpy(cut, name, vrx::GetUTF8PrefixLength(name, room));
  out = kPrefix;
  return out.Append(cut);
}

}  // namespace

void CommandChr::ScpChrLoadAniScript(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  Manager* scripts = Manager::GetInstance();
  vrx::StaticString<32> path;
  // The path is built by the last test, so it is set only once the chara and the manager are known
  // to exist.
  if (chara == nullptr || scripts == nullptr || !AniScriptPath(thread->GetArgString(2), path)) return;
  // A script that fails to load adds nothing to the chara's list, so no null entry is stored by
  // this command.
  if (vrx::script::Script* script = scripts->LoadScript(path.CStr(), chara->chrId, chara::kScriptKindChara, true)) {
    chara->extraScripts.PushBack(script);
  }
}

// Always gives a result: a chara that is not resolved reads as 0, the same as one without the
// function.
void CommandChr::ScpChrHasAniFunction(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  thread->SetResultInt(chara != nullptr && chara->HasAniFunction(thread->GetArgString(2)) ? 1 : 0);
}

// Gathers the values to hand over, looks the function up through the chara, then has the manager
// run it. Without a chara it ends silently; without the function or the manager it only logs.
void CommandChr::ScpChrCallAniFunction(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const char* name = thread->GetArgString(2);
  uint32_t words[kMaxAniArguments] = {};
  uint32_t count = 0;
  // Arguments count from 1, hence the <=: a call with 5 arguments passes 3, 4 and 5 as three
  // words. Those beyond kMaxAniArguments are dropped.
  for (uint32_t k = kFirstAniArgument; k <= thread->GetArgCount() && count < kMaxAniArguments; ++k) {
    words[count++] = thread->GetArg(k).GetWord();
  }
  uint32_t index = vrx::script::kNoFunction;
  // The search is made only for a chara that has its main ani script; without one the call ends in
  // the log below.
  vrx::script::Script* script = chara->aniScript != nullptr ? chara->FindAniFunction(name, &index) : nullptr;
  Manager* scripts = Manager::GetInstance();
  if (script == nullptr || scripts == nullptr) {
    VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(chara->chrId), name);
    return;
  }
  scripts->CallFunctionSync(chara, nullptr, script, index, count > 0 ? words : nullptr, count);
}

void CommandChr::ScpChrPlayMaterialAnimeClip(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || chara->modelPartSet == nullptr) return;
  const ModelPartSet::Part* part = chara->modelPartSet->FindPart(thread->GetArgInt(2));
  vrx::ModelAnimation* animation = part != nullptr && part->instance != nullptr ? part->instance->GetAnimation() : nullptr;
  // A missing part, instance or animation gives -1 as well, so one test below covers every
  // failure.
  const int32_t clip = animation != nullptr ? animation->FindClip(thread->GetArgString(3)) : -1;
  if (clip < 0) return;
  animation->Play(clip, 0.0f, thread->GetArgInt(4) != 0, -1.0f, -1.0f, 0);
}

void CommandChr::ScpChrCopyAnime(Thread* thread) {
  chara::Actor* target = ArgChara(thread, 1);
  chara::Actor* source = ArgChara(thread, 2);
  if (target == nullptr || source == nullptr) return;
  const int32_t flags = thread->GetArgInt(3);
  if ((flags & kCopyPlacement) != 0) {
    const vrx::Transform& from = *source->GetTransform();
    vrx::Transform* to = target->GetTransform();
    to->position = from.position;
    // Both positions take the source's current one, so the jump leaves no movement between them.
    to->previousPosition = from.position;
    to->rotation = from.rotation;
    to->eulerAngles = from.eulerAngles;
    to->eulerValid = from.eulerValid;
    // Comes after all the transform's fields are written, and before the bones are settled in the
    // new pose.
    target->RefreshTransform();
    target->ResetDynamicBone(1, 1);
  }
  AnimationController* to = target->animationController;
  const AnimationController* from = source->animationController;
  // Tested only after the placement, which therefore works for charas without a controller too.
  if ((flags & kCopyClips) == 0 || to == nullptr || from == nullptr) return;
  // Every slot of the target is stopped first, so those with no counterpart playing on the source
  // end up empty.
  for (uint32_t slot = 0; slot < to->slotCount; ++slot) to->Stop(0.0f, slot);
  const vrx::ModelAnimation* clips = from->GetAnimation();
  for (uint32_t slot = 0; slot < to->slotCount; ++slot) {
    const vrx::ModelAnimation::Clip* clip =
        clips != nullptr && slot < from->slotCount && from->IsSlotPlaying(slot) ? clips->GetClip(from->GetClipIndex(slot))
                                                                               : nullptr;
    if (clip != nullptr) {
      const uint32_t play = clip->loop ? AnimationController::kPlayLoop : 0u;
      // Started by name rather than by the source's clip index, since the target looks the clip up
      // among its own. The time is carried over only if that succeeds.
      if (to->Play(clip->name.CStr(), 0.0f, play | AnimationController::kPlayRestart, slot, false)) {
        to->SetTime(slot, from->GetTime(slot));
      }
    }
    // Set even for slots left without a clip. With 4 target slots and 2 source slots, slots 2 and
    // 3 get speed 0, and GetSpeed is never asked for a slot the source lacks.
    to->SetSpeed(slot, (flags & kCopyFrozen) != 0 || slot >= from->slotCount ? 0.0f : from->GetSpeed(slot));
  }
}

void CommandChr::SetAniScriptHandlers() {
  Bind(kLoadAniScript, &CommandChr::ScpChrLoadAniScript);
  Bind(kHasAniFunction, &CommandChr::ScpChrHasAniFunction);
  Bind(kCallAniFunction, &CommandChr::ScpChrCallAniFunction);
  Bind(kPlayMaterialAnimeClip, &CommandChr::ScpChrPlayMaterialAnimeClip);
  Bind(kCopyAnime, &CommandChr::ScpChrCopyAnime);
}

}  // namespace tenvo::script
