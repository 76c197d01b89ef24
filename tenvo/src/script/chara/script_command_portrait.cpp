/*
 * Passes the arguments of portrait script commands on to the game UI's portrait manager. The
 * constructor binds the handlers to their entry numbers, and each handler first calls Portraits,
 * which checks the id and fetches the manager in one step. A null from it ends the command without
 * a message to the script. Nothing is stored here between calls, so pictures, layouts and clips
 * live entirely in the manager. ScpPortraitWaitClip is the one handler that changes the thread's
 * run state; the rest make their call and return.
 */
#include "script/chara/script_command_portrait.h"

#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_portrait_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

// Argument 1 is the id in all of these commands. The cast to unsigned turns a negative id into a
// huge one (-1 becomes 4294967295), so the single upper bound in Portraits rejects it too.
uint32_t Id(const Thread* thread) { return static_cast<uint32_t>(thread->GetArgInt(1)); }

}  // namespace

// Entries 0 to 13 fill the 14 slots the class passes to its base in the header.
CommandPortrait::CommandPortrait() {
  SetHandler(0, &CommandPortrait::ScpPortraitAdd, CommandFlag::kAsync);
  SetHandler(1, &CommandPortrait::ScpPortraitRemove, CommandFlag::kNormal);
  SetHandler(2, &CommandPortrait::ScpPortraitShow, CommandFlag::kNormal);
  SetHandler(3, &CommandPortrait::ScpPortraitHide, CommandFlag::kNormal);
  SetHandler(4, &CommandPortrait::ScpPortraitSetColor, CommandFlag::kNormal);
  SetHandler(5, &CommandPortrait::ScpPortraitSetAlpha, CommandFlag::kNormal);
  SetHandler(6, &CommandPortrait::ScpPortraitBringToFront, CommandFlag::kNormal);
  SetHandler(7, &CommandPortrait::ScpPortraitMove, CommandFlag::kNormal);
  SetHandler(8, &CommandPortrait::ScpPortraitScale, CommandFlag::kNormal);
  SetHandler(9, &CommandPortrait::ScpPortraitAddLayout, CommandFlag::kAsync);
  SetHandler(10, &CommandPortrait::ScpPortraitRemoveLayout, CommandFlag::kNormal);
  SetHandler(11, &CommandPortrait::ScpPortraitPlayClip, CommandFlag::kNormal);
  SetHandler(12, &CommandPortrait::ScpPortraitWaitClip, CommandFlag::kNormal);
  SetHandler(13, &CommandPortrait::ScpPortraitSetTopLayer, CommandFlag::kNormal);
}

// Id 31 passes and 32 gives null. The manager is fetched afresh for each command, and its pointer
// is returned as the UI gives it, so callers must test the result before use.
ui::PortraitManager* CommandPortrait::Portraits(const Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  return Id(thread) <= kMaxId && gameUi != nullptr ? gameUi->GetPortraitManager() : nullptr;
}

void CommandPortrait::ScpPortraitAdd(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) {
    portraits->Add(Id(thread), thread->GetArgString(2), thread->GetArgFloat(3), thread->GetArgFloat(4),
                   thread->GetArgFloat(5), thread->GetArgFloat(6), static_cast<uint32_t>(thread->GetArgInt(7)));
  }
}

void CommandPortrait::ScpPortraitRemove(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) portraits->Remove(Id(thread));
}

void CommandPortrait::ScpPortraitShow(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) portraits->Show(Id(thread));
}

void CommandPortrait::ScpPortraitHide(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) portraits->Hide(Id(thread));
}

void CommandPortrait::ScpPortraitSetColor(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) {
    // Arguments 2 to 4 become the three parts of one vector; 5 and 6 follow it unchanged.
    portraits->SetColor(Id(thread),
                        vmath::Vector3(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4)),
                        thread->GetArgFloat(5), thread->GetArgInt(6));
  }
}

void CommandPortrait::ScpPortraitSetAlpha(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) {
    portraits->SetAlpha(Id(thread), thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

void CommandPortrait::ScpPortraitBringToFront(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) portraits->BringToFront(Id(thread));
}

void CommandPortrait::ScpPortraitMove(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) {
    portraits->Move(Id(thread), thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4),
                    thread->GetArgInt(5));
  }
}

void CommandPortrait::ScpPortraitScale(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) {
    portraits->Scale(Id(thread), thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4),
                     thread->GetArgInt(5));
  }
}

void CommandPortrait::ScpPortraitAddLayout(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) portraits->AddLayout(Id(thread), thread->GetArgString(2));
}

void CommandPortrait::ScpPortraitRemoveLayout(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) portraits->RemoveLayout(Id(thread));
}

// Layout clips are addressed by id and clip name together, so a script that wants to wait for this
// clip must give ScpPortraitWaitClip the same pair.
void CommandPortrait::ScpPortraitPlayClip(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) {
    portraits->PlayLayoutClip(Id(thread), thread->GetArgString(2), thread->GetArgFloat(3));
  }
}

// Sets the wait while the clip plays and clears it otherwise, so it is meant to run again until
// the clip has ended.
void CommandPortrait::ScpPortraitWaitClip(Thread* thread) {
  ui::PortraitManager* portraits = Portraits(thread);
  if (portraits != nullptr && portraits->IsLayoutClipPlaying(Id(thread), thread->GetArgString(2))) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    // Also reached with a bad id or no manager, so neither can leave the script waiting for a clip
    // that will not play.
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void CommandPortrait::ScpPortraitSetTopLayer(Thread* thread) {
  if (ui::PortraitManager* portraits = Portraits(thread)) {
    // Only the exact value 1 picks the top layer; 0, 2 or -1 all put the portrait on layer 0.
    portraits->SetRenderLayer(Id(thread),
                              thread->GetArgInt(2) == 1 ? ui::PortraitManager::kTopRenderLayer : 0);
  }
}

}  // namespace tenvo::script
