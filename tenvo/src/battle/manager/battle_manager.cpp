#include "battle/manager/battle_manager.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager_parts.h"
#include "battle/manager/battle_result_dialog.h"
#include "battle/manager/battle_turn_state.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/thread/vrx_clock.h"
#include "core/text/vrx_format.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {

namespace {

uint32_t BattleSeed() {
  // The whole seconds of the clock, truncated to 64 bits; their low 32 bits seed the generator.
  return static_cast<uint32_t>(static_cast<uint64_t>(vrx::GetTimeSeconds()));
}

const char* const kManagerPartNames[static_cast<int32_t>(ManagerPart::kCount)] = {
    "turn state",      "HUD",          "field battle",  "result dialog", "target cursor",
    "damage pop-ups",  "escape gauge", "wave controller", "brave attack", "skip controller",
    "S-craft space",   "battle camera", "chara UI slots",
    "sepith pick-ups", "battle voices"};

}  // namespace

const char* ManagerPartName(ManagerPart part) {
  const int32_t index = static_cast<int32_t>(part);
  return index >= 0 && index < static_cast<int32_t>(ManagerPart::kCount) ? kManagerPartNames[index] : "part";
}

namespace {

// The save data asks whether the running battle counts tactical bonuses.
bool TacticalBonusExcluded() {
  const Manager* battles = Manager::GetInstance();
  return battles != nullptr && (battles->flags & Manager::kFlagNoTacticalBonus) != 0;
}

}  // namespace

Manager::Manager() : random(BattleSeed()) {
  stateMachine.user = this;
  savedata::Manager::battleRecordLink.tacticalBonusExcluded = &TacticalBonusExcluded;
}

Manager::~Manager() {
  Finalize();
  if (savedata::Manager::battleRecordLink.tacticalBonusExcluded == &TacticalBonusExcluded) {
    savedata::Manager::battleRecordLink.tacticalBonusExcluded = nullptr;
  }
}

bool Manager::MayCreatePart(ManagerPart part) { return partHook == nullptr || partHook(part, true); }

void Manager::PartReleased(ManagerPart part) {
  if (partHook != nullptr) partHook(part, false);
}

bool Manager::Initialize() {
  if (!MakeManagerPart(turnState, ManagerPart::kTurnState) || !MakeManagerPart(hud, ManagerPart::kHud) ||
      !MakeManagerPart(fieldBattle, ManagerPart::kFieldBattle) ||
      !MakeManagerPart(resultDialog, ManagerPart::kResultDialog)) {
    return false;
  }
  if (!targetCursorReady) {
    // The cursor lives in place: making it is starting it empty.
    if (!MayCreatePart(ManagerPart::kTargetCursor)) {
      VRX_LOG(3, kMessagePartNotMade, ManagerPartName(ManagerPart::kTargetCursor));
      return false;
    }
    targetCursor.Reset();
    targetCursorReady = true;
  }
  // The flow's parts (and the states); without the link the battle data alone is ready.
  if (IsFlowLinkInstalled() && !FlowInitialize(*this)) return false;
  stateMachine.ChangeState(kStateField);
  return true;
}

bool Manager::HasFlowParts() const {
  return popups != nullptr || escapeGauge != nullptr || waves != nullptr || braveAttack != nullptr ||
         skipAction != nullptr || scraftSpace != nullptr || camera != nullptr || charaUi != nullptr ||
         (hud != nullptr && hud->atBar != nullptr) || battleVoice != nullptr || targetCursor.layout != nullptr ||
         (resultDialog != nullptr && resultDialog->layout != nullptr);
}

bool Manager::HasFlowState() const { return !charas.IsEmpty() || !createdCharas.IsEmpty() || HasFlowParts(); }

void Manager::Finalize() {
  Reset();
  // The battle charas and the flow's parts belong to the flow, which releases them.
  if (HasFlowState()) FlowFinalize(*this);
  ReleaseManagerPart(turnState, ManagerPart::kTurnState);
  ReleaseManagerPart(hud, ManagerPart::kHud);
  ReleaseManagerPart(fieldBattle, ManagerPart::kFieldBattle);
  ReleaseManagerPart(resultDialog, ManagerPart::kResultDialog);
  if (targetCursorReady) {
    // Its layout side went with the flow's parts.
    targetCursor.Reset();
    targetCursorReady = false;
    PartReleased(ManagerPart::kTargetCursor);
  }
  DeleteFieldMonsters();
}

