// Which field monsters a turn battle may take in: those of the field battle that can join now and
// stand in reach, or that a route from the player reaches; and whether a battle may start at all.
#include <algorithm>
#include <cmath>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "core/scene/scene_navigation_path.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

// While this scenario flag is set no turn battle starts.
constexpr uint32_t kNoTurnBattleFlag = 31;
// A monster out of reach counts when a route reaches it within this many units of the player's
// cell (the square of 30 doubled, and one more).
constexpr float kReachableRouteReach = 43.426407f;

// Whether a route over `path` leads from `from` to `to` within the window around `from`.
bool ReachableByRoute(const vrx::SceneNavigationPath& path, vrx::SceneNavigationPath::Context& context,
                      const vmath::Vector3& from, const vmath::Vector3& to) {
  if (path.GetWidth() <= 0 || path.GetDepth() <= 0 || !(path.GetCellSize() > 0.0f)) return false;
  Manager::ResetRouteWork(context);
  const int32_t x = std::clamp(path.GetCellX(from.x), 0, path.GetWidth() - 1);
  const int32_t z = std::clamp(path.GetCellZ(from.z), 0, path.GetDepth() - 1);
  const auto cells = static_cast<int32_t>(std::ceil(kReachableRouteReach / path.GetCellSize()));
  context.minCellX = x - cells;
  context.maxCellX = x + cells;
  context.minCellZ = z - cells;
  context.maxCellZ = z + cells;
  const float tolerance = path.GetDefaultTolerance();
  context.start = path.FindNearestNode(from, tolerance);
  context.goal = path.FindNearestNode(to, tolerance);
  const bool found = path.FindPath(context, 0.0f) == vrx::SceneNavigationPath::kPathFound;
  Manager::ResetRouteWork(context);
  return found;
}

}  // namespace

bool Manager::CollectReachableMonsters(vrx::FixedArray<fieldmap::monster::Monster*, 32>& out, bool testRoutes) {
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  if (fieldBattle == nullptr || monsters == nullptr) return true;
  const FieldAiLink* field = GetFieldAiLink();
  const vrx::SceneNavigationPath* path = nullptr;
  vmath::Vector3 player(0.0f, 0.0f, 0.0f);
  if (testRoutes && field != nullptr && field->leaderChara != nullptr && field->charaPosition != nullptr &&
      field->navigationPathAt != nullptr && field->leaderChara() != nullptr) {
    player = field->charaPosition(field->leaderChara());
    path = field->navigationPathAt(player);
  }
  // Somebody can fight when a monster that joins is an enemy. A monster that cannot join and one
  // that is no enemy both leave the battle without a fight, together as well as alone.
  bool anyFighter = false;
  for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
    if (slot.monster == nullptr) continue;
    FieldMonsterFacts facts;
    if (monsters->monsterFacts != nullptr) facts = monsters->monsterFacts(slot.monster);
    if (!facts.canJoinBattle) continue;
    bool joins = slot.far == 0;
    if (!joins && path != nullptr && monsters->monsterChara != nullptr && field->charaPosition != nullptr) {
      const chara::Actor* chara = monsters->monsterChara(slot.monster);
      joins = chara != nullptr && ReachableByRoute(*path, routeContext, player, field->charaPosition(chara));
    }
    if (!joins) continue;
    out.Add(slot.monster);
    if (!facts.notEnemy) anyFighter = true;
  }
  return !anyFighter;
}

int32_t Manager::CanStartTurnBattle() const {
  if (turnBattleActive != 0 || turnBattleStarting != 0 || scenario::GetFlag(kNoTurnBattleFlag)) {
    return kTurnBattleNotNow;
  }
  vrx::FixedArray<fieldmap::monster::Monster*, 32> listed;
  // Without route tests the search writes nothing of the manager.
  const bool nobodyFights = const_cast<Manager*>(this)->CollectReachableMonsters(listed, false);
  if (listed.IsEmpty()) return kTurnBattleNoMonster;
  return nobodyFights ? kTurnBattleNotNow : kTurnBattleAllowed;
}

}  // namespace tenvo::battle
