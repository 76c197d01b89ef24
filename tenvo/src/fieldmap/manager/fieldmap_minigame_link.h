// How the field map makes, steps and deletes the mini-game manager, which sits above the field
// (its games use the charas, the game UI, the field's services and the scripts). The application
// installs the link at start-up; while it is not installed the field makes no manager (logged
// once), so no game starts and nothing is busy.
#pragma once

namespace tenvo::minigame {
class Manager;
}

namespace tenvo::fieldmap {

struct MinigameLink {
  // A new manager, published as the mini-game manager; null when none could be made.
  minigame::Manager* (*create)() = nullptr;
  // One frame of the manager's states.
  void (*update)(minigame::Manager* manager, float dt) = nullptr;
  // Releases and deletes a game still present, then the manager.
  void (*destroy)(minigame::Manager* manager) = nullptr;
  bool (*isBusy)(const minigame::Manager* manager) = nullptr;
};

// Copies the link (null removes it); a later want is logged again once.
void InstallMinigameLink(const MinigameLink* link);
// The installed link; null (logged once) while none is.
const MinigameLink* GetMinigameLink();

inline constexpr char kMessageNoMinigames[] = "fieldmap: no mini-game link is installed; no mini-game can start";

}  // namespace tenvo::fieldmap
