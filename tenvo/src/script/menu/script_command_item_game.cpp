/*
 * Lets scripts change numbered global works and drive a few game-wide switches. A work command
 * checks the number, writes the tagged value through the script manager and then has the
 * achievement manager check that work. The other commands forward one argument or a fixed request
 * to the field map, the fast-forward indicator or a pause callback, and do nothing when the target
 * is absent. Entries 3, 11 and 12 are bound by a separate registration function, called from the
 * constructor.
 */
#include "script/menu/script_command_item_game.h"

#include "achievement/achievement_manager.h"
#include "core/script/script_value.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_tips.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/menu/script_command_game_menu.h"
#include "script/manager/script_manager.h"
#include "ui/staging/ui_speed_up_indicator.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::Value;
using vrx::script::command::CommandFlag;

// Both ends are included: 50 and 180 pass, 49 and 181 do not. Negative numbers fail here too,
// which must happen before the callers cast the number to unsigned.
bool IsWorkArgument(int32_t work) { return work >= CommandGame::kFirstWork && work <= CommandGame::kLastWork; }

// Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. A value that is neither int nor float
// counts as 0.
int32_t IntegerOf(Value value) {
  if (value.IsInt()) return value.GetInt();
  if (value.IsFloat()) return static_cast<int32_t>(value.GetFloat());
  return 0;
}

// The application holds the address of the indicator pointer, so either level can be null. Reading
// through it on every call picks up an indicator created or replaced later.
SpeedUpIndicator* Indicator() {
  const Manager* scripts = Manager::GetInstance();
  return scripts != nullptr && scripts->application.speedUpIndicator != nullptr ? *scripts->application.speedUpIndicator
                                                                                : nullptr;
}

void CheckUnlocks(int32_t work) {
  if (achievement::Manager* achievements = achievement::Manager::GetInstance()) achievements->CheckUnlocks(work, 0);
}

}  // namespace

// Takes any index, without the 50 to 180 limit of the work commands; the title key, work 13, is
// read this way.
int32_t GlobalWorkInt(uint32_t index) {
  const Manager* scripts = Manager::GetInstance();
  return scripts != nullptr ? IntegerOf(Value(scripts->GetGlobalWork(index))) : 0;
}

