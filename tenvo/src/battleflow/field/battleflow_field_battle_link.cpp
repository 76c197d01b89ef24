// The game's side of the field battle link: the field map's player, monsters and areas, the music,
// the active voices and the battle scripts, as the field battle watch and its voices ask for them.
#include <algorithm>
#include <cstdint>

#include "activevoice/activevoice_manager.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/audio/battleflow_battle_music.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/field/battleflow_field_battle.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/player/fieldmap_player.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_manager.h"
#include "sound/sound_music.h"

namespace tenvo::battle {

namespace {

// A monster's and the player's eyes stand at this share of their height.
constexpr float kLinkEyeShare = 0.75f;
// The turn battle's area actor is shown while it carries this flag.
constexpr uint32_t kLinkAreaShown = 0x4;
// The player's attack the voices measure a monster against, previewed with these effect flags.
constexpr uint16_t kLinkPreviewSkill = 3;
constexpr uint32_t kLinkPreviewFlags = 9;
// The constant row that scales the voices' hit test.
constexpr uint32_t kLinkHitScaleConstant = 109;
// Break objects this near the stage point stand in the way of a battle there.
constexpr float kLinkStageObjectReach = 10.0f;

// Can be null, and each function below that uses the field tests for that before going on.
fieldmap::Manager* LinkField() { return fieldmap::Manager::GetInstance(); }

// Also serves LinkVoiceFacts, which uses this chara's battle object as the attacker of the damage
// preview.
chara::Actor* LinkPlayerChara() {
  fieldmap::Manager* field = LinkField();
  return field != nullptr ? field->player.chara : nullptr;
}

// Twice the radius of a round area, the larger half extent of a box one, 0 for another shape;
// negative without an area at the player.
float LinkAreaSize() {
  // The area is looked up through FindBattleMonsterArea on each call, whereas the stage point
  // functions read the area stored in battleMonsterArea.
  const Manager* manager = Manager::GetInstance();
  const fieldmap::MonsterAreaActor* area = manager != nullptr ? manager->FindBattleMonsterArea() : nullptr;
  // Kept apart from the 0 at the end: negative means no area at all, 0 an area whose shape has no
  // size here.
  if (area == nullptr) return -1.0f;
  // A radius of 6 gives 12, and a box of 30 by 18 gives 15.
  if (area->shape == fieldmap::MonsterAreaActor::kShapeCircle) return 2.0f * area->btlRadius;
  if (area->shape == fieldmap::MonsterAreaActor::kShapeBox) return std::max(area->btlWidth, area->btlHeight) / 2.0f;
  return 0.0f;
}

bool LinkPlayerOnLadder() {
  fieldmap::Manager* field = LinkField();
  return field != nullptr && field->player.IsOnLadder();
}

// The shared null test of the monster functions: a null monster and a monster without a chara both
// come back as null.
chara::Actor* LinkMonsterChara(fieldmap::monster::Monster* monster) {
  return monster != nullptr ? monster->GetChara() : nullptr;
}

// The height verdict comes out of the distance call itself, and the two flags are read straight
// from the chara, so nothing is kept between calls.
WatchMeasure LinkMeasure(fieldmap::monster::Monster* monster, const chara::Actor* player) {
  WatchMeasure measure;
  chara::Actor* chara = LinkMonsterChara(monster);
  // With either side missing there is nothing to measure, so the result is put far out of reach:
  // 22 x 1000 = 22000 away and not on the player's level, while inView and alwaysListed keep their
  // false defaults.
  if (chara == nullptr || player == nullptr) {
    measure.heightOk = false;
    measure.distance = kWatchNearReach * 1000.0f;
    return measure;
  }
  // An out value of the distance call; it must be read after that call, not before.
  bool sameLevel = false;
  measure.distance = chara->GetSurfaceDistanceXZ(*player, &sameLevel);
  measure.heightOk = sameLevel;
  measure.inView = !chara->culled;
  // The flag sits on the battle object, so a chara without one is never always listed.
  measure.alwaysListed = chara->battleObject != nullptr && (chara->battleObject->flags & kWatchAlwaysListedFlag) != 0;
  return measure;
}

// Unlike LinkMeasure this takes the full distance, height included. A missing chara gives the same
// far value of 22000, so that it doesn't read as a close neighbour.
float LinkMonsterDistance(fieldmap::monster::Monster* a, fieldmap::monster::Monster* b) {
  const chara::Actor* first = LinkMonsterChara(a);
  const chara::Actor* second = LinkMonsterChara(b);
  return first != nullptr && second != nullptr ? first->GetSurfaceDistance(*second) : kWatchNearReach * 1000.0f;
}

// The chara must not be null; LinkSightBlocked tests both before it asks. With y = 1, a height of
// 2 and a scale of 1.5 the eye stands at 1 + 0.75 x 2 x 1.5 = 3.25. Without a status row the
// height is 0 and the eye falls back to the chara's own position. Of the scale only x counts.
vmath::Vector3 LinkEye(chara::Actor* chara) {
  vmath::Vector3 eye = chara->GetTransform()->position;
  const float height = chara->statusParam != nullptr ? chara->statusParam->height : 0.0f;
  eye.y += kLinkEyeShare * height * chara->GetTransform()->scale.x;
  return eye;
}

bool LinkSightBlocked(fieldmap::monster::Monster* monster, const chara::Actor* player) {
  chara::Actor* chara = LinkMonsterChara(monster);
  // Without both charas there are no two eyes to join, and the sight counts as blocked.
  if (chara == nullptr || player == nullptr) return true;
  // The cast only satisfies LinkEye's parameter; LinkEye reads the chara and changes nothing in
  // it.
  return chara->CanTurnBattleBetweenPoints(LinkEye(chara), LinkEye(const_cast<chara::Actor*>(player)), 0.0f);
}

// The chrId alone is not enough: a chara that has no battle object answers 0xFFFF as well.
uint32_t LinkCombatChrId(fieldmap::monster::Monster* monster) {
  const chara::Actor* chara = LinkMonsterChara(monster);
  return chara != nullptr && chara->battleObject != nullptr ? chara->chrId : 0xFFFF;
}

// Kind 0 stands for no running event; LinkFieldIdle relies on the same test.
bool LinkEventRunning() { return eventlink::CurrentKind() != 0; }

void LinkPlayPlaceMusic() {
  const fieldmap::Manager* field = LinkField();
  sound::Music* music = sound::Music::GetInstance();
  if (field == nullptr || music == nullptr) return;
  // Outside any place the music is asked for with place id 0.
  music->PlayMapBGMByPlace(field->currentPlace != nullptr ? static_cast<int32_t>(field->currentPlace->id) : 0);
}

// The set is chosen anew on each call and compared with what plays now, so a repeated call with
// the same set only changes the variant.
void LinkPlayBattleMusic(int32_t variant, float fade) {
  sound::Music* music = sound::Music::GetInstance();
  if (music == nullptr) return;
  const sound::BGMSet set = GetFieldBattleMusic(*music, Manager::GetInstance());
  // An empty set leaves the current music running.
  if (set.IsEmpty()) return;
  const sound::BGMSet& playing = music->GetCurrentSet();
  // The set counts as playing only when the current variant is not negative and all tracks are
  // equal, in the same order. A negative variant therefore leads to PlayMapBGM even with equal
  // tracks.
  const bool samePlays = music->GetCurrentVariant() >= 0 &&
                         std::equal(std::begin(set.tracks), std::end(set.tracks), std::begin(playing.tracks));
  if (samePlays) {
    music->SwitchMapBGMVariant(variant, fade);
  } else {
    music->PlayMapBGM(set, variant, fade, 0);
  }
}

// The calm field: the player aims its attacks at nobody.
void LinkClearPlayerTarget() {
  // The three pointers are cleared together, so that none of them goes on naming the former target
  // after a fight.
  fieldmap::Manager* field = LinkField();
  if (field == nullptr) return;
  field->player.attackTarget = nullptr;
  field->player.homingTarget = nullptr;
  field->player.attackTargetAtStart = nullptr;
}

bool LinkResultDialogAllowed() { return ResultDialog::IsAllowed(); }

void LinkClearFieldBattleTally() {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->gameState.ClearFieldFight();
}

void LinkSetFightFlags(uint32_t bits) {
  // The bits are added to those already set: 0x1 with bits 0x4 becomes 0x5. Nothing is cleared
  // here.
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->fightFlags |= bits;
}

// A missing dialog answers -1, the same negative range as a dialog whose timer has not started, so
// the caller needs one test for both.
float LinkResultTimer() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->resultDialog != nullptr ? manager->resultDialog->runningTimer : -1.0f;
}

bool LinkFieldIdle() {
  const fieldmap::Manager* field = LinkField();
  // Both conditions are needed: the field may be in its field state while an event still has a
  // kind other than 0.
  return field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateField && eventlink::CurrentKind() == 0;
}

// The battle voices' post-battle wait holds the line back; without them nothing does.
float LinkVoiceCooldown() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->battleVoice != nullptr ? manager->battleVoice->postBattleTimer : 0.0f;
}

