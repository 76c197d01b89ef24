/*
 * Keeps the state, speaker and voice that the text windows share. Open takes the speaker and
 * starts opening, Update moves opening to showing and closing to closed one step per call, and
 * Close and Reset both end the voices through StopVoices.
 */
#include "ui/message/ui_message.h"

#include "chara/actor/chara_actor.h"
#include "sound/sound_manager.h"

namespace tenvo::ui {
namespace {

constexpr float kVoiceFade = 0.1f;

}  // namespace

// ---- MessageBase ----

MessageBase::~MessageBase() {
  if (const sound::Manager* sounds = sound::Manager::GetInstance()) sounds->StopVoice(voiceHandle_, kVoiceFade);
}

void MessageBase::SetSpeaker(const chara::Actor* speaker) {
  speakerId_ = speaker != nullptr ? speaker->chrId : kNoSpeaker;
  speakerName_ = speaker != nullptr ? speaker->GetDisplayName() : "";
  textColor_ = speaker != nullptr ? speaker->messageColor : 0;
}

void MessageBase::Open(const chara::Actor* speaker) {
  SetSpeaker(speaker);
  state_ = WindowState::kOpening;
}

void MessageBase::StopVoices() {
  const sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  sounds->StopVoice(voiceHandle_, kVoiceFade);
  voiceHandle_ = -1;
  // PlayVoice files the window's voice under kNoSpeaker, so that id is skipped here; stopping it
  // could cut voices that belong to other windows.
  if (speakerId_ != kNoSpeaker) sounds->StopVoicesOf(speakerId_, kVoiceFade);
}

void MessageBase::Close() {
  if (!IsOpen()) return;
  state_ = WindowState::kClosing;
  StopVoices();
}

void MessageBase::Reset() {
  // Unlike Close, this also acts on a closing window; an idle one stays idle instead of becoming
  // closed.
  if (!IsActive()) return;
  state_ = WindowState::kClosed;
  StopVoices();
}

void MessageBase::PlayVoice(int32_t voiceId) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  if (sounds->IsPlaying(voiceHandle_)) sounds->StopVoice(voiceHandle_, kVoiceFade);
  voiceHandle_ = sounds->PlayVoice(voiceId, static_cast<uint16_t>(kNoSpeaker));
}

void MessageBase::Update(float) {
  if (state_ == WindowState::kOpening) {
    state_ = WindowState::kShowing;
  } else if (state_ == WindowState::kClosing) {
    state_ = WindowState::kClosed;
  }
}

}  // namespace tenvo::ui
