// The brave attack, the turn battle's combination attack: when a qualifying hit or a first strike
// may start one, who joins in, the steps from the opening to the end with their battle scripts,
// the participants' skill copies and targets; and the brave gauge that shows the battle's brave
// points (held by the HUD record) as a ring, five blocks and a number.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Circle;
class Item;
class Layout;
class Number;
}  // namespace vrx::ui

namespace tenvo {
class FadeManager;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Chara;
class Cutin;

// What the player picked on the cut-in; 0 until a choice, 1 when the time ran out.
enum BraveAttackMode : int32_t {
  kBraveModeNone = 0,
  kBraveModeDeclined = 1,
  kBraveModeChase = 2,
  kBraveModeRush = 3,
  kBraveModeBurst = 4,
  kBraveModeFullBurst = 5,
};

class BraveAttack {
 public:
  static constexpr int32_t kStateCount = 4;
  static constexpr int32_t kStateNone = 0;
  static constexpr int32_t kStateOpen = 1;
  static constexpr int32_t kStateExecute = 2;
  static constexpr int32_t kStateEnd = 3;
  static constexpr int32_t kMaxPoints = 500;
  static constexpr uint32_t kMaxPartnerCandidates = 8;
  // Constant rows: the selection's time limit (ms), the rush's and the bursts' costs.
  static constexpr uint32_t kConstantTimeLimit = 49;
  static constexpr uint32_t kConstantRushCost = 50;
  static constexpr uint32_t kConstantBurstCost = 51;
  // Scenario flags of the cut-in's offer.
  static constexpr uint32_t kFlagBurstUnlocked = 15;
  static constexpr uint32_t kFlagFullBurstUnlocked = 35;
  static constexpr uint32_t kFlagChaseOnly = 56;
  static constexpr uint32_t kFlagNoTimeLimit = 69;
  static constexpr uint32_t kFlagChaseLocked = 70;
  // The chase earns what the others cost.
  static constexpr int32_t kChaseGain = 100;
  // The field camera's mode bits the steps set and clear.
  static constexpr uint32_t kCameraHeld = 0x1;
  static constexpr uint32_t kCameraStaged = 0x2 | 0x8;

  BraveAttack();
  // Frees a remaining cut-in.
  ~BraveAttack();
  BraveAttack(const BraveAttack&) = delete;
  BraveAttack& operator=(const BraveAttack&) = delete;

  // The points a mode costs: the chase -100 (it earns them), rush and bursts their constants, 0
  // for the others.
  static int32_t Cost(int32_t mode);
  // The skill row of a mode (68 to 71); 0 for the others.
  static uint16_t SkillId(int32_t mode);
  // The points left after picking `mode` with `points` on hand, held to 0..500.
  static int32_t PointsAfter(int32_t points, int32_t mode);

  // Whether `chara`'s hit (or a first strike) may start a brave attack now.
  bool CanStart(Chara* chara, bool firstStrike);
  // Starts it for `chara`; `stunnedByHit` when this hit took its target from 0 stun turns to more.
  void Start(Chara* chara, bool firstStrike, bool stunnedByHit);
  // The partner for `chara`: the first of at most 8 allies in list order, sorted by can-act, then
  // overdrive, then AT delay; null without one.
  Chara* FindPartner(const Chara* chara) const;
  // The battle script command's opening: a cut-in made when there is none, then asked to load.
  void OpenCutin();
  // The initiator's wait state asks for the opening.
  void RequestOpening();
  // One frame of the steps.
  void Update(float dt);
  // Whether the actor's chara takes part in the running brave attack.
  bool IsParticipant(const chara::Actor* actor) const;
  // Fills `copy` with the mode's skill row for `chara`; untouched without a row or attack skill.
  void BuildSkill(const Chara* chara, datatable::SkillParam& copy) const;
  // Replaces `chara`'s target list by the mode's targets.
  void BuildTargets(Chara* chara) const;
  // The per-turn record: no initiator, partner or marks, mode 0. The steps and a cut-in stay.
  void ClearTurn();
  // Releases and frees the cut-in, if any.
  void DestroyCutin();
  // The chara is leaving the battle: the record forgets it.
  void OnCharaRemoved(const Chara* chara);

