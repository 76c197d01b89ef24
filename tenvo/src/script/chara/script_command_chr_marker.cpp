// The character group's footstep triggers, which sound a chara's steps on frames of its slot
// clips, and its overhead markers, which scripts open and wait out.
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::script {
namespace {

// Whether the UI shows a marker of the chr id that has not finished: one opening, shown or still
// closing.
bool MarkerBusy(uint32_t chrId) {
  const ui::Manager* ui = ui::Manager::GetInstance();
  if (ui == nullptr) return false;
  for (const ui::CharaIcon* icon : ui->GetCharaIcons()) {
    if (icon->chrId == chrId && icon->state != ui::CharaIcon::kStateNone && !icon->IsClosed()) return true;
  }
  return false;
}

}  // namespace

void CommandChr::SetMarkerHandlers() {
  Bind(kAddFootstep, &CommandChr::ScpChrAddFootstep);
  Bind(kClearFootsteps, &CommandChr::ScpChrClearFootsteps);
  Bind(kShowMarker, &CommandChr::ScpChrShowMarker);
  Bind(kWaitMarkers, &CommandChr::ScpChrWaitMarkers);
}

void CommandChr::ScpChrAddFootstep(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    chara->AddAnimationEvent(static_cast<float>(thread->GetArgInt(2)), static_cast<uint32_t>(thread->GetArgInt(3)),
                             thread->GetArgString(4), thread->GetArgInt(6), static_cast<uint32_t>(thread->GetArgInt(5)));
  }
}

void CommandChr::ScpChrClearFootsteps(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) chara->animationEvents.Clear();
}

void CommandChr::ScpChrShowMarker(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 2);
  if (chara == nullptr) return;
  const vmath::Vector3 offset(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  chara->ShowMarker(thread->GetArgInt(1), offset, thread->GetArgFloat(6),
                    thread->GetArgInt(7) & ~ui::CharaIcon::kFlagSecondary);
}

void CommandChr::ScpChrWaitMarkers(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara != nullptr && MarkerBusy(chara->chrId)) {
    SetWaiting(thread, true);
    return;
  }
  if (chara != nullptr) chara->HideMarkers();
  SetWaiting(thread, false);
}

}  // namespace tenvo::script
