/*
 * Runs one character's plate on the result screen: the experience count with its level-ups, the
 * gauges, and the notices for new crafts and support abilities. Setup takes the values from before
 * the battle and finds the save record with those after it; Present then starts one of the state
 * chains, and Update steps it frame by frame until `busy` falls. Skip shortens whatever is
 * running. A second machine for the level-up is stepped from inside the experience state, so it
 * runs only while that state does. Effects and voices go through the `ResultWorld` table of
 * functions, and the field's own table is defined here.
 */
#include "battleflow/result/battleflow_result_plate.h"

#include <algorithm>
#include <cmath>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/file/path/file_path_check.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_async_loader.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_chara_resource_holder.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kResultEffectFlags = 0x80040;
constexpr float kResultEffectScale = 0.3f;
constexpr float kGetFadeIn = 0.1f;
constexpr float kGetHoldFade = 0.3f;
constexpr float kGetFadeOut = 0.2f;
constexpr float kCraftHoldSeconds = 2.0f;
constexpr float kSupportHoldSeconds = 3.0f;
constexpr float kLevelUpSeconds = 2.0f;
constexpr float kFullTurn = 6.2831853f;
// Added to the panel's colour while it fades in, then taken back to zero during the hold, which
// gives a short flash.
const vmath::Vector3 kGetFlash(0.5f, 0.5f, 0.5f);
const vmath::Vector3 kNoAddedColour(0.0f, 0.0f, 0.0f);
// The support ability's colour of the get effect.
const vmath::Vector3 kSupportHsv(0.164f, 1.0f, 1.0f);

// Accepts a null parent so that lookups can be chained: if "level" is missing, the items below it
// simply come out null as well.
vrx::ui::Item* PlateResultFind(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

template <typename T>
T* PlateResultFindAs(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = PlateResultFind(parent, name);
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

void PlateResultSound(int32_t id) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(id);
}

// A gauge on `item`: its "gauge" bar and its "damage" trail, hidden until it trails.
void PlateResultBindGauge(ui::HPGauge& gauge, vrx::ui::Item* item) {
  gauge.root = item;
  gauge.bar = PlateResultFindAs<vrx::ui::Sprite>(item, "gauge", vrx::ui::kSpriteTypeHash);
  gauge.damageBar = PlateResultFindAs<vrx::ui::Sprite>(item, "damage", vrx::ui::kSpriteTypeHash);
  if (gauge.damageBar != nullptr) gauge.damageBar->SetHidden(true);
}

// Uses Set, not Start, so the panel vanishes without a fade. The added colour is cleared with it,
// or the next notice would begin with what was left of the flash.
void PlateResultHideGet(vrx::ui::Item* panel) {
  if (panel == nullptr) return;
  panel->alpha.Set(0.0f);
  panel->specular.Set(kNoAddedColour);
}

// Rounds down to whole points: from 100 to 151 at blend 0.5 is 125.5 and shows 125.
float PlateResultBlend(int32_t before, int32_t after, float blend) {
  return std::floor(static_cast<float>(before) + static_cast<float>(after - before) * blend);
}

bool FieldResultPlay(uint32_t effect, int32_t slot, const vmath::Vector3& position) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  // A negative result from Play means that nothing started, so no transform is set and the caller
  // gets false.
  if (effects == nullptr || effects->Play(effect, slot, nullptr, kResultEffectFlags, 0.0f, 0, nullptr) < 0) {
    return false;
  }
  const vmath::Vector3 scale(kResultEffectScale, kResultEffectScale, kResultEffectScale);
  effects->SetTransform(slot, position, vmath::Quat::Identity(), scale, nullptr, nullptr, 3 | 1, false);
  return true;
}

bool FieldResultAlive(int32_t slot) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->effects != nullptr && field->effects->FindInstance(slot) != nullptr;
}

void FieldResultStop(int32_t slot) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // First and last key are the same, so the range covers just this slot.
  if (field != nullptr && field->effects != nullptr) field->effects->StopKeys(slot, slot);
}

void FieldResultHsv(int32_t slot, const vmath::Vector3& hsv) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && field->effects != nullptr) field->effects->SetHSV(slot, hsv);
}

BattleVoice* ResultVoices() {
  Manager* battles = Manager::GetInstance();
  return battles != nullptr ? battles->battleVoice : nullptr;
}

