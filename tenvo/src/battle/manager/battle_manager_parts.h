// Making and releasing one owned part of the battle manager, shared by the battle data's parts and
// the flow's: the test hook may refuse a creation and hears each release.
#pragma once

#include <new>

#include "battle/manager/battle_manager.h"
#include "core/debug/debug_print.h"

namespace tenvo::battle {

// The part's name in logs.
const char* ManagerPartName(ManagerPart part);

// Makes `*part` (from `args`) unless it is held; false (logged) when the hook refuses or memory
// runs out.
template <typename T, typename... Args>
bool MakeManagerPart(T*& part, ManagerPart which, Args... args) {
  if (part != nullptr) return true;
  if (Manager::MayCreatePart(which)) part = new (std::nothrow) T(args...);
  if (part != nullptr) return true;
  VRX_LOG(3, kMessagePartNotMade, ManagerPartName(which));
  return false;
}

// Deletes a held part once and forgets it.
template <typename T>
void ReleaseManagerPart(T*& part, ManagerPart which) {
  if (part == nullptr) return;
  delete part;
  part = nullptr;
  Manager::PartReleased(which);
}

}  // namespace tenvo::battle
