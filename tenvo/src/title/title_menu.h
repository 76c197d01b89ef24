// The title screen, where every game starts: the field makes it on a title jump and steps it from
// its title state. It waits for the save searches, loads its layout, picture and logo effects on
// the loading thread, plays the intro and the music, runs the command list (continue, new game
// with its difficulty, load game, system, exit) and ends with a fade to black and a result that
// tells the field what to do next.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Layout;
}
namespace tenvo::datatable {
struct TitleTableData;
}
namespace tenvo::campmenu {
class OptionMenu;
}

namespace tenvo::title {

class TopMenu;
class DifficultMenu;

class Menu {
 public:
  enum State : int32_t {
    kStateWaitIdle = 0,
    kStateSearchLatest = 1,
    kStateSearchClearData = 2,
    kStateLoad = 3,
    kStateIntro = 4,
    kStateMain = 5,
    kStateLoadGame = 6,
    kStateDifficultyIn = 7,
    kStateDifficultySelect = 8,
    kStateDifficultyConfirm = 9,
    kStateDifficultyOut = 10,
    kStateContinueConfirm = 11,
    kStateContinueAnswer = 12,
    kStateContinueLoad = 13,
    kStateSystem = 14,
    kStateExit = 15,
    kStateExitWait = 16,
    kStateDemoFadeOut = 22,
    kStateDemoMovie = 23,
    kStateLanguageReload = 24,
    kStateLanguageFadeOut = 25,
    kStateLeave = 28,
    kStateEnd = 29,
  };
  static constexpr int32_t kStateCount = 30;
  using StateMachine = vrx::StateMachine<Menu, kStateCount, float>;

  // 1 start a new game, 2 a save was loaded through the slot dialog, 3 the newest save was loaded,
  // 4 the attract movie ended (the field starts the title again).
  enum Result : int32_t { kResultNone = 0, kResultNewGame = 1, kResultLoaded = 2, kResultContinued = 3, kResultMovie = 4 };

  static constexpr char kBackdropMapName[] = "title00";
  static constexpr int32_t kLayoutId = 2;
  static constexpr char kLayoutPath[] = "layout/title.lay";
  static constexpr uint32_t kLogoEffectId = 401;
  static constexpr uint32_t kSubEffectId = 402;
  static constexpr char kLogoEffectName[] = "system/title_logo01";
  static constexpr char kSubEffectName[] = "system/title_sub";
  // The effect ids a title's scripts may have loaded; unloaded with the title.
  static constexpr uint32_t kScriptEffectFirst = 3000;
  static constexpr uint32_t kScriptEffectLast = 3200;
  // Each text a save file gives the continue question is cut to this many bytes.
  static constexpr uint32_t kSaveTextLimit = 256;

  // Every level of the stack in state 0, no movie and no effect slot.
  Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
  // Cleanup when it has not run.
  ~Menu();

  // Remembers the text language and chooses the title row: of the rows whose key is the
  // title-progress byte of the system data, the one at the generator's next value modulo their
  // count; without one the table's first row; an empty table, logged once, none. Then requests 0.
  void Initialize(std::mt19937& random);
  // One frame: the state machine steps with the frame time, which the time in state gains.
  void Update(float dt);
  // Lets go of the option menu, the lists, the picture, the layout (and its id), and unloads the
  // title's effects from the field's effect controller.
  void Cleanup();
  // Plays the logo effect from `time` at the layout's "logo_effect_point"; nothing without it.
  void StartLogoEffect(float time);
  // A new game's play data on the decided difficulty (0 very easy .. 4 nightmare, -1 none).
  void SetupNewGame(int32_t difficulty);
  // The continue question: the key's text, the newest save's title and subtitle and its detail's
  // non-empty lines, each save text bounded, made valid UTF-8 and stripped of "<I…>" commands.
  static std::string BuildContinueText(const char* question, const char* saveTitle, const char* saveSubtitle,
                                       const char* saveDetail);

  // Where the logo goes for a point (x, y) of a layout of w × h on a screen of screenW × screenH:
  // the effect's position in the view's unit square, widened by the aspect, and its scale.
  static void ComputeLogoTransform(float x, float y, float w, float h, float screenW, float screenH,
                                   float position[3], float* scale);

  bool IsEnded() const { return stateMachine.GetCurrentState() == kStateEnd; }
  int32_t GetResult() const { return result; }
  const char* GetBackdropMapName() const { return kBackdropMapName; }
  const datatable::TitleTableData* GetRow() const { return row; }
  vrx::ui::Layout* GetLayout() const { return layout; }
  TopMenu* GetCommandList() const { return commandList; }
  DifficultMenu* GetDifficultyList() const { return difficultyList; }
  campmenu::OptionMenu* GetOptionMenu() const { return optionMenu; }
  int32_t GetLogoEffectSlot() const { return logoEffectSlot; }
  int32_t GetSubEffectSlot() const { return subEffectSlot; }
  bool IsMenuInPlayed() const { return menuInPlayed; }
  bool IsMusicStarted() const { return musicStarted; }
  int32_t GetTextLanguage() const { return textLanguage; }
  int32_t GetMovieHandle() const { return movieHandle; }
  float GetIdleTime() const { return idleTime; }

