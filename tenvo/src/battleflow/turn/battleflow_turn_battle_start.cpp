#include "battleflow/turn/battleflow_turn_battle_start.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <cfloat>
#include <optional>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_result_dialog.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/audio/battleflow_battle_music.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_navigation_path.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/ui/ui_manager.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_music.h"

namespace tenvo::battle {

namespace {

constexpr char kMessageStartScriptMismatch[] =
    "戦闘に参加する敵に設定されている戦闘設定スクリプトの指定が食い違っています %s != %s。t_mon_????の%sを確認してください。";
constexpr char kMessageStartAtBonusMismatch[] =
    "戦闘に参加する敵に設定されているATボーナスの指定が食い違っています %d != %d。t_mon_????の%sを確認してください。";
constexpr char kMessageStartBgmMismatch[] =
    "戦闘に参加する敵に設定されているBGMセットの指定が食い違っています %d != %d。t_mon_????の%sを確認してください。";
constexpr char kMessageStartFlagMismatch[] =
    "戦闘に参加する敵に設定されているフラグが食い違っています 0x%x != 0x%x。t_mon_????の%sを確認してください。";

// Constant rows of the first AT delay range.
constexpr uint32_t kStartDelayNormal = 24;
constexpr uint32_t kStartDelayTouchParty = 25;
constexpr uint32_t kStartDelayTouchEnemy = 26;
constexpr uint32_t kStartDelayStrikeParty = 27;
constexpr uint32_t kStartDelayStrikeEnemy = 28;
constexpr uint32_t kStartDelayStunned = 29;
constexpr int32_t kStartDelayMinFallback = 10;
constexpr int32_t kStartDelayMaxFallback = 20;
// Every first delay lies this far behind the draw.
constexpr float kStartDelayBase = 10.0f;
// The touch start puts the party chara this far behind the reference enemy.
constexpr float kStartTouchLag = 0.1f;
constexpr uint32_t kStartTouchPick = 3;

const char* StartRowName(const TurnStartSetting& setting) {
  return setting.rowName != nullptr ? setting.rowName : "";
}

// Keeps `*held` at the first non-zero value, logging a later different one.
void AgreeStartValue(int32_t* held, int32_t value, const char* message, const char* rowName) {
  if (*held == 0) {
    *held = value;
  } else if (value != 0 && value != *held) {
    VRX_LOG(3, message, *held, value, rowName);
  }
}

}  // namespace

bool AddTurnStartContact(const void** entries, uint32_t* count, uint32_t capacity, const void* contact) {
  if (contact == nullptr || std::find(entries, entries + *count, contact) != entries + *count) return true;
  if (*count >= capacity) {
    VRX_LOG(3, "%s", kMessageTurnStartEntryOverflow);
    return false;
  }
  entries[(*count)++] = contact;
  return true;
}

TurnStartAgreement AgreeTurnStartSettings(const TurnStartSetting* settings, uint32_t count, const char* givenName) {
  TurnStartAgreement agreed;
  const bool given = givenName != nullptr && givenName[0] != '\0';
  // The script's name holds even when no joining monster has settings.
  if (given) std::snprintf(agreed.scriptName, sizeof(agreed.scriptName), "%s", givenName);
  for (uint32_t i = 0; i < count; ++i) {
    const TurnStartSetting& setting = settings[i];
    const char* rowName = StartRowName(setting);
    if (!given && setting.scriptName != nullptr && setting.scriptName[0] != '\0') {
      if (agreed.scriptName[0] == '\0') {
        std::snprintf(agreed.scriptName, sizeof(agreed.scriptName), "%s", setting.scriptName);
      } else if (std::strcmp(agreed.scriptName, setting.scriptName) != 0) {
        VRX_LOG(3, kMessageStartScriptMismatch, agreed.scriptName, setting.scriptName, rowName);
      }
    }
    AgreeStartValue(&agreed.atBonusSet, setting.atBonusSet, kMessageStartAtBonusMismatch, rowName);
    AgreeStartValue(&agreed.bgmSet, setting.bgmSet, kMessageStartBgmMismatch, rowName);
    if (agreed.flagWord == 0) {
      agreed.flagWord = setting.flagWord;
    } else if (setting.flagWord != 0 && setting.flagWord != agreed.flagWord) {
      VRX_LOG(3, kMessageStartFlagMismatch, agreed.flagWord, setting.flagWord, rowName);
    }
  }
  return agreed;
}

bool MakeBattleScriptPath(const char* name, char* out, size_t size) {
  if (size != 0) out[0] = '\0';
  if (name == nullptr || name[0] == '\0') return false;
  // The name comes from the monster data or a script: it names a file below "battle/" only.
  if (std::strlen(name) > sizeof(TurnStartAgreement::scriptName) - 1 || !vrx::CheckDataPath(name)) {
    VRX_LOG(3, kMessageTurnStartScriptName, name);
    return false;
  }
  const int written = std::snprintf(out, size, "battle/%s", name);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    if (size != 0) out[0] = '\0';
    VRX_LOG(3, kMessageTurnStartScriptName, name);
    return false;
  }
  return true;
}

float DrawFirstAtDelay(const TurnStartDelayChara& chara, uint32_t startFlags,
                       const datatable::ConstantValueTable* constants, const std::function<uint32_t()>& draw) {
  if ((startFlags & kTurnStartNoContact) != 0 && chara.fieldPlayer) return kStartDelayBase;
  uint32_t row = kStartDelayNormal;
  if ((startFlags & kTurnStartTouch) != 0) {
    row = chara.playerSide ? kStartDelayTouchParty : kStartDelayTouchEnemy;
  } else if ((startFlags & kTurnStartFirstStrike) != 0) {
    row = chara.playerSide ? kStartDelayStrikeParty : kStartDelayStrikeEnemy;
  }
  if (!chara.playerSide && chara.stunned) row = kStartDelayStunned;
  int32_t lo = kStartDelayMinFallback;
  int32_t hi = kStartDelayMaxFallback;
  if (constants == nullptr || !constants->GetValuePair(row, &lo, &hi)) {
    lo = kStartDelayMinFallback;
    hi = kStartDelayMaxFallback;
  }
  const auto min = static_cast<float>(lo);
  const auto max = static_cast<float>(hi);
  const uint32_t r = draw();
  float value = min;
  if (std::fabs(max - min) > 1.0f / 8388608.0f) value = min + static_cast<float>(r) / (4294967296.0f / (max - min));
  return value + kStartDelayBase;
}

