/*
 * Turns script calls into visible speech. A text command with a speaker resolves argument 1,
 * clears the window's flags, lets AssembleText build the string while a callback collects option
 * bits, then opens the window and writes the log; the effect message has neither speaker nor log.
 * TextLocals carries what the assembly finds (voice, no-log, may-advance) back to the command, so
 * the command reads it only after the assembly. The waits ask their window anew on each run. The
 * subtitle can also make a missing speaker, which spreads one command over several runs.
 */
#include "script/menu/script_command_message.h"

#include <algorithm>
#include <cstdio>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_utf8.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_skill.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "shell/shell_loading_thread.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::Value;
using vrx::script::command::CommandFlag;

// The script's way to say "no character". As a speaker it opens a window without one; in waits and
// in closing it stands for all speakers.
constexpr int32_t kNoChr = static_cast<int32_t>(ChrId::kNull);
// The same bit that popup code 25 sets (0x6000 = 0x4000 | 0x2000); ScpMesPopup adds it unasked in
// scene kind 2.
constexpr uint32_t kPopupInScene = 0x2000;
// Chara flags a subtitle sets on a speaker it made.
constexpr uint32_t kSubtitleSpeakerFlags = 0x2 | 0x4 | 0x8;
// Replaces a negative speed in ScpMesEffect; 0 is kept as the script gave it.
constexpr int32_t kDefaultLetterSpeed = 1000;
// Popups react to kind 2 alone, while subtitles compute the speaker order for kinds 2 and 3.
constexpr uint32_t kSceneKindA = 2;
constexpr uint32_t kSceneKindB = 3;

// The window options a callback sets for a code.
struct OptionEntry {
  // An integer argument of the text command, as it reaches the callback from AssembleText.
  int32_t code;
  uint32_t bits;
};

// Codes have no common meaning across the windows: 0x10000 is code 19 here, 20 for a popup and 7
// for a subtitle. Codes 26 and 28 also switch the item colour in AssembleText, and 28 clears
// mayAdvance in ScpMes.
constexpr OptionEntry kMessageOptions[] = {{8, 0x8},      {9, 0x2},       {13, 0x4},      {16, 0x1},
                                           {19, 0x10000}, {24, 0x20000},  {26, 0x40000},  {28, 0x80000}};
// Code 14 covers code 15: 0x180000 is 0x100000 plus 0x80000. Code 26 sets its bit here and
// switches the item colour as well.
constexpr OptionEntry kPopupOptions[] = {{8, 0x8},        {9, 0x2},       {14, 0x180000}, {15, 0x100000}, {16, 0x1},
                                         {20, 0x10000},   {25, 0x6000},   {26, 0x200000}, {27, 0x400000}};
constexpr OptionEntry kSubtitleOptions[] = {{7, 0x10000}, {9, 0x2},       {14, 0x4000},   {15, 0x8000},
                                            {16, 0x1},    {20, 0x40000}};
constexpr OptionEntry kEffectOptions[] = {{9, 0x2}};

// The first entry with the code wins. An unknown code gives 0, which changes nothing when it is
// ORed into the options, so callers need no check.
template <size_t N>
uint32_t OptionBits(const OptionEntry (&table)[N], int32_t code) {
  for (const OptionEntry& entry : table) {
    if (entry.code == code) return entry.bits;
  }
  return 0;
}

// The callback of a window: sets the option bits of the code and, for the windows that log, the
// do-not-log flag on code 22. It consumes nothing.
template <size_t N>
CommandMes::MessageEventCallback OptionCallback(uint32_t* options, const OptionEntry (&table)[N],
                                                CommandMes::TextLocals* locals, bool logs) {
  // The lambda holds the table by reference, which works because the tables live at namespace
  // scope. The options and locals are held by pointer and must outlive the callback; the commands
  // use it within one call.
  return [options, &table, locals, logs](int code, Thread*, int index) {
    *options |= OptionBits(table, code);
    // Code 22 is in none of the option tables, so it leaves the window's bits alone and acts
    // through the locals alone.
    if (logs && code == MesCode::kNoLog) locals->noLog = true;
    return index;
  };
}

