// The break-object behaviour of a map object (kind 2): a crate, pot or switch that field attacks
// break. It keeps a small combat status that skill hits wear down; at 0 HP it breaks (or a switch
// switches on), records itself broken in a scenario flag, runs its row's break function or drops
// items, and may come back while off screen when its row's respawn function says so.
#pragma once

#include <cstdint>

#include "battlestatus/battlestatus_record.h"
#include "core/templates/vrx_state_machine.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"

namespace tenvo::battle {
class Object;
}
namespace tenvo::datatable {
struct BreakObjectTableData;
struct StatusParam;
}  // namespace tenvo::datatable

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
  // The object flag that makes the object a switch.
  static constexpr uint32_t kFlagBreakSwitch = 0x400000;
  static constexpr int32_t kIconBreakObject = 411;
  // The script thread a row's break function runs on when its letter 'E' asks for a thread.
  static constexpr uint32_t kBreakThread = 240;
  static constexpr uint32_t kRowBreakOnThread = 0x1;
  // The achievement work the leader's breaking counts for.
  static constexpr int32_t kAchievementWorkBreak = 89;
  static constexpr char kDefaultStatusRow[] = "brk_obj00";
  static constexpr char kDropItemFunction[] = "system.GetBreakObjItem";

  // The status of the default row at level 1 with full HP, and its combat entity. A static
  // object logs and still works.
  explicit BreakObjectBehavior(ObjectActor* owner);
  ~BreakObjectBehavior() override;

  // The combat entity's field clock, then the state machine.
  void Update(float dt) override;
  // An unbroken object hides during a story event without the event's flag, and shows again
  // after any event.
  void OnEventBegin(uint32_t kind, bool flag) override;
  void OnEventEnd(uint32_t kind, bool flag) override;
  // A field attack's skill hit on the standing object; at 0 HP it breaks (see the source). False
  // without an attack and for a broken object (the particle passes), else true.
  bool OnParticleHit(chara::FieldAttack* attack, const vrx::collision::HitResult& hit) override;
  // 411 until a switch has switched on; switches show on the minimap.
  int32_t GetMiniMapIconId() const override;
  bool HasMiniMapIcon() const override;

  // Binds the row (its status row too, when it names one) and the scenario flag that records the
  // object broken (0 none). With that flag set the object is broken already: a switch shows
  // switched on; anything else waits broken, hidden without collision while its row can bring
  // it back, else disabled.
  void Setup(const datatable::BreakObjectTableData* row, uint32_t flag);
  // The status takes the row at level 1; null changes nothing.
  void SetStatusRow(const datatable::StatusParam* row);
  int32_t GetState() const { return states.GetCurrentState(); }

  vrx::StateMachine<BreakObjectBehavior, kStateCount> states;
  const datatable::StatusParam* statusRow = nullptr;
  const datatable::BreakObjectTableData* breakRow = nullptr;
  // Owned; built over `status` with the map object's chara slot empty.
  battle::Object* combatObject = nullptr;
  battle::Status status;
  uint32_t flagBit = 0;
  // The items this object dropped since it loaded; an object that dropped never comes back.
  int32_t dropCount = 0;
  bool broken = false;
};

inline constexpr char kMessageBreakObjectRowNotFound[] =
    "ブレイクオブジェクトパラメーターが見つかりません(map = %s, obj = %s)";
inline constexpr char kMessageStaticBreakObject[] =
    "ブレイクオブジェクトが静的インスタンスです。正常に動作しません(obj = %s)";

}  // namespace tenvo::fieldmap
