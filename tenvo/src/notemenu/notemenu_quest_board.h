// The quest board: the screen a script opens at a bracer guild's board. It lists the quests
// offered on the current map in a grid of four columns (BoardListMenu), shows the details of the
// quest under the cursor, lets the player take it and closes on cancel. The quest manager owns it;
// the field update steps it each frame and deletes it once it has reached its final state. The
// layout is loaded as UI template 82; a layout that cannot be made ends the board at once, and
// without a UI manager the board still runs its states (nothing is shown).
#pragma once

#include <cstdint>
#include <memory>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui
namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::quest {

class BoardListMenu;
class Manager;

class Check {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateLoad = 1,
    kStateOpen = 2,
    kStateVoice = 3,
    kStateBrowse = 4,
    kStateClose = 5,
    kStateDone = 6,
    kStateTutorial = 7,
    kStateCount = 8,
  };
  static constexpr int32_t kLayoutId = 82;
  static constexpr uint32_t kColumns = 4;
  // Quests up to this id can be offered on a board.
  static constexpr uint32_t kLastBoardQuest = 151;
  static constexpr float kFadeTime = 0.2f;

  explicit Check(Manager* quests);
  ~Check();
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;

  // Lists the quests the board offers on the map (by the quest titles' flags and board map) and
  // requests the load state.
  void Open(const char* mapName);
  // The frame: the state machine, then the list's input.
  void Update(float dt);
  int32_t GetState() const { return machine_.GetCurrentState(); }
  const vrx::Array<uint32_t>& GetQuestIds() const { return questIds_; }
  // The map whose board this is.
  const char* GetMapName() const { return mapName_.CStr(); }
  int32_t GetCursor() const;
  const BoardListMenu* GetList() const { return list_.get(); }
  vrx::ui::Layout* GetLayout() const { return layout_; }

  // Grid moves of the cursor (direction -1 or +1); wrap lets a move leave the grid's edge.
  void MoveRow(int32_t direction, bool wrap);
  void MoveColumn(int32_t direction, bool wrap);
  // Takes the quest under the cursor: Accepted, its accept flag set, and Started when the board is
  // deleted if its accept flag is the one the quest starts with. Nothing for an accepted quest or
  // while the tutorial runs.
  void Decide();
  // The details panel of the quest: title, importance, requester, reward, points, deadline,
  // description, stamp and state, and the panel's clip by whether the quest is taken.
  void ShowDetails(uint32_t quest);

 private:
  static void StateLoad(Check* self, float dt);
  static void StateOpen(Check* self, float dt);
  static void StateVoice(Check* self, float dt);
  static void StateBrowse(Check* self, float dt);
  static void StateClose(Check* self, float dt);
  static void StateTutorial(Check* self, float dt);

  bool IsEntry() const { return machine_.GetFramesInState() == 0; }
  void BuildList(const char* mapName);
  void Instantiate();
  void PlayClip(const char* name);
  bool IsClipPlaying(const char* name);

  Manager* quests_;
  vrx::StateMachine<Check, kStateCount> machine_;
  ASyncLoadRequest* request_ = nullptr;
  vrx::ui::Layout* layout_ = nullptr;
  bool registered_ = false;
  vrx::Array<uint32_t> questIds_;
  vrx::StaticString<32> mapName_;
  std::unique_ptr<BoardListMenu> list_;
  // The list has its rows (the layout step ran with quests to list).
  bool listBuilt_ = false;
  // The cancel of the browse state was taken: no more input while the board closes.
  bool closing_ = false;
  struct Details {
    vrx::ui::Item* info = nullptr;
    vrx::ui::Item* name = nullptr;
    vrx::ui::Item* importance = nullptr;
    vrx::ui::Item* requester = nullptr;
    vrx::ui::Item* reward = nullptr;
    vrx::ui::Item* rewardUnknown = nullptr;
    vrx::ui::Item* points = nullptr;
    vrx::ui::Item* deadline = nullptr;
    vrx::ui::Item* explain = nullptr;
    vrx::ui::Item* stamp = nullptr;
    vrx::ui::Item* state = nullptr;
  } details_;
};

inline constexpr char kMessageBoardLayoutMissing[] = "quest::Check: the layout %d could not be made";

}  // namespace tenvo::quest
