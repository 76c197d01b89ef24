// The battle manager's side of the monster areas: their list after a map load, and the turn
// area laid over an area's navigation mesh for a turn battle, through the field's link.
#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "core/debug/debug_print.h"
#include "scenario/scenario_event_kind_link.h"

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
const MonsterAreaLink* GetMonsterAreaLink() { return g_areaLink; }

void Manager::OnMapLoaded() {
  ReleaseMonsterAreas();
  if (fieldBattle != nullptr) {
    for (FieldBattle::Combatant& slot : fieldBattle->combatants) slot = FieldBattle::Combatant{};
    fieldBattle->stateMachine.Reset(0);
  }
  frameCounter = 0;
  turnBattleTime = 0.0f;
  fieldBattleVoiceTimer = 0.0f;
  fieldBattleVoiceActive = 0;
  gameOverActive = 0;
  ResetRouteWork(routeContext);
  entryRecords.Clear();
  retryRegions = 0;
  // Out of any pushed fade: the bottom level, back to the field state.
  stateMachine.Reset(kStateField);
  SelectBattleLevelRows();
  // The field's own steps of a map load set up the party plates and forget the player's battle
  // target.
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

void Manager::OnEnterArea(const datatable::PlaceTableData* place, bool changed) {
  if (place == nullptr) return;
  Hud::PlaceName* panel = hud != nullptr ? &hud->placeName : nullptr;
  if (!eventlink::IsEventRunning() && turnBattleActive == 0 && gameOverActive == 0 && panel != nullptr &&
      panel->state == Hud::PlaceName::kResting && (place->letters & datatable::kPlaceLetterN) == 0) {
    const bool named = place->displayName != nullptr && place->displayName[0] != '\0';
    if (!named) {
      // An unnamed place lets the next named one show again, even the one just left.
      if (panel->firstArea == nullptr) {
        panel->Show(place);
        panel->firstArea = place;
      }
      panel->lastArea = nullptr;
    } else if (panel->lastArea == nullptr || panel->lastArea->id != place->id) {
      panel->Show(place);
      panel->lastArea = place;
    }
  }
  if (!changed || g_areaLink == nullptr || g_areaLink->placeChanged == nullptr) return;
  for (MonsterAreaRecord& group : monsterAreas) {
    if (group.area != nullptr) g_areaLink->placeChanged(group.area, static_cast<int32_t>(place->id));
  }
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
