// The game's UI manager: the owner of the game's windows (messages, popups, subtitles, menus).
// This is the part the application shell and the events ask: the message window state, the queue
// of notices the system log shows, the script-waiting flag and the full-screen movie display; the
// windows come with the game UI.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::ui {

class EffectMessage;
class ListMenuBase;
class Message;
class Popup;
class Subtitle;

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  // Deletes the text windows.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Whether the message window is open (opening or showing).
  bool IsMessageWindowOpen() const;

  // ---- Text windows ----
  // The message window, the subtitle and the effect message, made on first use and kept.
  Message* GetMessage();
  Subtitle* GetSubtitle();
  EffectMessage* GetEffectMessage();
  // The same, null while not made.
  Message* FindMessage() const { return message_; }
  Subtitle* FindSubtitle() const { return subtitle_; }
  EffectMessage* FindEffectMessage() const { return effectMessage_; }
  // The popup bound to the speaker (none: the popup of no speaker), made when there is none. A
  // popup is deleted by the update once it has closed.
  Popup* GetPopup(const chara::Actor* speaker);
  const vrx::Array<Popup*>& GetPopups() const { return popups_; }
  // Starts closing the popups of that speaker id (0xFFFF: all).
  void ClosePopups(uint32_t chrId);
  // True while a popup has not finished, the subtitle is open and not closing, or the message
  // window is open and not closing.
  bool IsMessageBusy() const;
  // Where popups open (x, y, z; -1, -1, 0 places them by their speaker); copied in at opening.
  float popupPosition[3] = {-1.0f, -1.0f, 0.0f};
  // While set the player can neither advance a message nor toggle the automatic mode, and the
  // automatic mode does not advance.
  uint8_t messageInputLock = 0;

  // A system-log entry waiting to be shown.
  struct Notice {
    int32_t kind = 0;
    uint32_t id = 0;
  };
  static constexpr int32_t kNoticeAchievement = 6;
  static constexpr uint32_t kNoticeCapacity = 32;

  // Queues an achievement notice (kind 6); refused with a message when the queue is full.
  bool QueueAchievementNotice(uint32_t id);
  // Empties the queue of the system log (what the log shows next).
  void ClearSystemLog() { noticeFirst_ = noticeCount_ = 0; }
  // Takes the oldest notice; false when none waits.
  bool TakeNotice(Notice* notice);
  uint32_t GetNoticeCount() const { return noticeCount_; }

  // Set while a script waits for messages; events read and clear it.
  uint8_t scriptWaiting = 0;
  // The choice menus a script opened, by slot; null when the slot is empty. The UI deletes a menu
  // once it has finished.
  static constexpr uint32_t kChoiceMenuSlots = 4;
  ListMenuBase* choiceMenus[kChoiceMenuSlots] = {};
  // The dialogs that block the field (the item-get dialog is one of them); null when empty. Their
  // classes come with the game UI.
  static constexpr uint32_t kBlockingDialogSlots = 3;
  void* blockingDialogs[kBlockingDialogSlots] = {};
  // Whether the current menu lets the message log open.
  uint8_t logAllowed = 0;
  // True when every occupied choice-menu slot holds a finished menu.
  bool AreChoiceMenusFinished() const;
  // The full-screen movie display (the only mode, kMovieFullScreen): shows the movie of a video
  // handle (-1 when none could be made) until its player finished or the player skips it.
  static constexpr uint32_t kMovieFullScreen = 0x8000;
  void ShowMovie(int32_t handle, uint32_t flags);
  // The player's skip: the movie's player is closed and the skip reported.
  void SkipMovie();
  // The handle shown, -1 once the display closed.
  int32_t GetMovieHandle() const { return movieHandle_; }
  bool IsMovieSkipped() const { return movieSkipped_; }
  // Once per frame: the display closes when its movie's player is gone; the text windows step
  // and closed popups are deleted.
  void Update(float dt);

 private:
  void UpdateTextWindows(float dt);

  Notice notices_[kNoticeCapacity];
  uint32_t noticeFirst_ = 0;
  uint32_t noticeCount_ = 0;
  int32_t movieHandle_ = -1;
  bool movieSkipped_ = false;
  Message* message_ = nullptr;
  Subtitle* subtitle_ = nullptr;
  EffectMessage* effectMessage_ = nullptr;
  vrx::Array<Popup*> popups_;
};

}  // namespace tenvo::ui
