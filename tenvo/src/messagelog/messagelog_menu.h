// The message log: the menu that pages back through the lines of talk shown so far. It covers the
// screen with its own layouts and shows one of three pages chosen by a strip of three tabs: the
// message ring (page 0), the active-voice history (page 1) and the last battle's result (page 2).
// The field map makes it on the page it keeps, steps it every frame and deletes it once it has
// reached its end state. The menu loads its layouts and images with a job on the loading thread,
// pauses the sound of a running table event while it is open, and replays logged voices, one at a
// time.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "ui/list/ui_tab_control.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui
namespace tenvo::ui {
class CharaResourceHolder;
}

namespace tenvo::messagelog {

class BattleResult;
class TextWindow;

class MessageLogMenu {
 public:
  static constexpr int32_t kPageMessages = 0;
  static constexpr int32_t kPageActiveVoices = 1;
  static constexpr int32_t kModeBattleResult = 2;
  static constexpr int32_t kPageCount = 3;

  enum State : int32_t {
    kStateLoad = 0,
    kStateOpen = 1,
    kStateMessageLog = 2,
    kStateActiveVoiceLog = 3,
    kStateBattleResult = 4,
    kStateClose = 5,
    kStateEnd = 6,
    kStateCount = 7
  };
  static constexpr int32_t kStateOpening = kStateLoad;

  static constexpr int32_t kMainLayoutId = 65;
  static constexpr int32_t kBattleResultLayoutId = 21;
  static constexpr uint32_t kLayoutGroupMask = 64;
  // The layout groups the menu fades out while it is open.
  static constexpr uint32_t kCoveredGroups = 0x81;
  static constexpr int32_t kSeOpen = 10008;
  static constexpr int32_t kSeTab = 10004;
  static constexpr int32_t kSeClose = 10001;

  // A face picture of the active-voice page, with the name hash of its image name (0xFFFFFFFF
  // for an empty name).
  struct FaceTexture {
    vrx::Texture* texture = nullptr;
    uint32_t nameHash = 0;
  };

  // One tab: a clone of the strip's "item_template" whose "image" shows the tab's row of the
  // tab sheet, column 0 focused and column 1 not, and rises by 10 when focused.
  class TabItem : public ui::TabControllItem {
   public:
    TabItem(vrx::ui::Item* newRoot, int32_t newIndex);
    // Deletes the root.
    ~TabItem() override;
    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;

    vrx::ui::Item* root = nullptr;  // owned
    vrx::ui::Item* image = nullptr;
    float baseX = 0.0f;
    float baseY = 0.0f;
    float baseZ = 0.0f;
    int32_t index = 0;

   private:
    void Look(int32_t column, float rise);
  };

  // The strip of the three page tabs on the main layout's "category".
  class TabControll : public ui::TabControll {
   public:
    static constexpr float kTabPitch = 149.0f;

    explicit TabControll(vrx::ui::Item* category);
    ~TabControll() override = default;
    // Moves the pending and current index by the tab actions or a click on a tab.
    void UpdateInput();
    void SelectTab(int32_t delta, bool wrap);

    int32_t pendingIndex = 0;
    vrx::ui::Item* leftButton = nullptr;
    vrx::ui::Item* rightButton = nullptr;

   private:
    // Makes tab `index` (a valid one) the pending and current tab, unfocusing the one before.
    void MoveTo(int32_t index);
  };

  // Builds the menu in state 0: the pages' objects, the covered groups fading out, the field's
  // menu background effect, the sound pause of a running table event and the opening sound.
  explicit MessageLogMenu(int32_t page);
  // Resumes what the constructor paused and releases everything the menu holds.
  ~MessageLogMenu();
  MessageLogMenu(const MessageLogMenu&) = delete;
  MessageLogMenu& operator=(const MessageLogMenu&) = delete;

  // One frame of the menu with the game's time step.
  void Update(float dt);
  bool IsFinished() const { return GetState() == kStateEnd; }
  int32_t GetMode() const { return page_; }
  int32_t GetState() const { return stateMachine.stack[0].current; }

  // Replays a logged voice, stopping the one replayed before; the handle, -1 for none.
  int32_t PlayVoice(int32_t voiceId);
  // The loading job's work; with `cancelled` set it only sets the loaded flag.
  void LoadResources(bool cancelled);

  TextWindow* GetMessageWindow() const { return messageWindow_; }
  TextWindow* GetActiveVoiceWindow() const { return activeVoiceWindow_; }
  BattleResult* GetBattleResult() const { return battleResult_; }
  TabControll* GetTabs() const { return tabs_; }
  vrx::ui::Layout* GetMainLayout() const { return mainLayout_; }
  ui::CharaResourceHolder* GetCharaImages() const { return charaImages_; }
  int32_t GetReplayVoiceId() const { return replayVoiceId_; }
  bool IsReady() const { return ready_ != 0; }
  bool PausedMusic() const { return pausedMusic_; }
  bool PausedEffects() const { return pausedEffects_; }

  vrx::StateMachine<MessageLogMenu, kStateCount> stateMachine;
  // The sound handle of the voice being replayed; -1 for none.
  int32_t replayVoiceHandle = -1;
  // The item whose mouse state gives the pages' wheel; null for none. Not owned.
  vrx::ui::Item* scrollArea = nullptr;
  // The faces of the active-voice lines, one resource-cache reference each.
  vrx::Array<FaceTexture> faceTextures;

 private:
  static void StateLoad(MessageLogMenu* menu, float dt);
  static void StateOpen(MessageLogMenu* menu, float dt);
  static void StatePage(MessageLogMenu* menu, float dt);
  static void StateClose(MessageLogMenu* menu, float dt);
  static void StateEnd(MessageLogMenu* menu, float dt);

  void SetupTabs();
  void SetupPages();
  bool UpdateTabs();
  void OpenPage(int32_t page);
  void ClosePage(int32_t page);
  TextWindow* WindowOfPage(int32_t page) const;
  // Confirm on a page with lines replays the cursor line's voice; true when the frame ends there.
  bool HandleConfirm(TextWindow* window);
  void LoadFaces();
  void StopReplayVoice(float fade);

  vrx::ui::Layout* mainLayout_ = nullptr;
  vrx::ui::Item* messageRoot_ = nullptr;
  vrx::ui::Item* activeVoiceRoot_ = nullptr;
  TextWindow* messageWindow_ = nullptr;      // owned
  TextWindow* activeVoiceWindow_ = nullptr;  // owned
  BattleResult* battleResult_ = nullptr;     // owned
  int32_t replayVoiceId_ = 0;
  int32_t page_ = 0;
  TabControll* tabs_ = nullptr;                     // owned
  ui::CharaResourceHolder* charaImages_ = nullptr;  // owned
  std::atomic<uint8_t> loaded_{0};
  // Written by the job before loaded_, read after it.
  uint8_t layoutsRegistered_ = 0;
  uint8_t ready_ = 0;
  // Whether a loading job was queued, and its id.
  uint8_t jobQueued_ = 0;
  uint32_t jobId_ = 0;
  // What the constructor paused, which the destructor resumes.
  bool pausedMusic_ = false;
  bool pausedEffects_ = false;
  int32_t musicLine_ = 0;
};

inline constexpr char kScriptLogMenuOpenSound[] = "sound.LogMenuOpenSound";
inline constexpr char kScriptLogMenuCloseSound[] = "sound.LogMenuCloseSound";
inline constexpr char kMessageNoLoadingThread[] =
    "messagelog: the loading thread does not run; the message log closes";

}  // namespace tenvo::messagelog