// The level-up and craft lines go straight to the battle voices (the craft's skill as the kind), so
// the plate sees them sounding from the frame it asks.
void FieldResultVoice(int32_t type, uint32_t chrId, int32_t value) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The voice request needs the actor standing on the field; for a character who is not there, no
  // line is asked for.
  const chara::Actor* actor = field != nullptr ? field->FindChara(chrId) : nullptr;
  if (BattleVoice* voices = ResultVoices(); voices != nullptr && actor != nullptr) voices->Request(type, actor, value);
}

// Whether a line of the type still sounds, spoken by the chara (any chara for kNoVoiceChara).
bool FieldResultVoicePlaying(int32_t type, uint32_t chrId) {
  const BattleVoice* voices = ResultVoices();
  if (voices == nullptr) return false;
  for (const BattleVoice::Line& line : voices->playing) {
    if (line.type == static_cast<uint32_t>(type) && (chrId == ResultDialog::kNoVoiceChara || line.chrId == chrId)) return true;
  }
  return false;
}

void FieldResultStopVoices() {
  if (BattleVoice* voices = ResultVoices()) voices->StopAll();
}

float ResultScreenAspect() {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The guard also keeps a zero vertical scale out of the division. With both scales at 1 the
  // result is 1920 / 1080, the same 16:9 as the fallback.
  if (ui == nullptr || ui->screenScaleY <= 0.0) return 16.0f / 9.0f;
  return static_cast<float>((1920.0 * ui->screenScaleX) / (1080.0 * ui->screenScaleY));
}

}  // namespace

// Filled by position, so the order here has to match the members of ResultWorld. FieldResultPlay
// and FieldResultAlive, for instance, must stay in the places that are read as `playEffect` and
// `effectAlive`.
const ResultWorld kFieldResultWorld{FieldResultPlay,  FieldResultAlive,        FieldResultStop,      FieldResultHsv,
                                    FieldResultVoice, FieldResultVoicePlaying, FieldResultStopVoices};

// Binds both machines and looks up the plate's items by name. An item that the layout lacks, or
// that has another type, stays null, and the methods below test the sprites, numbers, texts and
// panels before they use them.
StatusPlate::StatusPlate(ResultDialog* owner, vrx::ui::Layout* plateLayout, vrx::ui::Item* plateRoot,
                         int32_t plateIndex)
    : dialog(owner), layout(plateLayout), root(plateRoot), index(plateIndex) {
  stateMachine.user = this;
  stateMachine.states[kStateIdle] = &StatusPlate::StateIdle;
  stateMachine.states[kStateExp] = &StatusPlate::StateExp;
  stateMachine.states[kStateCraftIn] = &StatusPlate::StateCraftIn;
  stateMachine.states[kStateCraftHold] = &StatusPlate::StateCraftHold;
  stateMachine.states[kStateCraftOut] = &StatusPlate::StateCraftOut;
  stateMachine.states[kStateSupportIn] = &StatusPlate::StateSupportIn;
  stateMachine.states[kStateSupportHold] = &StatusPlate::StateSupportHold;
  stateMachine.states[kStateSupportOut] = &StatusPlate::StateSupportOut;
  stateMachine.Reset(kStateIdle);
  levelUpMachine.user = this;
  // The idle state does nothing, so both machines can share it.
  levelUpMachine.states[kLevelUpIdle] = &StatusPlate::StateIdle;
  levelUpMachine.states[kLevelUpShow] = &StatusPlate::StateLevelUp;
  levelUpMachine.Reset(kLevelUpIdle);
  face = PlateResultFindAs<vrx::ui::Sprite>(root, "face", vrx::ui::kSpriteTypeHash);
  vrx::ui::Item* level = PlateResultFind(root, "level");
  expNumber = PlateResultFindAs<vrx::ui::Number>(level, "exp_num", vrx::ui::kNumberTypeHash);
  expGauge = PlateResultFindAs<vrx::ui::Circle>(level, "exp_gauge", vrx::ui::kCircleTypeHash);
  levelNumber = PlateResultFindAs<vrx::ui::Number>(level, "level_num", vrx::ui::kNumberTypeHash);
  levelUp = PlateResultFind(root, "level_up");
  craftGet = PlateResultFind(root, "craft_get");
  craftName = PlateResultFindAs<vrx::ui::Text>(craftGet, "name", vrx::ui::kTextTypeHash);
  craftEffect = PlateResultFind(craftGet, "effect");
  supportGet = PlateResultFind(root, "support_ability_get");
  supportName = PlateResultFindAs<vrx::ui::Text>(supportGet, "name", vrx::ui::kTextTypeHash);
  supportEffect = PlateResultFind(supportGet, "effect");
  PlateResultBindGauge(hp, PlateResultFind(root, "hp"));
  PlateResultBindGauge(ep, PlateResultFind(root, "ep"));
  vrx::ui::Item* cpGauge = PlateResultFind(root, "cp_gauge");
  cp.lowerArc = PlateResultFindAs<vrx::ui::Circle>(cpGauge, "100", vrx::ui::kCircleTypeHash);
  cp.upperArc = PlateResultFindAs<vrx::ui::Circle>(cpGauge, "200", vrx::ui::kCircleTypeHash);
  cp.fullThreshold = static_cast<float>(kCpMax);
}

