// The message log: the menu that pages back through the lines of talk shown so far (and, in mode
// 2, the last battle's result), opened from the field or an event and deleted by the field once it
// reaches its end state. The text windows of its first two pages are built
// (messagelog_text_window.h) and read the replay voice, the scroll area and the face textures the
// menu holds; the menu's layouts, tabs and battle-result page come with the message log menu's
// set-up. Until then its first update logs that the pages are not built and the menu ends at once,
// so that the field and the game go on.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
}

namespace tenvo::messagelog {

class MessageLogMenu {
 public:
  static constexpr int32_t kModeBattleResult = 2;
  static constexpr int32_t kStateOpening = 0;
  static constexpr int32_t kStateEnd = 6;

  // A face picture of the active-voice page, with the name hash of its image name.
  struct FaceTexture {
    vrx::Texture* texture = nullptr;
    uint32_t nameHash = 0;
  };

  explicit MessageLogMenu(int32_t mode) : mode_(mode) {}
  MessageLogMenu(const MessageLogMenu&) = delete;
  MessageLogMenu& operator=(const MessageLogMenu&) = delete;

  // One frame of the menu with the game's time step.
  void Update(float dt);
  bool IsFinished() const { return state_ == kStateEnd; }
  int32_t GetMode() const { return mode_; }
  int32_t GetState() const { return state_; }

  // The sound handle of the voice being replayed; -1 for none.
  int32_t replayVoiceHandle = -1;
  // The item whose mouse state gives the pages' wheel; null for none. Not owned.
  vrx::ui::Item* scrollArea = nullptr;
  // The faces of the active-voice lines; their loading and release come with the menu's loading job.
  vrx::Array<FaceTexture> faceTextures;

 private:
  int32_t mode_;
  int32_t state_ = kStateOpening;
};

inline constexpr char kMessagePagesNotBuilt[] = "messagelog: the message log pages are not built yet (mode %d)";

}  // namespace tenvo::messagelog
