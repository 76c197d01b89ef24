// The message log: the menu that pages back through the lines of talk shown so far (and, in mode
// 2, the last battle's result), opened from the field or an event and deleted by the field once it
// reaches its end state. Its pages come with the game UI's layouts; until then its first update
// logs that they are not built and the menu ends at once, so that the field and the game go on.
#pragma once

#include <cstdint>

namespace tenvo::messagelog {

class MessageLogMenu {
 public:
  static constexpr int32_t kModeBattleResult = 2;
  static constexpr int32_t kStateOpening = 0;
  static constexpr int32_t kStateEnd = 6;

  explicit MessageLogMenu(int32_t mode) : mode_(mode) {}
  MessageLogMenu(const MessageLogMenu&) = delete;
  MessageLogMenu& operator=(const MessageLogMenu&) = delete;

  // One frame of the menu with the game's time step.
  void Update(float dt);
  bool IsFinished() const { return state_ == kStateEnd; }
  int32_t GetMode() const { return mode_; }
  int32_t GetState() const { return state_; }

 private:
  int32_t mode_;
  int32_t state_ = kStateOpening;
};

inline constexpr char kMessagePagesNotBuilt[] = "messagelog: the message log pages are not built yet (mode %d)";

}  // namespace tenvo::messagelog
