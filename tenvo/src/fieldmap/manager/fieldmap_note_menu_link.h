// How the field map makes, steps and deletes the notebook, and reaches the quest services it uses,
// all of which sit above the field (the notebook's pages use the game UI, the scripts and the
// charas, which use the field). The application installs the link at start-up; while it is not
// installed the notebook does not open (logged once), the load restores no quests and the quest
// screens are not stepped.
#pragma once

#include <cstdint>

namespace tenvo::menu {
class MenuBase;
}
namespace tenvo::quest {
class QuestBook;
}

namespace tenvo::fieldmap {

struct NoteMenuLink {
  // A new notebook of the type (0-5) with the opener's initial selection; null when none could be
  // made.
  menu::MenuBase* (*create)(int32_t type, int32_t value) = nullptr;
  // Opens a made notebook on its page.
  void (*open)(menu::MenuBase* menu) = nullptr;
  // One frame of the notebook and its page.
  void (*update)(menu::MenuBase* menu, float dt) = nullptr;
  bool (*isFinished)(menu::MenuBase* menu) = nullptr;
  void (*destroy)(menu::MenuBase* menu) = nullptr;
  // What the notebook's pages did, for the game-menu command that asks (bit 0 the main note's).
  uint32_t (*resultFlags)(const menu::MenuBase* menu) = nullptr;
  // The quest book a load restores from the save image; null while no quest manager is made.
  quest::QuestBook* (*questBook)() = nullptr;
  // One frame of the quest board and report screens.
  void (*updateQuestScreens)(float dt) = nullptr;
  // Whether the quest board or report is open: the player's field input waits while it is
  // (optional; without it the input never waits for them).
  bool (*questScreenOpen)() = nullptr;
};

// Copies the link (null removes it); a later want is logged again once.
void InstallNoteMenuLink(const NoteMenuLink* link);
// The installed link; null (logged once) while none is.
const NoteMenuLink* GetNoteMenuLink();
// The same without the log, for the quest services a frame or a load use when they are there.
const NoteMenuLink* PeekNoteMenuLink();

inline constexpr char kMessageNoNoteMenu[] = "fieldmap: no notebook is linked; the notebook does not open";

}  // namespace tenvo::fieldmap
