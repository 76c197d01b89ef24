/*
 * Steps a three-state machine that swaps the command ring and the sub-information panel, and
 * writes a chara's values into the panel's items. Opening and filling are separate: the states
 * only start clips and show or hide the panel, while Fill resolves the chara to its entity and
 * status and passes them to FillValues and FillOverdrive. The steps do not refresh the numbers, so
 * the panel shows what the last fill wrote. The machine and the layout share the clip players, and
 * the closing state waits on the playing flag of "sub_info_in". Items are looked up by name at
 * each fill, and one that is not found is passed over.
 */
#include "battleflow/hudinput/battleflow_hud_sub_info.h"

#include <cstdio>
#include <cstring>

#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_enemy_info.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "platform/vectormath/vectormath.h"
#include "scenario/scenario_flags.h"
#include "ui/list/ui_item_access.h"
#include "ui/panels/ui_gauge.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kSubInfoMaxTitle = 512;
// Grey level of the overdrive item while the condition is not running; 1.0 leaves its colours as
// they are.
constexpr float kSubInfoOverdriveDim = 0.5f;
// The maxima of EP and CP among the entity's parameters.
constexpr uint32_t kSubInfoParamMaxEp = 5;
constexpr uint32_t kSubInfoParamMaxCp = 8;
// HP at this share of its maximum or below reads low.
constexpr int64_t kSubInfoLowPercent = 20;

// The player of a clip of the layout; a missing clip is logged by the layout once asked.
vrx::ui::AnimationClipPlayer* SubInfoClip(vrx::ui::Layout* layout, const char* name) {
  if (layout == nullptr) return nullptr;
  for (vrx::ui::AnimationClipPlayer& player : layout->players) {
    if (std::strcmp(player.clip->name.CStr(), name) == 0) return &player;
  }
  layout->PlayAnimationClip(name);
  return nullptr;
}

// Writes the clip's player directly so that it can run backwards. A clip 0.5 s long played back
// starts at time 0.5 with speed -1 and ends at 0. The flags are replaced as a whole, not only the
// playing bit.
void SubInfoPlay(vrx::ui::Layout* layout, const char* name, bool forwards) {
  vrx::ui::AnimationClipPlayer* player = SubInfoClip(layout, name);
  if (player == nullptr) return;
  player->time = forwards ? 0.0f : player->clip->GetLength();
  player->speed = forwards ? 1.0f : -1.0f;
  player->flags = vrx::ui::kClipPlaying;
}

// A missing clip counts as not playing, so StateClosing goes on to closed instead of waiting for a
// clip that cannot end.
bool SubInfoPlaying(vrx::ui::Layout* layout, const char* name) {
  const vrx::ui::AnimationClipPlayer* player = SubInfoClip(layout, name);
  return player != nullptr && (player->flags & vrx::ui::kClipPlaying) != 0;
}

void SubInfoShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

// Null text is written as an empty string, so the text of the chara shown before does not remain.
void SubInfoText(vrx::ui::Item* parent, const char* name, const char* text) {
  if (auto* item = ui::FindNamedItemOfKind<vrx::ui::Text>(parent, name, vrx::ui::kTextTypeHash)) {
    item->SetText(text != nullptr ? text : "");
  }
}

// Returns the number item so the caller can colour it; the result may be null, which SubInfoTone
// accepts.
vrx::ui::Item* SubInfoNumber(vrx::ui::Item* parent, const char* name, int32_t value) {
  auto* number = ui::FindNamedItemOfKind<vrx::ui::Number>(parent, name, vrx::ui::kNumberTypeHash);
  if (number != nullptr) number->SetValue(value);
  return number;
}

// A tone other than full or low gives plain white, which also takes away the tint of an earlier
// fill.
void SubInfoTone(vrx::ui::Item* item, int32_t tone) {
  if (item == nullptr) return;
  const float* rgb = tone == SubInfoPanel::kToneFull  ? ui::kGaugeFullTint
                     : tone == SubInfoPanel::kToneLow ? ui::kGaugeLowTint
                                                      : nullptr;
  item->color.Set(rgb != nullptr ? vmath::Vector3(rgb[0], rgb[1], rgb[2]) : vmath::Vector3(1.0f, 1.0f, 1.0f));
}

// A "cur"/"max" pair, "cur" in its tone.
void SubInfoPair(vrx::ui::Item* panel, const char* name, int32_t value, int32_t max, int32_t tone) {
  vrx::ui::Item* group = ui::FindNamedItem(panel, name);
  SubInfoTone(SubInfoNumber(group, "cur", value), tone);
  SubInfoNumber(group, "max", max);
}

}  // namespace