void Manager::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  // The monsters of the groups, those leaving them and those playing out their end.
  UpdateFieldMonsters(dt);
  // With the flow the watch refreshes its list before its step, in the flow's frame.
  if (fieldBattle != nullptr && turnBattleActive == 0 && !IsFlowLinkInstalled()) fieldBattle->stateMachine.Update(dt);
  if (turnBattleActive != 0) {
    // The map's music as the battle found it, kept once per battle (a retry keeps the first).
    if (retryInProgress == 0 && savedMusic.IsEmpty() && readMapMusic != nullptr) readMapMusic(&savedMusic);
    turnBattleTime += dt;
  }
  // A field monster's engagement is read from the field battle as it stands, so no mark is left
  // to clear when the watch calms.
  if (IsFieldBattleActive()) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->fieldBattleTime += dt;
  }
  // The flow's parts, the battle voices among them.
  FlowUpdate(*this, dt);
}

void Manager::ResetTargetCursor() {
  if (!targetCursorReady) return;
  targetCursor.SetTarget(nullptr);
  targetCursor.Reset();
}

void Manager::Reset() {
  // Summoned charas, the battle charas, the AT bar and the pop-ups are the flow's.
  if (HasFlowState()) FlowReset(*this);
  DeleteFieldMonsters();
  monsterAreas.RemoveAll();
  if (hud != nullptr) {
    hud->ClearPlates();
    hud->ResetPanels();
  }
  if (fieldBattle != nullptr) {
    for (FieldBattle::Combatant& slot : fieldBattle->combatants) slot = FieldBattle::Combatant{};
    fieldBattle->anyListed = 0;
    fieldBattle->anyAlert = 0;
    fieldBattle->stateMachine.Reset(0);
  }
  engagedMonsterCount = 0;
  ResetTargetCursor();
  frameCounter = 0;
  turnBattleTime = 0.0f;
  enemyWeakenCount = 0;
  if (resultDialog != nullptr) {
    resultDialog->skip = 0;
    resultDialog->showing = 0;
  }
}

void Manager::OnActorReleased(chara::Actor* actor) {
  if (actor == nullptr) return;
  if (hud != nullptr) hud->ForgetActor(actor);
  targetCursor.OnActorRemoved(actor);
  ReleaseFieldMonster(actor);
  // The charas, the turn loop, the field battle slots, the pop-ups and the brave attack are the
  // flow's.
  if (HasFlowState()) FlowActorReleased(*this, actor);
}

void Manager::CloseWindows() {
  if (hud != nullptr) {
    hud->HideRealtimeHelp();
    if (hud->tips.state == Hud::Tips::kShowing || hud->tips.state == Hud::Tips::kTimed) {
      hud->tips.Request(Hud::Tips::kHiding);
    }
  }
  ResetTargetCursor();
  if (resultDialog != nullptr) {
    // A result cut short by the event is not shown later; the dialog slides the HUD's party plates
    // back at its next frame.
    if (resultDialog->state >= ResultDialog::kStateIn && resultDialog->state <= ResultDialog::kStateSupport) {
      resultDialog->startFlags = 0;
      if (savedata::Manager* save = savedata::Manager::GetInstance()) save->battleRecord.Reset();
      resultDialog->Request(ResultDialog::kStateOut);
    } else if (resultDialog->state == ResultDialog::kStateHudOut) {
      resultDialog->startFlags = 0;
      resultDialog->pending |= ResultDialog::kPendingPlatesBack;
      resultDialog->Request(ResultDialog::kStateIdle);
    }
  }
  if (HasFlowParts()) FlowCloseWindows(*this);
}

void Manager::ClearMonsterTargets(int32_t mode) {
  if (mode == 1 && fieldBattle != nullptr) fieldBattle->stateMachine.Reset(0);
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (link == nullptr || link->clearTargets == nullptr) return;
  for (MonsterAreaRecord& group : monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) link->clearTargets(monster);
  }
}

