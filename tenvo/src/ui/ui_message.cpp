/*
 * Runs the text windows as small state machines: a request such as Open or Close sets the state,
 * and Update moves it on by one step per call. Closing or resetting a window also stops its
 * voices. A popup additionally reads ahead in the running script to find the largest line its
 * speaker will say, so LookAhead has to run before Popup::Open for the size to take effect. The
 * effect message keeps its own states and a display timer.
 */
#include "ui/ui_message.h"

#include <algorithm>
#include <cctype>

#include "chara/actor/chara_actor.h"
#include "core/script/script_file.h"
#include "core/script/script_thread.h"
#include "core/vrx_utf8.h"
#include "sound/sound_manager.h"
#include "ui/ui_manager.h"

namespace tenvo::ui {
namespace {

using vrx::script::CallArgument;
using vrx::script::CallRecord;
using vrx::script::FunctionInfo;
using vrx::script::Script;
using vrx::script::Value;

constexpr float kVoiceFade = 0.1f;
constexpr uint16_t kRecordByIndex = 0;
constexpr uint16_t kRecordNative = 3;
constexpr int32_t kMessageGroup = 5;
constexpr int32_t kMessageGroupChr = 1;
// Answers of the look-ahead besides "continue": stop at this record.
constexpr int32_t kMeasureOtherCommand = 1;
constexpr int32_t kMeasureOtherSpeaker = 0;
constexpr int32_t kMeasureCallByName = 3;
constexpr int32_t kMeasureUnknownCall = 2;
// A called function with this name hash is passed over.
constexpr uint32_t kPassedFunctionHash = 0xA32E9A7Du;

// The literal integer of argument j of a record; false for a computed or non-integer one.
bool LiteralInt(const Script& script, const CallRecord& record, uint32_t j, int32_t* out) {
  CallArgument argument{};
  // A false return leaves *out untouched, so callers preset -1, which matches no group or command
  // tested here.
  if (!script.GetCallArgument(record, j, &argument) || argument.computed != 0) return false;
  const Value value(argument.value);
  if (!value.IsInt()) return false;
  *out = value.GetInt();
  return true;
}

// The function the thread runs, found by its name in its script.
bool RunningFunction(const vrx::script::Thread* thread, FunctionInfo* out) {
  const Script* script = thread != nullptr ? thread->GetScript() : nullptr;
  return script != nullptr && script->FindFunction(thread->GetCurrentFunctionName(), out);
}

// Only the text is lowered, so the prefix must be given in lower case. A text shorter than the
// prefix fails at its terminator.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  }
  return true;
}

}  // namespace

// ---- MessageBase ----

MessageBase::~MessageBase() {
  if (const sound::Manager* sounds = sound::Manager::GetInstance()) sounds->StopVoice(voiceHandle_, kVoiceFade);
}

void MessageBase::SetSpeaker(const chara::Actor* speaker) {
  // Only the id, name and colour are taken over here; the actor pointer itself is not stored.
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
  // PlayVoice starts its voice under kNoSpeaker, so stopping the handle covers that one; this call
  // reaches voices running under the speaker's own id.
  if (speakerId_ != kNoSpeaker) sounds->StopVoicesOf(speakerId_, kVoiceFade);
}

void MessageBase::Close() {
  // The guard makes a repeated Close harmless: the state is not set back and the voices are not
  // stopped twice.
  if (!IsOpen()) return;
  state_ = WindowState::kClosing;
  StopVoices();
}

// Unlike Close, this skips the closing state and lands on closed directly.
void MessageBase::Reset() {
  if (!IsActive()) return;
  state_ = WindowState::kClosed;
  StopVoices();
}

void MessageBase::PlayVoice(int32_t voiceId) {
  const sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  if (sounds->IsPlaying(voiceHandle_)) sounds->StopVoice(voiceHandle_, kVoiceFade);
  voiceHandle_ = sounds->PlayVoice(voiceId, kNoSpeaker);
}

void MessageBase::Update(float) {
  // The else-if allows one transition per call, so opening and closing each last until the next
  // update, whatever the time step.
  if (state_ == WindowState::kOpening) {
    state_ = WindowState::kShowing;
  } else if (state_ == WindowState::kClosing) {
    state_ = WindowState::kClosed;
  }
}

// ---- Popup ----

void Popup::Open() {
  // The base Open is not called, so the speaker must already be bound. Without a manager the
  // previous position stays.
  if (const Manager* gameUi = Manager::GetInstance()) std::copy_n(gameUi->popupPosition, 3, position);
  float textWidth = 0.0f;
  float textHeight = 0.0f;
  MeasureText(text_.CStr(), &textWidth, &textHeight);
  // Taking the larger of this text and the look-ahead result keeps the window from changing size
  // between lines of one speaker.
  width = std::max(textWidth, largestWidth);
  height = std::max(textHeight, largestHeight);
  state_ = WindowState::kOpening;
}