SubInfoPanel::SubInfoPanel(vrx::ui::Layout* newLayout, vrx::ui::Item* newPanel) : layout(newLayout), panel(newPanel) {
  // The state functions are static and get the panel through this pointer, so it is set before the
  // machine can be stepped.
  stateMachine.user = this;
  stateMachine.states[kStateClosed] = StateClosed;
  stateMachine.states[kStateOpen] = StateOpen;
  stateMachine.states[kStateClosing] = StateClosing;
  stateMachine.Reset(kStateClosed);
  // Hidden here already, because StateClosed hides the panel only when the machine is first
  // stepped.
  SubInfoShow(panel, false);
}

// Shared by the immediate Close and by the entry of StateClosing, so both bring the ring back in
// the same way.
void SubInfoPanel::PlayBack() {
  SubInfoPlay(layout, "cmd_in", true);
  SubInfoPlay(layout, "sub_info_in", false);
}

void SubInfoPanel::Close() {
  if (stateMachine.GetCurrentState() != kStateOpen) return;
  PlayBack();
  // Close does not wait for the reversed clip as StateClosing does: the panel is gone at once and
  // the clip runs out on the hidden item.
  SubInfoShow(panel, false);
  stateMachine.Reset(kStateClosed);
}

// Acts on the first frame only. Reached from StateClosing, this is where the panel disappears,
// after its clip has run back.
void SubInfoPanel::StateClosed(SubInfoPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) SubInfoShow(self->panel, false);
}

void SubInfoPanel::StateOpen(SubInfoPanel* self, float) {
  // The clips are started once on entry; started again in later frames they would stay at their
  // first moment. The state then holds until a close.
  if (self->stateMachine.GetFramesInState() != 0) return;
  SubInfoPlay(self->layout, "cmd_out", true);
  SubInfoPlay(self->layout, "sub_info_in", true);
  SubInfoShow(self->panel, true);
}

void SubInfoPanel::StateClosing(SubInfoPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->PlayBack();
    // The clip was only just started, so its end is looked for from the next step on.
    return;
  }
  if (!SubInfoPlaying(self->layout, "sub_info_in")) self->stateMachine.ChangeState(kStateClosed);
}

// With 1000 for this level, 1500 for the next and 1250 experience, span is 500, left is 250 / 500
// = 0.5 and the arc is half a turn, about 3.14. At 1000 the arc is 0. Experience is expected
// between the two totals, as the result is not clamped.
float SubInfoPanel::LevelArc(int32_t experience, int32_t thisLevel, int32_t nextLevel) {
  // Widened to 64 bits before subtracting, so totals far apart do not overflow. The test below
  // also keeps the division away from zero.
  const int64_t span = int64_t{nextLevel} - thisLevel;
  if (span <= 0) return kFullTurn;
  const double left = static_cast<double>(int64_t{nextLevel} - experience) / static_cast<double>(span);
  return static_cast<float>(kFullTurn * (1.0 - left));
}

// The full test comes first, so 0 of 0 reads full.
int32_t SubInfoPanel::HpTone(int32_t hp, int32_t maxHp) {
  if (hp >= maxHp) return kToneFull;
  // The share is rounded down: for a maximum of 999, 999 * 20 / 100 is 199, so 199 HP is low and
  // 200 is normal. The product is taken in 64 bits so that a large maximum does not overflow.
  return int64_t{hp} > int64_t{maxHp} * kSubInfoLowPercent / 100 ? kToneNormal : kToneLow;
}

// "Mode: %s!" with the name "Burst" becomes "Mode: Burst!": the first 6 bytes, the name, then what
// follows the marker. A title without a marker is copied alone and the name dropped. With size 0
// the buffer is not touched.
void SubInfoPanel::ComposeTitle(const char* title, const char* name, char* out, uint32_t size) {
  if (size == 0) return;
  const char* marker = title != nullptr ? std::strstr(title, "%s") : nullptr;
  if (marker == nullptr) {
    std::snprintf(out, size, "%s", title != nullptr ? title : "");
    return;
  }
  // The title is handed over as an argument and not as the format, so other percent signs in it
  // are copied and not interpreted.
  std::snprintf(out, size, "%.*s%s%s", static_cast<int>(marker - title), title, name != nullptr ? name : "",
                marker + 2);
}