int32_t Manager::DecodeScriptNumber(uint32_t word, bool* decoded) {
  const vrx::script::Value value(word);
  *decoded = value.IsInt() || value.IsFloat();
  if (value.IsInt()) return value.GetInt();
  return value.IsFloat() ? static_cast<int32_t>(value.GetFloat()) : 0;
}

int32_t Manager::GetDifficulty() {
  bool decoded = false;
  return std::clamp(DecodeScriptNumber(scenario::GetGlobalWork(kDifficultyGlobal), &decoded), 0, kMaxDifficulty);
}

namespace {

// The first row of the section whose leading 32-bit key is `key`, its seven values into `out`.
bool CopyBattleLevelRow(const datatable::BattleSysTable& table, datatable::BattleSysTable::Slot slot, int32_t key,
                        int32_t (&out)[7]) {
  const uint32_t section = table.GetSection(slot);
  const uint32_t size = std::min<uint32_t>(table.GetRowSize(section), sizeof out);
  if (size < sizeof(int32_t)) return false;
  for (uint32_t i = 0; i < table.GetRowCount(section); ++i) {
    const uint8_t* row = table.GetRow(section, i);
    int32_t rowKey = 0;
    std::memcpy(&rowKey, row, sizeof rowKey);
    if (rowKey != key) continue;
    std::memset(out, 0, sizeof out);
    std::memcpy(out, row, size);
    return true;
  }
  return false;
}

}  // namespace

void Manager::SelectBattleLevelRows() {
  BattleLevelRows& rows = CurrentBattleLevels();
  rows.difficulty = GetDifficulty();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* table = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  if (table == nullptr) return;
  bool decoded = false;
  const int32_t fieldLevel =
      std::max(std::min(DecodeScriptNumber(scenario::GetGlobalWork(kFieldLevelGlobal), &decoded), 3), 1);
  rows.hasField = CopyBattleLevelRow(*table, datatable::BattleSysTable::kSlotLevelField, fieldLevel, rows.field);
  rows.hasTurn = CopyBattleLevelRow(*table, datatable::BattleSysTable::kSlotLevelTurn, rows.difficulty, rows.turn);
}

int32_t Manager::DrawRange(int32_t lo, int32_t hi) {
  if (hi < lo) return lo;
  const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
  // A span of the whole 32-bit range wraps to 0: every draw is then in range as it is.
  const uint32_t offset = span == 0 ? Draw() : Draw() % span;
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}

float Manager::DrawFloat(float min, float max) {
  if (max == min) return min;
  const float draw = static_cast<float>(Draw());
  return min + draw / (4294967296.0f / (max - min));
}

void Manager::RestoreGauges(int32_t chargeGauge, int32_t bravePoints) {
  if (hud == nullptr) return;
  hud->chargeGauge = std::clamp(chargeGauge, 0, Hud::kChargeGaugeMax);
  hud->chargeGaugeShown.Start(static_cast<float>(hud->chargeGauge), Hud::kGaugeDisplayTime,
                              vrx::kEasingQuadraticOut);
  const int32_t brave = std::clamp(bravePoints, 0, Hud::kBravePointsMax);
  if (brave != hud->bravePoints) {
    hud->bravePoints = brave;
    hud->bravePointsChanged = true;
  }
}

bool Manager::IsCharaListed(const Chara* chara) const {
  plat::ScopedLock lock(battleLock);
  for (const Chara* listed : charas) {
    if (listed == chara) return true;
  }
  for (const Chara* listed : createdCharas) {
    if (listed == chara) return true;
  }
  return false;
}

namespace {

void Forward(void (*hook)(int32_t, const char*), int32_t level, const char* format, va_list arguments)
    VRX_PRINTF_FORMAT(3, 0);
void Forward(void (*hook)(int32_t, const char*), int32_t level, const char* format, va_list arguments) {
  char text[512];
  vrx::FormatTextV(text, sizeof text, format, arguments);
  hook(level, text);
}

}  // namespace

void Manager::TraceAI(int32_t level, const char* format, ...) const {
  if (traceHook == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  Forward(traceHook, level, format, arguments);
  va_end(arguments);
}

void Manager::BattleLog(int32_t level, const char* format, ...) {
  if (battleLogHook == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  Forward(battleLogHook, level, format, arguments);
  va_end(arguments);
}

}  // namespace tenvo::battle
