// The battle manager's side of the monster areas: their list after a map load, and the turn
// area laid over an area's navigation mesh for a turn battle, through the field's link.
#include "battle/battle_manager.h"
#include "core/debug/debug_print.h"

namespace tenvo::battle {

namespace {

const MonsterAreaLink* g_areaLink = nullptr;

// The link when it has everything; logged once when it does not.
const MonsterAreaLink* AreaLink() {
  static bool reported = false;
  const MonsterAreaLink* link = g_areaLink;
  if (link != nullptr && link->forEachArea != nullptr && link->bindNavigationPath != nullptr &&
      link->clipTurnBattleArea != nullptr && link->areaName != nullptr) {
    return link;
  }
  if (!reported) VRX_LOG(3, kMessageNoMonsterAreaLink);
  reported = true;
  return nullptr;
}

}  // namespace

void InstallMonsterAreaLink(const MonsterAreaLink* link) { g_areaLink = link; }

void Manager::OnMapLoaded() {
  ReleaseMonsterAreas();
  const MonsterAreaLink* link = AreaLink();
  if (link == nullptr) return;
  link->forEachArea(
      [](fieldmap::MonsterAreaActor* area, void* user) {
        auto* self = static_cast<Manager*>(user);
        g_areaLink->bindNavigationPath(area);
        MonsterAreaRecord record;
        record.area = area;
        self->monsterAreas.PushBack(std::move(record));
      },
      this);
}

void Manager::ReleaseMonsterAreas() {
  DeleteFieldMonsters();
  monsterAreas.RemoveAll();
}

void Manager::ResetRouteWork(vrx::SceneNavigationPath::Context& context) {
  context.start = nullptr;
  context.goal = nullptr;
  context.result = nullptr;
  context.entries.Resize(0);
  context.openList.Resize(0);
  context.minCellX = -1;
  context.minCellZ = -1;
  context.maxCellX = INT32_MAX;
  context.maxCellZ = INT32_MAX;
  context.cancel.exchange(0);
}

bool Manager::FitTurnArea(fieldmap::MonsterAreaActor* area, const vmath::Vector3& centre, const vmath::Vector3& anchor,
                          bool contact) {
  const MonsterAreaLink* link = AreaLink();
  if (link == nullptr || area == nullptr) return false;
  ResetRouteWork(routeContext);
  routeContext.marks.ZeroTouchedPages();
  routeContext.visited.ZeroTouchedPages();
  const bool fitted = link->clipTurnBattleArea(area, centre, anchor, routeContext, turnAreaInfo, contact, contact);
  if (!fitted && contact) VRX_LOG(3, kMessageClipTurnBattleAreaFailed, link->areaName(area));
  return fitted;
}

void Manager::EndTurnArea() {
  // The area's mesh belongs to its navigation path; the battle is the one writer of its block
  // bits between the fitting and here.
  auto* mesh = const_cast<vrx::SceneNavigationPath*>(turnAreaInfo.path);
  if (mesh != nullptr) mesh->SetAllNodesBlocked(false);
}

}  // namespace tenvo::battle