// The speaker of argument 1; false when it names no character and is not 0xFFFF.
bool Speaker(const Thread* thread, int32_t* chr, chara::Actor** speaker) {
  *chr = thread->GetArgInt(1);
  *speaker = thread->GetActor(static_cast<uint32_t>(*chr));
  // With 0xFFFF the result is true even though the speaker may be null, so callers must still
  // handle a null speaker. They test chr, not the pointer, to recognise the case.
  return *speaker != nullptr || *chr == kNoChr;
}

// Without a speaker the entry gets a null name and colour 0. The voice id is 0 when the text had
// no voice code.
void AddToLog(const char* text, const chara::Actor* speaker, const CommandMes::TextLocals& locals) {
  if (locals.noLog) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return;
  save->AddMessageLog(text, speaker != nullptr ? speaker->GetDisplayName() : nullptr, locals.voiceId,
                      speaker != nullptr ? speaker->messageColor : 0);
}

// Argument 1 of a wait as the speaker id it compares: 0xFFFF for all; false when it names no
// character (the wait then does not wait).
bool WaitSpeaker(const Thread* thread, uint32_t* id) {
  // The id handed back is the chrId of the resolved actor, not the number the script passed,
  // because the windows are compared by speaker id.
  const int32_t chr = thread->GetArgInt(1);
  if (chr == kNoChr) {
    *id = ChrId::kNull;
    return true;
  }
  const chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(chr));
  if (actor == nullptr) return false;
  *id = actor->chrId;
  return true;
}

// The wildcard works on the wanted side only: a window whose own speaker is 0xFFFF matches a wait
// for 0xFFFF, but not a wait for one character.
bool Matches(uint32_t wanted, uint32_t speaker) { return wanted == ChrId::kNull || wanted == speaker; }

// Waits while the window of the speaker of argument 1 is opening, showing or closing.
void WaitForWindow(Thread* thread, const ui::MessageBase* window) {
  // The order of the conditions matters: WaitSpeaker fills the id that Matches reads. A missing
  // window or an unknown character gives false, which ends the wait instead of blocking the
  // script.
  uint32_t id = 0;
  SetWaiting(thread, window != nullptr && WaitSpeaker(thread, &id) && Matches(id, window->GetSpeakerId()) &&
                         window->IsActive());
}

// The icon and name of an item; nothing for an id without a row.
void AppendItem(CommandMes::TextBuffer& text, int32_t id, bool otherColor) {
  // Without the manager or the table there is no row, and the text simply goes on without the
  // item. Negative ids are sorted out before the cast, which would turn -1 into 4294967295.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  const datatable::ItemTableData* row = items != nullptr && id >= 0 ? items->FindItem(static_cast<uint32_t>(id)) : nullptr;
  if (row == nullptr) return;
  const item::Manager* itemManager = item::Manager::GetInstance();
  const uint32_t icon = itemManager != nullptr ? itemManager->GetIconId(row) : 0;
  char piece[CommandMes::TextBuffer::kCapacity];
  // The icon stands in its own C0 span and the name in a second one, so the choice of colour 5 or
  // 6 touches the name alone. A name too long for the piece is cut by snprintf.
  std::snprintf(piece, sizeof(piece), otherColor ? "<C0><I%u></C><C6>%s</C>" : "<C0><I%u></C><C5>%s</C>", icon,
                row->name != nullptr ? row->name : "");
  text.Append(piece);
}

