// The reload of everything that depends on the text language, which the title screen asks for
// after the option screen changed it: the parts are let go in the order they depend on each other
// and built again under the new language's paths.
#include <new>

#include "activevoice/activevoice_manager.h"
#include "application/application.h"
#include "application/application_now_loading.h"
#include "battle/manager/battle_manager.h"
#include "core/resource/resource_cache.h"
#include "core/vfx/vfx_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_speed_up_indicator.h"

namespace tenvo {
namespace {

// Every kind of loaded script goes; the resident ones come back at once.
constexpr uint32_t kLanguageScriptKinds[] = {script::ScriptKind::kMinigame, script::ScriptKind::kResident,
                                             script::ScriptKind::kChara,    script::ScriptKind::kMap,
                                             script::ScriptKind::kCharaExtra, script::ScriptKind::kBattle};

void FlushCache(bool gpuSide) {
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->FlushDelayedRelease(gpuSide);
}

}  // namespace

void Application::ReloadLanguage(int32_t textLanguage) {
  // The paths of the language, its fonts and the tables read again.
  SetupLanguagePaths(textLanguage);
  // The title's map stays loaded: its scenes' place rows come from the tables just read again.
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr) field->RetakePlaceRows();
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts != nullptr) {
    for (uint32_t kind : kLanguageScriptKinds) scripts->UnloadScriptsOfKind(kind);
    FlushCache(false);
    scripts->LoadResidentScripts();
  }
  // Let go of what shows texts of the old language.
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi != nullptr) gameUi->ReloadForLanguage(true);
  delete speedUpIndicator;
  speedUpIndicator = nullptr;
  NowLoading* loading = NowLoading::GetInstance();
  if (loading != nullptr) loading->Finalize();
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr) save->LoadSaveMenuIcons(true);
  if (field != nullptr) field->ReloadLocalizedResources(true);
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr) battles->Finalize();
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) effects->FlushReleasedData();
  FlushCache(true);
  FlushCache(false);
  // Build them again.
  if (gameUi != nullptr) gameUi->ReloadForLanguage(false);
  speedUpIndicator = new (std::nothrow) SpeedUpIndicator();
  if (speedUpIndicator != nullptr) speedUpIndicator->Initialize(GetActionInputs);
  if (loading != nullptr) loading->Initialize();
  if (save != nullptr) save->LoadSaveMenuIcons(false);
  if (activevoice::Manager* voices = activevoice::Manager::GetInstance()) voices->SetupLayout();
  if (field != nullptr) {
    field->ReloadLocalizedResources(false);
    if (fieldmap::Manager::scriptLink != nullptr && fieldmap::Manager::scriptLink->loadMapScripts != nullptr) {
      fieldmap::Manager::scriptLink->loadMapScripts(field->currentMapName.CStr());
    }
  }
  if (battles != nullptr) battles->Initialize();
}

}  // namespace tenvo