void ApplyTouchStartDelay(float* const* enemyDelays, uint32_t enemyCount, float* const* partyDelays,
                          uint32_t partyCount, const std::function<uint32_t()>& draw) {
  float sorted[kTurnStartMaxEntries];
  const uint32_t n = std::min(enemyCount, kTurnStartMaxEntries);
  for (uint32_t i = 0; i < n; ++i) sorted[i] = *enemyDelays[i];
  std::stable_sort(sorted, sorted + n, [](float a, float b) { return a > b; });
  const uint32_t r = draw();
  float reference = 0.0f;
  if (n != 0) {
    const uint32_t k = 1 + r % std::min(n, kStartTouchPick);
    reference = sorted[std::min(k + 1, n - 1)];
  }
  if (partyCount == 0) return;
  *partyDelays[draw() % partyCount] = reference + kStartTouchLag;
}

void DrawTurnStartDelays(Manager& manager, uint32_t startFlags) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  const std::function<uint32_t()> draw = [&manager] { return manager.Draw(); };
  constexpr uint32_t kMaxParty = 8;
  float* party[kMaxParty];
  float* enemies[kTurnStartMaxEntries];
  uint32_t partyCount = 0;
  uint32_t enemyCount = 0;
  for (Chara* chara : manager.charas) {
    if (chara == nullptr || chara->GetState() == Chara::kStateReserve) continue;
    const Object* object = chara->GetObject();
    const Status* status = object != nullptr ? object->GetStatus() : nullptr;
    TurnStartDelayChara facts;
    facts.fieldPlayer = chara->actor != nullptr && chara->actor->kind == chara::kCharaKindPlayer;
    facts.playerSide = chara->IsPlayerSide();
    facts.stunned = status != nullptr && status->stunTurns > 0;
    chara->atDelay = DrawFirstAtDelay(facts, startFlags, constants, draw);
    if (facts.playerSide) {
      if (partyCount < kMaxParty) party[partyCount++] = &chara->atDelay;
    } else if (enemyCount < kTurnStartMaxEntries) {
      enemies[enemyCount++] = &chara->atDelay;
    }
  }
  if ((startFlags & kTurnStartTouch) != 0) ApplyTouchStartDelay(enemies, enemyCount, party, partyCount, draw);
}

