// The AT bonuses that ride on the AT bar's turns: drawn from the battle's weights for each side,
// merged when related, moved with previews and insertions, stolen by a chara that fells or stuns
// another, and given to their holder when the turn comes.
#pragma once

#include <cstdint>

#include "battleflow/atbar/battleflow_at_bar.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::battle {

class Chara;

class TurnATBonus {
 public:
  static constexpr uint32_t kMaxBonuses = 228;
  // Kinds 0 to 13 can be drawn; kind 0 is no bonus.
  static constexpr int32_t kDrawnKinds = 14;
  // Row effects given at once when the turn begins.
  static constexpr int32_t kEffectHp = 1;
  static constexpr int32_t kEffectEp = 2;
  static constexpr int32_t kEffectCp = 3;
  // Row flags: follows its turn when that turn's preview moves; cannot be stolen.
  static constexpr uint32_t kRowFollowsTurn = 0x1;
  static constexpr uint32_t kRowNoTheft = 0x4;
  // Bonus flags: used; survives one more turn end; stolen, survives the thief's turn end.
  static constexpr int32_t kUsed = 0x1;
  static constexpr int32_t kKeepOnceMore = 0x2;
  static constexpr int32_t kKeepStolen = 0x4;
  // GiveBonus flags: merge with the held bonuses instead of replacing them.
  static constexpr int32_t kGiveMerge = 0x1;
  // Chara flags: no AT bonus; stole a bonus (no new one at its coming turn end).
  static constexpr uint32_t kCharaNoBonus = 0x8;
  static constexpr uint32_t kCharaStoleBonus = 0x40000;
  // Combat-entity flag: draw further waiting bonuses until one can be given.
  static constexpr uint32_t kObjectDrawUntilGiven = 0x800;
  // The give animation.
  static constexpr int32_t kApplyIdle = 0;
  static constexpr int32_t kApplyFlash = 1;
  static constexpr int32_t kApplySpin = 2;
  static constexpr int32_t kApplyFly = 3;
  static constexpr int32_t kApplyDone = 4;
  // Spacing of the bonuses on one turn; the front turn spreads them by up to half as much again.
  static constexpr float kSpacing = 30.0f;
  static constexpr float kFrontSpread = 15.0f;

  // One bonus on one turn: free (kind 0), waiting (a kind without holder) or held.
  struct BonusIcon {
    void Reset();
    // The give animation, the entry and the moves, and the icon's place on its turn.
    void Update(float dt);
    // Where the bonus stands: behind the bonuses of its turn before it, up to the first related
    // one; `index` its place among them.
    vmath::Vector3 GetTargetPosition(int32_t* index) const;
    void RefreshIconCell();
    void StartApply();
    // The bonus joins its turn: slides and fades in.
    void StartEntry();
    bool IsUsed() const { return (flags & kUsed) != 0; }
    bool IsFree() const { return chara == nullptr && kind == 0; }

    TurnATBonus* owner = nullptr;
    Chara* chara = nullptr;
    TurnATBar::Icon* barIcon = nullptr;
    // The clone of "at_bonus" and its children; null without the HUD layout.
    vrx::ui::Item* root = nullptr;
    vrx::ui::Item* icon = nullptr;
    vrx::ui::Item* bright = nullptr;
    vrx::Tween<float> slideX;
    vrx::Tween<float> fadeIn;
    vrx::Tween<vmath::Vector3> position;
    vrx::Tween<float> spin;
    BonusIcon* mergeTarget = nullptr;
    int32_t kind = 0;
    int32_t flags = 0;
    int32_t applyState = kApplyIdle;
    // The scale target of "icon" last set, to start its tween only on a change.
    float iconScale = 1.0f;
  };

  // Finds "at_bonus" in the layout (none: the bonuses keep no display) and clones a bonus icon
  // for each place of the pool under `barRoot`.
  TurnATBonus(vrx::ui::Layout* layout, vrx::ui::Item* barRoot, TurnATBar* owner);
  TurnATBonus(const TurnATBonus&) = delete;
  TurnATBonus& operator=(const TurnATBonus&) = delete;