void Popup::Close() {
  // Tested before the base call, which moves the state out of open.
  if (IsOpen()) options |= kOptionCloseRequested;
  MessageBase::Close();
}

void Popup::Reset() {
  MessageBase::Reset();
  if (state_ == WindowState::kClosed) options |= kOptionCloseRequested;
}

void Popup::Update(float dt) {
  MessageBase::Update(dt);
  if (state_ == WindowState::kClosed) options |= kOptionCloseRequested;
}

void Popup::ResetFlags() {
  MessageBase::ResetFlags();
  options = 0;
}

// Counts columns and lines, then scales them to layout units. One-byte characters take 1 column
// and longer ones 2: "Hi", a newline and two three-byte characters give 4 columns and 2 lines.
void Popup::MeasureText(const char* text, float* width, float* height) {
  uint32_t columns = 0;
  uint32_t widest = 0;
  uint32_t lines = 0;
  for (const char* p = text != nullptr ? text : ""; *p != '\0';) {
    // Set inside the loop so that empty or null text measures 0 lines, while a text of tags alone
    // still measures 1.
    if (lines == 0) lines = 1;
    if (*p == '\n') {
      columns = 0;
      ++lines;
      ++p;
      continue;
    }
    // A closed tag adds no width. A '<' with no '>' before the next '<', newline or end counts as
    // an ordinary character: "<a<b>" measures 2 columns, for '<' and 'a'.
    if (*p == '<') {
      const char* close = p + 1;
      while (*close != '\0' && *close != '>' && *close != '<' && *close != '\n') ++close;
      if (*close == '>') {
        p = close + 1;
        continue;
      }
    }
    const int length = vrx::GetUTF8CharLength(static_cast<uint8_t>(*p));
    columns += length == 1 ? 1u : 2u;
    widest = std::max(widest, columns);
    // A byte that cannot start a character, or a character cut by the terminator, moves one byte.
    int step = 1;
    while (step < length && p[step] != '\0') ++step;
    p += step;
  }
  *width = static_cast<float>(widest) * kColumnWidth;
  *height = static_cast<float>(lines) * kLineHeight;
}

