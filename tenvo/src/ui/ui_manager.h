// The game's UI manager: the owner of the game's windows (messages, popups, subtitles, menus).
// This is the part the application shell and the events ask: the message window state, the queue
// of notices the system log shows and the script-waiting flag; the windows come with the game UI.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace tenvo::ui {

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Whether the message window is open. The game UI has no message window yet, so none is open.
  bool IsMessageWindowOpen() const { return false; }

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

 private:
  Notice notices_[kNoticeCapacity];
  uint32_t noticeFirst_ = 0;
  uint32_t noticeCount_ = 0;
};

}  // namespace tenvo::ui
