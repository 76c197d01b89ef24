// The break-object behaviour of a map object (kind 2): a crate, pot or switch that field attacks
// break. This is the part the map commands set up: its row of the break-object table, the
// scenario flag that records it broken, and the states it breaks and switches through. Taking
// hits with its combat status, drops and coming back come with the field battle.
#pragma once

#include <cstdint>

#include "core/vrx_state_machine.h"
#include "fieldmap/fieldmap_object_behavior.h"

namespace tenvo::datatable {
struct BreakObjectTableData;
}

namespace tenvo::fieldmap {

class BreakObjectBehavior : public ObjectBehavior {
 public:
  enum State : int32_t {
    kStateWait = 0,
    kStateBreak = 1,
    kStateBroken = 2,
    kStateSwitchOn = 3,
    kStateSwitchOnWait = 4,
    kStateCount
  };

  explicit BreakObjectBehavior(ObjectActor* owner);

  void Update(float dt) override;
  // Binds the row and the scenario flag that records the object broken (0 none). When that flag
  // is set already the object is broken: it is disabled and shows its broken state.
  void Setup(const datatable::BreakObjectTableData* row, uint32_t flag);
  int32_t GetState() const { return states.GetCurrentState(); }

  vrx::StateMachine<BreakObjectBehavior, kStateCount> states;
  const datatable::BreakObjectTableData* breakRow = nullptr;
  uint32_t flagBit = 0;
  bool broken = false;
};

inline constexpr char kMessageBreakObjectRowNotFound[] =
    "ブレイクオブジェクトパラメーターが見つかりません(map = %s, obj = %s)";

}  // namespace tenvo::fieldmap
