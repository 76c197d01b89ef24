// The field's common effects: the common-effect table loaded into the field's effect controller,
// and the menus under which effects that ask to be are hidden.
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo::fieldmap {

void Manager::LoadCommonEffects() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::EffectTable* table = tables != nullptr ? tables->GetEffectTable() : nullptr;
  if (effects == nullptr || table == nullptr) return;
  for (uint32_t i = 0; i < table->GetCount(); ++i) {
    const datatable::EffectTableData& row = table->GetData(i);
    if (row.fileName == nullptr) continue;
    effects->LoadEffect(row.id, row.fileName, false);
  }
}

bool Manager::MenuCoversField() const {
  if (IsShopShowing()) return true;
  if (campMenu != nullptr || noteMenu != nullptr) return true;
  if (minimapLink.hasMapMenu != nullptr && minimapLink.hasMapMenu(minimapLink.context)) return true;
  return GetCurrentState() == kStateMessageLog;
}

}  // namespace tenvo::fieldmap
