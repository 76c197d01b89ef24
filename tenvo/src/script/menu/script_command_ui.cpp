/*
 * Gives scripts control of the game's staging UI: name visuals, calendar, cinema frame, cut-ins,
 * help, time limit, system log and the battle HUD's panels. The objects belong to the UI manager
 * or the battle HUD; a command looks its object up again on each run and keeps no pointer. What
 * lasts between runs is the thread's kCommandWait state: while it is set the command runs again,
 * and some commands use it to tell their first run from later ones. A cut-in must be created
 * before the other cut-in commands can find it by the id in argument 1.
 */
#include "script/menu/script_command_ui.h"

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/math/vrx_math.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_tips.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "ui/staging/ui_calender.h"
#include "ui/staging/ui_cutin.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_name_visual.h"
#include "ui/staging/ui_time_limit.h"

namespace tenvo::script {
namespace {

// The battle HUD, while a battle manager has one.
battle::Hud* BattleHud() {
  // Null both without a battle manager and with one that has no HUD, so callers have a single
  // check to make.
  battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? battles->hud : nullptr;
}

using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

// The bit of a key state that counts as a press; the other bits are ignored.
constexpr uint32_t kPressed = 0x1;
// These two numbers select the type that the cut-in list creates. The phone kind is opened by one
// command, the vertex sprite is built up step by step.
constexpr int32_t kCutinKindPhone = 0;
constexpr int32_t kCutinKindVertexSprite = 1;

ui::Manager* Ui() { return ui::Manager::GetInstance(); }

// The flag chooses between keyboard and pad codes; the left mouse button is asked for as a
// keyboard code. Without an input object nothing counts as pressed.
bool Pressed(int32_t code, bool keyboard) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && (input->GetKeyState(code, keyboard) & kPressed) != 0;
}

}  // namespace