StatusPlate::~StatusPlate() { ReleaseFace(); }

// Called by the destructor, Clear and Setup, so a request never outlives the character it was made
// for. The sprite drops its texture before the request that supplied it is released. Clearing
// `faceApplied` lets Update put on the next face.
void StatusPlate::ReleaseFace() {
  if (face != nullptr) face->ClearTexture();
  // The loader destroys the request once its job has run; the plate forgets it now.
  if (faceRequest != nullptr) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(faceRequest);
    faceRequest = nullptr;
  }
  faceApplied = false;
}

void StatusPlate::Clear() {
  chrId = kNoChara;
  status = nullptr;
  ReleaseFace();
  if (root != nullptr) root->SetHidden(true);
  PlateResultHideGet(levelUp);
  PlateResultHideGet(craftGet);
  PlateResultHideGet(supportGet);
  stateMachine.Reset(kStateIdle);
  craftQueue.Clear();
  supportQueue.Clear();
  busy = false;
  levelUpVoiceRequested = false;
  craftVoiceRequested = false;
}

// The save record must already hold the battle's gains, because the count is the difference
// between it and `before`: 1000 experience before and 1030 in the record give a count of 30.
// `before` is copied, while `status` stays a pointer into the save data that later frames read
// again.
void StatusPlate::Setup(uint32_t chara, const Status& before) {
  ReleaseFace();
  vrx::StaticString<64> faceName;
  // The path is checked before the load; if there is no such file, no request is made and the
  // sprite stays without a texture.
  if (ui::FindCharaImageName(faceName, static_cast<int32_t>(chara), 0) && vrx::CheckDataPath(faceName.CStr())) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) faceRequest = loader->LoadTexture(faceName.CStr(), kFaceLoadGroup);
  }
  levelUpVoiceRequested = false;
  craftVoiceRequested = false;
  if (root != nullptr) root->SetHidden(false);
  chrId = chara;
  snapshot = before;
  savedata::Manager* save = savedata::Manager::GetInstance();
  status = save != nullptr ? save->FindCharaRecord(chara) : nullptr;
  // Subtracted in 64 bits, then clamped, so that extreme values cannot overflow. Without a record
  // the gain is 0.
  const int64_t gained = status != nullptr ? int64_t{status->exp} - before.exp : 0;
  const auto d = static_cast<int32_t>(std::clamp<int64_t>(gained, INT32_MIN, INT32_MAX));
  // The time grows with the gain up to the cap. With no gain it is 0, and the count is put on its
  // end below, so the experience state has nothing to wait for.
  const float seconds = d > 0 ? std::min(kMaxCountSeconds, static_cast<float>(d) * kSecondsPerExp) : 0.0f;
  if (levelNumber != nullptr) levelNumber->SetValue(before.level);
  if (expNumber != nullptr) expNumber->SetValue(0);
  expCount = vrx::TweenInt{};
  expCount.target = d;
  expCount.duration = seconds;
  if (seconds <= 0.0f) expCount.start = expCount.current = d;
  hpBlend = vrx::Tween<float>{};
  epBlend = vrx::Tween<float>{};
  // The blends run for as long as the experience count, but UpdateGauges moves them only while
  // `gaugesAnimating` is set.
  hpBlend.Start(1.0f, seconds, vrx::kEasingLinear);
  epBlend.Start(1.0f, seconds, vrx::kEasingLinear);
  // A step of zero places the gauges and the arc before the first Update, so the plate does not
  // appear with the previous character's values.
  UpdateGauges(0.0f, 0.0f);
  UpdateExpGauge();
}