// Without a battle manager the party is not in a pinch.
bool LinkPartyInPinch() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->IsPartyInPinch();
}

void LinkRequestActiveVoice(uint32_t trigger) {
  if (activevoice::Manager* voices = activevoice::Manager::GetInstance()) voices->RequestByTrigger(trigger, 0);
}

// The call is synchronous, so control returns after the script function has ended. The result says
// whether the function was found, not what the script returned.
bool LinkPlayCommandPrompt(int32_t prompt) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return false;
  // Starts as "no function", so that a lookup that leaves it unset is caught by the test below
  // together with a null script.
  uint32_t index = script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kFunctionCommandPrompt, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == script::kNoFunction) return false;
  // Script arguments travel as raw words, so the prompt is first wrapped as a script integer. The
  // count passed to the call must match the length of this array.
  const uint32_t arguments[1] = {vrx::script::Value::FromInt(prompt).GetWord()};
  scripts->CallFunctionSync(nullptr, nullptr, script, index, arguments, 1);
  return true;
}

// The monster's HP, whether it took an attack, and what skill row 3 of the field player would
// deal to it, and what its status row tells of it.
VoiceFacts LinkVoiceFacts(fieldmap::monster::Monster* monster) {
  VoiceFacts facts;
  chara::Actor* chara = LinkMonsterChara(monster);
  Object* object = chara != nullptr ? chara->battleObject : nullptr;
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  // Without a chara, battle object or status the facts keep their defaults: no flags, and 0 for
  // HP, maximum HP and damage.
  if (status == nullptr) return facts;
  facts.hp = status->hp;
  facts.maxHp = status->maxHp;
  // Must be set before ReadVoiceRowFacts, which reads it from the same facts to decide whether the
  // hit was seen.
  facts.tookHit = object->FindReceivedHit(Object::kHitAttack) != nullptr;
  if (chara->statusParam != nullptr) {
    ReadVoiceRowFacts(*chara->statusParam, static_cast<uint32_t>(datatable::GetConstantValue(kLinkHitScaleConstant)),
                      &facts);
  }
  chara::Actor* player = LinkPlayerChara();
  Object* attacker = player != nullptr ? player->battleObject : nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  const datatable::SkillParam* skill = skills != nullptr ? skills->FindSkill(kLinkPreviewSkill, 0xFFFF, -1) : nullptr;
  // The preview is made only for a monster that already took a hit. For the others predictedDamage
  // stays 0, which then means "not worked out" rather than "no damage".
  if (facts.tookHit && attacker != nullptr && skill != nullptr) {
    DamageResult result;
    object->PreviewSkillEffects(attacker, skill, &result, kLinkPreviewFlags, false);
    facts.predictedDamage = result.value;
  }
  return facts;
}

