// How the field map makes, steps and deletes the title screen, which sits above the field (it uses
// the game UI, the scripts, the items and the option menu, which use the field). The application
// installs the link at start-up; while it is not installed the title jump still loads the backdrop
// map (logged once) and the title state only steps the charas.
#pragma once

#include <cstdint>
#include <random>

namespace tenvo::title {
class Menu;
}

namespace tenvo::fieldmap {

struct TitleMenuLink {
  // A new title that chose its row with the field's generator; null when none could be made.
  title::Menu* (*create)(std::mt19937& random) = nullptr;
  // The map shown behind the title.
  const char* (*backdropMapName)(const title::Menu* menu) = nullptr;
  // One frame of the title's states with the frame time.
  void (*update)(title::Menu* menu, float dt) = nullptr;
  // The title has reached its end state and its result may be read.
  bool (*isEnded)(const title::Menu* menu) = nullptr;
  // 1 a new game, 2 and 3 a loaded save, anything else the title again.
  int32_t (*result)(const title::Menu* menu) = nullptr;
  // Lets go of what the title made, then deletes it.
  void (*destroy)(title::Menu* menu) = nullptr;
};

// Copies the link (null removes it); a later want is logged again once.
void InstallTitleMenuLink(const TitleMenuLink* link);
// The installed link; null (logged once) while none is.
const TitleMenuLink* GetTitleMenuLink();

// The map the title jump loads when no title screen is linked.
inline constexpr char kTitleBackdropMapName[] = "title00";
inline constexpr char kMessageNoTitleMenu[] = "fieldmap: no title screen is linked; the title shows only its backdrop";

}  // namespace tenvo::fieldmap