// `busy` rises at once, before the machine has stepped into the new state. That gap is why Skip
// looks at the requested state as well as the current one.
void StatusPlate::Present(int32_t state) {
  busy = true;
  stateMachine.ChangeState(state);
}

// The level that belongs to the count as shown, not to the final total: 1000 before and 12 counted
// so far asks for the level at 1012. Without a record it stays at the level from before the
// battle.
int32_t StatusPlate::LevelForCount() const {
  if (status == nullptr) return snapshot.level;
  const int64_t total = int64_t{snapshot.exp} + expCount.current;
  return status->GetLevelForExp(static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)));
}

void StatusPlate::Update(float dt) {
  if (!HoldsChara()) return;
  // The machine goes first, so that the gauges and the arc below show the count of this frame and
  // not of the one before.
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  UpdateGauges(dt, kGaugeSeconds);
  UpdateExpGauge();
  // The loader finishes on its own time, so the request is polled here. `faceApplied` is set even
  // after a failed load, which ends the polling.
  if (faceRequest != nullptr && !faceApplied && faceRequest->finished.load() != 0) {
    // A face that failed to load leaves the sprite without texture.
    if (face != nullptr && faceRequest->texture != nullptr) face->SetTexture(faceRequest->texture, true);
    faceApplied = true;
  }
}

void StatusPlate::UpdateGauges(float dt, float gaugeSeconds) {
  if (status == nullptr) return;
  // Until a level-up or a skip sets the flag, the blends stand still and HP and EP keep their
  // values from before the battle. CP is not blended; it takes the record's value directly.
  if (gaugesAnimating) {
    hpBlend.Update(dt);
    epBlend.Update(dt);
  }
  const float shownHp = PlateResultBlend(snapshot.hp, status->hp, hpBlend.current);
  const float shownEp = PlateResultBlend(snapshot.ep, status->ep, epBlend.current);
  auto show = [dt, gaugeSeconds](ui::HPGauge& gauge, int32_t max, float value) {
    gauge.SetMax(static_cast<float>(max));
    gauge.SetValue(static_cast<float>(static_cast<int32_t>(value)), gaugeSeconds);
    gauge.Advance(dt);
    gauge.Update();
  };
  show(hp, status->maxHp, shownHp);
  show(ep, status->maxEp, shownEp);
  cp.SetValue(status->cp, gaugeSeconds);
  cp.value.Update(dt);
  cp.Refresh();
}

// Shows how far the counted total has come within its level. With the level starting at 1000, the
// next at 1200 and a total of 1050, 1 - 150 / 200 = 0.25, a quarter turn.
void StatusPlate::UpdateExpGauge() {
  if (expGauge == nullptr || status == nullptr) return;
  const int64_t total = int64_t{snapshot.exp} + expCount.current;
  const int32_t level = LevelForCount();
  const int64_t lo = status->GetLevelExp(level);
  const int64_t hi = status->GetLevelExp(level + 1);
  // A level without a span to the next (the cap) shows the full arc.
  const float angle = hi - lo > 0 ? (1.0f - static_cast<float>(hi - total) / static_cast<float>(hi - lo)) * kFullTurn
                                  : kFullTurn;
  // The setter takes an array of four floats; the angle is the first, and the rest are filled with
  // zeros.
  const float value[4] = {angle, 0.0f, 0.0f, 0.0f};
  expGauge->SetAnimationValue(vrx::ui::kTargetCircleEndAngle, value);
}

// Turns the anchor's layout position into the effect's space, with the centre at 0, y upwards and
// x stretched by the aspect. On a 1920 x 1080 layout at 16:9, the point (480, 270) gives x = 16/9
// * -0.5 = -0.889 and y = 0.5. Without an anchor or a layout size the effect plays at the centre.
void StatusPlate::PlayEffect(uint32_t effect, int32_t slot, const vrx::ui::Item* anchor) {
  if (world == nullptr || world->playEffect == nullptr) return;
  vmath::Vector3 at(0.0f, 0.0f, 0.0f);
  if (anchor != nullptr && layout != nullptr && layout->width > 0 && layout->height > 0) {
    const vmath::Vector3 p = anchor->worldMatrix.GetTranslation();
    at.x = ResultScreenAspect() * (2.0f * p.x / static_cast<float>(layout->width) - 1.0f);
    at.y = -(2.0f * p.y / static_cast<float>(layout->height) - 1.0f);
  }
  world->playEffect(effect, slot, at);
}

