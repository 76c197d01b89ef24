/*
 * Connects script threads to the active-voice manager. Each handler fetches the manager anew and
 * tests it before use, so the commands can run when there is none. Requests and queries leave 1 or
 * 0 as the thread's result, while the wait works through the thread's run state instead. Waiting
 * and asking whether a voice is active rest on the same slot lookup by voice id, so the two agree.
 */
#include "script/chara/script_command_voice.h"

#include "activevoice/activevoice_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;

int32_t Bool(bool value) { return value ? 1 : 0; }

}  // namespace

CommandAVoice::CommandAVoice() {
  using vrx::script::command::CommandFlag;
  SetHandler(0, &CommandAVoice::ScpAVoiceRequest, CommandFlag::kNormal);
  SetHandler(1, &CommandAVoice::ScpAVoiceWait, CommandFlag::kNormal);
  SetHandler(2, &CommandAVoice::ScpAVoiceRequestByTrigger, CommandFlag::kNormal);
  SetHandler(3, &CommandAVoice::ScpAVoiceAdvance, CommandFlag::kNormal);
  SetHandler(4, &CommandAVoice::ScpAVoiceIsActive, CommandFlag::kNormal);
  SetHandler(5, &CommandAVoice::ScpAVoiceIsCharaActive, CommandFlag::kNormal);
}

void CommandAVoice::ScpAVoiceRequest(Thread* thread) {
  activevoice::Manager* voices = activevoice::Manager::GetInstance();
  thread->SetResultInt(Bool(voices != nullptr && voices->Request(thread->GetArgInt(1), true)));
}

// Waits as long as a slot holds the voice id. An id that was never requested, or whose request was
// refused, has no slot and lets the script go on at once.
void CommandAVoice::ScpAVoiceWait(Thread* thread) {
  const activevoice::Manager* voices = activevoice::Manager::GetInstance();
  if (voices != nullptr && voices->FindSlot(thread->GetArgInt(1)) != nullptr) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void CommandAVoice::ScpAVoiceRequestByTrigger(Thread* thread) {
  activevoice::Manager* voices = activevoice::Manager::GetInstance();
  const auto trigger = static_cast<uint32_t>(thread->GetArgInt(1));
  const auto flags = static_cast<uint32_t>(thread->GetArgInt(2));
  // The null test comes first, so a missing manager gives 0 without a call through the pointer.
  thread->SetResultInt(Bool(voices != nullptr && voices->RequestByTrigger(trigger, flags)));
}

// Takes no arguments: it acts on all requests, not on one voice id.
void CommandAVoice::ScpAVoiceAdvance(Thread*) {
  if (activevoice::Manager* voices = activevoice::Manager::GetInstance()) voices->EndAllRequests(true);
}

void CommandAVoice::ScpAVoiceIsActive(Thread* thread) {
  const activevoice::Manager* voices = activevoice::Manager::GetInstance();
  thread->SetResultInt(Bool(voices != nullptr && voices->FindSlot(thread->GetArgInt(1)) != nullptr));
}

void CommandAVoice::ScpAVoiceIsCharaActive(Thread* thread) {
  const activevoice::Manager* voices = activevoice::Manager::GetInstance();
  thread->SetResultInt(Bool(voices != nullptr && voices->IsCharaActive(static_cast<uint32_t>(thread->GetArgInt(1)))));
}

}  // namespace tenvo::script