// The kind icon and name of the first skill row of the id; nothing when none has it.
void AppendSkill(CommandMes::TextBuffer& text, int32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  // An id outside 0 to 65535 is dropped before the search over the rows.
  if (skills == nullptr || id < 0 || id > 0xFFFF) return;
  for (uint32_t i = 0; i < skills->GetSkillCount(); ++i) {
    const datatable::SkillParam& skill = skills->GetSkill(i);
    if (skill.id != id) continue;
    char piece[CommandMes::TextBuffer::kCapacity];
    std::snprintf(piece, sizeof(piece), "<C0><I%u></C><C2>%s</C>", skill.GetKindIconId(),
                  skill.name != nullptr ? skill.name : "");
    text.Append(piece);
    return;
  }
}

// Plays the voice of code 11 (for the speaker, through the sound manager) or 12 (the speaker's
// own); without a speaker nothing plays.
void PlaySpeakerVoice(int32_t code, chara::Actor* speaker, int32_t voiceId) {
  // Code 12 leaves everything to the actor. Code 11 does the steps here: refuse a disabled actor,
  // start the sound, keep its handle on the actor and begin the lip movement.
  if (speaker == nullptr) return;
  if (code == MesCode::kVoiceChara) {
    speaker->PlayVoice(voiceId);
    return;
  }
  if ((speaker->charaFlags & chara::Actor::kCharaFlagDisable) != 0) return;
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  const int32_t handle = sounds->PlayVoice(voiceId, static_cast<uint16_t>(speaker->chrId), 0.0f, 0.0f, 1.0f, -1, 0, 0);
  // On a failed start the actor keeps its old handle and its mouth stays still; both must follow a
  // sound that really plays.
  if (handle == -1) return;
  speaker->voiceHandles[0] = handle;
  if (speaker->faceController != nullptr) speaker->faceController->BeginLipSync();
}

}  // namespace

