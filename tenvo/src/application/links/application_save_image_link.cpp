/*
 * Fills the save data's table of four functions, which write the script stores and the field into
 * a save image, store the queued voices and give the quest book. A part whose manager doesn't
 * exist is skipped, or gives null for the quest book.
 */
#include "application/links/application_save_image_link.h"

#include "activevoice/activevoice_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "quest/quest_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo {
namespace {

void WriteImageScriptStores(savedata::GameSaveData& image) {
  if (const script::Manager* scripts = script::Manager::GetInstance()) scripts->WriteSaveBlocks(image);
}

void WriteImageField(savedata::GameSaveData& image) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->WriteSaveImage(image);
}

void StoreImageActiveVoices() {
  if (const activevoice::Manager* voices = activevoice::Manager::GetInstance()) voices->StoreStoryVoices();
}

const quest::QuestBook* ImageQuestBook() {
  const quest::Manager* quests = quest::Manager::GetInstance();
  return quests != nullptr ? &quests->quests : nullptr;
}

}  // namespace

void InstallSaveImageLink() {
  // Set by position, so the order of the functions must follow that of the link's fields.
  savedata::Manager::imageLink = {&WriteImageScriptStores, &WriteImageField, &StoreImageActiveVoices, &ImageQuestBook};
}

void RemoveSaveImageLink() { savedata::Manager::imageLink = {}; }

}  // namespace tenvo
