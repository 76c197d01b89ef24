// Casting an art of the orbment page's member from the arts sub-menu: the target choice on the
// party's status list (one member, or the whole party with a cursor copy on every row), the cost
// paid from the caster's EP, and a voice line naming a member the cast brought back from low HP.
#include <chrono>
#include <cstdint>
#include <random>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_dialogs.h"
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"
#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "campmenu/orbment/campmenu_orbment_panels.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_list.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::campmenu {
namespace {

// The two targetShape values that let the player pick one member; a skill with another shape is
// cast with the whole party as target.
constexpr uint16_t kCastSingleTarget = 257;
constexpr uint16_t kCastSingleTargetAlt = 265;
constexpr int32_t kCastDecide = 20;
constexpr int32_t kCastSeDecided = 1055;
constexpr int32_t kCastSeCancelled = 10001;
constexpr int32_t kCastSeRefused = 10019;
constexpr int32_t kCastLowHpPercent = 20;
// The most status rows a cast looks at (a party's front line holds far fewer).
constexpr int32_t kCastMaxRows = 64;
constexpr float kCastGlide = 0.1f;
// Not enough EP or CP: the page's own answer beside the battle rules' three.
constexpr battle::Object::UseSkillResult kCastShortOfPoints = static_cast<battle::Object::UseSkillResult>(2);
constexpr char kCastVoiceFunction[] = "system.PlayFoodEatVoice";

// The id is narrowed to 16 bits for the table lookup. The result is null when there is no table
// manager or skill table, so callers test it before use.
const datatable::SkillParam* FindCastSkill(uint32_t skillId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  return skills != nullptr ? skills->FindSkill(static_cast<uint16_t>(skillId), CampMenu::kNoChara, -1) : nullptr;
}

// An id without a skill row answers false, which the page treats like a whole-party art.
bool IsSingleTargetSkill(uint32_t skillId) {
  const datatable::SkillParam* skill = FindCastSkill(skillId);
  return skill != nullptr && (skill->targetShape == kCastSingleTarget || skill->targetShape == kCastSingleTargetAlt);
}

// Fallback seed for picking the voiced member when secondsClock_ is not set. It counts whole
// seconds, so two casts within the same second start the generator from the same seed.
uint32_t SteadySeconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Carries the page through the callback's raw pointer. It lives on UseSkill's stack, so the
// pointer must not be used after that call returns.
struct RefreshContext {
  OrbmentMenu* page;
};

}  // namespace

// The threshold is rounded down and itself counts as low: with maxHp 999, 999 * 20 / 100 gives
// 199, so 199 HP is low and 200 is not. The product is taken in 64 bits so that a large maxHp
// cannot overflow. A member without a record is never low.
bool OrbmentMenu::IsLowHp(uint32_t chrId) {
  const battle::Status* record = orbment::FindRecord(chrId);
  if (record == nullptr) return false;
  return record->hp <= static_cast<int32_t>(static_cast<int64_t>(record->maxHp) * kCastLowHpPercent / 100);
}

// Passing kNoChara refreshes every row; another id refreshes just the rows showing that chara.
void OrbmentMenu::RefreshStatusRows(uint32_t chrId) {
  if (statusList == nullptr || statusList->menu == nullptr) return;
  for (int32_t i = 0; i < statusList->menu->GetRowCount(); ++i) {
    ui::StatusListItem* row = statusList->GetRow(i);
    if (row != nullptr && (chrId == kNoChara || row->charaId == static_cast<int32_t>(chrId))) row->Refresh(0.0f);
  }
}