// Binds slots 4 to 18, with 12 answering as an empty command. The popup, the two waits beside it
// and the close command are not bound here but arrive through VirtualCommand.
CommandMes::CommandMes() {
  SetHandler(4, &CommandMes::ScpMesSetPopupPos, 0);
  SetHandler(5, &CommandMes::ScpMesResetPopupPos, 0);
  SetHandler(6, &CommandMes::ScpMesSubtitle, 0);
  SetHandler(7, &CommandMes::ScpMesWaitSubtitle, 0);
  SetHandler(8, &CommandMes::ScpMes, 0);
  SetHandler(9, &CommandMes::ScpMesWaitMessage, 0);
  SetHandler(10, &CommandMes::ScpMesSetPos, 0);
  SetHandler(11, &CommandMes::ScpMesResetPos, 0);
  SetEmptyHandler(12, 0);
  SetHandler(13, &CommandMes::ScpMesEffect, 0);
  SetHandler(14, &CommandMes::ScpMesEffectSetPos, 0);
  SetHandler(15, &CommandMes::ScpMesEffectWait, 0);
  SetHandler(16, &CommandMes::ScpMesLockInput, 0);
  SetHandler(17, &CommandMes::ScpMesSetTextColor, 0);
  SetHandler(18, &CommandMes::ScpMesSetTextColorRGB, 0);
  // No message command runs while a thread runs on the loading thread.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

void CommandMes::VirtualCommand(uint32_t slot, Thread* thread) {
  // The slot is taken relative to the first virtual one. A slot below it wraps to a large unsigned
  // number and ends in the default case, so it does nothing.
  switch (slot - kFirstVirtualSlot) {
    case 0: ScpMesPopup(thread); break;
    case 1: ScpMesWait(thread); break;
    case 2: ScpMesWaitPopup(thread); break;
    case 3: ScpMesClose(thread); break;
    default: break;
  }
}

// Walks the arguments once from left to right. Example: (chr, "Got ", 17, 5, 10, "!") appends "Got
// ", takes 5 as the item id of code 17, appends a line feed for 10 and then "!". Voices start
// during the walk, before the window opens.
void CommandMes::AssembleText(const MessageEventCallback& callback, TextBuffer& text, Thread* thread,
                              chara::Actor* speaker, TextLocals& locals) {
  bool otherItemColor = false;
  const int count = static_cast<int>(thread->GetArgCount());
  // `index` counts argument 1 as 0, as the callbacks do.
  for (int index = 1; index < count; ++index) {
    // With argument 1 counted as 0, index 1 is argument 2; hence the + 1 at each read and the
    // loop's end at count, not count + 1.
    const Value argument = thread->GetArg(static_cast<uint32_t>(index) + 1);
    if (argument.IsString()) {
      text.Append(thread->GetArgString(static_cast<uint32_t>(index) + 1));
      continue;
    }
    // Values that are neither strings nor integers are passed over without a trace in the text.
    if (!argument.IsInt()) continue;
    const int32_t code = argument.GetInt();
    // Noted before the switch, since both codes go on to the default case and the callback. It
    // holds for the items that follow; names already appended keep colour 5.
    if (code == MesCode::kItemColorA || code == MesCode::kItemColorB) otherItemColor = true;
    switch (code) {
      case MesCode::kNewLine:
        text.Append('\n');
        continue;
      case MesCode::kVoice:
      case MesCode::kVoiceChara:
      case MesCode::kItem:
      case MesCode::kNumber:
      case MesCode::kSkill:
      case MesCode::kNumberWide: {
        // A value code that stands last has no value to read and is ignored.
        if (index + 1 >= count) continue;
        ++index;
        const Value value = thread->GetArg(static_cast<uint32_t>(index) + 1);
        // The index has already moved on, so a value of another type is used up together with its
        // code and is not appended as text.
        if (!value.IsInt()) continue;
        const int32_t n = value.GetInt();
        // Room for the longest 32-bit number: "-2147483648" needs 11 characters and the
        // terminator.
        char number[16];
        std::snprintf(number, sizeof(number), "%d", n);
        if (code == MesCode::kVoice || code == MesCode::kVoiceChara) {
          // Kept even when nothing can play here for lack of a speaker: the message and subtitle
          // commands then play it through their window. With several voice codes the last id
          // stays.
          locals.voiceId = n;
          PlaySpeakerVoice(code, speaker, n);
        } else if (code == MesCode::kItem) {
          AppendItem(text, n, otherItemColor);
        } else if (code == MesCode::kSkill) {
          AppendSkill(text, n);
        } else if (code == MesCode::kNumber) {
          text.Append(number);
        } else {
          char wide[vrx::kFullWidthBufferSize];
          vrx::ToFullWidth(wide, number);
          text.Append(wide);
        }
        continue;
      }
      // Codes that only a window understands end here. They add no text; a callback that returns
      // the index it was given has consumed nothing further.
      default:
        // A callback never moves the walk backwards.
        if (callback) index = std::max(index, callback(code, thread, index));
        continue;
    }
  }
}

// ---- Text commands ----

void CommandMes::ScpMes(Thread* thread) {
  int32_t chr = 0;
  chara::Actor* speaker = nullptr;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  // Checked before the window is touched: a wrong speaker leaves the message that is on screen as
  // it is.
  if (!Speaker(thread, &chr, &speaker) || gameUi == nullptr) return;
  ui::Message* message = gameUi->GetMessage();
  // Cleared before the assembly, because the callback adds bits during it and the options of the
  // previous message would otherwise remain.
  message->ResetFlags();
  TextLocals locals;
  TextBuffer text;
  const MessageEventCallback callback = [message, &locals](int code, Thread*, int index) {
    message->SetFlags(OptionBits(kMessageOptions, code));
    if (code == MesCode::kNoLog) locals.noLog = true;
    // Code 28: the player cannot advance the message; a script closes it.
    if (code == MesCode::kItemColorB) locals.mayAdvance = false;
    return index;
  };
  AssembleText(callback, text, thread, speaker, locals);
  // A voiced line is shown without the letter sound. AssembleText plays voices through a speaker
  // only, so for 0xFFFF the window plays the voice itself.
  if (locals.voiceId != 0) {
    message->SetFlags(ui::MessageBase::kOptionNoLetterSound);
    if (chr == kNoChr) message->PlayVoice(locals.voiceId);
  }
  // Can only be decided after the assembly, as code 28 may stand anywhere among the arguments.
  if (locals.mayAdvance) message->SetFlags(ui::MessageBase::kOptionHideable);
  message->SetText(text.CStr());
  message->Open(speaker);
  AddToLog(text.CStr(), speaker, locals);
}

void CommandMes::ScpMesPopup(Thread* thread) {
  int32_t chr = 0;
  chara::Actor* speaker = nullptr;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (!Speaker(thread, &chr, &speaker) || gameUi == nullptr) return;
  // The popup is chosen by speaker, so unlike the single message window several balloons can exist
  // side by side; ScpMesWaitPopup therefore loops over them.
  ui::Popup* popup = gameUi->GetPopup(speaker);
  popup->ResetFlags();
  popup->LookAhead(thread, static_cast<uint32_t>(chr));
  TextLocals locals;
  TextBuffer text;
  // The callback writes straight into the popup's options, which ResetFlags must have cleared
  // before.
  AssembleText(OptionCallback(&popup->options, kPopupOptions, &locals, true), text, thread, speaker, locals);
  if (eventlink::CurrentKind() == kSceneKindA) popup->options |= kPopupInScene;
  if (locals.voiceId != 0) popup->options |= ui::MessageBase::kOptionNoLetterSound;
  popup->options |= ui::MessageBase::kOptionHideable;
  // Laid out anew even when the text is unchanged.
  popup->SetText("");
  popup->SetText(text.CStr());
  popup->Open();
  AddToLog(text.CStr(), speaker, locals);
}

void CommandMes::ScpMesSubtitle(Thread* thread) {
  const int32_t chr = thread->GetArgInt(1);
  chara::Actor* speaker = nullptr;
  // The wait state tells the runs apart. The first run looks for the speaker and, if it must be
  // made, queues the job and returns; later runs poll the job and then go on to the subtitle
  // below.
  if ((thread->GetRunState() & ThreadState::kCommandWait) == 0) {
    speaker = thread->GetActor(static_cast<uint32_t>(chr));
    if (speaker == nullptr && chr != kNoChr) {
      // The speaker is made on the loading thread first; the command runs again until it is.
      LoadingThread* loading = LoadingThread::GetInstance();
      if (loading == nullptr) {
        VRX_LOG(3, kMessageNoLoadingThreadForSpeaker, chr);
        return;
      }
      const uint32_t id = static_cast<uint32_t>(chr);
      // The job runs after this call has returned, so it captures the id by value. The job's id is
      // kept in the thread's waitWord, where the next run finds it.
      thread->waitWord = loading->AddJob(
          [id](bool cancelled) {
            fieldmap::Manager* field = fieldmap::Manager::GetInstance();
            if (!cancelled && field != nullptr) field->CreateChara(id);
          },
          Thread::kAsyncJobGroup, Thread::kAsyncJobPriority);
      // Without this state the command would count as finished and the subtitle would not be
      // shown.
      thread->AddRunState(ThreadState::kCommandWait);
      return;
    }
  } else {
    LoadingThread* loading = LoadingThread::GetInstance();
    // Returning with the wait state still set makes the command run again later.
    if (loading != nullptr && !loading->IsJobDone(thread->waitWord)) return;
    thread->ClearRunState(ThreadState::kCommandWait);
    speaker = thread->GetActor(static_cast<uint32_t>(chr));
    // The job may have been cancelled or made no character; the command then ends without a
    // subtitle, with the wait already cleared.
    if (speaker == nullptr) return;
    // The new actor loses its disable flag and gets 0xE (0x2 | 0x4 | 0x8). Speakers that were
    // already there do not pass through here and keep their flags.
    speaker->SetCharaFlags((speaker->charaFlags & ~chara::Actor::kCharaFlagDisable) | kSubtitleSpeakerFlags);
    eventlink::AddCreatedChara(speaker);
  }
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  const uint32_t kind = eventlink::CurrentKind();
  // Done after the speaker exists, so a speaker made by this command is already registered when
  // the order is computed.
  if (kind == kSceneKindA || kind == kSceneKindB) eventlink::ComputeSpeakerOrder();
  ui::Subtitle* subtitle = gameUi->GetSubtitle();
  subtitle->ResetFlags();
  TextLocals locals;
  TextBuffer text;
  AssembleText(OptionCallback(&subtitle->options, kSubtitleOptions, &locals, true), text, thread, speaker, locals);
  if (locals.voiceId != 0) {
    subtitle->options |= ui::MessageBase::kOptionNoLetterSound;
    if (chr == kNoChr) subtitle->PlayVoice(locals.voiceId);
  }
  subtitle->options |= ui::MessageBase::kOptionHideable;
  // Emptied first for the same reason as the popup: equal text is to be laid out again.
  subtitle->SetText("");
  subtitle->SetText(text.CStr());
  subtitle->Open(speaker);
  AddToLog(text.CStr(), speaker, locals);
}

void CommandMes::ScpMesEffect(Thread* thread) {
  int32_t speed = thread->GetArgInt(1);
  if (speed < 0) speed = kDefaultLetterSpeed;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  ui::EffectMessage* effect = gameUi->GetEffectMessage();
  // While an effect message is still showing, the new one is dropped whole, and its codes are not
  // read. A script that shows several in a row has to wait between them with ScpMesEffectWait.
  if (!effect->IsIdle()) return;
  effect->options &= ~ui::MessageBase::kOptionNoLetterSound;
  TextLocals locals;
  TextBuffer text;
  // The tags come first so that they precede the assembled text. A speed argument of -1 gives
  // "<s36><W1000>".
  text.Format("<s36><W%d>", speed);
  // No speaker is passed, so voice codes play nothing, and code 22 has no effect because this
  // window does not log.
  AssembleText(OptionCallback(&effect->options, kEffectOptions, &locals, false), text, thread, nullptr, locals);
  effect->Show(text.CStr());
}

// ---- Waits and closing ----

void CommandMes::ScpMesWait(Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  const bool busy = gameUi != nullptr && gameUi->IsMessageBusy();
  // Written on each run, so the manager's flag drops back to 0 in the same run in which the wait
  // ends.
  if (gameUi != nullptr) gameUi->scriptWaiting = busy ? 1 : 0;
  SetWaiting(thread, busy);
}

void CommandMes::ScpMesWaitPopup(Thread* thread) {
  uint32_t id = 0;
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  bool waiting = false;
  if (gameUi != nullptr && WaitSpeaker(thread, &id)) {
    // One matching popup that is not closed is enough to keep waiting; with 0xFFFF that means
    // until the last one is closed.
    for (const ui::Popup* popup : gameUi->GetPopups()) {
      if (Matches(id, popup->GetSpeakerId()) && popup->GetState() != ui::WindowState::kClosed) waiting = true;
    }
  }
  SetWaiting(thread, waiting);
}

void CommandMes::ScpMesWaitSubtitle(Thread* thread) {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  // The lookup may give null, which WaitForWindow takes as nothing to wait for.
  WaitForWindow(thread, gameUi != nullptr ? gameUi->FindSubtitle() : nullptr);
}

void CommandMes::ScpMesWaitMessage(Thread* thread) {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  WaitForWindow(thread, gameUi != nullptr ? gameUi->FindMessage() : nullptr);
}

void CommandMes::ScpMesEffectWait(Thread* thread) {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::EffectMessage* effect = gameUi != nullptr ? gameUi->FindEffectMessage() : nullptr;
  SetWaiting(thread, effect != nullptr && !effect->IsIdle());
}

void CommandMes::ScpMesClose(Thread* thread) {
  const int32_t chr = thread->GetArgInt(1);
  // Only bit 0 counts: 1 or 3 resets the windows, 0 or 2 closes them normally. The popups below
  // are closed the same way in both cases.
  const bool atOnce = (thread->GetArgInt(2) & 1) != 0;
  const chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(chr));
  // When no actor answers to the number, the number itself is compared, so a window can still be
  // closed after its speaker is gone.
  const uint32_t id = actor != nullptr ? actor->chrId : static_cast<uint32_t>(chr);
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  gameUi->ClosePopups(id);
  ui::MessageBase* windows[] = {gameUi->FindSubtitle(), gameUi->FindMessage()};
  for (ui::MessageBase* window : windows) {
    if (window == nullptr || (chr != kNoChr && window->GetSpeakerId() != id)) continue;
    if (atOnce) {
      window->Reset();
    } else {
      window->Close();
    }
  }
}

