// Group 5, the message commands: how scripts speak. They fill and open the game UI's message
// window, speech balloons (popups), subtitle and effect message, let a script wait until they are
// gone, close and place them and set a speaker's text colour. The four text commands build their
// text with one assembly over their arguments (strings and integer control codes), which plays
// the speaker's voice and hands every code it does not know to the window's callback, which sets
// window options. Every command runs in normal runs only.
#pragma once

#include <cstdint>
#include <functional>

#include "core/script/script_command.h"
#include "core/text/vrx_string.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

// Control codes of the text commands; a code that takes a value reads it from the next argument.
struct MesCode {
  static constexpr int32_t kNewLine = 10;
  static constexpr int32_t kVoice = 11;       // value: voice id, played for the speaker
  static constexpr int32_t kVoiceChara = 12;  // value: voice id, the speaker plays it itself
  static constexpr int32_t kItem = 17;        // value: item id; its icon and name
  static constexpr int32_t kNumber = 18;      // value: appended in decimal
  static constexpr int32_t kSkill = 21;       // value: skill id; its kind icon and name
  static constexpr int32_t kNoLog = 22;       // the line is not written to the message log
  static constexpr int32_t kNumberWide = 23;  // value: decimal in full-width letters
  // From either on, item names use colour 6 instead of 5; the window's callback sees them too.
  static constexpr int32_t kItemColorA = 26;
  static constexpr int32_t kItemColorB = 28;
};

class CommandMes : public vrx::script::command::Mes<CommandMes, Thread, 19> {
 public:
  using TextBuffer = vrx::StaticString<2048>;
  // Called with (code, thread, index of the argument holding the code, argument 1 as 0); returns
  // the index of the last argument it consumed.
  using MessageEventCallback = std::function<int(int, Thread*, int)>;
  // The locals of a text command that its window's callback and the assembly share.
  struct TextLocals {
    int32_t voiceId = 0;
    bool noLog = false;
    bool mayAdvance = true;  // the message window only
  };

  CommandMes();

  // Appends the text of arguments 2 to the end of the running command to `text`: strings, line
  // feeds, numbers, item and skill names, and the voices of codes 11 and 12 (played with a
  // speaker, kept in `locals` in any case); other codes go to `callback`.
  static void AssembleText(const MessageEventCallback& callback, TextBuffer& text, Thread* thread,
                           chara::Actor* speaker, TextLocals& locals);

 protected:
  void VirtualCommand(uint32_t slot, Thread* thread) override;

 private:
  void ScpMesPopup(Thread* thread);
  void ScpMesWait(Thread* thread);
  void ScpMesWaitPopup(Thread* thread);
  void ScpMesClose(Thread* thread);
  void ScpMesSetPopupPos(Thread* thread);
  void ScpMesResetPopupPos(Thread* thread);
  void ScpMesSubtitle(Thread* thread);
  void ScpMesWaitSubtitle(Thread* thread);
  void ScpMes(Thread* thread);
  void ScpMesWaitMessage(Thread* thread);
  void ScpMesSetPos(Thread* thread);
  void ScpMesResetPos(Thread* thread);
  void ScpMesEffect(Thread* thread);
  void ScpMesEffectSetPos(Thread* thread);
  void ScpMesEffectWait(Thread* thread);
  void ScpMesLockInput(Thread* thread);
  void ScpMesSetTextColor(Thread* thread);
  void ScpMesSetTextColorRGB(Thread* thread);
};

inline constexpr char kMessageNoLoadingThreadForSpeaker[] = "script: no loading thread to make the speaker %d";

}  // namespace tenvo::script
