/*
 * Answers two questions that battle::Status asks through function pointers, looking the character
 * up in the data tables anew on each call. Without the table manager or a table, the curve stays
 * untouched and the support level is 0.
 */
#include "application/application_status_table_link.h"

#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"

namespace tenvo {
namespace {

constexpr uint8_t kMonsterRow = 1;
constexpr int32_t kMonsterLevelCap = 100;
constexpr int32_t kLevelCap = 120;

}  // namespace

void FindStatusLevelCurve(int32_t chrId, battle::Status::LevelCurve* curve) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::StatusTable* statuses = tables != nullptr ? tables->GetStatusTable() : nullptr;
  // A negative id would become a huge unsigned one in the cast, so it counts as having no name
  // row.
  const datatable::NameTableData* name =
      names != nullptr && chrId >= 0 ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  const char* statusName = name != nullptr ? datatable::NameTable::GetStatusName(name) : nullptr;
  const datatable::StatusParam* row =
      statuses != nullptr && statusName != nullptr ? statuses->FindParam(statusName) : nullptr;
  // A link missing earlier has been passed on as null, so this one test covers them all.
  if (row == nullptr || curve == nullptr) return;
  curve->rate = row->experienceRate;
  curve->cap = row->kind == kMonsterRow ? kMonsterLevelCap : kLevelCap;
}

int32_t FindSupportLevel(int32_t chrId, int32_t points) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SupportAbilityTable* support = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
  return support != nullptr ? support->GetSupportLevel(chrId, points) : 0;
}

void InstallStatusTableLink() {
  battle::Status::findLevelCurve = FindStatusLevelCurve;
  battle::Status::findSupportLevel = FindSupportLevel;
}

// Both pointers are null after this, so a call through them without a test would be undefined.
void RemoveStatusTableLink() {
  battle::Status::findLevelCurve = nullptr;
  battle::Status::findSupportLevel = nullptr;
}

}  // namespace tenvo