// The caster is the page's current chara, while `target` is the member chosen on the status list.
// Costs are checked before the battle rules run, so a cast the caster cannot afford returns
// without touching anyone.
battle::Object::UseSkillResult OrbmentMenu::UseSkill(uint32_t skillId, uint32_t target) {
  battle::Status* record = orbment::FindRecord(GetChara());
  if (record == nullptr) return battle::Object::kUseSkillNoChara;
  // The entity stands on the caster's record: its EP and CP are the record's.
  battle::Object caster(record, nullptr);
  const datatable::SkillParam* skill = FindCastSkill(skillId);
  if (skill == nullptr) return battle::Object::kUseSkillNoChara;
  int32_t cost[2] = {0, 0};
  caster.GetSkillCost(skill, cost);
  // cost[0] is CP and cost[1] is EP. Having exactly the cost is enough: 30 EP pays for a 30 EP
  // art, 29 does not.
  if (cost[1] > caster.GetParam(battle::Object::kParamEp) || cost[0] > caster.GetParam(battle::Object::kParamCp)) {
    return kCastShortOfPoints;
  }
  RefreshContext context{this};
  const battle::Object::UseSkillCallback callback{
      [](void* raw, int32_t chrId) {
        static_cast<RefreshContext*>(raw)->page->RefreshStatusRows(static_cast<uint32_t>(chrId));
      },
      &context};
  const battle::Object::UseSkillResult result = caster.UseSkill(skill, static_cast<int32_t>(target), callback);
  // EP is taken only once the skill has really been used, so a refused cast is free. A row refresh
  // made from inside caster.UseSkill comes before this payment, which is why StateAfterCast
  // refreshes the caster's row again.
  if (result == battle::Object::kUseSkillUsed) record->Apply(battle::kStatusAddEp, -cost[1]);
  return result;
}

void OrbmentMenu::StateTargetEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  ui::StatusList::ListMenu* menu = self->statusList != nullptr ? self->statusList->menu : nullptr;
  const datatable::SkillParam* skill = self->haveArtsList != nullptr ? self->haveArtsList->GetCursorSkill() : nullptr;
  // Fixed here for the whole target choice: DecideCastTarget and StateAfterCast read it to choose
  // the voiced member and to decide whether the list gets its input back.
  self->castSingleTarget = skill != nullptr && IsSingleTargetSkill(skill->id);
  if (menu != nullptr) {
    BeginStatusTargetChoice(self->statusList, self->castSingleTarget, self->cursor, self->cursorClones);
    self->MoveCursorTo(self->GetListCursorTarget(menu), kCastGlide);
  }
  self->SetStripAside(true);
  if (self->charaTab != nullptr) self->charaTab->SetInputEnable(false);
  self->SetKeyHelpMouse(false);
  if (self->header != nullptr) self->header->HideSubHeader();
  self->UpdateKeyHelp();
  self->DimKeyHelp(false, false, false, !self->IsLocked());
  self->stateMachine.ChangeState(kStateTarget);
}

void OrbmentMenu::StateTarget(Self* base, float dt) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->statusList != nullptr) self->statusList->Update(dt);
  const datatable::SkillParam* skill = self->haveArtsList != nullptr ? self->haveArtsList->GetCursorSkill() : nullptr;
  const ui::StatusListItem* row =
      self->statusList != nullptr && self->statusList->menu != nullptr
          ? static_cast<const ui::StatusListItem*>(self->statusList->menu->GetCursorItem())
          : nullptr;
  // DecideCastTarget dereferences the list, the cursor row and the skill without tests of its own,
  // so this guard has to stay ahead of the call. Skill id 0 counts as no skill.
  if (skill == nullptr || skill->id == 0 || row == nullptr || row->charaId == static_cast<int32_t>(kNoChara)) return;
  // Decide is tested first and returns, so when both buttons are pressed in one frame the cast
  // wins over the cancel.
  if ((ui::ReadAction(kCastDecide) & ui::kKeyPressed) != 0) {
    self->DecideCastTarget();
    return;
  }
  if ((ui::ReadMenuCancel() & ui::kKeyPressed) != 0) {
    if (self->statusList->menu != nullptr) self->statusList->menu->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateTargetLeave);
    sound::PlaySE(kCastSeCancelled);
  }
}