void OrderEventBattleCharas(const int32_t* keys, uint32_t count, uint32_t* order) {
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order, order + count, [keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
}

// ---- The start and the end ----

namespace {

// The chara kinds the start tells apart.
constexpr uint32_t kStartKindNpc = 0;
constexpr uint32_t kStartKindMember = 2;
// Party member flags that keep a member out of the line-up: guest, companion, benched.
constexpr uint32_t kStartMemberOutOfLineup = 0x3 | 0x40;
constexpr uint32_t kStartMemberGuest = 0x1;
// The creation flag of a party chara joining from outside the active line-up.
constexpr uint32_t kStartJoinedFromReserve = 1;
// Start flags the steps read beside the delay flags.
constexpr uint32_t kStartEventBattle = TurnBattleStartFlag::kEventBattle;
constexpr uint32_t kStartKeepNpcs = TurnBattleStartFlag::kKeepNpcs;
constexpr uint32_t kStartKeepWeaken = TurnBattleStartFlag::kKeepWeaken;
// A joining monster the party stunned on the field gives the party the first strike.
constexpr int32_t kStartMonsterStunned = FieldMonsterFacts::kStateStunned;
constexpr float kStartAreaFadeTime = 0.1f;
constexpr float kStartCharaFadeTime = 0.2f;
constexpr float kStartMusicFade = 0.25f;
// UI layout group 9 holds the field HUD the battle hides.
constexpr uint32_t kStartHudGroupMask = 512;
constexpr float kStartHudFadeTime = 0.2f;
constexpr uint32_t kStartWaitThread = 2;
// A monster's AT delay order key of an event battle when it has no monster row; the others keep
// their list place below every row.
constexpr int32_t kStartNoRowKey = -1;
constexpr int32_t kStartOtherKeyBase = 100;
// Results of the end.
constexpr int32_t kEndEscape = TurnBattleResult::kEscape;
constexpr int32_t kEndDefeat = TurnBattleResult::kDefeat;
// Scenario flags: one every start clears; the one that keeps the encounter voice quiet lasts one
// battle; the music stays as it is through the map change a game over makes.
constexpr uint32_t kStartClearedFlag = 81;
constexpr uint32_t kEndQuietEncounterFlag = 36;
constexpr uint32_t kEndKeepMusicFlag = sound::Music::kFlagKeepMusic;
// Game-over choices that leave the battle for another map: the latest save, the title.
constexpr int32_t kEndChoiceLoad = 1;
constexpr int32_t kEndChoiceTitle = 2;
// The script global that names the field player's chara after a turn battle.
constexpr uint32_t kEndPlayerGlobal = 24;
// The field camera follows at its field rate again, eased in over this time.
constexpr float kEndFollowTime = 2.0f;

const TurnBattleEventLink* g_eventLink = nullptr;

fieldmap::Manager* StartField() { return fieldmap::Manager::GetInstance(); }

chara::Actor* StartPlayer() {
  fieldmap::Manager* field = StartField();
  return field != nullptr ? field->player.chara : nullptr;
}

vmath::Vector3 StartPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

const char* StartAreaName(const fieldmap::MonsterAreaActor* area) {
  const char* name = area != nullptr ? area->GetName() : nullptr;
  return name != nullptr ? name : "";
}

void StartFadeAlpha(chara::Actor* actor, float to, float duration) {
  vrx::Tween<float>& alpha = actor->colorLayers.alphaTween;
  alpha.Set(alpha.current);
  alpha.Start(to, duration, 0);
}

// What a start settles before it may still be refused; nothing of it reaches the manager until
// the start goes on.
struct StartWork {
  uint32_t flags = 0;
  MonsterAreaRecord* group = nullptr;
  fieldmap::MonsterAreaActor* area = nullptr;
  const vrx::SceneNavigationPath* navigation = nullptr;
  vrx::FixedArray<fieldmap::monster::Monster*, kTurnStartMaxEntries> entries;
  vrx::Array<Manager::HiddenNpc> hidden;
  TurnAreaInfo info;
  bool clipped = false;
  float lowest = FLT_MAX;
  float highest = -FLT_MAX;
};

bool StartStepAllowed(uint32_t step) { return turnStartStepHook == nullptr || turnStartStepHook(step); }

// The group of the monster area the battle belongs to (FindBattleMonsterArea); null when none.
MonsterAreaRecord* FindStartArea(Manager& manager) {
  const fieldmap::MonsterAreaActor* area = manager.FindBattleMonsterArea();
  if (area == nullptr) return nullptr;
  for (MonsterAreaRecord& group : manager.monsterAreas) {
    if (group.area == area) return &group;
  }
  return nullptr;
}

// Every NPC hidden for an event battle, its flag word recorded; under the field's chara lock.
void HideStartNpcs(StartWork& work) {
  fieldmap::Manager* field = StartField();
  if (field == nullptr) return;
  plat::ScopedLock lock(field->charaListLock);
  for (chara::Actor* actor : field->charas) {
    if (actor == nullptr || actor->kind != kStartKindNpc) continue;
    work.hidden.PushBack(Manager::HiddenNpc{actor->chrId, actor->charaFlags});
    actor->SetCharaFlags(actor->charaFlags | chara::CharaFlags::kDisabled);
  }
}

// Shows the recorded NPCs again when they are still NPCs, follow nobody and were shown before;
// under the field's chara lock.
template <typename List>
void ShowHiddenNpcs(const List& hidden) {
  fieldmap::Manager* field = StartField();
  if (field == nullptr) return;
  plat::ScopedLock lock(field->charaListLock);
  for (const Manager::HiddenNpc& record : hidden) {
    chara::Actor* actor = field->FindChara(static_cast<int32_t>(record.chrId));
    if (actor == nullptr || actor->kind != kStartKindNpc || actor->optionController != nullptr ||
        actor->follow.leader != nullptr || (record.charaFlags & chara::CharaFlags::kDisabled) != 0) {
      continue;
    }
    actor->SetCharaFlags(actor->charaFlags & ~chara::CharaFlags::kDisabled);
  }
}

bool HasStartEntry(const StartWork& work, const chara::Actor* actor) {
  for (fieldmap::monster::Monster* monster : work.entries) {
    if (monster->GetChara() == actor) return true;
  }
  return false;
}

// The entries of the start: an event battle's area group, else the field battle watch's monsters
// that can join and reach the party (a far one only when a route reaches it); then the touched
// monster once.
void CollectStartEntries(Manager& manager, StartWork& work, chara::Actor* contact) {
  if ((work.flags & kStartEventBattle) != 0) {
    for (fieldmap::monster::Monster* monster : work.group->monsters) {
      if (!work.entries.Add(monster)) break;
    }
    if ((work.flags & kStartKeepNpcs) == 0) HideStartNpcs(work);
  } else {
    manager.CollectReachableMonsters(work.entries, true);
  }
  if (contact == nullptr || HasStartEntry(work, contact)) return;
  fieldmap::monster::Monster* touched = manager.FindMonster(contact);
  if (touched == nullptr) return;
  if (work.entries.IsFull()) {
    VRX_LOG(3, "%s", kMessageTurnStartEntryOverflow);
    return;
  }
  work.entries.Add(touched);
}

// The clip of the turn-battle area into the work's info; false, logged, when it fails.
bool ClipStartArea(Manager& manager, StartWork& work, const vmath::Vector3* position) {
  const MonsterAreaLink* link = GetMonsterAreaLink();
  chara::Actor* player = StartPlayer();
  if (link == nullptr || link->clipTurnBattleArea == nullptr || (position == nullptr && player == nullptr)) {
    VRX_LOG(3, kMessageClipTurnBattleAreaFailed, StartAreaName(work.area));
    return false;
  }
  Manager::ResetRouteWork(manager.routeContext);
  manager.routeContext.marks.ZeroTouchedPages();
  manager.routeContext.visited.ZeroTouchedPages();
  vmath::Vector3 centre;
  vmath::Vector3 anchor;
  const bool fromPlayer = position == nullptr;
  if (fromPlayer) {
    anchor = StartPosition(player);
    float heights = anchor.y;
    for (fieldmap::monster::Monster* monster : work.entries) heights += StartPosition(monster->GetChara()).y;
    centre = anchor;
    centre.y = heights / static_cast<float>(1 + work.entries.GetCount());
  } else {
    centre = *position;
    anchor = *position;
  }
  work.info = TurnAreaInfo{};
  work.clipped = link->clipTurnBattleArea(work.area, centre, anchor, manager.routeContext, work.info, fromPlayer,
                                          fromPlayer);
  if (!work.clipped) VRX_LOG(3, kMessageClipTurnBattleAreaFailed, StartAreaName(work.area));
  return work.clipped;
}

// The lowest and highest free node over the clipped cells, nearest the player's height.
void MeasureStartHeights(StartWork& work) {
  const vrx::SceneNavigationPath* mesh = work.info.path != nullptr ? work.info.path : work.navigation;
  chara::Actor* player = StartPlayer();
  if (mesh == nullptr) return;
  const float height = player != nullptr ? StartPosition(player).y : work.info.matrix.GetTranslation().y;
  for (int32_t z = work.info.minZ; z <= work.info.maxZ; ++z) {
    for (int32_t x = work.info.minX; x <= work.info.maxX; ++x) {
      const vrx::SceneNavigationPath::Node* node = mesh->FindNode(x, height, z, FLT_MAX);
      if (node == nullptr || node->IsBlocked()) continue;
      const float y = mesh->GetNodePosition(*node).y;
      work.lowest = std::min(work.lowest, y);
      work.highest = std::max(work.highest, y);
    }
  }
}

// A monster's body radius for the height test: its row's radius, else its map radius, scaled.
float StartBodyRadius(chara::Actor* actor) {
  const datatable::StatusParam* row = actor->statusParam;
  if (row == nullptr) return 0.0f;
  const float radius = row->radius > 0.0f ? row->radius : row->mapRadius;
  return radius * actor->GetTransform()->scale.x;
}

// Entries standing outside the height range leave; false when they all left (an event battle
// without monsters goes on).
bool KeepStartEntriesInRange(StartWork& work) {
  if (work.entries.IsEmpty()) return true;
  for (uint32_t i = 0; i < work.entries.GetCount();) {
    chara::Actor* actor = work.entries[i]->GetChara();
    const float y = StartPosition(actor).y;
    const float r = StartBodyRadius(actor);
    if (work.lowest > y + r || work.highest < y - r) {
      work.entries.Erase(&work.entries[i]);
    } else {
      ++i;
    }
  }
  return !work.entries.IsEmpty();
}

// A field monster that is neither finished, gone, dead nor done dying.
bool StillOnField(const FieldMonsterFacts& facts, const chara::Actor* actor) {
  const Object* object = actor != nullptr ? actor->battleObject : nullptr;
  return facts.state != FieldMonsterFacts::kStateFinished && facts.state != FieldMonsterFacts::kStateGone &&
         (object == nullptr || !object->IsDead()) && (facts.state != FieldMonsterFacts::kStateDying || facts.fading);
}

// Whether an entry joins the battle as JoinStartMonsters joins them: still on the field, with a
// chr id and not hidden.
bool StartEntryJoins(const FieldMonsterLink& link, fieldmap::monster::Monster* monster) {
  const FieldMonsterFacts facts = link.monsterFacts(monster);
  const chara::Actor* actor = monster->GetChara();
  return actor != nullptr && StillOnField(facts, actor) && facts.chrId != 0xFFFF &&
         (actor->charaFlags & chara::CharaFlags::kDisabled) == 0;
}

bool AnyStartEntryJoins(const StartWork& work) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (link == nullptr || link->monsterFacts == nullptr || link->enterTurnBattle == nullptr) return false;
  for (fieldmap::monster::Monster* monster : work.entries) {
    if (monster != nullptr && StartEntryJoins(*link, monster)) return true;
  }
  return false;
}

// What a refused start leaves behind is taken back: the hidden NPCs and the clipped mesh.
bool RefuseStart(Manager& manager, StartWork& work) {
  if ((work.flags & kStartEventBattle) != 0) ShowHiddenNpcs(work.hidden);
  if (work.clipped && work.info.path != nullptr) {
    const_cast<vrx::SceneNavigationPath*>(work.info.path)->SetAllNodesBlocked(false);
  }
  Manager::ResetRouteWork(manager.routeContext);
  return false;
}

// Steps up to the area's height range, which may refuse the start.
bool SettleStart(Manager& manager, StartWork& work, chara::Actor* contact, const char* areaName,
                 const vmath::Vector3* position) {
  if (areaName != nullptr && areaName[0] != '\0') {
    const MonsterAreaLink* link = GetMonsterAreaLink();
    for (MonsterAreaRecord& group : manager.monsterAreas) {
      const char* name = link != nullptr && link->areaName != nullptr ? link->areaName(group.area) : nullptr;
      if (name != nullptr && std::strcmp(name, areaName) == 0) {
        work.group = &group;
        break;
      }
    }
  } else {
    work.group = FindStartArea(manager);
  }
  if (work.group == nullptr || !StartStepAllowed(kTurnStartStepArea)) return false;
  work.area = work.group->area;
  VRX_LOG(0, kMessageTurnStartBegin, StartAreaName(work.area));
  work.navigation = work.area != nullptr && work.area->naviPath != nullptr ? work.area->naviPath->navigationPath
                                                                           : nullptr;
  if (work.navigation == nullptr) {
    // The route work and the height range need the map: the start is refused.
    VRX_LOG(3, kMessageTurnStartNoNavigation, areaName != nullptr ? areaName : "");
    return false;
  }
  CollectStartEntries(manager, work, contact);
  if (work.entries.IsEmpty()) {
    if ((work.flags & kStartEventBattle) == 0) return RefuseStart(manager, work);
    VRX_LOG(3, kMessageTurnStartNoEnemy, StartAreaName(work.area));
  }
  if (!StartStepAllowed(kTurnStartStepEntries) || !ClipStartArea(manager, work, position) ||
      !StartStepAllowed(kTurnStartStepClip)) {
    return RefuseStart(manager, work);
  }
  MeasureStartHeights(work);
  if (position == nullptr && !KeepStartEntriesInRange(work)) return RefuseStart(manager, work);
  if (!StartStepAllowed(kTurnStartStepHeight)) return RefuseStart(manager, work);
  // A battle on the field is fought against someone: with no entry that will join, none starts.
  if ((work.flags & kStartEventBattle) == 0 && !AnyStartEntryJoins(work)) {
    VRX_LOG(3, kMessageTurnStartNoJoiningEnemy, StartAreaName(work.area));
    return RefuseStart(manager, work);
  }
  return true;
}

// One of the battle's area actors in the field scene, set up and fading out; null when the field
// has no scene or the area type is not registered.
TurnAreaActor* MakeStartArea(const char* name, const TurnAreaInfo& info, int32_t type, float bottom, float top) {
  fieldmap::Manager* field = StartField();
  TurnAreaActor* area = CreateTurnAreaActor(field != nullptr ? field->GetScene() : nullptr, name);
  if (area == nullptr) return nullptr;
  area->Setup(info, type, bottom, top);
  area->FadeOut(kStartAreaFadeTime);
  return area;
}

// The joining monsters' battle settings, agreed and logged.
void AgreeStartSettings(Manager& manager, StartWork& work, const char* settingName) {
  vrx::FixedArray<TurnStartSetting, kTurnStartMaxEntries> settings;
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  for (fieldmap::monster::Monster* monster : work.entries) {
    const chara::Actor* actor = monster->GetChara();
    const datatable::MonsterSettingParam* row = actor != nullptr ? actor->monsterSetting : nullptr;
    if (row == nullptr) continue;
    if ((work.flags & kTurnStartTouch) == 0 && monsters != nullptr && monsters->monsterFacts != nullptr &&
        monsters->monsterFacts(monster).state == kStartMonsterStunned) {
      work.flags |= kTurnStartFirstStrike;
    }
    TurnStartSetting setting;
    setting.scriptName = row->battleSettingName;
    setting.atBonusSet = row->atBonusSetId;
    setting.bgmSet = row->bgmSetId;
    setting.flagWord = row->battleStartFlags;
    setting.rowName = row->statusName;
    settings.Add(setting);
  }
  TurnStartAgreement agreed = AgreeTurnStartSettings(settings.GetData(), settings.GetCount(), settingName);
  if (settingName != nullptr && std::strlen(settingName) >= sizeof agreed.scriptName) {
    // A name cut to fit would name another script.
    VRX_LOG(3, kMessageTurnStartScriptName, settingName);
    agreed.scriptName[0] = '\0';
  }
  manager.battleSettingName = agreed.scriptName;
  manager.atBonusSetId = agreed.atBonusSet;
  manager.bgmSetId = agreed.bgmSet;
  work.flags |= agreed.flagWord;
}

// The battle script "battle/<name>", the one still loaded let go first.
void LoadStartScript(Manager& manager) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  if (manager.battleScript != nullptr) scripts->UnloadScripts(manager.battleScript);
  manager.battleScript = nullptr;
  char path[64];
  if (!MakeBattleScriptPath(manager.battleSettingName.CStr(), path, sizeof path)) return;
  manager.battleScript = scripts->LoadScript(path, script::kOwnerKeyAny, script::ScriptKind::kBattle, true);
}