  void ResetAll();
  // The weights of the battle's bonus set for both sides; a side without a row draws only 0.
  void LoadWeights(int32_t setId);
  // A kind drawn for the side from its weights, boosted by the party's equipment.
  int32_t Draw(bool playerSide);
  // A first-turn bonus for the chara's turn `barIcon`.
  void AttachNewBonus(Chara* chara, TurnATBar::Icon* barIcon);
  // Draws the side's waiting bonus unless it has one.
  void DrawPending(bool playerSide);
  // The turn of `chara` begins: its HP, EP and CP bonuses are given.
  void ApplyTurnBonuses(Chara* chara);
  // The holder's value of its bonus with `effect` on its running turn while bonuses may be
  // queried; null when it holds none.
  const int32_t* GetBonusValue(const Chara* chara, int32_t effect) const;
  // The bonuses riding on `from` go onto `to` when they may.
  void MoveBonuses(TurnATBar::Icon* from, TurnATBar::Icon* to, bool force);
  // The thief takes the victim's bonuses onto its next turn; whether it took any. `extra` keeps
  // them one more turn end.
  bool Steal(Chara* victim, Chara* thief, bool extra);
  // The kind a new bonus of `kind` on (chara, barIcon) leaves: 0 when it is dropped; `*existing`
  // the held bonus that takes the result, null when the new one joins.
  int32_t Combine(const Chara* chara, const TurnATBar::Icon* barIcon, int32_t kind, BonusIcon** existing) const;
  // After the bar's turn end: the chara's side hands it its waiting bonus.
  void OnTurnEnd(Chara* chara);
  // A bonus given by the equipment or a script; kind 0 clears the chara's bonuses for good.
  void GiveBonus(Chara* chara, TurnATBar::Icon* barIcon, int32_t kind, int32_t giveFlags);
  // The name of the kind's row; "" without one.
  static const char* GetKindName(int32_t kind);

  // The turn-end step of the chara's bonuses on `barIcon` (on all its bonuses when null).
  void StepAtTurnEnd(const Chara* chara, const TurnATBar::Icon* barIcon);
  // Every bonus the chara holds goes back to the pool.
  void ResetCharaBonuses(const Chara* chara);
  // The bar's frame: bonuses whose turn faded out and used ones that finished go back to the pool.
  void Update(float dt);
  bool HoldsBonus(const Chara* chara) const;

  vrx::ui::Layout* hudLayout = nullptr;
  vrx::ui::Item* parent = nullptr;
  BonusIcon* pendingEnemy = nullptr;
  BonusIcon* pendingAlly = nullptr;
  datatable::ATBonusSet enemyWeights = {};
  datatable::ATBonusSet allyWeights = {};
  TurnATBar* bar = nullptr;
  // Set while the acting chara's turn runs.
  bool active = false;
  BonusIcon icons[kMaxBonuses];

 private:
  BonusIcon* FindFree();
  BonusIcon*& Pending(bool playerSide) { return playerSide ? pendingAlly : pendingEnemy; }
  // The chara's turn a bonus given to it goes onto: its first turn that is not the running one,
  // else the running one when it is the chara's.
  TurnATBar::Icon* NextTurnOf(const Chara* chara) const;
  void Attach(BonusIcon* bonus, Chara* chara, TurnATBar::Icon* barIcon, int32_t kind);
};

inline constexpr char kLogAtBonusDrawAlly[] = "ボーナス生成(味):%d(%s) (乱数%d)";
inline constexpr char kLogAtBonusDrawEnemy[] = "ボーナス生成(敵):%d(%s) (乱数%d)";
inline constexpr char kLogAtBonusSteal[] = "%s(%d) が %s(%d) からボーナス%d(%s)を奪う";
inline constexpr char kLogAtBonusGiveFailed[] = "GiveBonus failed";

}  // namespace tenvo::battle
