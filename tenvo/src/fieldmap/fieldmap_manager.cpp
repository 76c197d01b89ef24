#include "fieldmap/fieldmap_manager.h"

#include <cmath>
#include <limits>

#include "chara/chara_actor.h"
#include "platform/plat_clock.h"

namespace tenvo::fieldmap {
namespace {

uint32_t WholeCounterSeconds() {
  const uint64_t frequency = plat::GetPerformanceFrequency();
  return frequency != 0 ? static_cast<uint32_t>(plat::GetPerformanceCounter() / frequency) : 0;
}

}  // namespace

void FadeParameter::SetValue(float newValue) {
  if (std::fabs(newValue - value) > std::numeric_limits<float>::epsilon()) changed = true;
  value = newValue;
}

Manager::Manager() : random(WholeCounterSeconds()) {}

Party* Manager::GetCurrentParty() { return partyIndex < kPartyListCount ? &parties[partyIndex] : nullptr; }

chara::Actor* Manager::FindChara(int32_t chrId) {
  plat::ScopedLock lock(charaLock);
  for (chara::Actor* actor : charas) {
    if (actor != nullptr && static_cast<int32_t>(actor->chrId) == chrId) return actor;
  }
  return nullptr;
}

void Manager::DestroyChara(chara::Actor* chara) {
  if (chara == nullptr) return;
  {
    plat::ScopedLock lock(charaLock);
    chara::Actor** found = nullptr;
    for (chara::Actor*& entry : charas) {
      if (entry == chara) found = &entry;
    }
    if (found == nullptr) return;
    charas.Erase(found);
  }
  if (charaDestroyedListener != nullptr) charaDestroyedListener(charaDestroyedContext, chara);
  delete chara;
}

}  // namespace tenvo::fieldmap