// The party's members join: the line-up at once, a guest or a member of kind 2 from the reserve.
void JoinStartParty(Manager& manager) {
  fieldmap::Manager* field = StartField();
  if (field == nullptr || field->partyIndex >= fieldmap::Manager::kPartyListCount) return;
  const fieldmap::Party& party = field->parties[field->partyIndex];
  for (uint32_t i = 0; i < party.count; ++i) {
    const fieldmap::PartyMember& member = party.entries[i];
    if (member.chrId == fieldmap::Party::kNoChara) continue;
    chara::Actor* actor = field->FindChara(member.chrId);
    if (actor == nullptr || actor->chrId == fieldmap::Party::kNoChara) continue;
    if (static_cast<int32_t>(i) < party.memberLimit && (member.flags & kStartMemberOutOfLineup) == 0) {
      manager.AddChara(actor, 0);
    } else if ((member.flags & kStartMemberGuest) != 0 || actor->kind == kStartKindMember) {
      if (Chara* joined = manager.AddChara(actor, kStartJoinedFromReserve)) {
        // Joined from the reserve: it takes turns and fades out at the battle's end.
        {
          plat::ScopedLock lock(manager.battleLock);
          bool listed = false;
          for (const Chara* each : manager.joinedCharas) listed = listed || each == joined;
          if (!listed) manager.joinedCharas.Add(joined);
        }
        actor->SetCharaFlags(actor->charaFlags & ~(chara::CharaFlags::kDisabled | chara::CharaFlags::kNoDraw));
      }
    }
  }
}


