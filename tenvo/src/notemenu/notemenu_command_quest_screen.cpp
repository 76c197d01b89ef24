/*
 * Connects the script runtime and the quest code in both directions. Scripts come in through five
 * commands: 9 and 11 open a screen, 10 and 12 hold the calling thread until that screen is done,
 * and 15 answers at once. The quest code goes out through kQuestLink, a constant table of plain
 * functions that is installed together with the commands. The functions written here keep no
 * state: they look up the managers on every call, and a manager that does not exist makes them do
 * nothing or answer 0 or false. Script hooks and the start voice share named thread 1.
 */
#include "notemenu/notemenu_command_quest_screen.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/datatable/datatable_text_table.h"
#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_quest.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_board.h"
#include "notemenu/notemenu_quest_link.h"
#include "notemenu/notemenu_quest_manager.h"
#include "notemenu/notemenu_quest_report.h"
#include "script/menu/script_command_item_game.h"
#include "notemenu/notemenu_command_quest.h"
#include "script/manager/script_manager.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::Value;

// RunFunctionOnThread takes this value for the thread that GetNamedThread finds under 1, so the
// two spellings have to change together.
constexpr uint32_t kThread1 = 0xF1;
// Size of the argument buffers below; a call with more arguments is dropped whole, not cut short.
constexpr uint32_t kMaxHookArguments = 4;
constexpr char kStartVoiceHook[] = "system.PlayQuestStartVoice";
constexpr char kStartMessageKey[] = "TXT_QUEST_START_MES";
constexpr uint32_t kStartLineCapacity = 128;

// The shared wait of 10 and 12: waits while the screen runs; true once the wait is over.
bool WaitWhileRunning(Thread* thread, bool running) {
  // The flag stays up between runs of the command, which gives no result while it waits.
  if (running) {
    thread->AddRunState(ThreadState::kCommandWait);
    return false;
  }
  // Reached at once when no screen was ever opened, so a wait command without a screen cannot hang
  // the script.
  thread->ClearRunState(ThreadState::kCommandWait);
  return true;
}

// ---- The quest link ----

void RunOnThread1(const char* name, const int32_t* arguments, uint32_t count) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr || count > kMaxHookArguments) return;
  // Scripts take tagged words, not raw integers, so each argument is wrapped in a Value first;
  // only the first `count` words are handed on.
  uint32_t words[kMaxHookArguments] = {};
  for (uint32_t i = 0; i < count; ++i) words[i] = Value::FromInt(arguments[i]).GetWord();
  scripts->RunFunctionOnThread(kThread1, name, nullptr, nullptr, words, count);
}

// True only when the thread is running and the function it is in carries this very name; a thread
// busy with something else answers false.
bool Thread1Runs(const char* function) {
  const Manager* scripts = Manager::GetInstance();
  const Thread* thread = scripts != nullptr ? scripts->GetNamedThread(1) : nullptr;
  return thread != nullptr && (thread->GetRunState() & ThreadState::kRunning) != 0 &&
         std::strcmp(thread->GetCurrentFunctionName(), function) == 0;
}

// Gives 0 when the manager or the function is missing or there are too many arguments, and also
// when the function itself returns 0, so a caller cannot tell these apart.
int32_t CallSync(const char* name, const int32_t* arguments, uint32_t count) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr || count > kMaxHookArguments) return 0;
  uint32_t index = kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &index, kOwnerKeyAny);
  if (script == nullptr || index == kNoFunction) {
    VRX_LOG(3, kMessageBadFunctionName, name);
    return 0;
  }
  uint32_t words[kMaxHookArguments] = {};
  for (uint32_t i = 0; i < count; ++i) words[i] = Value::FromInt(arguments[i]).GetWord();
  // Starts as the script integer zero, so the conversion below reads 0 even if the call writes no
  // result.
  uint32_t result = kScriptIntegerZero;
  scripts->CallFunctionSync(nullptr, &result, script, index, words, count);
  return Value(result).AsInt();
}

// The start text formatted with the quest's title (the text comes from data, hence the safe
// formatter), as a line of the system log.
void ShowStartLine(const datatable::QuestTitle& title) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const vrx::datatable::TextTable* texts = tables != nullptr ? tables->GetTextTable() : nullptr;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  // Costs only the line: QuestStarted goes on to the voice either way.
  if (texts == nullptr || gameUi == nullptr) return;
  char line[kStartLineCapacity];
  vrx::SafeFormat(line, sizeof(line), texts->GetText(vrx::NameHash(kStartMessageKey)), {title.string8});
  gameUi->GetSystemLog()->PushText(line);
}

// Starting a quest sets its scenario flag, shows the start line and plays its start voice on named
// thread 1 unless that thread is busy.
void QuestStarted(uint32_t quest) {
  Manager* scripts = Manager::GetInstance();
  const datatable::QuestTitle* title = quest::Manager::FindTitle(quest);
  // A quest without a title row gets no flag, no line and no voice.
  if (scripts == nullptr || title == nullptr) return;
  // Set before the voice hook starts, so the hook's script already sees the quest as accepted. A
  // flag number of 0 means the quest has none.
  if (title->acceptFlag != 0) scripts->SetScenarioFlag(title->acceptFlag);
  ShowStartLine(*title);
  const Thread* voiceThread = scripts->GetNamedThread(1);
  // The voice is dropped, not queued, and whatever the thread is running stays undisturbed.
  if (voiceThread != nullptr && (voiceThread->GetRunState() & ThreadState::kRunning) != 0) return;
  scripts->RunFunctionOnThread(kThread1, kStartVoiceHook, nullptr, nullptr, nullptr, 0);
}