  // The main target of the initiator's attack: among its counting living targets the one with
  // the lowest AT delay, else its first target, else null.
  Chara* FindMainTarget() const;
  // Whether `target` counts for `attacker`: its latest hit record is this turn's, by the
  // attacker, from the other side.
  static bool CountsFor(const Chara* attacker, const Chara* target);

  vrx::StateMachine<BraveAttack, kStateCount> stateMachine;
  Cutin* cutin = nullptr;  // owned
  int32_t mode = kBraveModeNone;
  Chara* initiator = nullptr;  // not owned
  Chara* partner = nullptr;    // not owned
  bool active = false;
  bool started = false;
  bool skipEnded = false;

 private:
  static void StateOpen(BraveAttack* self, float dt);
  static void StateExecute(BraveAttack* self, float dt);
  static void StateEnd(BraveAttack* self, float dt);
  void ExecuteFirstFrame();
  void Finish();
};

// Where the brave gauge's block effects go: the common effects and the screen fade. The HUD and
// the cut-in hand one over; null plays nothing.
class BraveGaugeEffects {
 public:
  virtual ~BraveGaugeEffects() = default;
  virtual bool IsPlaying(int32_t slot) = 0;
  virtual void Play(int32_t slot, const vmath::Vector3& position, const vmath::Quat& rotation, float scale) = 0;
  virtual void SetAlpha(int32_t slot, float alpha) = 0;
  // Whether a layer of the screen fade is fully opaque.
  virtual bool IsFadeOpaque() = 0;
  // Screen width over height.
  virtual float GetAspect() = 0;
};

// The field map's common effects (effect 141) with the application's fade layers and the screen's
// aspect; the caller owns it.
BraveGaugeEffects* MakeFieldBraveGaugeEffects(const FadeManager* fade, float aspect);

class BraveGauge {
 public:
  static constexpr uint32_t kBlockEffectId = 141;
  static constexpr int32_t kBlockCount = 5;
  static constexpr int32_t kPointsPerBlock = 100;
  static constexpr float kBlockEffectScale = 0.25f;
  static constexpr float kRingTime = 0.1f;
  static constexpr float kAngleTolerance = 1.1920929e-7f;

  // Finds "gauge", "gauge_block", "num" and "gear" below `root`. `points` is where the points
  // live (the HUD record's); null keeps them in the gauge itself.
  BraveGauge(vrx::ui::Layout* layout, vrx::ui::Item* root, int32_t effectBase, int32_t* points = nullptr,
             BraveGaugeEffects* effects = nullptr);
  BraveGauge(const BraveGauge&) = delete;
  BraveGauge& operator=(const BraveGauge&) = delete;

  static float RingAngle(int32_t points);
  static float BlockAngle(int32_t points);

  int32_t GetPoints() const { return *points_; }
  // Held to 0..500; the display follows at the next Update.
  void SetPoints(int32_t value);
  void AddPoints(int32_t amount) { SetPoints(GetPoints() + amount); }
  // Shows the points at once.
  void Refresh();
  // One frame: the ring eases to the points, new blocks play their effect, the block effects
  // follow the gauge's alpha.
  void Update();

  vrx::ui::Layout* layout = nullptr;
  int32_t effectBase = 0;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Circle* ring = nullptr;
  vrx::ui::Circle* blocks = nullptr;
  vrx::ui::Number* number = nullptr;
  vrx::ui::Item* gear = nullptr;
  int32_t shownBlocks = 0;
  bool animating = false;

 private:
  void PlayBlockEffects(int32_t fromBlock, int32_t toBlock);

  int32_t ownPoints_ = 0;
  int32_t* points_ = nullptr;
  // The points last seen: a writer that changed them starts the animation.
  int32_t seenPoints_ = 0;
  BraveGaugeEffects* effects_ = nullptr;
};

}  // namespace tenvo::battle