// Every monster still on the field joins when it is an entry, else it waits out the battle.
void JoinStartMonsters(Manager& manager, StartWork& work) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (link == nullptr || link->monsterFacts == nullptr || link->enterTurnBattle == nullptr) return;
  for (MonsterAreaRecord& group : manager.monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      const FieldMonsterFacts facts = link->monsterFacts(monster);
      chara::Actor* actor = monster->GetChara();
      if (actor == nullptr || !StillOnField(facts, actor) || facts.chrId == 0xFFFF) continue;
      const bool joins = StartEntryJoins(*link, monster) &&
                         std::find(work.entries.begin(), work.entries.end(), monster) != work.entries.end();
      link->enterTurnBattle(monster, joins);
      if (!joins) continue;
      const datatable::MonsterSettingParam* row = actor->monsterSetting;
      if (row != nullptr && (row->flags & datatable::MonsterSettingParam::kFlagNoEscape) != 0) {
        manager.startFlags &= ~EscapeGauge::kStartEscapeAllowed;
      }
      manager.AddChara(actor, 0);
    }
  }
}

// An event battle's charas in the order of their monster rows, the others first in list order;
// equal keys keep their list order.
void OrderStartCharas(Manager& manager) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* rows = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  plat::ScopedLock lock(manager.battleLock);
  const uint32_t count = manager.charas.GetCount();
  int32_t keys[Manager::kMaxCharas];
  uint32_t order[Manager::kMaxCharas];
  bool keep[Manager::kMaxCharas];
  for (uint32_t i = 0; i < count; ++i) {
    const chara::Actor* actor = manager.charas[i]->actor;
    keep[i] = true;
    if (actor == nullptr || actor->kind != chara::kCharaKindMonster) {
      keys[i] = static_cast<int32_t>(i) - kStartOtherKeyBase;
      continue;
    }
    keep[i] = actor->statusParam != nullptr;
    keys[i] = kStartNoRowKey;
    for (uint32_t r = 0; rows != nullptr && r < rows->GetParamCount(); ++r) {
      const datatable::MonsterSettingParam* row = rows->GetParam(r);
      if (row != nullptr && row->chrId == actor->chrId) {
        keys[i] = static_cast<int32_t>(r);
        break;
      }
    }
  }
  OrderEventBattleCharas(keys, count, order);
  vrx::FixedArray<Chara*, Manager::kMaxCharas> ordered;
  for (uint32_t i = 0; i < count; ++i) {
    if (keep[order[i]]) ordered.Add(manager.charas[order[i]]);
  }
  manager.charas = ordered;
}

// The charas the formation could not place leave the battle.
void DropStartCharas(Manager& manager, const vrx::FixedArray<Chara*, Manager::kMaxCharas>& dropped) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  for (Chara* chara : dropped) {
    chara::Actor* actor = chara->actor;
    manager.RemoveListedChara(chara);
    fieldmap::monster::Monster* monster = actor != nullptr ? manager.FindMonster(actor) : nullptr;
    if (monster != nullptr && link != nullptr && link->enterTurnBattle != nullptr) link->enterTurnBattle(monster, false);
  }
}

