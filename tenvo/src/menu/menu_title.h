// The title screen's menu as the field map drives it: made by the title jump, it chooses its row of
// the title table by the title progress of the system data, steps its state machine every frame
// and answers its result and the map shown behind it. The screen's states come with the title
// screen; until then they do nothing.
#pragma once

#include <cstdint>
#include <random>

#include "core/vrx_state_machine.h"

namespace tenvo::datatable {
struct TitleTableData;
}

namespace tenvo::title {

class Menu {
 public:
  static constexpr int32_t kStateCount = 30;
  // The state whose result the field acts on.
  static constexpr int32_t kStateEnd = 29;
  // The map shown behind the title until the title screen names its own.
  static constexpr char kBackdropMapName[] = "title00";
  using StateMachine = vrx::StateMachine<Menu, kStateCount, float>;

  // Every level of the stack in state 0.
  Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
  ~Menu() = default;

  // Chooses the title row: of the rows whose key is the title-progress byte of the system data, the
  // one at the generator's next value modulo their count; without one the table's first row. Then
  // requests state 0.
  void Initialize(std::mt19937& random);
  // One frame: the state machine steps with the frame time, which the time in state gains.
  void Update(float dt);
  // Lets go of what the screen made; the screen's layout, picture and effects come with it.
  void Cleanup();

  int32_t GetResult() const { return result; }
  const char* GetBackdropMapName() const { return kBackdropMapName; }
  const datatable::TitleTableData* GetRow() const { return row; }

  StateMachine stateMachine;
  // 1 new game, 2 and 3 continue from a save, others show the title again.
  int32_t result = 0;

 private:
  const datatable::TitleTableData* row = nullptr;
};

}  // namespace tenvo::title