// ---- Placement, input and colours ----

void CommandMes::ScpMesSetPopupPos(Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  // The position belongs to the manager and not to one popup, so it is not tied to a speaker.
  gameUi->popupPosition[0] = static_cast<float>(thread->GetArgInt(1));
  gameUi->popupPosition[1] = static_cast<float>(thread->GetArgInt(2));
  gameUi->popupPosition[2] = 0.0f;
}

void CommandMes::ScpMesResetPopupPos(Thread*) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  gameUi->popupPosition[0] = gameUi->popupPosition[1] = -1.0f;
  gameUi->popupPosition[2] = 0.0f;
}

void CommandMes::ScpMesSetPos(Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  ui::Message* message = gameUi->GetMessage();
  // Position, minimum size, move time and easing form one set that ScpMesResetPos puts back; a
  // field added here needs its reset there too.
  message->SetPosition(static_cast<float>(thread->GetArgInt(1)), static_cast<float>(thread->GetArgInt(2)));
  message->minimumWidth = static_cast<float>(thread->GetArgInt(3));
  message->minimumHeight = static_cast<float>(thread->GetArgInt(4));
  message->moveTime = thread->GetArgFloat(5);
  message->easing = thread->GetArgInt(6);
}

void CommandMes::ScpMesResetPos(Thread*) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  ui::Message* message = gameUi->GetMessage();
  message->SetPosition(-1.0f, -1.0f);
  message->minimumWidth = message->minimumHeight = -1.0f;
  message->moveTime = 0.0f;
  message->easing = 0;
}

