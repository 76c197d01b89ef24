// How the field map makes, steps and deletes the camp menu, which sits above the field (it uses
// the game UI, the scripts and the charas, which use the field). The application installs the link
// at start-up; while it is not installed the field cannot open the camp menu: the open logs once
// and returns false.
#pragma once

#include <cstdint>

namespace tenvo::campmenu {
class CampMenu;
}

namespace tenvo::fieldmap {

struct CampMenuLink {
  // A new camp menu on the tab with the caller's close script (may be null), menu id and
  // open-sound choice; null when none could be made.
  campmenu::CampMenu* (*create)(int32_t tab, const char* closeScript, int32_t menuId, bool playOpenSound) = nullptr;
  // Opens a made menu (its first state).
  void (*open)(campmenu::CampMenu* menu) = nullptr;
  // One frame of the menu and its pages.
  void (*update)(campmenu::CampMenu* menu, float dt) = nullptr;
  bool (*isFinished)(campmenu::CampMenu* menu) = nullptr;
  void (*destroy)(campmenu::CampMenu* menu) = nullptr;
};

// Copies the link (null removes it); a later want is logged again once.
void InstallCampMenuLink(const CampMenuLink* link);
// The installed link; null (logged once) while none is.
const CampMenuLink* GetCampMenuLink();

inline constexpr char kMessageNoCampMenu[] = "fieldmap: no camp menu is linked; the camp menu does not open";

}  // namespace tenvo::fieldmap