// Finds the record of the message call being executed by matching its shape and text against the
// running function's records. Returns -1 when nothing matches.
int32_t Popup::FindCallRecord(const vrx::script::Thread* thread) {
  FunctionInfo function{};
  if (!RunningFunction(thread, &function)) return -1;
  const Script& script = *thread->GetScript();
  // A record also holds the group and command, which the count leaves out: with a count of 3 the
  // record needs 5 arguments, and its arguments 2 to 4 face thread arguments 1 to 3.
  const uint32_t values = thread->GetArgCount() + 2;
  for (uint32_t i = 0; i < function.callRecordCount; ++i) {
    CallRecord record{};
    int32_t group = -1;
    int32_t command = -1;
    if (!script.GetCallRecord(function, i, &record) || record.kind != kRecordNative || record.argumentCount != values ||
        !LiteralInt(script, record, 0, &group) || !LiteralInt(script, record, 1, &command) ||
        group != kMessageGroup || command != 0) {
      continue;
    }
    for (uint32_t j = 2; j < values; ++j) {
      CallArgument argument{};
      if (!script.GetCallArgument(record, j, &argument) || argument.computed != 0) continue;
      const Value value(argument.value);
      // One shared literal string is enough, and the first such record wins. Calls whose texts are
      // all computed are not found.
      if (value.IsString() && value == thread->GetArg(j - 1)) return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void Popup::LookAhead(const vrx::script::Thread* thread, uint32_t chrId) {
  const int32_t found = FindCallRecord(thread);
  if (found < 0) return;
  // Past the measured range the earlier result no longer applies. If a look-ahead from record 4
  // stopped at 7, lines at 5 and 6 reuse it, while a line at 7 measures again.
  if (static_cast<uint32_t>(found) >= lookAheadEnd) rememberedSpeaker = kNoSpeaker;
  if (rememberedSpeaker == chrId) return;
  FunctionInfo function{};
  // The result needs no check, since FindCallRecord has just found the same function through the
  // same thread.
  RunningFunction(thread, &function);
  // Stays at the record count when no record stops the scan, so the range then runs to the end of
  // the function.
  uint32_t end = function.callRecordCount;
  for (uint32_t i = static_cast<uint32_t>(found) + 1; i < function.callRecordCount; ++i) {
    CallRecord record{};
    if (!thread->GetScript()->GetCallRecord(function, i, &record) ||
        MeasureCallRecord(this, thread, record) != kMeasureContinue) {
      end = i;
      break;
    }
  }
  lookAheadEnd = end;
  rememberedSpeaker = chrId;
}

int32_t Popup::MeasureCallRecord(Popup* popup, const vrx::script::Thread* thread, const CallRecord& record) {
  const Script* script = thread != nullptr ? thread->GetScript() : nullptr;
  return script != nullptr ? Measure(popup, thread, *script, record, 0) : kMeasureUnknownCall;
}

// A later line of the same speaker grows the largest size and goes on; another command of the
// message group, another group (but the character commands) or another speaker's line stops;
// a call by name stops; a call of a function of the same script is looked through.
int32_t Popup::Measure(Popup* popup, const vrx::script::Thread* thread, const Script& script, const CallRecord& record,
                       uint32_t depth) {
  if (record.kind == kRecordNative) {
    int32_t group = -1;
    int32_t command = -1;
    LiteralInt(script, record, 0, &group);
    LiteralInt(script, record, 1, &command);
    if (group == kMessageGroupChr) return kMeasureContinue;
    if (group != kMessageGroup) return kMeasureOtherCommand;
    if (command != 0) return kMeasureOtherCommand;
    CallArgument chr{};
    // The speaker is compared with that of the line being opened, also inside called functions. A
    // computed speaker cannot be compared and counts as another one.
    if (!script.GetCallArgument(record, 2, &chr) || chr.computed != 0 || Value(chr.value) != thread->GetArg(1)) {
      return kMeasureOtherSpeaker;
    }
    vrx::StaticString<2048> line;
    for (uint32_t j = 3; j < record.argumentCount; ++j) {
      CallArgument argument{};
      // Computed arguments are left out, so the measured line covers its literal parts only.
      if (!script.GetCallArgument(record, j, &argument) || argument.computed != 0) continue;
      const Value value(argument.value);
      if (value.IsString()) {
        line.Append(script.GetText(value));
      } else if (value.IsInt() && value.GetInt() == 10) {
        line.Append('\n');
      }
    }
    float lineWidth = 0.0f;
    float lineHeight = 0.0f;
    MeasureText(line.CStr(), &lineWidth, &lineHeight);
    if (popup != nullptr) {
      popup->largestWidth = std::max(popup->largestWidth, lineWidth);
      popup->largestHeight = std::max(popup->largestHeight, lineHeight);
    }
    return kMeasureContinue;
  }
  if (record.kind == 1 || record.kind == 2) return kMeasureCallByName;
  if (record.kind != kRecordByIndex) return kMeasureContinue;
  FunctionInfo callee{};
  if (!script.GetFunction(record.target, &callee)) return kMeasureUnknownCall;
  if (callee.nameHash == kPassedFunctionHash) return kMeasureContinue;
  // A function without call records gives nothing to look through, so its name decides: "chr" and
  // "emo" prefixes are passed over, others stop the scan.
  if (callee.callRecordCount == 0) {
    const char* name = script.GetFunctionName(record.target);
    return StartsWithNoCase(name, "chr") || StartsWithNoCase(name, "emo") ? kMeasureContinue : kMeasureUnknownCall;
  }
  // Recursive calls would look through themselves without end.
  if (depth >= kMaxMeasureDepth) return kMeasureUnknownCall;
  for (uint32_t i = 0; i < callee.callRecordCount; ++i) {
    CallRecord inner{};
    if (!script.GetCallRecord(callee, i, &inner)) return kMeasureUnknownCall;
    const int32_t answer = Measure(popup, thread, script, inner, depth + 1);
    // A stop inside a called function ends the whole scan, but sizes already merged into the popup
    // remain.
    if (answer != kMeasureContinue) return answer;
  }
  return kMeasureContinue;
}

// ---- Subtitle ----

void Subtitle::Close() {
  if (!IsOpen()) return;
  options |= kOptionCloseRequested;
  MessageBase::Close();
}

void Subtitle::ResetFlags() {
  MessageBase::ResetFlags();
  options = 0;
}

// ---- EffectMessage ----

void EffectMessage::ChangeState(int32_t state) {
  // The state and timer are updated before the callback, so it sees the new state and may change
  // it again.
  const int32_t from = state_;
  state_ = state;
  shown_ = 0.0f;
  if (onStateChange) onStateChange(from, state);
}

void EffectMessage::Update(float dt) {
  // The starting step adds no time: with displayTime 1.0 and dt 0.5, the first update begins
  // showing and the third one finishes.
  if (state_ == kStateStart) {
    ChangeState(kStateShowing);
  } else if (state_ == kStateShowing) {
    shown_ += dt;
    if (shown_ >= displayTime) {
      // A position serves one showing only; it returns to -1, -1, 0 before the callback hears of
      // the finish.
      position[0] = position[1] = -1.0f;
      position[2] = 0.0f;
      ChangeState(kStateFinished);
    }
  }
}

}  // namespace tenvo::ui