// Returns true when the skip ended the running presentation, false when it only hurried it along
// or nothing was running. The state is read before the step below, so the later checks judge what
// was on screen when the skip came.
bool StatusPlate::Skip() {
  gaugesAnimating = true;
  bool skipped = false;
  const int32_t current = stateMachine.GetCurrentState();
  const int32_t requested = stateMachine.GetRequestedState();
  if (current == kStateExp) {
    // The count lands on its end in the step below, so that the level number, the level-up and
    // its entry happen at once (landing it before the step would hide the levels it crosses).
    expCount.start = expCount.target;
    expCount.duration = expCount.elapsed = 0.0f;
    stateMachine.Update(0.0f);
    // With no craft waiting, the plate is done at once, even if the step has just begun a
    // level-up. With crafts waiting, the level-up is cut short instead, and StateExp ends the
    // presentation itself once it finds the level-up machine idle.
    if (craftQueue.IsEmpty()) {
      stateMachine.ChangeState(kStateIdle);
      busy = false;
      skipped = true;
    } else if (levelUpMachine.GetCurrentState() == kLevelUpShow || levelUpMachine.GetRequestedState() == kLevelUpShow) {
      const int32_t slot = kLevelUpSlotBase + index;
      if (world != nullptr && world->effectAlive != nullptr && world->effectAlive(slot) && world->stopEffect != nullptr) {
        world->stopEffect(slot);
      }
      levelUpMachine.ChangeState(kLevelUpIdle);
    }
  }
  // The requested state counts too, so a notice that Present has asked for but that has not had
  // its first frame can be skipped as well.
  if (requested == kStateCraftIn || (current >= kStateCraftIn && current <= kStateCraftOut)) {
    return SkipGet(craftGet) || skipped;
  }
  if (requested == kStateSupportIn || (current >= kStateSupportIn && current <= kStateSupportOut)) {
    return SkipGet(supportGet) || skipped;
  }
  return skipped;
}

// Works in two stages. While the effect lives, the first skip stops it and shows the panel in
// full, without the flash, and returns false. With the effect gone, the next skip hides the panel
// and ends the presentation.
bool StatusPlate::SkipGet(vrx::ui::Item* panel) {
  const int32_t slot = kGetSlotBase + index;
  if (world != nullptr && world->effectAlive != nullptr && world->effectAlive(slot)) {
    if (world->stopEffect != nullptr) world->stopEffect(slot);
    if (panel != nullptr) {
      panel->alpha.Set(1.0f);
      panel->specular.Set(kNoAddedColour);
    }
    return false;
  }
  PlateResultHideGet(panel);
  EndPresentation();
  return true;
}

// Both go together: a caller that sees `busy` false can call Present again, and the machine is on
// its way to idle.
void StatusPlate::EndPresentation() {
  stateMachine.ChangeState(kStateIdle);
  busy = false;
}

void StatusPlate::StateIdle(StatusPlate*, float) {}

void StatusPlate::StateExp(StatusPlate* plate, float dt) {
  // The level is taken before and after the step, so a crossing is noticed in the frame where it
  // happens. A step that crosses two levels, say from 10 to 12, shows 12 and starts one level-up,
  // not two.
  const int32_t before = plate->LevelForCount();
  const int32_t shown = plate->expCount.current;
  plate->expCount.Step(dt);
  if (plate->expNumber != nullptr) plate->expNumber->SetValue(plate->expCount.current);
  if (plate->expCount.current != shown) PlateResultSound(kTickSound);
  const int32_t after = plate->LevelForCount();
  if (plate->levelNumber != nullptr) plate->levelNumber->SetValue(after);
  if (after > before) {
    plate->gaugesAnimating = true;
    // Reset and not ChangeState, so a further level gained while the level-up is still showing
    // starts it again from frame 0, with its sound and effect.
    plate->levelUpMachine.Reset(kLevelUpShow);
  }
  plate->levelUpMachine.Update(dt);
  plate->levelUpMachine.stateCounter += dt;
  const bool levelUpIdle = plate->levelUpMachine.GetCurrentState() == kLevelUpIdle &&
                           plate->levelUpMachine.GetRequestedState() == kLevelUpIdle;
  // The level-up machine is stepped only in this state. Leaving as soon as the count ends would
  // freeze a level-up halfway, so both have to be done.
  if (plate->expCount.IsFinished() && levelUpIdle) plate->EndPresentation();
}