// Without an entity or status it returns before writing, and the panel keeps the values of the
// fill before. A missing actor only empties the name, and missing tables lead to a null row, which
// hides the overdrive.
void SubInfoPanel::Fill(const Chara* chara) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  if (object == nullptr || object->GetStatus() == nullptr) return;
  FillValues(*object, chara->actor != nullptr ? chara->actor->GetDisplayName() : "");
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConditionInfoTable* info = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  const int32_t chrId = static_cast<int32_t>(object->GetStatus()->chrId);
  FillOverdrive(info != nullptr ? info->FindOverDriveEffect(chrId) : nullptr,
                object->conditions.Has(kConditionOverdrive));
}

void SubInfoPanel::FillValues(const Object& object, const char* displayName) {
  const Status* status = object.GetStatus();
  if (status == nullptr) return;
  SubInfoText(panel, "name", displayName);
  vrx::ui::Item* level = ui::FindNamedItem(panel, "level");
  SubInfoNumber(level, "num", status->level);
  if (auto* arc = ui::FindNamedItemOfKind<vrx::ui::Circle>(level, "exp", vrx::ui::kCircleTypeHash)) {
    // The arc reads its end angle from the first component; the other three only fill up the
    // vector the animation value takes.
    const float sweep[4] = {LevelArc(status->exp, Status::GetLevelExp(status->chrId, status->level),
                                     Status::GetLevelExp(status->chrId, status->level + 1)),
                            0.0f, 0.0f, 0.0f};
    arc->SetAnimationValue(vrx::ui::kTargetCircleEndAngle, sweep);
  }
  const int32_t hp = object.GetParam(Object::kParamHp);
  const int32_t maxHp = object.GetParam(Object::kParamMaxHp);
  SubInfoPair(panel, "hp", hp, maxHp, HpTone(status->hp, status->maxHp));
  const int32_t ep = object.GetParam(Object::kParamEp);
  const int32_t maxEp = object.GetParam(kSubInfoParamMaxEp);
  SubInfoPair(panel, "ep", ep, maxEp, PointsTone(ep, maxEp));
  const int32_t cp = object.GetParam(Object::kParamCp);
  const int32_t maxCp = object.GetParam(kSubInfoParamMaxCp);
  SubInfoPair(panel, "cp", cp, maxCp, PointsTone(cp, maxCp));
  // One row per stat: the item's name, the entity's parameter for the current value, and the
  // status's own value as the base that SetStatRow compares it with.
  const struct {
    const char* name;
    uint32_t param;
    int32_t base;
  } stats[] = {{"str", Object::kParamStr, status->str},
               {"def", Object::kParamDef, status->def},
               {"ats", Object::kParamAts, status->ats},
               {"adf", Object::kParamAdf, status->adf},
               {"spd", Object::kParamSpd, status->spd}};
  for (const auto& stat : stats) {
    EnemyInfoMenu::SetStatRow(ui::FindNamedItem(panel, stat.name), object.GetParam(stat.param), stat.base);
  }
}

void SubInfoPanel::FillOverdrive(const datatable::OverDriveEffect* row, bool active) {
  vrx::ui::Item* overdrive = ui::FindNamedItem(panel, "overdrive");
  if (overdrive == nullptr) return;
  const float brightness = active ? 1.0f : kSubInfoOverdriveDim;
  overdrive->color.Set(vmath::Vector3(brightness, brightness, brightness));
  // The row is null for a chara without overdrive data, and the test stands before the first use
  // of the row.
  if (row == nullptr || scenario::GetFlag(kNoOverdriveFlag)) {
    SubInfoShow(overdrive, false);
    return;
  }
  SubInfoShow(overdrive, true);
  char title[kSubInfoMaxTitle];
  // The row's strings 0 to 5 are the ability lines, and the one after them, at index
  // kAbilityCount, is the name put into the title.
  ComposeTitle(datatable::Manager::FindText(vrx::NameHash(kOverdriveTitle)), row->strings48[kAbilityCount], title,
               sizeof(title));
  SubInfoText(overdrive, "name", title);
  for (int32_t i = 0; i < kAbilityCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "ability%d", static_cast<int>(i));
    const char* line = row->strings48[i];
    // A chara with fewer abilities leaves strings null or empty. Their items are hidden, and the
    // text an earlier chara left in them does not show.
    const bool shown = line != nullptr && line[0] != '\0';
    auto* item = ui::FindNamedItemOfKind<vrx::ui::Text>(overdrive, name, vrx::ui::kTextTypeHash);
    if (item == nullptr) continue;
    if (shown) item->SetText(line);
    SubInfoShow(item, shown);
  }
}

}  // namespace tenvo::battle