// Binds slots 0 to 41. The number is what ties a slot to its handler, so changing one makes
// another command answer there.
CommandUI::CommandUI() {
  SetHandler(0, &CommandUI::ScpUINameVisualChara, 0);
  SetHandler(1, &CommandUI::ScpUINameVisualWait, 0);
  SetHandler(2, &CommandUI::ScpUINameVisualMap, 0);
  SetHandler(3, &CommandUI::ScpUICalendarOpen, 0);
  SetHandler(4, &CommandUI::ScpUICalendarWait, 0);
  SetHandler(5, &CommandUI::ScpUICinemaFrameOpen, 0);
  SetHandler(6, &CommandUI::ScpUICinemaFrameClose, 0);
  SetHandler(7, &CommandUI::ScpUINameVisualBoss, 0);
  SetHandler(8, &CommandUI::ScpUINameVisualChapter, 0);
  SetHandler(9, &CommandUI::ScpUIWaitKey, 0);
  SetHandler(10, &CommandUI::ScpUICutinPhone, 0);
  SetHandler(11, &CommandUI::ScpUICutinCreate, 0);
  SetHandler(12, &CommandUI::ScpUICutinSetVertex, 0);
  SetHandler(13, &CommandUI::ScpUICutinAddChara, 0);
  SetHandler(14, &CommandUI::ScpUICutinSetCamera, 0);
  SetHandler(15, &CommandUI::ScpUICutinOpen, 0);
  SetHandler(16, &CommandUI::ScpUICutinClose, 0);
  SetHandler(17, &CommandUI::ScpUICutinSetPos, 0);
  SetHandler(18, &CommandUI::ScpUICutinPlayMovie, 0);
  SetHandler(19, &CommandUI::ScpUIHelpOpen, 0);
  SetHandler(20, &CommandUI::ScpUIHelpClose, 0);
  SetHandler(21, &CommandUI::ScpUICutinIsOpen, 0);
  SetHandler(22, &CommandUI::ScpUICutinSetClearColor, 0);
  SetHandler(23, &CommandUI::ScpUICutinSetVertexColor, 0);
  SetHandler(24, &CommandUI::ScpUICutinSetColor, 0);
  SetHandler(25, &CommandUI::ScpUICutinSetAlpha, 0);
  SetHandler(26, &CommandUI::ScpUICutinRotate, 0);
  SetHandler(27, &CommandUI::ScpUITimeLimitOpen, 0);
  SetHandler(28, &CommandUI::ScpUITimeLimitStart, 0);
  SetHandler(29, &CommandUI::ScpUITimeLimitIsOver, 0);
  SetHandler(30, &CommandUI::ScpUITimeLimitStop, 0);
  SetHandler(31, &CommandUI::ScpUITimeLimitClose, 0);
  SetHandler(32, &CommandUI::ScpUICutinSetScreenActive, 0);
  SetHandler(33, &CommandUI::ScpUIHelpIsRead, 0);
  SetHandler(34, &CommandUI::ScpUIHelpAdd, 0);
  SetHandler(35, &CommandUI::ScpUIRealtimeHelpShow, 0);
  SetHandler(36, &CommandUI::ScpUIRealtimeHelpHide, 0);
  SetHandler(37, &CommandUI::ScpUISystemLog, 0);
  SetHandler(38, &CommandUI::ScpUIMapNameEffect, 0);
  SetHandler(39, &CommandUI::ScpUIMapNameEffectWait, 0);
  SetHandler(40, &CommandUI::ScpUICutinSetResolution, 0);
  SetHandler(41, &CommandUI::ScpUITipsShow, 0);
  // Applies to the whole group, so a newly added slot is covered as long as it lies below kCount.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

// Meant to be called on each run with the current answer: while busy the state stays set and the
// command is run again, and the first run that is not busy clears it. Clearing a state that was
// not set does no harm.
void CommandUI::WaitWhile(Thread* thread, bool busy) {
  if (busy) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

// The kind is checked before the downcast, so a phone cut-in gives null just like an unknown id.
// The vertex commands then do nothing, and they rely on this instead of checking the kind
// themselves.
ui::CutinVertexSprite* CommandUI::VertexCutin(const Thread* thread) {
  const ui::Manager* gameUi = Ui();
  ui::Cutin* cutin = gameUi != nullptr ? gameUi->cutins.Find(thread->GetArgInt(1)) : nullptr;
  return cutin != nullptr && cutin->IsVertexSprite() ? static_cast<ui::CutinVertexSprite*>(cutin) : nullptr;
}

// Callers use the returned pointer only to see whether the row exists; what they need is the read
// flag. That is written on a match only, so it must not be used after a null result. A miss is
// logged.
const void* CommandUI::FindHelpRow(int32_t helpId, uint16_t* flag) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::HelpTable* help = tables != nullptr ? tables->GetHelpTable() : nullptr;
  const uint32_t rows = help != nullptr ? help->GetSlotRowCount(datatable::HelpTable::kHelpTitle) : 0;
  for (uint32_t i = 0; i < rows; ++i) {
    const auto& row = help->SlotRow<datatable::HelpTitle>(datatable::HelpTable::kHelpTitle, i);
    // The id is narrowed to 16 bits to compare it with the row's id.
    if (row.id == static_cast<uint16_t>(helpId)) {
      *flag = row.readFlag;
      return &row;
    }
  }
  VRX_LOG(3, kMessageNoHelp, helpId);
  return nullptr;
}

// Name visuals.

void CommandUI::OpenNameVisual(int32_t id, const char* image, float x, float y, int32_t style, float time,
                               int32_t kind) {
  ui::Manager* gameUi = Ui();
  if (gameUi == nullptr) return;
  // No visual, no start: when the manager gives back null the command ends quietly.
  if (ui::NameVisual* visual = gameUi->CreateNameVisual(id)) visual->Start(id, image, x, y, style, time, kind);
}

void CommandUI::ScpUINameVisualChara(Thread* thread) {
  // Only the character visual takes a position from the script, in arguments 3 and 4; this moves
  // its style to 5 and its time to 6.
  OpenNameVisual(thread->GetArgInt(1), thread->GetArgString(2), thread->GetArgFloat(3), thread->GetArgFloat(4),
                 thread->GetArgInt(5), thread->GetArgFloat(6), ui::NameVisual::kChara);
}

void CommandUI::ScpUINameVisualMap(Thread* thread) {
  // Map and boss visuals pass 0, 0 as position, so style and time stand in arguments 3 and 4.
  OpenNameVisual(thread->GetArgInt(1), thread->GetArgString(2), 0.0f, 0.0f, thread->GetArgInt(3),
                 thread->GetArgFloat(4), ui::NameVisual::kMap);
}

void CommandUI::ScpUINameVisualBoss(Thread* thread) {
  OpenNameVisual(thread->GetArgInt(1), thread->GetArgString(2), 0.0f, 0.0f, thread->GetArgInt(3),
                 thread->GetArgFloat(4), ui::NameVisual::kBoss);
}

void CommandUI::ScpUINameVisualChapter(Thread* thread) {
  // A chapter visual has no style argument either: style is fixed to 0 and the time is argument 3.
  OpenNameVisual(thread->GetArgInt(1), thread->GetArgString(2), 0.0f, 0.0f, 0, thread->GetArgFloat(3),
                 ui::NameVisual::kChapter);
}

void CommandUI::ScpUINameVisualWait(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  // Waits for the visual to disappear from the manager, not for a state of it. An id that was
  // never started does not wait.
  WaitWhile(thread, gameUi != nullptr && gameUi->FindNameVisual(thread->GetArgInt(1)) != nullptr);
}

// The calendar and the cinema frame.

void CommandUI::ScpUICalendarOpen(Thread* thread) {
  ui::Manager* gameUi = Ui();
  if (gameUi == nullptr) return;
  // Remembered because only a calendar made by this call may be deleted below; one that was
  // already running stays even if it refuses to open.
  const bool created = gameUi->calender == nullptr;
  if (created) gameUi->calender = new ui::Calender;
  const bool opened =
      gameUi->calender->Open(thread->GetArgInt(1), thread->GetArgInt(2), thread->GetArgInt(3), thread->GetArgInt(4),
                             thread->GetArgInt(5), thread->GetArgInt(6), thread->GetArgInt(7), thread->GetArgInt(8),
                             thread->GetArgInt(9));
  // A calendar that never started would never close, and the wait on it would never end.
  if (!opened && created) {
    delete gameUi->calender;
    // The pointer must go back to null along with the object, since ScpUICalendarWait tests
    // nothing else.
    gameUi->calender = nullptr;
  }
}

void CommandUI::ScpUICalendarWait(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  WaitWhile(thread, gameUi != nullptr && gameUi->calender != nullptr);
}

void CommandUI::ScpUICinemaFrameOpen(Thread*) {
  if (ui::Manager* gameUi = Ui()) gameUi->OpenCinemaFrame();
}

void CommandUI::ScpUICinemaFrameClose(Thread*) {
  if (ui::Manager* gameUi = Ui()) gameUi->CloseCinemaFrame();
}

// A pause until a key.

void CommandUI::ScpUIWaitKey(Thread* thread) {
  ui::Manager* gameUi = Ui();
  const bool showIcon = thread->GetArgInt(3) != 0;
  // The first run only shows the icon and starts waiting. Keys are not looked at until the next
  // run, so the press that led here does not end the pause in the same run.
  if (!IsWaiting(thread)) {
    if (showIcon && gameUi != nullptr) {
      float x = 0.0f;
      float y = 0.0f;
      // Scripts give the icon's place in design coordinates; the icon is placed in window
      // coordinates.
      ui::DesignToWindow(thread->GetArgFloat(1), thread->GetArgFloat(2), &x, &y);
      gameUi->ShowCloseIcon(x, y, thread->GetArgString(5));
    }
    thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  bool key = false;
  // Once one code has been found pressed, the rest are no longer asked.
  for (int32_t code : kWaitKeys) key = key || Pressed(code, true);
  for (int32_t code : kWaitPadCodes) key = key || Pressed(code, false);
  const vrx::ui::Manager* frameworkUi = vrx::ui::Manager::GetInstance();
  // While a mouse item is visible under the dispatcher, a left click is meant for that item and
  // must not end the pause.
  const bool overMouseItem = frameworkUi != nullptr && frameworkUi->mouseDispatcher != nullptr &&
                             frameworkUi->mouseDispatcher->mouseItemVisible;
  if (!overMouseItem) key = key || Pressed(kLeftMouseButton, true);
  // Leaves the wait state set, so the keys are asked again on the next run.
  if (!key) return;
  // The arguments are read anew on each run, so argument 3 still tells whether this pause had put
  // up an icon.
  if (showIcon && gameUi != nullptr) gameUi->HideCloseIcon();
  // Sound id 0 means no sound.
  if (const int32_t se = thread->GetArgInt(4); se != 0) {
    if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(se);
  }
  thread->ClearRunState(ThreadState::kCommandWait);
}

// Cut-ins.

void CommandUI::ScpUICutinPhone(Thread* thread) {
  ui::Manager* gameUi = Ui();
  const int32_t id = thread->GetArgInt(1);
  // Later runs only watch the cut-in. Going on to the code below would try to create the same id
  // again.
  if (IsWaiting(thread)) {
    const ui::Cutin* cutin = gameUi != nullptr ? gameUi->cutins.Find(id) : nullptr;
    WaitWhile(thread, cutin != nullptr && cutin->IsActive());
    return;
  }
  if (gameUi == nullptr) return;
  uint32_t charas[ui::CutinPhone::kMaxCharas] = {};
  uint32_t count = 0;
  // Collects up to three characters without gaps: 7, 0xFFFF, 9 gives {7, 9} with a count of 2. The
  // array has kMaxCharas entries, so reading more arguments needs that limit to allow it.
  for (uint32_t k = 4; k <= 6; ++k) {
    const uint32_t chrId = static_cast<uint32_t>(thread->GetArgInt(k));
    if (chrId != ChrId::kNull) charas[count++] = chrId;
  }
  // When the creation is refused, the message is logged and the script goes on without waiting,
  // leaving the existing cut-in alone.
  if (!gameUi->cutins.Create(id, kCutinKindPhone, 0, -1)) {
    VRX_LOG(3, kMessageCutinInUse);
    return;
  }
  ui::Cutin* cutin = gameUi->cutins.Find(id);
  // Guards the cast below, which is valid for the phone kind only.
  if (cutin == nullptr || cutin->IsVertexSprite()) return;
  auto* phone = static_cast<ui::CutinPhone*>(cutin);
  phone->monotone = thread->GetArgInt(3) != 0;
  for (uint32_t i = 0; i < count; ++i) phone->charas[i] = charas[i];
  // Characters, count and scale are filled in before Open, so the phone opens with its full cast.
  phone->charaCount = count;
  phone->scale = thread->GetArgFloat(2);
  phone->Open(0.0f);
  // Set only after a successful opening; the earlier returns end the command at once.
  thread->AddRunState(ThreadState::kCommandWait);
}

void CommandUI::ScpUICutinCreate(Thread* thread) {
  if (ui::Manager* gameUi = Ui()) {
    const bool made =
        gameUi->cutins.Create(thread->GetArgInt(1), kCutinKindVertexSprite, thread->GetArgInt(2), thread->GetArgInt(3));
    // 1 when the cut-in was made, 0 when the list refused it. Without a UI manager no result is
    // written.
    thread->SetResultInt(made ? 1 : 0);
  }
}

void CommandUI::ScpUICutinSetVertex(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  // A negative corner becomes a large unsigned number and fails the same range check as one that
  // is too high.
  const uint32_t corner = static_cast<uint32_t>(thread->GetArgInt(2));
  if (cutin == nullptr || corner >= ui::CutinVertexSprite::kCornerCount) return;
  float x = 0.0f;
  float y = 0.0f;
  // Corners are given in design coordinates and converted here, unlike the position in
  // ScpUICutinSetPos, which is passed on unchanged.
  ui::DesignToWindow(thread->GetArgFloat(3), thread->GetArgFloat(4), &x, &y);
  cutin->corners[corner].Start(vmath::Vector3(x, y, 0.0f), thread->GetArgFloat(5), thread->GetArgInt(6));
  // The corner data alone does not change the mesh; this mark asks for it to be built again. The
  // corner colour command sets it for the same reason.
  cutin->meshDirty = true;
}

void CommandUI::ScpUICutinSetVertexColor(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  const uint32_t corner = static_cast<uint32_t>(thread->GetArgInt(2));
  if (cutin == nullptr || corner >= ui::CutinVertexSprite::kCornerCount) return;
  // The colour is stored directly and applies at once, while a corner's position is handed to
  // Start with arguments 5 and 6.
  cutin->cornerColors[corner] = vmath::Vector4(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5),
                                               thread->GetArgFloat(6));
  cutin->meshDirty = true;
}

void CommandUI::ScpUICutinAddChara(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance();
  chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(2)));
  // A cut-in shows the chara itself (actor mode): its popup-face double is left alone.
  if (cutin != nullptr && renderer != nullptr && actor != nullptr) renderer->AddChara(static_cast<uint32_t>(cutin->screen), actor);
}