void StatusPlate::StateLevelUp(StatusPlate* plate, float) {
  if (plate->levelUpMachine.GetFramesInState() == 0) {
    PlateResultSound(kLevelUpSound);
    plate->PlayEffect(kLevelUpEffect, kLevelUpSlotBase + plate->index, plate->levelUp);
    ResultDialog* dialog = plate->dialog;
    const uint32_t flags = dialog != nullptr ? dialog->startFlags : 0;
    // Either quiet flag silences the line, unless the voiced flag is set too, which wins over
    // both. Without a dialog the flags are 0 and the line is spoken.
    const bool voiced = (flags & (kStartQuietA | kStartQuietB)) == 0 || (flags & kStartVoiced) != 0;
    if (voiced && !plate->levelUpVoiceRequested) {
      const ResultWorld* world = plate->world;
      // Keeps the plates from talking over each other: if a level-up line of some character still
      // sounds, this one joins the dialog's queue instead of being requested. A character already
      // in the queue is not added twice.
      const bool queued = dialog != nullptr && std::find(dialog->levelUpVoiceQueue.begin(), dialog->levelUpVoiceQueue.end(),
                                                         plate->chrId) != dialog->levelUpVoiceQueue.end();
      if (!queued) {
        const bool speaking = world != nullptr && world->voicePlaying != nullptr &&
                              world->voicePlaying(kVoiceLevelUp, ResultDialog::kNoVoiceChara);
        if (speaking) {
          if (dialog != nullptr && !dialog->levelUpVoiceQueue.IsFull()) dialog->levelUpVoiceQueue.Add(plate->chrId);
        } else if (world != nullptr && world->requestVoice != nullptr) {
          world->requestVoice(kVoiceLevelUp, plate->chrId, 0);
        }
      }
      // Set whether the line was spoken, queued or dropped because the queue was full, so later
      // levels in the same count do not ask again.
      plate->levelUpVoiceRequested = true;
    }
  }
  if (plate->levelUpMachine.stateCounter > kLevelUpSeconds) plate->levelUpMachine.ChangeState(kLevelUpIdle);
}

// Shared by crafts and support abilities. Both use the same effect slot for the plate, which lets
// SkipGet find the running effect without knowing which notice is up.
void StatusPlate::ShowGet(vrx::ui::Item* panel, vrx::ui::Text* name, const char* text, vrx::ui::Item* anchor) {
  if (name != nullptr) name->SetText(text != nullptr ? text : "");
  if (panel != nullptr) {
    panel->alpha.Start(1.0f, kGetFadeIn, vrx::kEasingLinear);
    panel->specular.Start(kGetFlash, kGetFadeIn, vrx::kEasingLinear);
  }
  PlateResultSound(kGetSound);
  PlayEffect(kGetEffect, kGetSlotBase + index, anchor);
}

void StatusPlate::StateCraftIn(StatusPlate* plate, float) {
  if (plate->stateMachine.GetFramesInState() == 0 && !plate->craftQueue.IsEmpty()) {
    const Craft craft = plate->craftQueue[0];
    // Taken off the queue on entry, so when StateCraftOut checks the queue it finds only the
    // crafts still to be shown.
    plate->craftQueue.Erase(plate->craftQueue.begin());
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
    const datatable::SkillParam* skill = skills != nullptr ? skills->FindSkill(craft.learned, plate->chrId, -1) : nullptr;
    plate->ShowGet(plate->craftGet, plate->craftName, skill != nullptr ? skill->name : "", plate->craftEffect);
    const ResultWorld* world = plate->world;
    const bool speaking = world != nullptr && world->voicePlaying != nullptr && world->voicePlaying(kVoiceCraft, plate->chrId);
    // One craft line per Setup: with two crafts learned, the second notice appears without a new
    // voice request. The flag is set only when the request is made, so a craft that found the
    // character still speaking leaves the line to the next one.
    if (!speaking && !plate->craftVoiceRequested && world != nullptr && world->requestVoice != nullptr) {
      world->requestVoice(kVoiceCraft, plate->chrId, craft.learned);
      plate->craftVoiceRequested = true;
    }
  }
  // A missing panel has no fade to wait for and moves on at once, so the chain cannot get stuck
  // here.
  if (plate->craftGet == nullptr || plate->craftGet->alpha.IsFinished()) plate->stateMachine.ChangeState(kStateCraftHold);
}

