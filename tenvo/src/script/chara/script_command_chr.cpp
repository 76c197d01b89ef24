#include "script/chara/script_command_chr.h"

#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model_animation.h"
#include "core/graphics/model_instance.h"

namespace tenvo::script {

using vrx::script::command::CommandFlag;

CommandChr::CommandChr() {
  SetHandler(kAddAnimeClip, &CommandChr::ScpChrAddAnimeClip, CommandFlag::kNormal);
  SetHandler(kLoadAnimeClip, &CommandChr::ScpChrLoadAnimeClip, CommandFlag::kAsync);
  SetHandler(kReleaseAnimeClip, &CommandChr::ScpChrReleaseAnimeClip, CommandFlag::kNormal);
  SetHandler(kLoadAnimeClipGroup, &CommandChr::ScpChrLoadAnimeClipGroup, CommandFlag::kAsync);
  SetHandler(kReplaceAnimeClip, &CommandChr::ScpChrReplaceAnimeClip, CommandFlag::kNormal);
  SetHandler(kHasAnimeClip, &CommandChr::ScpChrHasAnimeClip, CommandFlag::kNormal);
  SetHandler(kSetFieldAttackParam, &CommandChr::ScpChrSetFieldAttackParam, CommandFlag::kNormal);
  SetHandler(kFieldAttackEntry, &CommandChr::ScpChrFieldAttackEntry, CommandFlag::kNormal);
  SetHandler(kSetFieldAttackMask, &CommandChr::ScpChrSetFieldAttackMask, CommandFlag::kNormal);
  SetHandler(kSetAvoidCooldown, &CommandChr::ScpChrSetAvoidCooldown, CommandFlag::kNormal);
  SetIKHandlers();
}

void CommandChr::ScpChrAddAnimeClip(Thread* thread) {
  chara::Actor* owner = thread->GetActor(ChrId::kSelf);
  if (owner == nullptr) return;
  owner->AddClip(thread->GetArgInt(1), thread->GetArgString(2), thread->GetArgString(3), thread->GetArgString(4),
                 thread->GetArgString(5), true);
}

void CommandChr::ScpChrLoadAnimeClip(Thread* thread) {
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (chara == nullptr) return;
  const char* asset = thread->GetArgString(2);
  const char* name = thread->GetArgString(3);
  int32_t at = chara->FindClip(name);
  if (at >= 0 && std::strcmp(chara->clips[static_cast<uint64_t>(at)].path.CStr(), asset) != 0) {
    VRX_LOG(3, kMessageClipOtherAsset, static_cast<int>(chara->chrId), name);
    return;
  }
  if (at < 0) at = chara->AddClip(0, asset, name, thread->GetArgString(4), thread->GetArgString(5), false);
  if (at < 0) return;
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
  for (chara::Actor::ClipRecord& record : chara->clips) {
    if (std::strcmp(record.name.CStr(), name) == 0) {
      chara->ReleaseClip(record);
      return;
    }
  }
}

void CommandChr::ScpChrLoadAnimeClipGroup(Thread* thread) {
  if (chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)))) {
    chara->LoadClipGroup(thread->GetArgInt(2));
  }
}

void CommandChr::ScpChrReplaceAnimeClip(Thread* thread) {
  chara::Actor* owner = thread->GetActor(ChrId::kSelf);
  if (owner == nullptr) return;
  owner->ReplaceClip(thread->GetArgInt(1), thread->GetArgString(2), thread->GetArgString(3), thread->GetArgString(4),
                     thread->GetArgString(5));
}

void CommandChr::ScpChrHasAnimeClip(Thread* thread) {
  const chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  const char* name = thread->GetArgString(2);
  bool found = chara != nullptr && chara->FindClip(name) >= 0;
  if (!found && chara != nullptr && chara->modelInstance != nullptr && chara->modelInstance->GetAnimation() != nullptr) {
    found = chara->modelInstance->GetAnimation()->FindClip(name) >= 0;
  }
  thread->SetResultInt(found ? 1 : 0);
}

}  // namespace tenvo::script