void CommandUI::ScpUICutinSetCamera(Thread* thread) {
  ui::Manager* gameUi = Ui();
  chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(2)));
  if (gameUi == nullptr || actor == nullptr) return;
  const vmath::Vector3 offset(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  // Scripts give angles in degrees and the camera takes radians: 90 becomes about 1.571.
  const vmath::Vector3 rotation(thread->GetArgFloat(6) * vrx::kDegreesToRadians,
                                thread->GetArgFloat(7) * vrx::kDegreesToRadians,
                                thread->GetArgFloat(8) * vrx::kDegreesToRadians);
  // Goes through the list by id, so the kind of the cut-in is not checked here.
  gameUi->cutins.SetCamera(thread->GetArgInt(1), actor, offset, rotation, thread->GetArgFloat(9));
}

void CommandUI::ScpUICutinOpen(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  // Works for both kinds of cut-in, because Open is called on the common base; an unknown id is
  // ignored.
  if (ui::Cutin* cutin = gameUi != nullptr ? gameUi->cutins.Find(thread->GetArgInt(1)) : nullptr) {
    cutin->Open(thread->GetArgFloat(2));
  }
}

void CommandUI::ScpUICutinClose(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  if (ui::Cutin* cutin = gameUi != nullptr ? gameUi->cutins.Find(thread->GetArgInt(1)) : nullptr) {
    cutin->Close(thread->GetArgFloat(2));
  }
}