void StatusPlate::StateCraftHold(StatusPlate* plate, float) {
  if (plate->stateMachine.GetFramesInState() == 0 && plate->craftGet != nullptr) {
    plate->craftGet->specular.Start(kNoAddedColour, kGetHoldFade, vrx::kEasingQuadraticIn);
  }
  // The hold lasts more than 2 s and as long as the character's craft line sounds, so a long line
  // keeps its notice on screen.
  const ResultWorld* world = plate->world;
  const bool speaking = world != nullptr && world->voicePlaying != nullptr && world->voicePlaying(kVoiceCraft, plate->chrId);
  if (plate->stateMachine.stateCounter > kCraftHoldSeconds && !speaking) plate->stateMachine.ChangeState(kStateCraftOut);
}

void StatusPlate::StateCraftOut(StatusPlate* plate, float) {
  if (plate->stateMachine.GetFramesInState() == 0 && plate->craftGet != nullptr) {
    plate->craftGet->alpha.Start(0.0f, kGetFadeOut, vrx::kEasingLinear);
  }
  if (plate->craftGet != nullptr && !plate->craftGet->alpha.IsFinished()) return;
  // Goes back for the next craft until the queue is empty. `busy` stays true in between, so the
  // whole queue counts as one presentation.
  if (!plate->craftQueue.IsEmpty()) {
    plate->stateMachine.ChangeState(kStateCraftIn);
  } else {
    plate->EndPresentation();
  }
}

void StatusPlate::StateSupportIn(StatusPlate* plate, float) {
  if (plate->stateMachine.GetFramesInState() == 0 && !plate->supportQueue.IsEmpty()) {
    const uint8_t ability = plate->supportQueue[0];
    plate->supportQueue.Erase(plate->supportQueue.begin());
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
    const datatable::SupportAbilityParam* row = abilities != nullptr ? abilities->FindAbility(ability) : nullptr;
    plate->ShowGet(plate->supportGet, plate->supportName, row != nullptr ? row->name : "", plate->supportEffect);
    // Has to follow ShowGet, which starts the effect in this slot; the colour is then set on the
    // running effect. Crafts leave the effect in its own colours.
    if (plate->world != nullptr && plate->world->setEffectHsv != nullptr) {
      plate->world->setEffectHsv(kGetSlotBase + plate->index, kSupportHsv);
    }
  }
  if (plate->supportGet == nullptr || plate->supportGet->alpha.IsFinished()) {
    plate->stateMachine.ChangeState(kStateSupportHold);
  }
}

void StatusPlate::StateSupportHold(StatusPlate* plate, float) {
  if (plate->stateMachine.GetFramesInState() == 0 && plate->supportGet != nullptr) {
    plate->supportGet->specular.Start(kNoAddedColour, kGetHoldFade, vrx::kEasingQuadraticIn);
  }
  // No voice belongs to a support ability, so the time alone decides: more than 3 s against 2 s
  // for a craft.
  if (plate->stateMachine.stateCounter > kSupportHoldSeconds) plate->stateMachine.ChangeState(kStateSupportOut);
}

void StatusPlate::StateSupportOut(StatusPlate* plate, float) {
  if (plate->stateMachine.GetFramesInState() == 0 && plate->supportGet != nullptr) {
    plate->supportGet->alpha.Start(0.0f, kGetFadeOut, vrx::kEasingLinear);
  }
  if (plate->supportGet != nullptr && !plate->supportGet->alpha.IsFinished()) return;
  // The same loop as for crafts, over the support queue. The test comes after the fade-out, so two
  // notices never share the panel.
  if (!plate->supportQueue.IsEmpty()) {
    plate->stateMachine.ChangeState(kStateSupportIn);
  } else {
    plate->EndPresentation();
  }
}

}  // namespace tenvo::battle