// Every field chara that tags along with a battle chara into battle fights at its side: a battle
// chara of its own without HUD slot, areas or AI, in that chara's followers, which are then put
// in their places. The caller holds the field's chara lock.
void JoinStartFollowers(Manager& manager, const fieldmap::Manager& field) {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> leaders;
  for (chara::Actor* actor : field.charas) {
    if (actor == nullptr || actor->battleChara != nullptr) continue;
    const chara::Actor::FollowRecord& follow = actor->follow;
    if ((follow.flags & chara::Actor::FollowRecord::kFlagBattle) == 0 || follow.leader == nullptr) continue;
    Chara* leader = follow.leader->battleChara;
    bool listed = false;
    {
      plat::ScopedLock lock(manager.battleLock);
      listed = leader != nullptr && std::find(manager.charas.begin(), manager.charas.end(), leader) != manager.charas.end();
    }
    if (!listed) continue;
    Chara* own = manager.CreateChara(actor, Chara::kInitDummy);
    if (own == nullptr) continue;
    leader->followers.PushBack(own);
    if (std::find(leaders.begin(), leaders.end(), leader) == leaders.end()) leaders.Add(leader);
  }
  for (Chara* leader : leaders) leader->ResetFollowers(true);
}

// The framing bounds of the battle camera from its largest chara.
void SetupBattleDistances(Manager& manager) {
  if (manager.camera == nullptr) return;
  float size = 0.0f;
  for (Chara* chara : manager.charas) {
    const float radius = chara->GetCollisionRadius();
    if (radius <= 0.5f || chara->actor == nullptr) continue;
    const datatable::StatusParam* row = chara->actor->statusParam;
    const float height = row != nullptr ? row->height * chara->actor->GetTransform()->scale.y : 0.0f;
    size = std::max(size, std::max(2.0f * radius, height));
  }
  manager.camera->SetupBattleDistances(size);
}

// Steps from the battle area on; the start no longer refuses.
void RunStart(Manager& manager, StartWork& work, const char* settingName) {
  fieldmap::Manager* field = StartField();
  chara::Actor* player = StartPlayer();
  const bool eventBattle = (work.flags & kStartEventBattle) != 0;
  if (work.lowest > work.highest) {
    // No free node under the area: its band is the player's height.
    work.lowest = work.highest = player != nullptr ? StartPosition(player).y : work.info.height;
  }
  manager.battleArea = MakeStartArea("TurnBattleArea", work.info, TurnAreaActor::kTypeBattleArea, work.lowest,
                                     work.highest);
  if (manager.battleArea != nullptr) manager.turnAreaCenter = manager.battleArea->GetTransform()->position;
  AgreeStartSettings(manager, work, settingName);
  LoadStartScript(manager);
  const TurnAreaInfo none;
  manager.moveArea = MakeStartArea("MoveArea", none, TurnAreaActor::kTypeMoveArea, -FLT_MAX, FLT_MAX);
  // The move area takes no hits until a chara's turn shows it.
  if (manager.moveArea != nullptr) manager.moveArea->ChangeFlags(0, vrx::kActorCollide);
  manager.skillRange = MakeStartArea("SkillRange", none, TurnAreaActor::kTypeSkillRange, -FLT_MAX, FLT_MAX);
  if (field != nullptr) field->PrepareFieldForBattle(work.flags);
  manager.turnBattleActive = 1;
  manager.startFlags = work.flags;
  JoinStartParty(manager);
  JoinStartMonsters(manager, work);
  if (eventBattle) OrderStartCharas(manager);
  manager.SetRouteCellRange(manager.routeContext);
  manager.MarkBattleObstacles();
  vrx::FixedArray<Chara*, Manager::kMaxCharas> dropped;
  manager.SetupFormation(dropped);
  DropStartCharas(manager, dropped);
  CallScriptToEnd("btlcom.AniBtlStart", nullptr, nullptr, 0);

  std::optional<plat::ScopedLock<plat::RecursiveMutex>> lock;
  if (field != nullptr) {
    lock.emplace(field->charaListLock);
    JoinStartFollowers(manager, *field);
  }
  vrx::FixedArray<Chara*, Manager::kMaxCharas> listed = manager.charas;
  for (Chara* chara : listed) {
    if (chara->GetState() == Chara::kStateReserve || chara->actor == nullptr) continue;
    // Starting the fade also marks the model for its battle update.
    StartFadeAlpha(chara->actor, 1.0f, kStartCharaFadeTime);
    if (eventBattle) chara->actor->PlayAni(kStartWaitThread, "AniBtlWait", 0.0f, 1.0f, 0);
  }
  DrawTurnStartDelays(manager, manager.startFlags);
  for (Chara* chara : listed) chara->OnTurnBattleReady(false);
  const uint32_t first = vrx::script::Value::FromInt(0).GetWord();
  CallScriptToEnd("btlsys.BattleInit", player, nullptr, 0);
  CallBattleScriptToEnd(manager, "BattleInit", player, nullptr, 0);
  CallScriptToEnd("btlsys.BattleSetting", player, &first, 1);
  CallBattleScriptToEnd(manager, "BattleSetting", player, &first, 1);
  for (Chara* chara : listed) {
    chara::Actor* actor = chara->actor;
    if (actor == nullptr) continue;
    actor->CallAniFunctionSync("AniBtlReinit");
    // The pose the script set shows from the first battle frame, the swaying bones at rest in it.
    actor->RefreshTransform();
    actor->ResetDynamicBone(1, 1);
    actor->UpdateModelTransform(0.0f);
    // The field's event boxes hear of the chara's moves from where the battle puts it.
    chara->triggerPosition = actor->GetTransform()->position;
  }
  if (eventBattle && player != nullptr && player->battleChara != nullptr) {
    player->battleChara->PlayIdleAnimation(0.0f, false, true);
  }
  if (eventBattle && field != nullptr) {
    // An event camera still showing the scene keeps the aim the event gave the field camera.
    field->fieldCamera.KeepEventOffsets(fieldmap::Manager::EventCameraActive());
    // The event may have moved the player: its ground is taken where it stands now.
    field->RefreshPlayerGround(nullptr);
  }
  UpdateTurnBattleMusic(manager, kStartMusicFade);
  manager.retryInProgress = 0;
  manager.gameOverChoice = 0;
  manager.stagingFlags = 0;
  manager.atStagePoint = 0;
  if (manager.turnState != nullptr) {
    manager.turnState->result = TurnState::kResultRunning;
    manager.turnState->forcedResult = TurnState::kResultRunning;
    manager.turnState->chara = nullptr;
  }
  manager.stateMachine.ChangeState(Manager::kStateEncounter);
  SetupBattleDistances(manager);
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->SetGroupAlpha(kStartHudGroupMask, 0.0f, kStartHudFadeTime);
  if (g_eventLink != nullptr && g_eventLink->battleStarts != nullptr) g_eventLink->battleStarts(g_eventLink->context);
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    save->gameState.battleFlags &= ~savedata::GameState::kBattleFlagStartCleared;
  }
}

