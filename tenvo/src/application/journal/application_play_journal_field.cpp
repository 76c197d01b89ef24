// The play journal's lines of the field world's actors: the terrains' detail, the grid cells, the
// plants cut, the objects broken, the drops taken, the field items and look points, the ladders,
// the healing devices, the leader's rolls and field attacks, what the monsters of the other kinds
// do and the minimap nodes visited; and what an image keeps of the plants, objects and nodes of its
// map.
#include <cstdio>
#include <cstring>

#include "application/journal/application_play_journal.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_grid.h"
#include "core/script/script_thread.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/objects/fieldmap_drop_item.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo {
namespace {

using Monster = fieldmap::monster::Monster;

// The thread the healing process runs on (the event thread, named thread 0).
constexpr uint32_t kEventThreadIndex = 0;

bool BitOf(const uint64_t* bits, uint32_t i) { return ((bits[i / 64] >> (i % 64)) & 1u) != 0; }
void SetBit(uint64_t* bits, uint32_t i, bool on) {
  if (on) {
    bits[i / 64] |= uint64_t{1} << (i % 64);
  } else {
    bits[i / 64] &= ~(uint64_t{1} << (i % 64));
  }
}

// The place id of `map`, which keys its plants' cuts and its minimap nodes; 0 without a place.
uint32_t PlaceKeyOf(const char* map) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  datatable::PlaceTableData place{};
  return places != nullptr && places->FindPlaceParam(&place, map, "") ? place.id : 0u;
}

// The terrain's detail as its lines name it: 1 high, 0 low, -1 while it is between the two.
int32_t DetailOf(const fieldmap::TerrainActor& terrain) {
  const int32_t state = terrain.GetDelayLoadState();
  if (state == fieldmap::TerrainActor::kStateHighModel) return 1;
  if (state == fieldmap::TerrainActor::kStateLowModel) return 0;
  return -1;
}

// The leader's strike, charge strike and the strike that follows a combination attack.
bool IsAttackState(int32_t state) {
  return state == fieldmap::Player::kStateFieldAttack || state == fieldmap::Player::kStateChargeAttack ||
         state == fieldmap::Player::kStateCombiAttackFollow;
}

// What a monster of the other kinds is doing, as its line names it; null for anything else.
const char* MonsterDeed(const Monster& monster) {
  const bool pom = dynamic_cast<const fieldmap::monster::Pom*>(&monster) != nullptr;
  const bool throwing = pom || dynamic_cast<const fieldmap::monster::Throwing*>(&monster) != nullptr;
  if (!throwing) return nullptr;
  switch (monster.GetState()) {
    case Monster::kStateAttackAnime: return "throw";
    case Monster::kStateKeepDistance: return "step back";
    case Monster::kStateEscape: return pom ? "escape" : nullptr;
    default: return nullptr;
  }
}

const char* KindName(const Monster& monster) {
  return dynamic_cast<const fieldmap::monster::Pom*>(&monster) != nullptr ? "escaping" : "throwing";
}

bool NodeVisited(const savedata::MiniMapLog& log, int32_t key, uint32_t node) {
  for (const savedata::MiniMapLogEntry& entry : log.entries) {
    if (entry.key == key && key != 0) return entry.visited[node] != 0;
  }
  return false;
}

}  // namespace

PlayJournal::Seen* PlayJournal::FindSeen(Seen* list, uint32_t* count, const void* actor) {
  for (uint32_t i = 0; i < *count; ++i) {
    if (list[i].actor == actor) return &list[i];
  }
  if (*count >= kSeenCapacity) return nullptr;
  Seen* seen = &list[(*count)++];
  *seen = Seen{};
  seen->actor = actor;
  seen->state = -2;
  return seen;
}

void PlayJournal::StartField(const fieldmap::Manager& field) {
  terrainCount_ = plantCount_ = objectCount_ = dropCount_ = fieldMonsterCount_ = followerCount_ = 0;
  gridCells_ = 0;
  fieldItems_ = 0;
  std::memset(nodes_, 0, sizeof nodes_);
  healing_ = nullptr;
  examineCount_ = field.player.examineCount;
  playerState_ = field.player.states.GetCurrentState();
  justAvoiding_ = field.player.justAvoidAfterTime > 0.0f;
  // The first look takes what the map holds as it stands, without lines.
  quiet_ = true;
  StepField(field);
  quiet_ = false;
}