void CommandMes::ScpMesEffectSetPos(Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  ui::EffectMessage* effect = gameUi->GetEffectMessage();
  effect->position[0] = static_cast<float>(thread->GetArgInt(1));
  effect->position[1] = static_cast<float>(thread->GetArgInt(2));
  effect->position[2] = 0.0f;
  // The default display time is handed along for calls that leave out argument 3.
  effect->displayTime = thread->GetArgFloat(3, ui::EffectMessage::kDefaultDisplayTime);
}

void CommandMes::ScpMesLockInput(Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi != nullptr) gameUi->messageInputLock = thread->GetArgInt(1) != 0 ? 1 : 0;
}

void CommandMes::ScpMesSetTextColor(Thread* thread) {
  chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (actor == nullptr) return;
  const int32_t preset = thread->GetArgInt(2);
  // A negative preset takes the actor's own colour away by storing 0; other values are looked up
  // in the framework's UI manager, and without that manager the colour stays as it was.
  if (preset < 0) {
    actor->messageColor = 0;
    return;
  }
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr) actor->messageColor = ui->GetTextColorRGB(preset);
}

void CommandMes::ScpMesSetTextColorRGB(Thread* thread) {
  chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (actor == nullptr) return;
  uint32_t rgb = 0;
  // Packs red, green and blue into 0xRRGGBB after limiting each to 0 to 255. Example: 300, 128, -5
  // becomes 255, 128, 0 and goes 0xFF, 0xFF80, 0xFF8000.
  for (uint32_t k = 2; k <= 4; ++k) rgb = (rgb << 8) | static_cast<uint32_t>(std::clamp(thread->GetArgInt(k), 0, 255));
  actor->messageColor = rgb;
}

}  // namespace tenvo::script
