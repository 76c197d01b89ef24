/*
 * Lets the field map run the notebook through pointers to its base class and reach the quest
 * manager through the same table. The notebook functions work on the menu they are given. The
 * quest functions look up the quest manager at each call and do nothing, or give null or false,
 * while there is none.
 */
#include "application/links/application_note_menu_link.h"

#include <cstdint>
#include <new>

#include "fieldmap/manager/fieldmap_note_menu_link.h"
#include "notemenu/notemenu_note_menu.h"
#include "notemenu/notemenu_quest_manager.h"

namespace tenvo {
namespace {

// Every menu the link hands out is a notebook it made.
notemenu::NoteMenu* AsNoteMenu(menu::MenuBase* menu) { return static_cast<notemenu::NoteMenu*>(menu); }

menu::MenuBase* CreateNoteMenu(int32_t type, int32_t value) {
  return new (std::nothrow) notemenu::NoteMenu(type, value);
}

void OpenNoteMenu(menu::MenuBase* menu) { menu->Open(); }

// The field owns the root of the notebook's tree and ticks the whole tree once a frame.
void UpdateNoteMenu(menu::MenuBase* menu, float dt) { menu->UpdateMenus(dt); }

bool IsNoteMenuFinished(menu::MenuBase* menu) { return menu->IsFinished(); }

// Deletes through the concrete type that CreateNoteMenu made. The cast isn't checked at run time,
// so a menu of another type must not be passed in.
void DestroyNoteMenu(menu::MenuBase* menu) { delete AsNoteMenu(menu); }

uint32_t NoteMenuResultFlags(const menu::MenuBase* menu) {
  return static_cast<const notemenu::NoteMenu*>(menu)->resultFlags;
}

// The pointer leads into the quest manager itself, so it is good only as long as that manager
// lives.
quest::QuestBook* LinkedQuestBook() {
  quest::Manager* quests = quest::Manager::GetInstance();
  return quests != nullptr ? &quests->quests : nullptr;
}

void UpdateQuestScreens(float dt) {
  if (quest::Manager* quests = quest::Manager::GetInstance()) quests->UpdateScreens(dt);
}

// The board and the report are separate screens, and either one is enough to count as open.
bool IsQuestScreenOpen() {
  const quest::Manager* quests = quest::Manager::GetInstance();
  return quests != nullptr && (quests->GetBoard() != nullptr || quests->GetReport() != nullptr);
}

}  // namespace

void InstallNoteMenuLink() {
  fieldmap::NoteMenuLink link;
  link.create = &CreateNoteMenu;
  link.open = &OpenNoteMenu;
  link.update = &UpdateNoteMenu;
  link.isFinished = &IsNoteMenuFinished;
  link.destroy = &DestroyNoteMenu;
  link.resultFlags = &NoteMenuResultFlags;
  link.questBook = &LinkedQuestBook;
  link.updateQuestScreens = &UpdateQuestScreens;
  link.questScreenOpen = &IsQuestScreenOpen;
  fieldmap::InstallNoteMenuLink(&link);
}

void RemoveNoteMenuLink() { fieldmap::InstallNoteMenuLink(nullptr); }

}  // namespace tenvo