void PlayJournal::StepField(const fieldmap::Manager& field) {
  const auto line = [this](const char* format, auto... values) {
    if (!quiet_) Write(format, values...);
  };

  // The terrains' detail, once a swap has settled.
  for (const fieldmap::TerrainActor* terrain : field.terrains) {
    Seen* seen = FindSeen(terrains_, &terrainCount_, terrain);
    const int32_t detail = DetailOf(*terrain);
    if (seen == nullptr || detail < 0 || detail == seen->state) continue;
    line("terrain: %s %s detail", terrain->GetName(), detail == 1 ? "high" : "low");
    seen->state = detail;
  }

  // The grid cells, by their index, as they finish loading and unloading.
  const fieldmap::Scene* scene = field.GetScene();
  uint64_t loaded = 0;
  for (uint64_t i = 0; scene != nullptr && i < scene->GetGrids().GetCount(); ++i) {
    const vrx::SceneGrid* grid = scene->GetGrids()[i];
    const int32_t cell = grid != nullptr ? grid->GetCellIndex() : -1;
    if (cell >= 0 && cell < 64 && grid->GetState() == vrx::kSceneGridLoaded) loaded |= uint64_t{1} << cell;
  }
  for (uint32_t cell = 0; cell < 64; ++cell) {
    const bool now = ((loaded >> cell) & 1u) != 0;
    if (now != (((gridCells_ >> cell) & 1u) != 0)) line(now ? "grid cell loaded: %u" : "grid cell unloaded: %u", cell);
  }
  gridCells_ = loaded;

  // The plants of the field cut, one line a placement (a plant that grows back is taken quietly).
  const vrx::Array<vrx::Actor*> none;
  const vrx::Array<vrx::Actor*>& actors = scene != nullptr ? scene->GetActors() : none;
  for (const vrx::Actor* actor : actors) {
    if (actor == nullptr || actor->GetTypeHash() != fieldmap::PlantActor::kTypeHash) continue;
    const auto* plant = static_cast<const fieldmap::PlantActor*>(actor);
    Seen* seen = FindSeen(plants_, &plantCount_, plant);
    if (seen == nullptr) continue;
    // A plant first seen (its grid cell just loaded) is taken as it stands.
    const bool first = seen->state == -2;
    seen->state = 0;
    const uint32_t count = plant->GetPlacementCount() < 256 ? plant->GetPlacementCount() : 256;
    for (uint32_t i = 0; i < count; ++i) {
      const bool cut = i < plant->weedingVisibility.GetCount() && plant->weedingVisibility[i] == 0;
      if (cut && !BitOf(seen->bits, i) && !first) line("plant cut: %s %u", plant->GetName(), i);
      SetBit(seen->bits, i, cut);
    }
  }

  // The break objects as they break, and the drops as their rewards are granted.
  for (const fieldmap::ObjectActor* object : field.breakObjects) {
    const auto* behavior = object != nullptr ? dynamic_cast<const fieldmap::BreakObjectBehavior*>(object->behavior) : nullptr;
    Seen* seen = behavior != nullptr ? FindSeen(objects_, &objectCount_, object) : nullptr;
    if (seen == nullptr) continue;
    const int32_t broken = behavior->broken ? 1 : 0;
    if (broken == 1 && seen->state == 0) line("object broken: %s", object->GetName());
    seen->state = broken;
  }
  for (uint32_t i = 0; i < dropCount_; ++i) drops_[i].bits[0] = 0;
  for (const vrx::Actor* actor : actors) {
    if (actor == nullptr || actor->GetTypeHash() != fieldmap::DropItem::kTypeHash) continue;
    const auto* drop = static_cast<const fieldmap::DropItem*>(actor);
    Seen* seen = FindSeen(drops_, &dropCount_, drop);
    if (seen == nullptr) continue;
    seen->bits[0] = 1;
    if (drop->granted && seen->state != 1) {
      line("drop taken: %d %d x1", drop->reward.kind, drop->reward.value);
      seen->state = 1;
    }
  }
  // A drop gone from the scene is forgotten, so that its record serves the next one.
  for (uint32_t i = 0; i < dropCount_;) {
    if (drops_[i].bits[0] == 0) {
      drops_[i] = drops_[--dropCount_];
    } else {
      ++i;
    }
  }

  // The field items of the map taken, by the pick-up flag of their row.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::FieldItemTable* items = tables != nullptr ? tables->GetFieldItemTable() : nullptr;
  for (uint32_t i = 0; items != nullptr && i < items->GetCount() && i < 64; ++i) {
    const datatable::FieldItemTableData& row = items->GetRow(i);
    if (row.name == nullptr || std::strcmp(row.name, field.currentMapName.CStr()) != 0 || row.pickupFlag == 0) continue;
    const bool taken = scenario::GetFlag(row.pickupFlag);
    if (taken && ((fieldItems_ >> i) & 1u) == 0) line("field item taken: %u", static_cast<unsigned>(row.values[0]));
    if (taken) fieldItems_ |= uint64_t{1} << i;
  }

  // The look points the player examined, and a healing device once its process has ended.
  const fieldmap::Player& player = field.player;
  if (player.examineCount != examineCount_) {
    examineCount_ = player.examineCount;
    const fieldmap::LookPoint* point = player.lastExamined;
    for (const fieldmap::ObjectActor* device : field.healMachines) {
      const auto* heal = device != nullptr ? dynamic_cast<const fieldmap::HealMachineBehavior*>(device->behavior) : nullptr;
      if (heal != nullptr && heal->lookPoint == point) healing_ = device;
    }
    const bool named = point != nullptr && (point->lp_type == fieldmap::LookPoint::kTypeNormal ||
                                            point->lp_type == fieldmap::LookPoint::kTypeMapPoint);
    if (named && healing_ == nullptr) line("look point: %s", point->GetName());
  }
  const script::Manager* scripts = script::Manager::GetInstance();
  const vrx::script::Thread* event = scripts != nullptr ? scripts->GetNamedThread(kEventThreadIndex) : nullptr;
  const bool eventRuns = event != nullptr && (event->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (healing_ != nullptr && !eventRuns && save != nullptr) {
    const auto* device = static_cast<const fieldmap::ObjectActor*>(healing_);
    // The members of the field's current party, as their records stand after the process.
    vrx::StaticString<200> party;
    const fieldmap::Party& members = field.parties[field.partyIndex % fieldmap::Manager::kPartyListCount];
    for (uint32_t i = 0; i < members.count; ++i) {
      const battle::Status* record = save->FindCharaRecord(static_cast<uint16_t>(members.entries[i].chrId));
      if (record == nullptr) continue;
      char member[32];
      std::snprintf(member, sizeof member, "%s%d/%d", party.IsEmpty() ? "" : ", ", record->hp, record->maxHp);
      party.Append(member);
    }
    line("healed at %s: party HP %s", device->GetName(), party.CStr());
    healing_ = nullptr;
  }

  // The leader's ladders, rolls, field attacks and just avoids. A chained attack stays in the
  // attack states; the attack is over once the leader has left them.
  const int32_t state = player.states.GetCurrentState();
  if (state != playerState_) {
    const fieldmap::EventBox* ladder = player.GetLadder();
    const char* box = ladder != nullptr ? ladder->GetName() : "";
    if (state == fieldmap::Player::kStateLadderUpStart) line("ladder: %s up", box);
    if (state == fieldmap::Player::kStateLadderDownStart) line("ladder: %s down", box);
    if (state == fieldmap::Player::kStateRolling || state == fieldmap::Player::kStateBackRolling) line("roll");
    const bool attacking = IsAttackState(state);
    if (attacking && !IsAttackState(playerState_)) line("field attack");
    if (!attacking && IsAttackState(playerState_)) line("field attack over");
    playerState_ = state;
  }
  const bool justAvoiding = player.justAvoidAfterTime > 0.0f;
  if (justAvoiding && !justAvoiding_) line("just avoid");
  justAvoiding_ = justAvoiding;
  for (uint32_t i = 0; i < field.followerCount && i < fieldmap::Manager::kMaxFollowers; ++i) {
    const fieldmap::Follower* follower = field.followers[i];
    const chara::Actor* chara = follower != nullptr ? follower->GetChara() : nullptr;
    Seen* seen = chara != nullptr ? FindSeen(followers_, &followerCount_, chara) : nullptr;
    if (seen == nullptr) continue;
    const int32_t on = follower->IsOnLadder() && follower->GetLadder() != nullptr ? 1 : 0;
    if (on == 1 && seen->state == 0) {
      line("ladder: follower %u on %s", static_cast<unsigned>(chara->chrId), follower->GetLadder()->GetName());
    }
    seen->state = on;
  }

  // The monsters of the other kinds, as they throw, step back and escape.
  if (const battle::Manager* battles = battle::Manager::GetInstance()) {
    for (const battle::MonsterAreaRecord& area : battles->monsterAreas) {
      for (const Monster* monster : area.monsters) {
        Seen* seen = monster != nullptr ? FindSeen(fieldMonsters_, &fieldMonsterCount_, monster) : nullptr;
        if (seen == nullptr) continue;
        const int32_t now = monster->GetState();
        if (now != seen->state) {
          const char* deed = MonsterDeed(*monster);
          const chara::Actor* chara = monster->GetChara();
          if (deed != nullptr && chara != nullptr && chara->statusParam != nullptr) {
            line("monster %s kind %s: %s", chara->statusParam->name, KindName(*monster), deed);
          }
          seen->state = now;
        }
      }
    }
  }

  // The minimap nodes of the map visited, kept under its place id.
  const int32_t key = scene != nullptr ? static_cast<int32_t>(scene->GetPlaceId()) : 0;
  for (uint32_t node = 0; save != nullptr && key != 0 && node < savedata::MiniMapLog::kNodeCount; ++node) {
    const bool visited = NodeVisited(save->GetLiveImage().miniMapLog, key, node);
    if (visited && !BitOf(nodes_, node)) line("minimap node visited: %s %u", field.currentMapName.CStr(), node);
    SetBit(nodes_, node, visited);
  }
}

void PlayJournal::AppendFieldRecords(const savedata::GameSaveData& image, const char* scene,
                                     vrx::StaticString<200>* out) {
  const uint32_t key = PlaceKeyOf(scene);
  char part[64];
  // The plants cut: the flags set in the weeding slot of the map's place.
  uint32_t cut = 0;
  for (const savedata::WeedingSlot& slot : image.weeding.slots) {
    if (key == 0 || slot.key != key) continue;
    for (const uint8_t byte : slot.flags) cut += static_cast<uint32_t>(__builtin_popcount(byte));
    break;
  }
  if (cut > 0) {
    std::snprintf(part, sizeof part, "%splants cut %u", out->IsEmpty() ? "" : ", ", cut);
    out->Append(part);
  }
  // The break objects of the map whose game flag the image holds set.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BreakObjectTable* breaks = tables != nullptr ? tables->GetBreakObjectTable() : nullptr;
  bool first = true;
  for (uint32_t i = 0; breaks != nullptr && i < breaks->GetCount() && i < breaks->GetGameFlags().GetCount(); ++i) {
    const datatable::BreakObjectTableData& row = breaks->GetData(i);
    const uint32_t flag = breaks->GetGameFlags()[i];
    if (row.map == nullptr || std::strcmp(row.map, scene) != 0 || flag / 8 >= sizeof image.scenarioFlags) continue;
    if (((image.scenarioFlags[flag / 8] >> (flag % 8)) & 1u) == 0) continue;
    std::snprintf(part, sizeof part, "%s%s", first ? (out->IsEmpty() ? "objects broken " : ", objects broken ") : " ",
                  row.name);
    out->Append(part);
    first = false;
  }
  // The minimap nodes of the map visited.
  first = true;
  for (uint32_t node = 0; key != 0 && node < savedata::MiniMapLog::kNodeCount; ++node) {
    if (!NodeVisited(image.miniMapLog, static_cast<int32_t>(key), node)) continue;
    std::snprintf(part, sizeof part, "%s%u", first ? (out->IsEmpty() ? "nodes visited " : ", nodes visited ") : " ", node);
    out->Append(part);
    first = false;
  }
}

}  // namespace tenvo
