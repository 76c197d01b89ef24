#include "minimap/minimap_manager.h"

#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"
#include "savedata/savedata_manager.h"

namespace tenvo::minimap {

Manager::Manager() {
  IconAdapter::SetDestroyedListener(
      [](void* context, const IconAdapter* adapter) { static_cast<Manager*>(context)->RemoveAdapterMarkers(adapter); },
      this);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  field->mapJumpSpots = &mapJumpSpots;
  field->minimapLink.context = this;
  field->minimapLink.update = [](void* context, float dt) { static_cast<Manager*>(context)->Update(dt); };
  field->minimapLink.releaseMapData = [](void* context) { static_cast<Manager*>(context)->ClearMapData(); };
  field->minimapLink.mapLoaded = [](void* context) {
    if (const fieldmap::Manager* map = fieldmap::Manager::GetInstance()) {
      static_cast<Manager*>(context)->AddEventBoxIcons(map->eventBoxes);
    }
  };
  field->minimapLink.addChara = [](void* context, chara::Actor* chara) {
    static_cast<Manager*>(context)->AddCharaMarker(chara);
  };
  field->minimapLink.removeChara = [](void* context, const chara::Actor* chara) {
    static_cast<Manager*>(context)->RemoveCharaMarkers(chara);
  };
  field->minimapLink.openMapMenu = [](void* context) { static_cast<Manager*>(context)->OpenMapMenu(); };
  field->minimapLink.hasMapMenu = [](void* context) { return static_cast<Manager*>(context)->mapMenu != nullptr; };
  field->minimapLink.mapMenuResult = [](void* context, int32_t* spotId) {
    return static_cast<Manager*>(context)->TakeMapMenuResult(spotId);
  };
  field->minimapLink.addAdapter = [](void* context, IconAdapter* adapter) {
    static_cast<Manager*>(context)->AddAdapterMarker(adapter);
  };
  field->minimapLink.removeAdapter = [](void* context, const IconAdapter* adapter) {
    static_cast<Manager*>(context)->RemoveAdapterMarkers(adapter);
  };
  field->minimapLink.revealsAll = [](void* context) { return static_cast<Manager*>(context)->revealAll; };
  field->minimapLink.clearPendingRefresh = [](void* context) { static_cast<Manager*>(context)->pendingRefresh = false; };
  field->minimapLink.showsIcon = [](void* context, const IconAdapter* adapter) {
    return static_cast<Manager*>(context)->ShowsAdapterIcon(adapter);
  };
  field->minimapLink.renderViews = [](void* context, vrx::Renderer* renderer) {
    static_cast<Manager*>(context)->RenderViews(renderer);
  };
  field->minimapLink.loadMapModel = [](void* context, const char* filename, const fieldmap::Scene* scene) {
    return static_cast<Manager*>(context)->LoadMapModel(filename, scene);
  };
  field->minimapLink.notifyNewMapJumpSpots = [](void* context) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    static_cast<Manager*>(context)->mapJumpSpots.NotifyNewMapJumpSpots(tables != nullptr ? tables->GetMapJumpTable()
                                                                                         : nullptr);
  };
}

Manager::~Manager() {
  ReleaseMapModels();
  if (IconAdapter::GetDestroyedListenerContext() == this) IconAdapter::SetDestroyedListener(nullptr, nullptr);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  if (field->mapJumpSpots == &mapJumpSpots) field->mapJumpSpots = nullptr;
  if (field->minimapLink.context == this) field->minimapLink = fieldmap::Manager::MinimapLink{};
}

bool Manager::SetNodeShown(int32_t key, uint32_t node, bool show) {
  if (node >= MiniMapScene::kNodeCount) {
    VRX_LOG(3, "不正なミニマップノード番号でセーブデータにアクセスしようとしています(%d)", static_cast<int32_t>(node));
    return false;
  }
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const bool visited = save != nullptr && save->IsMiniMapNodeVisited(key, node);
  const auto sharesFile = [this, key](const MiniMapScene& scene) {
    if (scene.file.CStr()[0] == '\0') return false;
    for (const MiniMapScene& other : scenes) {
      if (other.loaded && other.mapKey == key && std::strcmp(other.file.CStr(), scene.file.CStr()) == 0) return true;
    }
    return false;
  };
  for (MiniMapScene& scene : scenes) {
    if (!scene.loaded || (scene.mapKey != key && !sharesFile(scene))) continue;
    scene.shown[node] = show ? 1 : 0;
    scene.alpha[node] = show && visited ? 1.0f : 0.0f;
  }
  return true;
}

bool Manager::IsLoaded(int32_t key) const {
  for (const MiniMapScene& scene : scenes) {
    if (scene.loaded && scene.mapKey == key) return true;
  }
  return false;
}