void LinkShowBattleArea(bool show) {
  const Manager* manager = Manager::GetInstance();
  vrx::Actor* area = manager != nullptr ? manager->battleArea : nullptr;
  if (area == nullptr) return;
  // ChangeFlags takes the bits to set, then the bits to clear. Its result is kept because the
  // notification below needs the flags from before the change as well as the new ones.
  const uint32_t before = show ? area->ChangeFlags(kLinkAreaShown, 0) : area->ChangeFlags(0, kLinkAreaShown);
  area->OnVisibilityChanged(before, area->GetFlags());
}

// Every monster chara is forgotten as a target: by the cursor, the player and the followers.
void LinkForgetMonsterTargets() {
  fieldmap::Manager* field = LinkField();
  Manager* manager = Manager::GetInstance();
  // Only the field is required. Without a battle manager the cursor step is left out, while the
  // player and the followers still forget the monsters.
  if (field == nullptr) return;
  // Held until the function returns, so the chara list stays the same during the whole walk.
  plat::ScopedLock lock(field->charaListLock);
  for (chara::Actor* chara : field->charas) {
    if (chara == nullptr || chara->kind != chara::kCharaKindMonster) continue;
    // The cursor is emptied only when it points at this very chara; a target that is no monster
    // stays.
    if (manager != nullptr && manager->targetCursor.GetTarget() == chara) manager->targetCursor.SetTarget(nullptr);
    field->player.RemoveActorReferences(chara);
    fieldmap::ForgetAiCharaTarget(chara);
  }
}

