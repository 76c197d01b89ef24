/*
 * Turns changes in the running game into lines of the debug output. Step counts the frame, then
 * compares the title menu, field, message window, item counts and battle flag with the values kept
 * from its last look, and calls Write for the changes that get a line. Write stamps each line with
 * that count.
 */
#include "application/application_play_journal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "platform/input/plat_input_replay.h"
#include "platform/plat_output.h"
#include "title/title_menu.h"

namespace tenvo {

bool PlayJournal::IsWanted() { return plat::input::IsReplaying(); }

void PlayJournal::Write(const char* format, ...) {
  char text[256];
  const int prefix = std::snprintf(text, sizeof text, "play: [frame %llu] ", static_cast<unsigned long long>(frame));
  va_list args;
  va_start(args, format);
  // The text gets one byte less than is left, so the line break still fits when it is cut. After
  // the 18 characters of "play: [frame 120] " it may take 236, and break and terminator fill the
  // 256 bytes.
  std::vsnprintf(text + prefix, sizeof text - static_cast<size_t>(prefix) - 1, format, args);
  va_end(args);
  std::strncat(text, "\n", sizeof text - std::strlen(text) - 1);
  plat::WriteDebugOutput(text);
}

void PlayJournal::Step() {
  ++frame;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;

  const int32_t titleState = field->titleMenu != nullptr ? field->titleMenu->stateMachine.GetCurrentState() : -1;
  if (titleState != titleState_) {
    if (titleState == title::Menu::kStateMain) Write("title menu");
    titleState_ = titleState;
  }

  const int32_t fieldState = field->GetCurrentState();
  if (fieldState != fieldState_) {
    // The map is compared with the last one written, so coming back from the camp menu on the same
    // map adds no line.
    if (fieldState == fieldmap::Manager::kStateField && field->titleMenu == nullptr &&
        std::strcmp(enteredMap_.CStr(), field->currentMapName.CStr()) != 0) {
      enteredMap_ = field->currentMapName.CStr();
      Write("map entered: %s", enteredMap_.CStr());
    }
    // Forgetting the map at the title lets the next run write the same map again.
    if (fieldState == fieldmap::Manager::kStateTitle) enteredMap_ = "";
    if (fieldState == fieldmap::Manager::kStateCampMenu) Write("camp menu opened");
    // fieldState_ still holds the state being left, so it must be updated only after this test.
    if (fieldState_ == fieldmap::Manager::kStateCampMenu) Write("camp menu closed");
    if (fieldState == fieldmap::Manager::kStateGameOver) Write("game over");
    fieldState_ = fieldState;
  }

  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  // A closed window reads as empty text, so the same message opened again later gets a new line.
  const char* text = message != nullptr && message->IsOpen() ? message->GetText() : "";
  if (std::strcmp(text, message_.CStr()) != 0) {
    if (text[0] != '\0') Write("message: %s", text);
    message_ = text;
  }

  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    const savedata::GameSaveData& live = save->GetLiveImage();
    for (uint32_t id = 0; id < savedata::kItemRecordCount; ++id) {
      const uint16_t count = live.items[id].count;
      if (count == itemCounts_[id]) continue;
      // The first look takes the counts the run starts with.
      if (itemsSeen_) Write("item %u: %u -> %u", id, itemCounts_[id], count);
      itemCounts_[id] = count;
    }
    itemsSeen_ = true;
  }

  if (const battle::Manager* battles = battle::Manager::GetInstance()) {
    if (battles->turnBattleActive != battleActive_) {
      Write(battles->turnBattleActive != 0 ? "battle started" : "battle ended");
      battleActive_ = battles->turnBattleActive;
    }
  }
}

}  // namespace tenvo