// Takes an area actor out of the field scene and destroys it.
void RemoveStartArea(vrx::Actor* area) {
  if (area == nullptr) return;
  fieldmap::Manager* field = StartField();
  if (field != nullptr && field->GetScene() != nullptr) field->GetScene()->RemoveActor(area, true);
  delete area;
}

// The area's rows count the monsters still living and refill the ones the escape emptied.
void RefillEscapedArea(const MonsterAreaRecord& group) {
  if (group.area == nullptr) return;
  for (fieldmap::MonsterAreaActor::Entry& entry : group.area->entries) {
    int32_t living = 0;
    for (fieldmap::monster::Monster* monster : group.monsters) {
      const chara::Actor* actor = monster->GetChara();
      if (actor == nullptr || actor->monsterSetting != entry.row) continue;
      if (actor->battleObject == nullptr || !actor->battleObject->IsDead()) ++living;
    }
    if (living >= entry.target) continue;
    entry.alive = living;
    entry.pending = true;
  }
}

// An event battle left by escape: its area's monsters leave the battle and the field.
void RemoveEscapedEventMonsters(Manager& manager) {
  fieldmap::Manager* field = StartField();
  const MonsterAreaRecord* group = nullptr;
  for (const MonsterAreaRecord& record : manager.monsterAreas) {
    if (record.area == manager.battleMonsterArea) group = &record;
  }
  if (group == nullptr) return;
  vrx::FixedArray<Chara*, Manager::kMaxCharas> leaving;
  {
    plat::ScopedLock lock(manager.battleLock);
    for (Chara* chara : manager.charas) {
      fieldmap::monster::Monster* monster = chara->actor != nullptr ? manager.FindMonster(chara->actor) : nullptr;
      if (monster != nullptr && std::find(group->monsters.begin(), group->monsters.end(), monster) !=
                                    group->monsters.end()) {
        leaving.Add(chara);
      }
    }
  }
  for (Chara* chara : leaving) {
    chara::Actor* actor = chara->actor;
    manager.RemoveListedChara(chara);
    manager.ReleaseFieldMonster(actor);
    if (field != nullptr) field->DestroyChara(actor);
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->battleRecord.Reset();
  }
  RefillEscapedArea(*group);
}

// Every battle chara goes back to the field and leaves the battle.
void ReleaseEndCharas(Manager& manager) {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> listed;
  {
    // Emptied first: the charas released below tell none of the others.
    plat::ScopedLock lock(manager.battleLock);
    listed = manager.charas;
    manager.charas.Clear();
  }
  const bool keepLevels = (manager.startFlags & kStartKeepWeaken) != 0;
  for (Chara* chara : listed) {
    chara::Actor* actor = chara->actor;
    Object* object = chara->GetObject();
    if (object != nullptr) object->UpdateFieldRecovery(0.0f);
    Status* status = object != nullptr ? object->GetStatus() : nullptr;
    if (!keepLevels && status != nullptr && actor != nullptr && actor->kind == chara::kCharaKindMonster) {
      status->SetupMonsterLevel(actor->statusParam, status->level, 0, 2, 0, true);
    }
    manager.RemoveChara(chara);
  }
  // What the battle made beside its list goes too: the battle charas of the charas that tagged
  // along with a battle chara, which their leaders left to the created list.
  vrx::FixedArray<Chara*, Manager::kMaxCharas> created;
  {
    plat::ScopedLock lock(manager.battleLock);
    created = manager.createdCharas;
  }
  for (Chara* chara : created) manager.RemoveChara(chara);
  plat::ScopedLock lock(manager.battleLock);
  manager.charas.Clear();
  manager.joinedCharas.Clear();
  manager.insertQueue.RemoveAll();
}

// Every monster still on the field hears that the battle ended, escaped or not.
void ReturnEndMonsters(Manager& manager, int32_t result) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (link == nullptr || link->leaveTurnBattle == nullptr || link->monsterFacts == nullptr) return;
  for (MonsterAreaRecord& group : manager.monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      if (!StillOnField(link->monsterFacts(monster), monster->GetChara())) continue;
      link->leaveTurnBattle(monster, result != kEndEscape);
    }
  }
}

// The party's leader is the field player's chara again (the battle may have handed the player
// another one); the lock-on forgets its chara.
void ReturnFieldControl(fieldmap::Manager& field) {
  field.player.lockOnChrId = fieldmap::Player::kNoLockOn;
  if (field.partyIndex >= fieldmap::Manager::kPartyListCount) return;
  const fieldmap::Party& party = field.parties[field.partyIndex];
  if (party.leaderIndex < 0 || static_cast<uint32_t>(party.leaderIndex) >= party.count) return;
  chara::Actor* leader = field.FindChara(party.entries[party.leaderIndex].chrId);
  if (leader != nullptr) field.player.SetChara(leader);
}

// The field camera steers itself again, follows at its field rate and takes its present angles as
// the start of its rotation.
void ReturnFieldCamera(fieldmap::Manager& field) {
  fieldmap::CameraController& camera = field.fieldCamera;
  camera.controlFlags &= ~(fieldmap::CameraController::kLookAtFrozen | fieldmap::CameraController::kInactive);
  // The rate the field follows at outside a turn battle: the battle is marked over by now.
  camera.SetFollowSpeed(-1.0f, kEndFollowTime, vrx::kEasingQuadraticIn);
  if (camera.data != nullptr) camera.Rotate(camera.GetEulerAngles(), 0.0f, vrx::kEasingLinear);
}

// The battle voices stop and start afresh for the field player's chara, which the scripts learn
// too (as the victory's speaker); after an escape the chara has its say.
void ResetEndVoices(Manager& manager, const fieldmap::Manager* field, int32_t result) {
  const chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  if (BattleVoice* voices = manager.battleVoice) {
    voices->OnTurnBattleEnd(player, result, (manager.startFlags & TurnBattleStartFlag::kNoClosingFade) == 0);
    return;
  }
  const int32_t chrId = player != nullptr ? static_cast<int32_t>(player->chrId) : BattleVoice::kNoChara;
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    scripts->SetGlobalWork(kEndPlayerGlobal, vrx::script::Value::FromInt(chrId).GetWord());
  }
}