// The area's entries go, so that the map's set-up places its monsters anew, and the charas of its
// group's monsters are destroyed.
void LinkClearAreaMonsters(fieldmap::MonsterAreaActor* area) {
  fieldmap::Manager* field = LinkField();
  const Manager* manager = Manager::GetInstance();
  // All three are needed before anything changes; otherwise the entries would go while the charas
  // stayed.
  if (area == nullptr || field == nullptr || manager == nullptr) return;
  area->entries.RemoveAll();
  plat::ScopedLock lock(field->charaListLock);
  // Collects the charas first, because destroying them inside the loops would alter the lists
  // being walked. It holds up to kMaxCharas; once full, further charas are passed over.
  vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> doomed;
  for (const MonsterAreaRecord& group : manager->monsterAreas) {
    if (group.area != area) continue;
    for (chara::Actor* chara : field->charas) {
      if (chara == nullptr || chara->kind != chara::kCharaKindMonster || doomed.IsFull()) continue;
      for (fieldmap::monster::Monster* monster : group.monsters) {
        // The match runs from the field's list to the group, so only charas the field still holds
        // are destroyed. The break ends the search at the first match, so one group adds a chara
        // once.
        if (monster->GetChara() == chara) {
          doomed.Add(chara);
          break;
        }
      }
    }
  }
  // Destroyed after the walk: each destruction takes its monster out of the group.
  for (chara::Actor* chara : doomed) field->DestroyChara(chara);
}

// The second stage point of an area that has one, else its first.
bool LinkBattleStagePoint(vmath::Vector3* out) {
  const Manager* manager = Manager::GetInstance();
  const fieldmap::MonsterAreaActor* area = manager != nullptr ? manager->battleMonsterArea : nullptr;
  // The out value is left untouched here, so a caller must test the result before it uses the
  // point.
  if (area == nullptr) return false;
  *out = (area->flag & fieldmap::MonsterAreaActor::kFlagCraftPos) != 0 ? area->craftPos : area->naviPos;
  return true;
}

// The break objects near the stage point: active ones whose collision box lies within 10 of it,
// left alone while they break or switch (states 1 to 4).
template <typename Visit>
void LinkForEachObjectNearStage(const vmath::Vector3& point, Visit visit) {
  fieldmap::Manager* field = LinkField();
  vrx::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return;
  // The callback returns true on every path, so a skipped actor does not end the walk over the
  // scene.
  scene->ForEachActor(
      [&point, &visit](vrx::Actor* actor) {
        // The type hash must match before the static_cast below, since the scene holds other kinds
        // of actor too.
        if (actor->GetTypeHash() != fieldmap::ObjectActor::kTypeHash) return true;
        auto* object = static_cast<fieldmap::ObjectActor*>(actor);
        if (object->kind != fieldmap::ObjectActor::kKindBreakObject ||
            (object->objectFlags & fieldmap::ObjectActor::kFlagDisabled) != 0) {
          return true;
        }
        // An object without this behavior counts as waiting, so it is not ruled out by the state
        // test.
        const auto* behavior = dynamic_cast<const fieldmap::BreakObjectBehavior*>(object->behavior);
        const int32_t state = behavior != nullptr ? behavior->GetState() : fieldmap::BreakObjectBehavior::kStateWait;
        // A range test over the state values: it depends on their order, and a state added between
        // these two would be left alone as well.
        if (state >= fieldmap::BreakObjectBehavior::kStateBreak &&
            state <= fieldmap::BreakObjectBehavior::kStateSwitchOnWait) {
          return true;
        }
        const vrx::Collider* collider = object->GetMainCollider();
        // Without a filled box there is no distance to measure.
        if (collider == nullptr || collider->bounds.IsEmpty()) return true;
        const vrx::collision::AABB& box = collider->bounds;
        // Clamping the point into the box gives the box's nearest point, or the point itself when
        // it lies inside. For a point at x = 0 and a box from x = 4 to 9 that spans it in y and z,
        // the squared distance is 16, within 100; a box beginning at x = 12 gives 144 and is
        // passed over.
        const vmath::Vector3 nearest(std::clamp(point.x, box.min.x, box.max.x), std::clamp(point.y, box.min.y, box.max.y),
                                     std::clamp(point.z, box.min.z, box.max.z));
        // Both sides are squared, which spares the square root; exactly 10 still counts as near.
        if (vmath::LengthSqr(nearest - point) <= kLinkStageObjectReach * kLinkStageObjectReach) visit(object);
        return true;
      },
      0);
}

