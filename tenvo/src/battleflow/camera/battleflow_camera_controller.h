// The battle camera over the field camera: the view remembered when a turn battle is met, the
// framing bounds of the battle and the rules for how long the view takes to reach a chara and how
// far it widens for a skill preview; the retried battle's opening pan, the game over's framing,
// the hand-back of the field view at the battle's end and the tests of whether the view has
// arrived; the turn-begin view, focusing a chara, the skill preview's widening, the death framing
// and the collision test of the look point's path (battleflow_camera_turn.cpp).
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::fieldmap {
class CameraController;
}
namespace tenvo::datatable {
struct SkillParam;
}

namespace tenvo::battle {

class Chara;

class CameraController {
 public:
  static constexpr float kBaseMinDistance = 4.5f;
  static constexpr float kBaseMaxDistance = 40.0f;
  static constexpr float kBaseFramingDistance = 5.0f;
  // The look point travels this far a second on a turn's begin, taking at least a second.
  static constexpr float kTurnTravelSpeed = 5.0f;
  static constexpr float kMinTurnTime = 1.0f;
  // A skill preview shows at most this much of the reach, from 5 to 40 away.
  static constexpr float kMaxPreviewSpan = 12.0f;

  // The battle's framing bounds for its largest chara size `size`, also what the field camera's
  // framing takes for its battle defaults.
  void SetupBattleDistances(float size);
  // The bounds for the largest of the charas (those of a size above 0.5 count).
  void SetupBattleDistances(Chara* const* charas, uint32_t count);
  // Seconds the look point takes to cover `distance` when a chara's turn begins.
  static float TurnMoveTime(float distance);
  // The distance that shows `span` whole with the vertical field of view `fov`, within 5..40.
  static float DistanceForSpan(float span, float fov);
  // The reach a skill preview frames. `reach` is the skill's adjusted range, `kind` its kind,
  // `area` its area value, `monsterAreaSpan` the span of the battle's monster area and
  // `targetsExtent` the extent of the charas the skill may target; a reach of 1 or less, or a
  // skill of kind 1 or 5, frames nothing (0).
  static float PreviewReach(float reach, uint8_t kind, float area, float monsterAreaSpan, float targetsExtent);
  // The distance a skill preview widens to: the framing distance, or farther for the reach.
  static float PreviewDistance(float framing, float reach, float fov);

  // Radians and seconds of the retried battle's opening pan.
  static constexpr float kOpeningPitch = 0.34906584f;     // 20 degrees
  static constexpr float kOpeningPanStart = 0.17453292f;  // 10 degrees
  static constexpr float kOpeningPanEnd = 0.52359878f;    // 30 degrees
  static constexpr float kOpeningTime = 1.0f;
  static constexpr float kGameOverTime = 2.0f;
  static constexpr float kGameOverRollTime = 0.5f;
  // The hand-back of the field view lasts this long.
  static constexpr float kEndTime = 0.75f;
  static constexpr float kEndFollowBlendTime = 0.25f;

  // The camera steered: `camera` when set, else the field map's camera; null without a field.
  fieldmap::CameraController* FieldCamera() const;

  // A turn battle is met: the field view is remembered (unless the battle is a retry, which
  // reopens from the first one) and the target cursor's mark cleared.
  void RememberFieldView();
  // The opening of a retried battle: the field view remembered at the encounter, turned to a
  // pitch of kOpeningPitch and panned by kOpeningPan over kOpeningTime, then the look position
  // and the field distance ease over kOpeningTime onto the chara that acts first (the lowest AT
  // delay among the living, unstunned charas not held in reserve).
  void StartBattleCamera(Chara* const* charas, uint32_t count);
  // The chara that acts first as StartBattleCamera picks it, or null.
  static Chara* FirstToAct(Chara* const* charas, uint32_t count);

  // The game over's view: the player-side charas that fell last (the highest defeat turn), else
  // `acting` when it lives on the other side, framed over kGameOverTime with the roll eased out.
  // False when there is no one to frame.
  bool StartGameOverCamera(Chara* const* charas, uint32_t count, Chara* acting);