// A game over's choice leaves for the latest save's map or for the title over the current map.
void LeaveMapAfterGameOver(fieldmap::Manager& field, int32_t choice) {
  if (choice == kEndChoiceTitle) {
    field.MapJump(field.currentMapName.CStr(), nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f,
                  fieldmap::Manager::kJumpToTitle);
  } else if (choice == kEndChoiceLoad) {
    LoadSavedMapAfterGameOver();
  }
}

}  // namespace

void Manager::TurnBattleEnd(int32_t result) {
  fieldmap::Manager* field = StartField();
  const bool eventBattle = (startFlags & kStartEventBattle) != 0;
  if (skipAction != nullptr) skipAction->Reset();
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->SetGroupAlpha(kStartHudGroupMask, 1.0f, kStartHudFadeTime);
  CallScriptToEnd("btlcom.AniBtlEnd", nullptr, nullptr, 0);
  if (eventBattle && result == kEndEscape) RemoveEscapedEventMonsters(*this);
  SyncFollowers();
  ReleaseSummonedCharas(true);
  ReleaseEndCharas(*this);
  ReturnEndMonsters(*this, result);
  RemoveStartArea(battleArea);
  RemoveStartArea(moveArea);
  RemoveStartArea(skillRange);
  battleArea = nullptr;
  moveArea = nullptr;
  skillRange = nullptr;
  EndTurnArea();
  routeContext.marks.ZeroTouchedPages();
  routeContext.visited.ZeroTouchedPages();
  turnAreaInfo = TurnAreaInfo{};
  actingChara = nullptr;
  bravePartnerId = 0xFFFF;
  if (turnState != nullptr) turnState->Stop();
  CheckSCraftSpaceReturned(scraftSpace);
  targetCursor.ExitTurnBattle();
  ResetTargetCursor();
  if (gameOverChoice == 0 && !eventBattle && resultDialog != nullptr) resultDialog->Request(0);
  ResetEndVoices(*this, field, result);
  turnBattleActive = 0;
  if (field != nullptr) {
    ReturnFieldControl(*field);
    ReturnFieldCamera(*field);
    field->RestoreFieldAfterBattle(static_cast<uint32_t>(result));
  }
  if (hud != nullptr) hud->SetupPartyPlates(false);
  if (field != nullptr) LeaveMapAfterGameOver(*field, gameOverChoice);
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->SetSECaptureMode(sound::Manager::kCaptureUnblock);
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts != nullptr) scripts->ClearScenarioFlag(kEndQuietEncounterFlag);
  if (eventBattle && (startFlags & kStartKeepNpcs) == 0) ShowHiddenNpcs(hiddenNpcs);
  hiddenNpcs.RemoveAll();
  entryRecords.Clear();
  retryRegions = 0;
  if (scripts != nullptr && battleScript != nullptr) scripts->UnloadScripts(battleScript);
  battleScript = nullptr;
  battleMonsterArea = nullptr;
  ResetRouteWork(routeContext);
  stateMachine.ChangeState(kStateField);
  if (fieldBattle != nullptr) {
    for (FieldBattle::Combatant& slot : fieldBattle->combatants) slot = FieldBattle::Combatant{};
    fieldBattle->stateMachine.Reset(0);
    if ((startFlags & (kStartKeepWeaken | kStartEventBattle)) == 0 && result != kEndDefeat) fieldBattle->Update(0.0f);
  }
  if (gameOverChoice != kEndChoiceLoad && gameOverChoice != kEndChoiceTitle) {
    if (g_eventLink != nullptr && g_eventLink->battleEnded != nullptr) {
      g_eventLink->battleEnded(g_eventLink->context, gameOverChoice, startFlags);
    } else if (gameOverChoice == 0 && !eventBattle) {
      // Without an event queue nothing can follow the battle but the automatic save.
      if (savedata::Manager* save = savedata::Manager::GetInstance()) save->RequestAutoSave();
    }
  }
  if ((startFlags & kStartKeepWeaken) == 0) enemyWeakenCount = 0;
  if (scripts != nullptr && (gameOverChoice == kEndChoiceLoad || gameOverChoice == kEndChoiceTitle)) {
    scripts->SetScenarioFlag(kEndKeepMusicFlag);
  }
  partnerChara = nullptr;
  startFlags = 0;
  // The areas ignored the places the player walked through during the battle.
  if (field != nullptr && field->currentPlace != nullptr) {
    for (MonsterAreaRecord& group : monsterAreas) {
      if (group.area != nullptr) group.area->OnPlaceChanged(static_cast<int32_t>(field->currentPlace->id), false);
    }
  }
  VRX_LOG(0, "%s", kMessageTurnEnd);
}

void InstallTurnBattleEventLink(const TurnBattleEventLink* link) { g_eventLink = link; }

bool StartTurnBattle(Manager& manager, chara::Actor* contact, uint32_t startFlags, const char* areaName,
                     const vmath::Vector3* position, const char* settingName) {
  fieldmap::Manager* field = StartField();
  if (field != nullptr && (field->busy & fieldmap::Manager::kBusyMapJump) != 0) return false;
  StartWork work;
  work.flags = startFlags;
  if (!SettleStart(manager, work, contact, areaName, position)) return false;
  manager.partnerChara = nullptr;
  manager.turnCount = 0;
  manager.ownTurnCount = 0;
  manager.insertQueue.RemoveAll();
  if ((work.flags & kStartKeepWeaken) == 0) manager.enemyWeakenCount = 0;
  manager.battleMonsterArea = work.area;
  manager.turnAreaInfo = work.info;
  manager.hiddenNpcs.RemoveAll();
  for (const Manager::HiddenNpc& record : work.hidden) manager.hiddenNpcs.PushBack(record);
  if (script::Manager* scripts = script::Manager::GetInstance()) scripts->ClearScenarioFlag(kStartClearedFlag);
  RunStart(manager, work, settingName);
  return true;
}

}  // namespace tenvo::battle