// The map's display flags for a battle at the stage point, and its placed effects dark there (the
// field's frame keeps them so while the flags stand).
void LinkStageDisplay(bool atStage) {
  fieldmap::Manager* field = LinkField();
  if (field == nullptr) return;
  // Only the stage point bit changes; the other display flags keep their values.
  if (atStage) {
    field->displayFlags |= fieldmap::Manager::kDisplayStagePoint;
  } else {
    field->displayFlags &= ~fieldmap::Manager::kDisplayStagePoint;
  }
  // The effects are driven after the flag has changed, so the factor is asked for in the new
  // display state and applied at once.
  const Manager* manager = Manager::GetInstance();
  field->DrivePlacedEffects(manager != nullptr && manager->running != 0, field->PlacedEffectFactor());
}

void LinkMoveToStagePoint(Manager&) {
  // Comes before the stage point test, so the display changes even when the battle has no monster
  // area.
  LinkStageDisplay(true);
  vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  if (!LinkBattleStagePoint(&point)) return;
  // The objects are hidden, not removed, which lets LinkRestoreFromStagePoint bring them back by
  // clearing the same flag.
  LinkForEachObjectNearStage(point, [](fieldmap::ObjectActor* object) {
    object->ChangeObjectFlags(fieldmap::ObjectActor::kFlagHidden, 0);
  });
}

// The hidden objects are not remembered: they are found again by the same distance and state
// tests. The battle must therefore still have the monster area it moved with when this is called.
void LinkRestoreFromStagePoint(Manager&) {
  LinkStageDisplay(false);
  vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  if (!LinkBattleStagePoint(&point)) return;
  LinkForEachObjectNearStage(point, [](fieldmap::ObjectActor* object) {
    object->ChangeObjectFlags(0, fieldmap::ObjectActor::kFlagHidden);
  });
}

void LinkPlaceMapMonsters() {
  if (fieldmap::Manager* field = LinkField()) field->SetupMapMonsters(1);
}

// Each entry of the link is filled here. A new entry in FieldBattleLink needs its line too, or it
// stays null and counts as not installed.
FieldBattleLink MakeFieldBattleLink() {
  FieldBattleLink link;
  link.playerChara = &LinkPlayerChara;
  link.areaSize = &LinkAreaSize;
  link.playerOnLadder = &LinkPlayerOnLadder;
  link.measure = &LinkMeasure;
  link.monsterDistance = &LinkMonsterDistance;
  link.sightBlocked = &LinkSightBlocked;
  link.combatChrId = &LinkCombatChrId;
  link.eventRunning = &LinkEventRunning;
  link.resultDialogAllowed = &LinkResultDialogAllowed;
  link.clearFieldBattleTally = &LinkClearFieldBattleTally;
  link.clearPlayerTarget = &LinkClearPlayerTarget;
  link.playPlaceMusic = &LinkPlayPlaceMusic;
  link.playBattleMusic = &LinkPlayBattleMusic;
  link.setBattleFlags = &LinkSetFightFlags;
  link.forgetMonsterTargets = &LinkForgetMonsterTargets;
  link.clearAreaMonsters = &LinkClearAreaMonsters;
  link.placeMapMonsters = &LinkPlaceMapMonsters;
  link.fieldIdle = &LinkFieldIdle;
  link.voiceFacts = &LinkVoiceFacts;
  link.resultTimer = &LinkResultTimer;
  link.voiceCooldown = &LinkVoiceCooldown;
  link.partyInPinch = &LinkPartyInPinch;
  link.requestActiveVoice = &LinkRequestActiveVoice;
  link.playCommandPrompt = &LinkPlayCommandPrompt;
  link.showBattleArea = &LinkShowBattleArea;
  link.battleStagePoint = &LinkBattleStagePoint;
  link.moveToStagePoint = &LinkMoveToStagePoint;
  link.restoreFromStagePoint = &LinkRestoreFromStagePoint;
  return link;
}

// Building it only takes function addresses, so no manager has to exist yet; the functions look
// their managers up when they are called. It has static storage, as InstallFieldBattleLink
// requires.
const FieldBattleLink kGameFieldBattleLink = MakeFieldBattleLink();

}  // namespace

const FieldBattleLink& GetGameFieldBattleLink() { return kGameFieldBattleLink; }

}  // namespace tenvo::battle