CommandGame::CommandGame() {
  SetHandler(0, &CommandGame::ScpGameAddWork, 0);
  SetHandler(1, &CommandGame::ScpGameSetWork, 0);
  SetHandler(2, &CommandGame::ScpGameReturnToTitle, 0);
  SetHandler(4, &CommandGame::ScpGameReturnZero, 0);
  SetEmptyHandler(5, 0);
  SetEmptyHandler(6, 0);
  SetHandler(7, &CommandGame::ScpGameStopFastForward, 0);
  SetHandler(8, &CommandGame::ScpGameUpdateWork, 0);
  SetHandler(9, &CommandGame::ScpGameSetAchievementReport, 0);
  SetHandler(10, &CommandGame::ScpGameSetPause, 0);
  SetHandler(13, &CommandGame::ScpGameUnlockTips, 0);
  SetHandler(14, &CommandGame::ScpGameSetTrailChara, 0);
  SetHandler(15, &CommandGame::ScpGameSetFastForwardLock, 0);
  // Fills entries 3, 11 and 12, which the list above leaves out. The flag loop below covers them
  // as well as the handlers set with flags 0.
  RegisterGameMenuCommands(this);
  // No game command runs while a thread runs on the loading thread.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

void CommandGame::ScpGameAddWork(Thread* thread) {
  Manager* scripts = Manager::GetInstance();
  const int32_t work = thread->GetArgInt(1);
  if (scripts == nullptr || !IsWorkArgument(work)) return;
  const Value current(scripts->GetGlobalWork(static_cast<uint32_t>(work)));
  const Value added = thread->GetArg(2);
  Value sum;
  // One float operand makes the stored sum a float: 3 plus 0.5 stores 3.5, and the work stays a
  // float from then on.
  if (current.IsFloat() || added.IsFloat()) {
    sum = Value::FromFloat(current.AsFloat() + added.AsFloat());
  } else {
    // Adding as unsigned makes overflow wrap instead of being undefined: 2147483647 plus 1 gives
    // -2147483648.
    sum = Value::FromInt(
        static_cast<int32_t>(static_cast<uint32_t>(IntegerOf(current)) + static_cast<uint32_t>(IntegerOf(added))));
  }
  scripts->SetGlobalWork(static_cast<uint32_t>(work), sum.GetWord());
  // The check receives the work's number and not its value, so the new value has to be stored
  // first.
  CheckUnlocks(work);
}

// Stores the argument's word as it is, type tag included, so a float argument turns an integer
// work into a float one.
void CommandGame::ScpGameSetWork(Thread* thread) {
  Manager* scripts = Manager::GetInstance();
  const int32_t work = thread->GetArgInt(1);
  if (scripts == nullptr || !IsWorkArgument(work)) return;
  scripts->SetGlobalWork(static_cast<uint32_t>(work), thread->GetArg(2).GetWord());
  CheckUnlocks(work);
}

// Writes no global work itself; it only asks the achievement manager to update the given one.
void CommandGame::ScpGameUpdateWork(Thread* thread) {
  const int32_t work = thread->GetArgInt(1);
  achievement::Manager* achievements = achievement::Manager::GetInstance();
  if (achievements != nullptr && IsWorkArgument(work)) achievements->UpdateWork(work, 0);
}

void CommandGame::ScpGameSetAchievementReport(Thread* thread) {
  if (achievement::Manager* achievements = achievement::Manager::GetInstance())
    achievements->SetPlatformReportEnabled(thread->GetArgInt(1) != 0);
}

void CommandGame::ScpGameReturnToTitle(Thread* thread) {
  // The title key goes into the system data before the jump is requested, and is written even if
  // there is no field map. Only the low byte is kept: a work of 258 stores 2.
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    save->GetSystemData().body[savedata::SystemSaveData::kTitleKeyOffset] =
        static_cast<uint8_t>(GlobalWorkInt(kWorkTitleKey));
  }
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->MapJump("", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, fieldmap::Manager::kJumpToTitle);
  }
  // The thread ends after this command, whether or not the jump was taken.
  thread->ClearRunState(ThreadState::kRunning);
}

void CommandGame::ScpGameReturnZero(Thread* thread) { thread->SetResultInt(0); }

void CommandGame::ScpGameStopFastForward(Thread*) {
  if (SpeedUpIndicator* indicator = Indicator()) indicator->TurnOff();
}

void CommandGame::ScpGameSetFastForwardLock(Thread* thread) {
  if (SpeedUpIndicator* indicator = Indicator()) indicator->Lock(thread->GetArgInt(1) != 0);
}

void CommandGame::ScpGameSetPause(Thread* thread) {
  const Manager* scripts = Manager::GetInstance();
  if (scripts != nullptr && scripts->application.setPause != nullptr) {
    scripts->application.setPause(static_cast<uint32_t>(thread->GetArgInt(1)), 1);
  }
}

// Takes no arguments and walks the whole tips table. Rows whose unlock flag is 0 or not yet set
// are passed over; for the others the row's game flag is set.
void CommandGame::ScpGameUnlockTips(Thread*) {
  Manager* scripts = Manager::GetInstance();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TipsTable* tips = tables != nullptr ? tables->GetTipsTable() : nullptr;
  if (scripts == nullptr || tips == nullptr) return;
  for (uint32_t i = 0; i < tips->GetCount(); ++i) {
    // Flags are read and written in the same pass, so a flag set by one row can already satisfy a
    // later row, but an earlier row sees it only on the next run.
    const datatable::TipsTableData& row = tips->Row(i);
    if (row.unlockFlag == 0 || !scripts->GetScenarioFlag(row.unlockFlag)) continue;
    // Flag 0 is never written; numbers of 0x8000 or more are logged and skipped.
    scripts->SetScenarioFlag(row.gameFlag);
  }
}

void CommandGame::ScpGameSetTrailChara(Thread* thread) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance())
    field->trailCharaId = static_cast<uint32_t>(thread->GetArgInt(1));
}

}  // namespace tenvo::script