void CommandUI::ScpUICutinIsOpen(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  const ui::Cutin* cutin = gameUi != nullptr ? gameUi->cutins.Find(thread->GetArgInt(1)) : nullptr;
  // An id that is not found answers 0, the same as a cut-in that is no longer active.
  thread->SetResultInt(cutin != nullptr && cutin->IsActive() ? 1 : 0);
}

void CommandUI::ScpUICutinSetPos(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  // A cut-in can exist without its layout; until it has one, the commands that move, colour, fade
  // or turn the root have no effect.
  if (cutin != nullptr && cutin->layout != nullptr) {
    cutin->layout->root->translation.Start(vmath::Vector3(thread->GetArgFloat(2), thread->GetArgFloat(3), 1.0f),
                                           thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandUI::ScpUICutinPlayMovie(Thread* thread) {
  if (ui::CutinVertexSprite* cutin = VertexCutin(thread)) cutin->PlayMovie(thread->GetArgString(2));
}

void CommandUI::ScpUICutinSetClearColor(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance();
  if (cutin == nullptr || renderer == nullptr) return;
  // Argument 5 works the other way round from an alpha: 0 clears with alpha 1, any other value
  // with alpha 0.
  const float rgba[4] = {thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4),
                         thread->GetArgInt(5) == 0 ? 1.0f : 0.0f};
  renderer->SetClearColor(static_cast<uint32_t>(cutin->screen), rgba);
}

void CommandUI::ScpUICutinSetColor(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  if (cutin != nullptr && cutin->layout != nullptr) {
    // Argument 6 is read as a float and cut to an integer, so 2.9 counts as 2; the position and
    // rotation commands read theirs as an integer.
    cutin->layout->root->color.Start(vmath::Vector3(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4)),
                       thread->GetArgFloat(5), static_cast<int32_t>(thread->GetArgFloat(6)));
  }
}

void CommandUI::ScpUICutinSetAlpha(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  if (cutin != nullptr && cutin->layout != nullptr) {
    cutin->layout->root->alpha.Start(thread->GetArgFloat(2), thread->GetArgFloat(3), static_cast<int32_t>(thread->GetArgFloat(4)));
  }
}

void CommandUI::ScpUICutinRotate(Thread* thread) {
  ui::CutinVertexSprite* cutin = VertexCutin(thread);
  if (cutin != nullptr && cutin->layout != nullptr) {
    // Degrees from the script, turned into a rotation about the Z axis, that is within the screen
    // plane.
    const float angle = thread->GetArgFloat(2) * vrx::kDegreesToRadians;
    cutin->layout->root->rotation.Start(vmath::Quat::RotationZ(angle), thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

void CommandUI::ScpUICutinSetScreenActive(Thread* thread) {
  // The script says active, the cut-in takes paused, so the value is turned round: 0 pauses,
  // anything else lets it run.
  if (ui::CutinVertexSprite* cutin = VertexCutin(thread)) cutin->SetPaused(thread->GetArgInt(2) == 0);
}

void CommandUI::ScpUICutinSetResolution(Thread* thread) {
  if (ui::CutinVertexSprite* cutin = VertexCutin(thread)) {
    cutin->SetResolutionScale(thread->GetArgFloat(2), thread->GetArgFloat(3));
  }
}

// Help.

void CommandUI::ScpUIHelpOpen(Thread* thread) {
  ui::Manager* gameUi = Ui();
  if (gameUi == nullptr) return;
  // Must come before the opening code, or each run of the waiting command would open the window
  // again. The wait ends when the manager's pointer is null, which happens outside this command.
  if (IsWaiting(thread)) {
    WaitWhile(thread, gameUi->helpWindow != nullptr);
    return;
  }
  // As with the calendar, only a window made by this call is deleted when Open fails; an older one
  // stays, and the script does not wait for it.
  const bool made = gameUi->helpWindow == nullptr;
  if (made) gameUi->helpWindow = new ui::HelpWindow;
  if (gameUi->helpWindow->Open(static_cast<uint32_t>(thread->GetArgInt(1)), thread->GetArgInt(2) != 0,
                               thread->GetArgFloat(3), thread->GetArgFloat(4), false, false)) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else if (made) {
    // A window made for an entry that does not exist would never close.
    delete gameUi->helpWindow;
    gameUi->helpWindow = nullptr;
  }
}

void CommandUI::ScpUIHelpClose(Thread* thread) {
  ui::Manager* gameUi = Ui();
  if (gameUi == nullptr) return;
  if (!IsWaiting(thread) && gameUi->helpWindow != nullptr) {
    // The window is only asked to close; it is not deleted here. The script then waits until the
    // manager no longer holds it.
    gameUi->helpWindow->RequestClose();
    thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  // Reached in two cases: on later runs, which wait while the window exists, and on a first run
  // without a window, which ends at once.
  WaitWhile(thread, IsWaiting(thread) && gameUi->helpWindow != nullptr);
}

void CommandUI::ScpUIHelpIsRead(Thread* thread) {
  uint16_t flag = 0;
  const Manager* scripts = Manager::GetInstance();
  // The order of the conditions matters, since FindHelpRow fills the flag that GetScenarioFlag
  // reads. An unknown entry answers 0.
  const bool read = FindHelpRow(thread->GetArgInt(1), &flag) != nullptr && scripts != nullptr &&
                    scripts->GetScenarioFlag(flag);
  thread->SetResultInt(read ? 1 : 0);
}

void CommandUI::ScpUIHelpAdd(Thread* thread) {
  const int32_t helpId = thread->GetArgInt(1);
  uint16_t flag = 0;
  Manager* scripts = Manager::GetInstance();
  // An entry whose flag is already set ends here, so adding it twice gives no second line in the
  // system log.
  if (FindHelpRow(helpId, &flag) == nullptr || scripts == nullptr || scripts->GetScenarioFlag(flag)) return;
  scripts->SetScenarioFlag(flag);
  ui::Manager* gameUi = Ui();
  // The flag above is set in any case; argument 2 decides only whether the player is told.
  if (thread->GetArgInt(2) != 0 && gameUi != nullptr) gameUi->GetSystemLog()->PushHelp(helpId);
}

// The battle HUD's panels.

void CommandUI::ScpUIRealtimeHelpShow(Thread* thread) {
  battle::Hud* hud = BattleHud();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::HelpTable* help = tables != nullptr ? tables->GetHelpTable() : nullptr;
  const datatable::RealTimeHelpTableData* row =
      hud != nullptr && help != nullptr ? help->FindRealTimeHelp(thread->GetArgInt(1)) : nullptr;
  // The help rows hold no display time: a script's help stays until it is hidden.
  if (row != nullptr) hud->ShowRealtimeHelp(row->text, row->shownFlag);
  // A row is looked up only when there is a HUD, so 1 means that the help was handed to it and 0
  // that either the HUD or the row was missing.
  thread->SetResultInt(row != nullptr ? 1 : 0);
}

void CommandUI::ScpUIRealtimeHelpHide(Thread*) {
  if (battle::Hud* hud = BattleHud()) hud->HideRealtimeHelp();
}

void CommandUI::ScpUITipsShow(Thread* thread) {
  battle::Hud* hud = BattleHud();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TipsTable* tips = tables != nullptr ? tables->GetTipsTable() : nullptr;
  if (hud == nullptr || tips == nullptr) return;
  // Narrowed to 16 bits like the help id, to match the rows.
  const auto id = static_cast<uint16_t>(thread->GetArgInt(1));
  for (uint32_t i = 0; i < tips->GetCount(); ++i) {
    if (tips->Row(i).id != id) continue;
    const datatable::TipsTableData& tip = tips->Row(i);
    // Unlike the real-time help, a tip gets a time from the script in argument 2. The search ends
    // with the first row of the id.
    hud->ShowTimedTips(tip.title, tip.text, tip.gameFlag, thread->GetArgFloat(2));
    return;
  }
}

// The time limit.

void CommandUI::ScpUITimeLimitOpen(Thread* thread) {
  ui::Manager* gameUi = Ui();
  if (gameUi == nullptr) return;
  // Made on the first run only; the runs that follow while it loads find it again, and an existing
  // controller is reused.
  if (gameUi->timeLimit == nullptr) gameUi->timeLimit = new ui::TimeLimitController;
  WaitWhile(thread, gameUi->timeLimit->IsLoading());
}

void CommandUI::ScpUITimeLimitStart(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  // Starting needs a controller from ScpUITimeLimitOpen, which should be waited out first as it
  // covers the loading.
  if (gameUi == nullptr || gameUi->timeLimit == nullptr) return;
  gameUi->timeLimit->Start(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3),
                           thread->GetArgFloat(4));
}

void CommandUI::ScpUITimeLimitIsOver(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  const ui::TimeLimitController* limit = gameUi != nullptr ? gameUi->timeLimit : nullptr;
  // Without a controller the answer is 1, so a script that loops until the time is up does not
  // loop forever.
  thread->SetResultInt(limit == nullptr || limit->IsTimeUp() ? 1 : 0);
}

void CommandUI::ScpUITimeLimitStop(Thread*) {
  const ui::Manager* gameUi = Ui();
  // Only pauses the count; the controller stays and can still be asked or closed.
  if (gameUi != nullptr && gameUi->timeLimit != nullptr) gameUi->timeLimit->Pause();
}

void CommandUI::ScpUITimeLimitClose(Thread*) {
  const ui::Manager* gameUi = Ui();
  // The manager's pointer is not cleared here, so right after this call the controller may still
  // be found by the other time-limit commands.
  if (gameUi != nullptr && gameUi->timeLimit != nullptr) gameUi->timeLimit->Close();
}

// The system log and the map-name effect.

void CommandUI::ScpUISystemLog(Thread* thread) {
  if (ui::Manager* gameUi = Ui()) gameUi->GetSystemLog()->PushText(thread->GetArgString(1));
}

void CommandUI::ScpUIMapNameEffect(Thread* thread) {
  if (ui::Manager* gameUi = Ui()) {
    gameUi->ShowMapNameEffect(thread->GetArgString(1), thread->GetArgFloat(2), thread->GetArgFloat(3),
                              thread->GetArgFloat(4));
  }
}

void CommandUI::ScpUIMapNameEffectWait(Thread* thread) {
  const ui::Manager* gameUi = Ui();
  // As with the calendar, the existence of the object is the condition: the wait ends once the
  // manager's pointer is null.
  WaitWhile(thread, gameUi != nullptr && gameUi->mapNameEffect != nullptr);
}

}  // namespace tenvo::script
