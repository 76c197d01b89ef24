// The target cursor: the actor the player has locked on, which the leader's armed walk strafes
// around and the field camera follows, and in turn battles the chara or point a command would hit,
// with a small cursor over every battle chara. The record and the members the field, the charas
// and the manager call are defined here; the layout side (its layouts, states, chara cursors,
// marker actor and information panel) is defined with the battle flow
// (battleflow/hud/battleflow_target_cursor.cpp), marked so below.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct SkillParam;
}
namespace vrx {
class Scene;
}
namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::battle {

// What the cursor asks of the field, which sits above the battle: where an actor stands on the
// screen and the camera that follows the target. The field installs it; unset entries answer
// "not on screen" and do nothing.
struct LockOnLink {
  // Whether the actor lies in front of the camera (projected with a positive depth, not behind
  // the view); *screenX gets its projected horizontal position.
  bool (*onScreen)(const chara::Actor* actor, float* screenX) = nullptr;
  // The cursor's target changed (null: none).
  void (*targetChanged)(chara::Actor* target) = nullptr;
  // The horizontal distance between the two actors' surfaces; *sameLevel: whether their heights
  // lie within 10 of each other.
  float (*surfaceDistanceXZ)(const chara::Actor* a, const chara::Actor* b, bool* sameLevel) = nullptr;
  // The actor's bounds lie outside the camera's view.
  bool (*viewCulled)(const chara::Actor* actor) = nullptr;
  // Something of the collision mask stands between the camera and the actor.
  bool (*occluded)(const chara::Actor* actor, uint32_t mask) = nullptr;
};
// Installs the link (static storage); null removes it.
void InstallLockOnLink(const LockOnLink* link);
const LockOnLink* GetLockOnLink();

class Chara;
class MarkerActor;
class TargetInfoPanel;

class TargetCursor {
 public:
  static constexpr int32_t kLayoutId = 15;
  static constexpr int32_t kCharaLayoutId = 16;
  static constexpr uint32_t kGroups = 0x801;
  static constexpr int32_t kStateField = 0;
  static constexpr int32_t kStateTurn = 1;
  static constexpr int32_t kStateHidden = 2;
  // The flags without a skill.
  static constexpr uint32_t kNoSkillAreaFlags = 0x109;
  static constexpr uint32_t kNoSkillTargetFlags = 0x200;
  // Area flag bits the cursor reads: aims at a chara; uses a point.
  static constexpr uint32_t kAreaChara = 0x1;
  static constexpr uint32_t kAreaPoint = 0x4;
  // Whether the acting chara can use its skill on what the cursor marks.
  static constexpr int32_t kValidityUsable = 0;
  static constexpr int32_t kValidityBlocked = 1;
  static constexpr int32_t kValidityNothing = 2;
  static constexpr int32_t kValidityUnpaid = 3;
  // The sound of one target replacing another.
  static constexpr int32_t kSwitchSound = 1009;
  static constexpr float kCharaCursorFade = 0.2f;
  // No pending fade of the chara cursors.
  static constexpr int8_t kNoFade = -1;

  // The small cursor over one battle chara ("layout/btl_target_cursor_turn.lay").
  struct CharaCursor {
    vrx::ui::Layout* layout = nullptr;  // owned
    vrx::ui::Item* cursor = nullptr;
    Chara* chara = nullptr;
  };

  TargetCursor();
  TargetCursor(const TargetCursor&) = delete;
  TargetCursor& operator=(const TargetCursor&) = delete;

  chara::Actor* GetTarget() const { return target; }
  // Forgets a chara that goes away.
  void OnActorRemoved(const chara::Actor* actor) {
    if (target == actor) target = nullptr;
  }
  // A new target (null drops it) is told to the field's camera; the same target changes nothing.
  // One target replacing another sounds; gaining or losing one fades the chara cursors (applied
  // by the layout side on its next update); in the field state the information panel shows the
  // target or hides.
  void SetTarget(chara::Actor* actor);
  // No target or skill, the point and the information panel hidden, the field state restarting.
  void Reset();
  // One candidate of a lock-on step: its horizontal distance squared from the leader, the key it
  // is ordered by and the actor.
  struct LockOnEntry {
    float distanceSquared = 0.0f;
    float key = 0.0f;
    chara::Actor* actor = nullptr;
  };
  // A step orders at most this many candidates; later ones are dropped in collection order.
  static constexpr uint32_t kMaxLockOnEntries = 32;
  // Without a target locks the nearest lockable actor at any distance; with one, steps `step`
  // places (turned round by the player's reverse option) through the lockable actors: on the field
  // left to right on the screen, near ones first, in a turn battle by their angle from the
  // leader's facing; wrapping at the ends when asked (in a turn battle also after pad input).
  void UpdateLockOn(int32_t step, bool skipOccluded, bool wrap);
  // Where a step of `step` from entry `current` of `count` lands: clamped to the ends, or round
  // them with `wrap`.
  static int32_t StepIndex(int32_t current, int32_t step, int32_t count, bool wrap);

  // ---- Defined with the battle flow (battleflow/hud/battleflow_target_cursor.cpp) ----
  // Makes the cursor's layout (not drawn until a target comes), finds its point and panel and
  // installs the states; false, the cursor inert, without the layout.
  bool Create();
  // Releases the chara cursors, the marker, the panel and the layout.
  void Destroy();
  // The state machine's step, then the information panel's.
  void Update(float dt);
  // The turn battle begins: hidden, the marker made in the field scene once.
  void EnterTurnBattle();
  // The turn battle ends: the chara cursors and the marker go and the field state returns.
  void ExitTurnBattle();
  // Fades the cursor's layout in (the turn or field state) or out (the hidden state); 0 at once.
  void Show(float duration);
  void Hide(float duration);
  // The nearest lockable actor within `maxDistance` of the leader becomes the target (or none).
  void FindTarget(bool skipOccluded, float maxDistance);
  // The cursor over a battle chara, made when it is made and released when it goes; a chara has
  // at most one.
  void AddCharaCursor(Chara* chara);
  void RemoveCharaCursor(Chara* chara);
  // Shows the chara cursor of `actor` in the look (0x1 big, 0x2 small, 0x4 disabled, 0x8 grey).
  void PlayCharaCursorClips(chara::Actor* actor, uint32_t look);
  // The acting chara's candidates get their cursor, gauge and highlight; the rest lose them.
  void UpdateCandidateDisplay();
  static void UpdateFieldState(TargetCursor* cursor, float dt);
  static void UpdateTurnState(TargetCursor* cursor, float dt);
  static void UpdateHiddenState(TargetCursor* cursor, float dt);

  // ---- Defined with the battle flow (battleflow/hud/battleflow_target_cursor_candidates.cpp) ----
  // The turn battle's lock-on step for `leader` (the reverse option already applied).
  void StepTurnTarget(const chara::Actor* leader, int32_t step, bool skipOccluded, bool wrap);
  // The acting chara begins to aim `skill` (null: none): the flags, the first target, the point
  // and the camera, then the validity. Nothing outside a turn battle or without a chara.
  void SetupSkillTargets(Chara* acting, const datatable::SkillParam* skill);
  // The validity (kValidity*) of aiming the acting chara's skill at the target, at the point within
  // the skill's reach, or along the line to the point; each also writes the chara's aim.
  int32_t UpdateCharaTarget();
  int32_t UpdateReachPoint();
  int32_t UpdateLinePoint();
  // A player-side target stays; else the acting chara's opposing candidate nearest `point` in x
  // and z (the earlier of equals); null when none.
  chara::Actor* FindTargetNearPoint(const vmath::Vector3& point) const;
  // Moves the point by the second stick, the movement keys and the mouse, relative to the camera.
  // The HUD's command selection calls it every frame while an area point is aimed.
  void MovePointByInput(float dt);
  // Moves the point, kept within the skill's reach or the battle area's diameter.
  void MovePoint(const vmath::Vector3& displacement);

  // The current blink value of the candidates' highlight (0..1).
  float GetHighlightBlend() const { return blink.current; }

  vrx::ui::Layout* layout = nullptr;  // owned
  vrx::Array<CharaCursor> charaCursors;
  // The mark of an area point; alpha 0 unless a point skill is aimed.
  vrx::ui::Item* point = nullptr;
  vmath::Vector3 pointPosition{0.0f, 0.0f, 0.0f};
  // The acting chara's position when the point was last placed; (-1, -1, -1) at a turn battle's
  // start.
  vmath::Vector3 lastActorPosition{-1.0f, -1.0f, -1.0f};
  vrx::StateMachine<TargetCursor, 3> stateMachine;
  // The locked actor, not owned; null when nothing is locked.
  chara::Actor* target = nullptr;
  // The world carrier of the point during a turn battle; owned, and placed in `markerScene` (the
  // field's scene when it was made), which deletes it itself if it goes first.
  MarkerActor* marker = nullptr;
  vrx::Scene* markerScene = nullptr;
  TargetInfoPanel* infoPanel = nullptr;  // owned
  // The panel's root, which the cursor shows and hides itself.
  vrx::ui::Item* infoRoot = nullptr;
  // The target changed in the field state: the panel writes its level on its next update.
  bool infoTargetChanged = false;
  // The candidates' blink: 0 -> 1 -> 0 ... by halves of 0.5 s while the turn state runs.
  vrx::Tween<float> blink;
  const datatable::SkillParam* skill = nullptr;
  // The turn battle's free cursor (no chara chosen).
  bool freeMode = false;
  // The flags the lock-on search passes on: the targets and the area it looks for.
  uint32_t targetFlags = kNoSkillTargetFlags;
  uint32_t areaFlags = kNoSkillAreaFlags;
  bool turnMode = false;
  int32_t validity = kValidityNothing;
  // The chara cursors' fade SetTarget asks for (1 in, 0 out, kNoFade none).
  int8_t charaCursorFade = kNoFade;
};

}  // namespace tenvo::battle