  // Gives the field view back: with an actor the look position settles above it and the offset at
  // once, else they ease from where they are; distance, field of view and roll ease to the field's
  // over kEndTime. A battle a script started (`scriptStarted`) keeps the view the script left;
  // only the follow blend and the scenario's camera hold end in every case.
  void EndBattleCamera(const chara::Actor* actor, bool scriptStarted);
  // The hand-back for a turn battle's result: an escape (3) or an allowed defeat (5) gives the
  // view back without a chara, a victory on `leader`; a defeat (2) keeps the battle view for the
  // game over. False when nothing was given back.
  bool EndForResult(int32_t result, const chara::Actor* leader, bool scriptStarted);
  // Whether the look position lies within `distance` of where it is going, and no framing still
  // under way looks farther than that.
  bool IsCameraNear(float distance) const;

  // ---- Charas in view (battleflow_camera_turn.cpp) ----
  static constexpr float kTurnPitch = 0.08726646f;  // 5 degrees
  static constexpr float kTurnRotateTime = 0.5f;
  static constexpr float kCollisionRadius = 0.4f;
  static constexpr float kBlockedJumpTime = 1.0f;
  static constexpr float kFocusPitch = 0.34906584f;  // 20 degrees
  static constexpr float kFocusFov = 0.6981317f;     // 40 degrees
  static constexpr float kDeathFocusTime = 3.0f;
  static constexpr float kDeathMinDistance = 6.0f;
  static constexpr float kDeathMaxDistance = 20.0f;
  static constexpr float kPreviewTime = 0.5f;
  // The follow rate and turn-speed limit ease back over this after a turn's begin.
  static constexpr float kFollowRecoverTime = 2.0f;

  // The chara's measures: its size (the larger status size times its scale, 0 without a row),
  // its model's height, the distance that shows it whole with the field of view `fov`, the height
  // its turn looks at and the sideways shift that leaves the command ring room.
  static float CharaSize(const Chara* chara);
  static float ModelHeight(const Chara* chara);
  static float CharaFramingDistance(const Chara* chara, float fov);
  static float FocusHeight(const Chara* chara);
  static float SideShift(const Chara* chara, float fov);
  // Whether the player commands the chara (player side, not held in reserve, no automatic
  // control).
  static bool IsCommanded(const Chara* chara);
  // A reserve member on the bench: it stands aside while the others fight.
  static bool IsReserveMember(const Chara* chara);
  // framingDistance becomes the largest framing distance of the chara and the living charas.
  void UpdateFramingDistance(const Chara* chara);
  // The view turns to the chara whose turn begins, travelling TurnMoveTime of the way; a view
  // whose path is blocked jumps.
  void SetCharaTurnBeginCamera(Chara* chara);
  // Looks at the chara over `time`; `releaseSteering` also lets go of the steered mark.
  void FocusChara(Chara* chara, bool releaseSteering, float time);
  // Widens the view for the skill's reach; nothing without a skill.
  void SetSkillPreviewDistance(Chara* chara, const datatable::SkillParam* skill);
  // Frames the charas falling right now (unless the scenario holds the camera); false when none.
  bool StartDeathCamera();
  // Whether the view has settled on the chara so that its action may start.
  bool IsCameraSettled(const Chara* chara) const;
  // Whether the look point's path from `from` to `to` would pass through the map.
  bool HitTestCollision(const vmath::Vector3& from, const vmath::Vector3& to, float radius) const;
  // The collision test behind HitTestCollision (the map's, when null); tests put their own in.
  bool (*collisionTest)(const vmath::Vector3& from, const vmath::Vector3& to, float radius) = nullptr;

  // Not owned; null takes the field map's camera.
  fieldmap::CameraController* camera = nullptr;
  vmath::Vector3 savedLook{0.0f, 0.0f, 0.0f};
  vmath::Vector3 savedOffset{0.0f, 0.0f, 0.0f};
  float savedAngles[3] = {};
  float savedDistance = 0.0f;
  float minDistance = kBaseMinDistance;
  float maxDistance = kBaseMaxDistance;
  float framingDistance = kBaseFramingDistance;
  uint8_t cursorFlag = 0;
};

}  // namespace tenvo::battle
