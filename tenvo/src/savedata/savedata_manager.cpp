#include "savedata/savedata_manager.h"

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"

namespace tenvo::savedata {

Manager::~Manager() {
  if (thumbnailTarget != nullptr) vrx::ReleaseGraphicsResource(thumbnailTarget);
  thumbnailTarget = nullptr;
}

void Manager::Update(float) {
  // No system data is stored yet: the block keeps the defaults the application gave it.
  saveLoad.systemDataLoaded = 1;
  if (saveLoad.state == SaveLoadState::kSearching) {
    saveLoad.foundSlot = -1;
    saveLoad.lastResult = SaveLoadState::kResultFailure;
  } else if (saveLoad.state == SaveLoadState::kLoading) {
    saveLoad.lastResult = SaveLoadState::kResultFailure;
  }
  saveLoad.state = SaveLoadState::kIdle;
}

void Manager::RequestSearchLatest() {
  saveLoad.foundSlot = -1;
  saveLoad.state = SaveLoadState::kSearching;
}

void Manager::RequestLoadSlot(int32_t) { saveLoad.state = SaveLoadState::kLoading; }

}  // namespace tenvo::savedata
