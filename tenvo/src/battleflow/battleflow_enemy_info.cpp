// The enemy information page's fill rules, view steering and voice pause.
#include "battleflow/battleflow_enemy_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {

namespace {

vrx::ui::Item* EnemyInfoChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

void EnemyInfoShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

}  // namespace

const EnemyInfoMenu::ConditionCell EnemyInfoMenu::kConditionCells[kConditionCellCount] = {
    {0, 315, 0xEF54D013u}, {2, 316, 0x5A4C6AF3u},  {5, 320, 0x3C12F76Du}, {3, 319, 0x4C5FAD75u},
    {6, 321, 0xE1727604u}, {8, 322, 0xE1421755u},  {7, 323, 0xA16E90D8u}, {9, 326, 0xA42BBAF7u},
    {4, 317, 0x5232CAA1u}, {12, 324, 0xF1F6EF42u}, {1, 318, 0x50B13D40u}, {10, 325, 0x23736C5Au},
};

vmath::Vector3 EnemyInfoMenu::AttributeColor(int32_t efficacy) {
  if (efficacy < 100) return vmath::Vector3(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
  if (efficacy == 100) return vmath::Vector3(1.0f, 1.0f, 1.0f);
  if (efficacy < 250) return vmath::Vector3(1.0f, 228.0f / 255.0f, 0.0f);
  return vmath::Vector3(1.0f, 136.0f / 255.0f, 0.0f);
}

float EnemyInfoMenu::AttributeGaugeFill(int32_t efficacy) {
  const float v = static_cast<float>(efficacy);
  if (efficacy < 100) return v / 100.0f * 0.5f;
  return 0.5f + (v - 100.0f) / 200.0f * 0.5f;
}

int32_t EnemyInfoMenu::ResistanceMark(int32_t resistance) {
  if (resistance <= 0) return 312;
  if (resistance <= 50) return 311;
  if (resistance <= 100) return 310;
  return 309;
}

bool EnemyInfoMenu::IsKnown(const savedata::Manager* save, const char* monsterName) {
  return save != nullptr && save->FindMonsterNote(monsterName) != nullptr;
}

void EnemyInfoMenu::SetStatRow(vrx::ui::Item* row, int32_t value, int32_t base) {
  vrx::ui::Item* num = EnemyInfoChild(row, "num");
  vrx::ui::Item* up = EnemyInfoChild(row, "up");
  vrx::ui::Item* down = EnemyInfoChild(row, "down");
  if (num != nullptr && num->GetTypeHash() == vrx::ui::kNumberTypeHash) static_cast<vrx::ui::Number*>(num)->SetValue(value);
  EnemyInfoShow(up, value > base);
  EnemyInfoShow(down, value < base);
  if (num == nullptr) return;
  vmath::Vector3 colour(1.0f, 1.0f, 1.0f);
  if (value > base && up != nullptr) colour = up->color.current;
  if (value < base && down != nullptr) colour = down->color.current;
  num->color.Set(colour);
}

void EnemyInfoMenu::ShowKnowledge(vrx::ui::Item* status, vrx::ui::Item* drop, bool known) {
  vrx::ui::Item* explain = EnemyInfoChild(status, "explain");
  EnemyInfoShow(EnemyInfoChild(explain, "unknown"), !known);
  EnemyInfoShow(EnemyInfoChild(explain, "text"), known);
  EnemyInfoShow(EnemyInfoChild(drop, "unknown"), !known);
  EnemyInfoShow(EnemyInfoChild(drop, "known"), known);
}

int32_t EnemyInfoMenu::PlaceDropItems(vrx::ui::Item* drop, const int32_t ids[kDropCells], bool (*hasItemRow)(int32_t),
                                      int32_t placed[kDropCells]) {
  int32_t count = 0;
  for (int32_t i = 0; i < kDropCells; ++i) {
    placed[i] = 0;
    if (ids[i] == 0 || hasItemRow == nullptr || !hasItemRow(ids[i])) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "item%d", static_cast<int>(count));
    EnemyInfoShow(EnemyInfoChild(drop, name), true);
    placed[count++] = ids[i];
  }
  for (int32_t n = count; n < kDropCells; ++n) {
    char name[16];
    std::snprintf(name, sizeof(name), "item%d", static_cast<int>(n));
    EnemyInfoShow(EnemyInfoChild(drop, name), false);
  }
  return count;
}

void EnemyInfoMenu::StepView(View& view, const ViewInput& input, float dt) {
  const float turn =
      std::clamp(input.stickX - (input.left ? 1.0f : 0.0f) + (input.right ? 1.0f : 0.0f), -1.0f, 1.0f);
  const float half = turn * kTurnSpeed * dt * 0.5f;
  view.rotation = vmath::Normalize(view.rotation * vmath::Quat(0.0f, std::sin(half), 0.0f, std::cos(half)));
  const float pitch =
      std::clamp(input.stickY - (input.up ? 1.0f : 0.0f) + (input.down ? 1.0f : 0.0f), -1.0f, 1.0f);
  view.pitch = std::clamp(view.pitch + pitch * kPitchSpeed * dt, 0.0f, kMaxPitch);
  const float speed = (view.maxDistance - view.minDistance) * 2.0f;
  float distance = view.distance;
  if (input.zoomIn) {
    distance -= speed * dt;
  } else if (input.zoomOut) {
    distance += speed * dt;
  }
  // A row whose limits are crossed keeps the nearer one: clamp would be undefined.
  view.distance = std::max(view.minDistance, std::min(distance, view.maxDistance));
}

void EnemyInfoMenu::HoldVoicePause() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || holding_) return;
  voicesWerePaused_ = scripts->GetScenarioFlag(kVoicePauseFlag);
  scripts->SetScenarioFlag(kVoicePauseFlag);
  holding_ = true;
}

void EnemyInfoMenu::ReleaseVoicePause() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || !holding_) return;
  if (!voicesWerePaused_) scripts->ClearScenarioFlag(kVoicePauseFlag);
  holding_ = false;
}

}  // namespace tenvo::battle