void Manager::AddAdapterMarker(IconAdapter* adapter) {
  if (adapter == nullptr) return;
  const int32_t id = adapter->GetIconId();
  constexpr int32_t kTreasureClosed = 408;
  constexpr int32_t kTreasureOpened = 409;
  if (id == IconAdapter::kIconNoMarker || id == kTreasureClosed || id == kTreasureOpened) return;
  for (const Marker& marker : markers) {
    if (marker.adapter == adapter && marker.state != Marker::kStateRemoved) return;
  }
  markers.PushBack(Marker{id, adapter, nullptr, Marker::kStateNew});
}

bool Manager::ShowsAdapterIcon(const IconAdapter* adapter) const {
  for (const Marker& marker : markers) {
    if (marker.adapter == adapter && marker.state != Marker::kStateRemoved && marker.iconId > 0) return true;
  }
  return false;
}

void Manager::RemoveAdapterMarkers(const IconAdapter* adapter) {
  for (Marker& marker : markers) {
    if (marker.adapter == adapter) marker.state = Marker::kStateRemoved;
  }
}

void Manager::AddEventBoxIcons(const vrx::Array<fieldmap::EventBox*>& boxes) {
  for (fieldmap::EventBox* box : boxes) {
    if (box == nullptr || box->event_type != fieldmap::EventBox::kTypeEntry || !box->IsLive()) continue;
    if ((box->flag & fieldmap::EventBox::kFlagExitIcon) != 0) AddAdapterMarker(&box->iconAdapter);
  }
}

void Manager::AddCharaMarker(const chara::Actor* chara) {
  if (chara == nullptr) return;
  for (const Marker& marker : markers) {
    if (marker.chara == chara && marker.state != Marker::kStateRemoved) return;
  }
  Marker marker;
  marker.chara = chara;
  markers.PushBack(marker);
}

void Manager::RemoveCharaMarkers(const chara::Actor* chara) {
  for (Marker& marker : markers) {
    if (marker.chara == chara) marker.state = Marker::kStateRemoved;
  }
}

void Manager::OpenMapMenu() {
  if (mapMenu != nullptr) return;
  mapMenuResult = MapMenu::kResultNone;
  VRX_LOG(3, "minimap: the map menu is not built yet");
}

int32_t Manager::TakeMapMenuResult(int32_t* spotId) {
  const int32_t result = mapMenuResult;
  if (spotId != nullptr) *spotId = mapMenuSpot;
  mapMenuResult = MapMenu::kResultNone;
  return result;
}

void Manager::ClearMapData() {
  scenes.RemoveAll();
  markers.RemoveAll();
  ReleaseMapModels();
}

int32_t Manager::LoadMapModel(const char* filename, const fieldmap::Scene* scene) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (filename == nullptr || filename[0] == '\0' || cache == nullptr) return -1;
  vrx::Model* model = cache->LoadModel(filename, 0);
  if (model == nullptr) return -1;
  auto* instance = new (std::nothrow) vrx::ModelInstance(model, 0);
  if (instance == nullptr) {
    cache->Release(model);
    return -1;
  }
  const uint64_t before = mapModels.GetCount();
  if (mapModels.PushBack(MapModel{nextMapModelId_, scene, model, instance}) == before) {
    delete instance;
    cache->Release(model);
    return -1;
  }
  return nextMapModelId_++;
}

void Manager::ReleaseMapModels() {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  for (MapModel& entry : mapModels) {
    delete entry.instance;
    if (cache != nullptr && entry.model != nullptr) cache->Release(entry.model);
  }
  mapModels.RemoveAll();
}

void Manager::ReleaseClosedMapMenu() {
  if (mapMenu == nullptr || mapMenu->state != MapMenu::kStateClosed) return;
  mapMenuResult = mapMenu->result;
  mapMenuSpot = mapMenu->spotId;
  mapMenu.reset();
}

void Manager::RenderViews(vrx::Renderer*) {
  if (mapMenu != nullptr && mapMenu->state != MapMenu::kStateClosing && mapMenu->state != MapMenu::kStateClosed) {
    // The map menu's 3D view is drawn by its screens, which are not built yet.
    mapMenuDrawn = true;
    return;
  }
  ReleaseClosedMapMenu();
  mapMenuDrawn = false;
  // The HUD's own view is drawn with the minimap's screens, which are not built yet.
}

void Manager::Update(float) {
  // The field's states read the result of a closed menu even in frames the field does not draw.
  ReleaseClosedMapMenu();
  for (uint64_t i = markers.GetCount(); i-- > 0;) {
    Marker& marker = markers[i];
    if (marker.state == Marker::kStateRemoved) {
      markers.Erase(&marker);
    } else if (marker.adapter != nullptr) {
      marker.iconId = marker.adapter->GetIconId();
    }
  }
}

}  // namespace tenvo::minimap