  StateMachine stateMachine;

 private:
  // What the load job and the title share: the job fills it on the loading thread under the lock
  // and sets `loaded`; a title cleaned up before the job ran marks it abandoned, so the job never
  // reaches a deleted title and loads nothing.
  struct LoadRecord;

  static void StateWaitIdle(Menu* self, float dt);
  static void StateSearchLatest(Menu* self, float dt);
  static void StateSearchClearData(Menu* self, float dt);
  static void StateLoad(Menu* self, float dt);
  static void StateIntro(Menu* self, float dt);
  static void StateMain(Menu* self, float dt);
  static void StateLoadGame(Menu* self, float dt);
  static void StateDifficultyIn(Menu* self, float dt);
  static void StateDifficultySelect(Menu* self, float dt);
  static void StateDifficultyConfirm(Menu* self, float dt);
  static void StateDifficultyOut(Menu* self, float dt);
  static void StateContinueConfirm(Menu* self, float dt);
  static void StateContinueAnswer(Menu* self, float dt);
  static void StateContinueLoad(Menu* self, float dt);
  static void StateSystem(Menu* self, float dt);
  static void StateExit(Menu* self, float dt);
  static void StateExitWait(Menu* self, float dt);
  static void StateDemoFadeOut(Menu* self, float dt);
  static void StateDemoMovie(Menu* self, float dt);
  static void StateLanguageReload(Menu* self, float dt);
  static void StateLanguageFadeOut(Menu* self, float dt);
  static void StateLeave(Menu* self, float dt);
  static void StateEnd(Menu*, float) {}

  bool FirstFrame() const { return stateMachine.GetFramesInState() == 0; }
  // Chooses the row of `key` as Initialize does.
  void ChooseRow(uint32_t key, std::mt19937* random);
  // Queues the load job; the layout, the picture and the effects follow on the loading thread.
  void QueueLoad();
  // The state after the load: the layout instance, its texts and picture, the two lists.
  void SetupLayout();
  // Everything Cleanup lets go of but the option menu.
  void ReleaseUi();
  // Places the playing logo effect at the layout's point with `rotation` kept or identity.
  void PlaceLogoEffect(bool keepRotation);
  void FadeEffect(int32_t slot, float alpha, float time) const;
  // The difficulty under the list's cursor; -1 without one.
  int32_t CursorDifficulty() const;
  // Shows the question in the message window at the title's place and opens the yes/no menu at y.
  void ShowQuestion(const char* text, float menuY) const;
  // Closes the message window and the yes/no menu; 0 yes, 1 no, -1 still open. A menu without rows,
  // or none at all, answers no.
  int32_t TakeAnswer() const;
  void CommandInputOn() const;
  // The layout's clips and items at time 0 after a window resize, then the logo placed again with
  // its rotation kept.
  void PlaceLogoAfterResize();
  // Whether the audio engine still knows the decide sound the command list played for exit.
  bool DecideSoundKnown() const;
  // WM_CLOSE to the main window.
  static void PostClose();

  vrx::ui::Layout* layout = nullptr;
  vrx::Texture* picture = nullptr;
  TopMenu* commandList = nullptr;
  DifficultMenu* difficultyList = nullptr;
  const datatable::TitleTableData* row = nullptr;
  int32_t result = kResultNone;
  vrx::StaticString<32> introClip;
  std::shared_ptr<LoadRecord> load;
  campmenu::OptionMenu* optionMenu = nullptr;
  float idleTime = 0.0f;
  int32_t movieHandle = -1;
  int32_t textLanguage = 0;
  int32_t logoEffectSlot = -1;
  int32_t subEffectSlot = -1;
  bool menuInPlayed = false;
  bool musicStarted = false;
  bool cleanedUp = false;
  // The row key a language reload looks for again.
  uint32_t rowKey = 0;
};

inline constexpr char kMessageTitleTableEmpty[] = "title: the title table has no row; the title runs without its variant";
inline constexpr char kMessageTitleRowMissing[] =
    "title: the title table has no row of key %u; the title runs without its variant";
inline constexpr char kMessageTitlePictureRefused[] = "title: refused picture name (%s)";
inline constexpr char kMessageTitleMovieRefused[] = "title: refused movie name (%s); no attract movie";

}  // namespace tenvo::title