void OrbmentMenu::DecideCastTarget() {
  ui::StatusList::ListMenu* menu = statusList->menu;
  // Input stays off while the cast is worked out. A refused single-target cast turns it on again
  // below, a successful one in StateAfterCast.
  menu->SetInputEnable(false);
  const auto* focused = static_cast<const ui::StatusListItem*>(menu->GetCursorItem());
  const uint32_t target = static_cast<uint32_t>(focused->charaId);
  const uint32_t skillId = haveArtsList->GetCursorSkill()->id;
  const int32_t rows = menu->GetRowCount();
  bool lowBefore[kCastMaxRows] = {};
  const int32_t tracked = rows < kCastMaxRows ? rows : kCastMaxRows;
  // Low HP has to be sampled before UseSkill changes the records; afterwards there is nothing left
  // to compare with.
  const bool targetLowBefore = IsLowHp(target);
  for (int32_t i = 0; i < tracked; ++i) lowBefore[i] = IsLowHp(static_cast<uint32_t>(statusList->GetRow(i)->charaId));
  const battle::Object::UseSkillResult result = UseSkill(skillId, target);
  uint32_t voiced = kNoChara;
  bool lifted = false;
  if (castSingleTarget) {
    // With a single target that member is passed to the voice function even if not lifted out of
    // low HP; `lifted` tells the script which case it is.
    voiced = target;
    lifted = targetLowBefore && !IsLowHp(target);
  } else {
    uint32_t liftedIds[kCastMaxRows] = {};
    uint32_t count = 0;
    for (int32_t i = 0; i < tracked; ++i) {
      const uint32_t chrId = static_cast<uint32_t>(statusList->GetRow(i)->charaId);
      if (lowBefore[i] && !IsLowHp(chrId)) liftedIds[count++] = chrId;
    }
    if (count > 0) {
      std::mt19937 generator(secondsClock_ ? secondsClock_() : SteadySeconds());
      // One of the lifted members is drawn at random: with three of them and a draw of 7, 7 % 3
      // picks index 1. When nobody was lifted, `voiced` stays kNoChara.
      voiced = liftedIds[generator() % count];
      lifted = true;
    }
  }
  // Covers the shortage of points as well as the battle rules' refusals. The state does not
  // change, so the player can choose again or cancel; StateTarget reads both buttons itself, not
  // through the list.
  if (result != battle::Object::kUseSkillUsed) {
    sound::PlaySE(kCastSeRefused);
    if (castSingleTarget) menu->SetInputEnable(true);
    return;
  }
  // Pushed, not changed, so that StateAfterCast can pop back to the target choice and the same art
  // can be cast again. It comes before the script lookup, whose early returns would otherwise skip
  // the refresh.
  stateMachine.PushState(kStateAfterCast);
  sound::PlaySE(kCastSeDecided);
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kCastVoiceFunction, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == script::kNoFunction) {
    VRX_LOG(3, kMessageBadScriptFunction, kCastVoiceFunction);
    return;
  }
  const uint32_t args[4] = {vrx::script::Value::FromInt(static_cast<int32_t>(voiced)).GetWord(),
                            vrx::script::Value::FromInt(0).GetWord(), vrx::script::Value::FromInt(0).GetWord(),
                            vrx::script::Value::FromInt(lifted ? 1 : 0).GetWord()};
  uint32_t answer = 0;
  scripts->CallFunctionSync(nullptr, &answer, script, index, args, 4);
}

// Undoes what StateTargetEnter set up: cursor copies, strip, chara tab, key-help mouse and
// sub-header. Anything newly changed there needs its counterpart here.
void OrbmentMenu::StateTargetLeave(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  EndStatusTargetChoice(self->statusList, self->cursorClones);
  self->SetStripAside(false);
  if (self->charaTab != nullptr) self->charaTab->SetInputEnable(true);
  self->SetKeyHelpMouse(true);
  if (self->header != nullptr) self->header->ShowSubHeader();
  self->UpdateKeyHelp();
  self->DimKeyHelpForMainState();
  self->stateMachine.ChangeState(kStateArts);
}

// Runs after the EP has been paid, so the panel, the caster's row and the greying of the arts all
// show what the caster has left.
void OrbmentMenu::StateAfterCast(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  const uint32_t chrId = self->GetChara();
  if (self->statusPanel != nullptr) self->statusPanel->SetChara(static_cast<int32_t>(chrId));
  self->RefreshStatusRows(chrId);
  if (self->haveArtsList != nullptr) self->haveArtsList->UpdateUsable();
  if (self->castSingleTarget && self->statusList != nullptr && self->statusList->menu != nullptr) {
    self->statusList->menu->SetInputEnable(true);
  }
  self->stateMachine.PopState();
}

}  // namespace tenvo::campmenu