void SetGlobalWorkInt(uint32_t index, int32_t value) {
  if (Manager* scripts = Manager::GetInstance()) scripts->SetGlobalWork(index, Value::FromInt(value).GetWord());
}

// The input is read through a function pointer held by the script manager, so both the manager and
// the pointer are tested.
uint8_t ActionInput(int32_t action) {
  const Manager* scripts = Manager::GetInstance();
  return scripts != nullptr && scripts->application.actionInput != nullptr ? scripts->application.actionInput(action, 0)
                                                                           : 0;
}

uint8_t ExtActionInput(int32_t action) {
  const Manager* scripts = Manager::GetInstance();
  return scripts != nullptr && scripts->application.extActionInput != nullptr
             ? scripts->application.extActionInput(action)
             : 0;
}

void OpenItemGetDialog(int32_t item) {
  const ui::ItemGetEntry entry{item, 1, 0};
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->OpenItemGetDialog(&entry, 1, 0);
}

// A dialog that still exists but has finished counts as closed.
bool IsItemGetDialogOpen() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::ItemGetDialog* dialog = gameUi != nullptr ? gameUi->GetItemGetDialog() : nullptr;
  return dialog != nullptr && !dialog->IsFinished();
}

// The entries are matched to the fields of quest::Link by position. ActionInput and ExtActionInput
// have the same signature, so swapping them would compile without a word.
const quest::Link kQuestLink = {&RunOnThread1,      &Thread1Runs,         &CallSync,    &QuestStarted,
                                &GlobalWorkInt,     &SetGlobalWorkInt,    &OpenItemGetDialog,
                                &IsItemGetDialogOpen, &ActionInput,       &ExtActionInput};

// ---- The commands ----

// 9: the report with the style (argument 1) and the quests of the arguments after it.
void ScpQuestOpenReport(Thread* thread) {
  quest::Manager* quests = Quests();
  if (quests == nullptr) return;
  vrx::Array<uint32_t> named;
  // Arguments count from 1 and the last one is included: with the arguments 2, 40, 41 the style is
  // 2 and the list is 40, 41. A style alone gives an empty list.
  for (uint32_t k = 2; k <= thread->GetArgCount(); ++k) named.PushBack(static_cast<uint32_t>(thread->GetArgInt(k)));
  // A refusal is only logged and the script runs on, so a following command 10 waits for the
  // report that is already up.
  if (!quests->OpenReport(thread->GetArgInt(1), named.GetData(), static_cast<uint32_t>(named.GetCount()))) {
    VRX_LOG(2, kMessageReportOpen);
  }
}

// 10: waits while a report runs, then answers the manager's report result.
void ScpQuestWaitReport(Thread* thread) {
  const quest::Manager* quests = Quests();
  const quest::Report* report = quests != nullptr ? quests->GetReport() : nullptr;
  if (WaitWhileRunning(thread, report != nullptr && report->GetState() != quest::Report::kStateDone)) {
    // Set only once the wait is over; -1 tells the script that there is no quest manager.
    thread->SetResultInt(quests != nullptr ? quests->reportResult : -1);
  }
}

// 11: the board of the field's current map.
void ScpQuestOpenBoard(Thread*) {
  quest::Manager* quests = Quests();
  if (quests == nullptr) return;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Without a field the board is still asked for, with an empty map name.
  if (!quests->OpenBoard(field != nullptr ? field->currentMapName.CStr() : "")) VRX_LOG(2, kMessageBoardOpen);
}

// 12: waits while a board runs.
void ScpQuestWaitBoard(Thread* thread) {
  const quest::Manager* quests = Quests();
  const quest::Check* board = quests != nullptr ? quests->GetBoard() : nullptr;
  WaitWhileRunning(thread, board != nullptr && board->GetState() != quest::Check::kStateDone);
}

// 15: the voice of a report voice set, drawn with the field map's generator (0 without a field).
void ScpQuestGetReportVoice(Thread* thread) {
  quest::Manager* quests = Quests();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  int32_t voice = 0;
  if (quests != nullptr && field != nullptr) {
    voice = quests->SelectReportVoice(static_cast<uint32_t>(thread->GetArgInt(1)), thread->GetArgInt(2),
                                      thread->GetArgInt(3), field->random);
  }
  // Runs on every path, so the script gets 0 rather than no answer when a manager is missing.
  thread->SetResultInt(voice);
}

}  // namespace

// The numbers are the ones scripts call the commands by, so they must not move, and they have to
// stay below the 18 entries the group is declared with.
void RegisterQuestScreenCommands(CommandQuest* group) {
  group->SetCommand<&ScpQuestOpenReport>(9);
  group->SetCommand<&ScpQuestWaitReport>(10);
  group->SetCommand<&ScpQuestOpenBoard>(11);
  group->SetCommand<&ScpQuestWaitBoard>(12);
  group->SetCommand<&ScpQuestGetReportVoice>(15);
  // Only the address is passed; the table is a constant of static lifetime and outlives any user
  // of the link.
  quest::InstallLink(&kQuestLink);
}

}  // namespace tenvo::script
