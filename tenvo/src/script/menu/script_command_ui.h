// Group 22, the UI commands: event scripts put the game UI's staging pieces on screen (name
// visuals, the calendar, the cinema frame, a pause until a key with its close icon, cut-ins, the
// help window and help flags, the time limit, the system log and the map-name effect) and wait for
// them, and show the battle HUD's realtime help and tips. The widgets belong to the game UI, which
// deletes each once it has closed; the waits poll exactly that.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::ui {
class CutinVertexSprite;
}

namespace tenvo::script {

// Messages of the UI commands, byte for byte.
inline constexpr char kMessageCutinInUse[] = "カットインを既に開いています。一度閉じてから再使用してください。";
inline constexpr char kMessageNoHelp[] = "ヘルプがありません(%d)";

class CommandUI : public vrx::script::command::Command<CommandUI, Thread, 42> {
 public:
  // Keys a pause for a key takes: Windows virtual keys and mouse buttons 257, 258 asked with the
  // keyboard alias, pad codes without; the left mouse button counts only over no mouse item.
  static constexpr int32_t kWaitKeys[] = {5, 6, 13, 27, 257, 258};
  static constexpr int32_t kWaitPadCodes[] = {263, 264, 265, 266};
  static constexpr int32_t kLeftMouseButton = 256;
  static constexpr float kCloseIconFadeSeconds = 0.1f;

  CommandUI();

 private:
  // The vertex-sprite cut-in of argument 1's id; null when missing or of another kind.
  static ui::CutinVertexSprite* VertexCutin(const Thread* thread);
  // The help table's first help row of the id, or null after "ヘルプがありません(%d)".
  static const void* FindHelpRow(int32_t helpId, uint16_t* flag);
  // Keeps the thread waiting while `busy` holds.
  static void WaitWhile(Thread* thread, bool busy);
  // A name visual of the kind with the arguments.
  static void OpenNameVisual(int32_t id, const char* image, float x, float y, int32_t style, float time,
                             int32_t kind);

  void ScpUINameVisualChara(Thread* thread);
  void ScpUINameVisualWait(Thread* thread);
  void ScpUINameVisualMap(Thread* thread);
  void ScpUICalendarOpen(Thread* thread);
  void ScpUICalendarWait(Thread* thread);
  void ScpUICinemaFrameOpen(Thread* thread);
  void ScpUICinemaFrameClose(Thread* thread);
  void ScpUINameVisualBoss(Thread* thread);
  void ScpUINameVisualChapter(Thread* thread);
  void ScpUIWaitKey(Thread* thread);
  void ScpUICutinPhone(Thread* thread);
  void ScpUICutinCreate(Thread* thread);
  void ScpUICutinSetVertex(Thread* thread);
  void ScpUICutinAddChara(Thread* thread);
  void ScpUICutinSetCamera(Thread* thread);
  void ScpUICutinOpen(Thread* thread);
  void ScpUICutinClose(Thread* thread);
  void ScpUICutinSetPos(Thread* thread);
  void ScpUICutinPlayMovie(Thread* thread);
  void ScpUIHelpOpen(Thread* thread);
  void ScpUIHelpClose(Thread* thread);
  void ScpUICutinIsOpen(Thread* thread);
  void ScpUICutinSetClearColor(Thread* thread);
  void ScpUICutinSetVertexColor(Thread* thread);
  void ScpUICutinSetColor(Thread* thread);
  void ScpUICutinSetAlpha(Thread* thread);
  void ScpUICutinRotate(Thread* thread);
  void ScpUITimeLimitOpen(Thread* thread);
  void ScpUITimeLimitStart(Thread* thread);
  void ScpUITimeLimitIsOver(Thread* thread);
  void ScpUITimeLimitStop(Thread* thread);
  void ScpUITimeLimitClose(Thread* thread);
  void ScpUICutinSetScreenActive(Thread* thread);
  void ScpUIHelpIsRead(Thread* thread);
  void ScpUIHelpAdd(Thread* thread);
  void ScpUISystemLog(Thread* thread);
  // The battle HUD's realtime help shown by key and hidden, and a tip shown for some seconds.
  void ScpUIRealtimeHelpShow(Thread* thread);
  void ScpUIRealtimeHelpHide(Thread* thread);
  void ScpUITipsShow(Thread* thread);
  void ScpUIMapNameEffect(Thread* thread);
  void ScpUIMapNameEffectWait(Thread* thread);
  void ScpUICutinSetResolution(Thread* thread);
};

}  // namespace tenvo::script
