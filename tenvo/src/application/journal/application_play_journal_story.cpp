// The play journal's lines of the story: the story events begun, ended and skipped with the skip
// menu, the cutscene, the balloons and the subtitle, the message log, the staging pieces (the
// map-name effect, the name visuals, the calendar, the phone cut-in), the time limit, the help
// window and the clear-data save. Like the rest of the journal it only reads the managers.
#include <cstdio>
#include <cstring>

#include "application/journal/application_play_journal.h"
#include "core/cutscene/cutscene_cutscene.h"
#include "core/cutscene/cutscene_player.h"
#include "core/cutscene/sequence_timeline.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/world/datatable_event.h"
#include "event/event_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "messagelog/messagelog_menu.h"
#include "messagelog/messagelog_text_window.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_help_window.h"
#include "ui/staging/ui_calender.h"
#include "ui/staging/ui_cutin.h"
#include "ui/staging/ui_map_name_effect.h"
#include "ui/staging/ui_name_visual.h"
#include "ui/staging/ui_time_limit.h"

namespace tenvo {

// Copies byte by byte, jumping from a '<' to just past the next '>' and keeping a '<' that has no
// '>' after it. Null text gives an empty string. The loop stops one byte short of size to leave
// room for the terminator: with size 4, "abcdef" gives "abc".
void PlayJournal::StripTags(const char* text, char* out, size_t size) {
  if (size == 0) return;
  size_t length = 0;
  for (const char* c = text != nullptr ? text : ""; *c != '\0' && length + 1 < size;) {
    const char* close = *c == '<' ? std::strchr(c + 1, '>') : nullptr;
    if (close != nullptr) {
      c = close + 1;
      continue;
    }
    out[length++] = *c++;
  }
  out[length] = '\0';
}

// The text passes through a 256-byte buffer, so at most 255 bytes of it are written. Text may be
// null, but speaker may not: its first byte is read at once to swap an empty name for (none).
void PlayJournal::WriteSpoken(const char* kind, const char* speaker, const char* text) {
  char plain[256];
  StripTags(text, plain, sizeof plain);
  Write("%s: %s: %s", kind, speaker[0] != '\0' ? speaker : "(none)", plain);
}

// Compares the event manager with what the last step remembered and writes only the changes. The
// old event's end comes before the new one's start, so a chain from 10 to 11 gives "ended: 10",
// then "started: 11". Without a manager the remembered state stays as it was.
void PlayJournal::StepEvents() {
  const event::Manager* events = event::Manager::GetInstalled();
  if (events == nullptr) return;
  // A story event is the table event that runs while the story is active; a chain moves the id.
  const int32_t story = events->storyActive != 0 && events->GetKind() != 0 ? events->GetEventId() : 0;
  if (story != storyEvent_) {
    if (storyEvent_ != 0) Write("event ended: %d", storyEvent_);
    if (story != 0) {
      const datatable::Manager* tables = datatable::Manager::GetInstance();
      const datatable::EventTable* table = tables != nullptr ? tables->GetEventTable() : nullptr;
      const datatable::EventTableData* row = table != nullptr ? table->FindEvent(story) : nullptr;
      // A missing table, row or function name still gives a line, with an empty string because %s
      // must not get null.
      Write("event started: %d %s", story, row != nullptr && row->function != nullptr ? row->function : "");
    }
    storyEvent_ = story;
  }
  const bool skipMenu = events->GetSkipMenu() != nullptr;
  if (skipMenu && !skipMenu_) Write("skip menu opened");
  skipMenu_ = skipMenu;
  // The skip chosen in the menu is taken back once the event has been skipped to its end.
  if (skipChosen_ != 0 && events->skipChosen == 0) Write("event skipped: %d", skippedEvent_);
  // The id is kept when the choice is made, because the line above is written in a later step,
  // when the manager's current event may be another one.
  if (events->skipChosen != 0 && skipChosen_ == 0) skippedEvent_ = events->GetEventId();
  skipChosen_ = events->skipChosen;
}

// Counts the steps a cutscene plays and writes one line once it has stopped or its player is gone.
// A count of zero doubles as the mark that none is being followed: three playing steps and then a
// stopped one give "(3 frames)" and set it back to zero.
void PlayJournal::StepCutscene(const fieldmap::Manager& field) {
  const fieldmap::Scene* scene = field.GetScene();
  const vrx::cutscene::Player* player = scene != nullptr ? scene->GetCutscenePlayer() : nullptr;
  const bool playing = player != nullptr && player->IsPlaying();
  if (playing) {
    if (cutsceneFrames_ == 0) {
      // The name is taken in the first playing step, since the player may be gone by the time the
      // line is written. It is the first timeline's name, or empty when there are no timelines.
      const vrx::cutscene::Cutscene* cutscene = player->GetCutscene();
      const bool named = cutscene != nullptr && cutscene->GetTimelines().GetCount() != 0;
      cutsceneName_ = named ? cutscene->GetTimelines()[0]->name.CStr() : "";
    }
    ++cutsceneFrames_;
  } else if (cutsceneFrames_ != 0) {
    Write("cutscene: %s played (%u frames)", cutsceneName_.CStr(), cutsceneFrames_);
    cutsceneFrames_ = 0;
  }
}

void PlayJournal::StepSpeech() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  // Each balloon once per line, by its speaker: a speaker keeps one balloon at a time.
  for (const ui::Popup* popup : gameUi->GetPopups()) {
    if (popup == nullptr || !popup->IsOpen() || popup->GetText()[0] == '\0') continue;
    SpokenLine* slot = nullptr;
    for (SpokenLine& line : popupLines_) {
      if (line.used && line.speaker == popup->GetSpeakerId()) slot = &line;
    }
    // Only a speaker without a slot looks for a free one, and the slot test in the loop condition
    // stops at the first found.
    for (uint32_t i = 0; slot == nullptr && i < kPopupLines; ++i) {
      if (!popupLines_[i].used) slot = &popupLines_[i];
    }
    // More speakers at once than the journal follows: the oldest slot is taken over.
    if (slot == nullptr) slot = &popupLines_[popupNext_++ % kPopupLines];
    // The speaker is compared too, as a slot just taken over still holds another speaker's line.
    // The slot keeps its text after the balloon closes, so a speaker's same line twice in a row is
    // written once.
    if (slot->used && slot->speaker == popup->GetSpeakerId() && std::strcmp(slot->text.CStr(), popup->GetText()) == 0) {
      continue;
    }
    slot->used = true;
    slot->speaker = popup->GetSpeakerId();
    slot->text = popup->GetText();
    WriteSpoken("popup", popup->GetSpeakerName(), popup->GetText());
  }
  const ui::Subtitle* subtitle = gameUi->FindSubtitle();
  // A closed or missing subtitle counts as empty text, which also clears subtitle_, so the same
  // words shown again after a gap are written again. Text that isn't empty can only come from a
  // live subtitle, so its speaker can be read below.
  const char* text = subtitle != nullptr && subtitle->IsOpen() ? subtitle->GetText() : "";
  if (std::strcmp(text, subtitle_.CStr()) != 0) {
    if (text[0] != '\0') WriteSpoken("subtitle", subtitle->GetSpeakerName(), text);
    subtitle_ = text;
  }
}

void PlayJournal::StepMessageLog(const fieldmap::Manager& field) {
  const messagelog::MessageLogMenu* menu = field.messageLogMenu;
  // Opened once its page shows, with the lines it holds.
  const int32_t state = menu != nullptr ? menu->GetState() : -1;
  const bool shown = state == messagelog::MessageLogMenu::kStateMessageLog ||
                     state == messagelog::MessageLogMenu::kStateActiveVoiceLog ||
                     state == messagelog::MessageLogMenu::kStateBattleResult;
  if (shown && !messageLogShown_) {
    const messagelog::TextWindow* window = menu->GetMode() == messagelog::MessageLogMenu::kPageActiveVoices
                                               ? menu->GetActiveVoiceWindow()
                                               : menu->GetMessageWindow();
    Write("message log opened: page %d, %d lines", menu->GetMode(), window != nullptr ? window->GetLineCount() : 0);
    messageLogShown_ = true;
  }
  // Closing is tied to the menu being gone, not to its state leaving the three above, so a change
  // of page or state in between writes nothing.
  if (menu == nullptr && messageLogShown_) {
    Write("message log closed");
    messageLogShown_ = false;
  }
}

void PlayJournal::StepStaging() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  const ui::MapNameEffect* mapName = gameUi->mapNameEffect;
  if (mapName != nullptr && !mapNameShown_) Write("map name: %s", mapName->GetText());
  mapNameShown_ = mapName != nullptr;

  // Each name visual once, when it has loaded and shows.
  uint32_t shown = 0;
  for (const ui::NameVisual* visual : gameUi->nameVisuals) {
    if (visual == nullptr || visual->GetState() < ui::NameVisual::kFadingIn) continue;
    const uint32_t bit = visual->id >= 0 && visual->id < 32 ? 1u << visual->id : 0u;
    if ((nameVisualsShown_ & bit) == 0) Write("name visual: %d %s", visual->type, visual->GetTextureName());
    shown |= bit;
  }
  // The mask is rebuilt from the visuals showing now, one bit per id (id 3 is bit value 8), so a
  // visual that goes away loses its bit and is written again when it returns.
  nameVisualsShown_ = shown;

  const ui::Calender* calender = gameUi->calender;
  if (calender != nullptr && calender->GetState() >= ui::Calender::kStateOpen && !calenderShown_) {
    Write("calendar: %d/%d -> %d/%d", calender->GetStartMonth(), calender->GetStartDay(), calender->GetTargetMonth(),
          calender->GetTargetDay());
    calenderShown_ = true;
  }
  if (calender == nullptr) calenderShown_ = false;

  uint32_t phones = 0;
  for (uint32_t i = 0; i < gameUi->cutins.GetCount(); ++i) {
    // The list holds other kinds of cut-in too; the cast gives null for those and for an empty
    // entry. The id range keeps the shift below within 32 bits.
    const auto* phone = dynamic_cast<const ui::CutinPhone*>(gameUi->cutins.GetAt(i));
    if (phone == nullptr || phone->id < 0 || phone->id >= 32) continue;
    const uint32_t bit = 1u << phone->id;
    if ((phonesShown_ & bit) == 0) {
      vrx::StaticString<64> ids;
      // The ids are joined with spaces, so 3 and 12 give "3 12". The second bound keeps a large
      // charaCount from reading past the array.
      for (uint32_t c = 0; c < phone->charaCount && c < ui::CutinPhone::kMaxCharas; ++c) {
        char id[16];
        std::snprintf(id, sizeof id, "%s%u", c == 0 ? "" : " ", phone->charas[c]);
        ids.Append(id);
      }
      Write("phone cut-in: %s", ids.CStr());
    }
    phones |= bit;
  }
  phonesShown_ = phones;

  const ui::TimeLimitController* limit = gameUi->timeLimit;
  // A pause counts as not running, so pausing at 12.25 writes "stopped at 12.25" and resuming
  // writes "12 started".
  const bool running = limit != nullptr && limit->GetState() == ui::TimeLimitController::kShown &&
                       !limit->GetDisplay().paused && limit->GetDisplay().remaining > 0.0f;
  if (running && !timeLimitRunning_) Write("time limit: %.0f started", static_cast<double>(limit->GetDisplay().remaining));
  if (!running && timeLimitRunning_) {
    // The time left tells a limit that ran out from one that was paused or hidden. If the
    // controller itself is gone there is no time to read, and nothing is written.
    if (limit != nullptr && limit->GetDisplay().remaining <= 0.0f) {
      Write("time limit: over");
    } else if (limit != nullptr) {
      Write("time limit: stopped at %.2f", static_cast<double>(limit->GetDisplay().remaining));
    }
  }
  timeLimitRunning_ = running;

  const ui::HelpWindow* help = gameUi->helpWindow;
  const bool helpShown = help != nullptr && help->GetState() == ui::HelpWindow::kShown;
  if (helpShown && !helpShown_) Write("help opened: %u", help->titleRow != nullptr ? help->titleRow->id : 0u);
  helpShown_ = helpShown;
}

// Call it once a frame, as StepCutscene counts calls as frames. The order here is the order of the
// lines when several things change in the same frame.
void PlayJournal::StepStory(const fieldmap::Manager& field) {
  StepEvents();
  StepCutscene(field);
  StepSpeech();
  StepMessageLog(field);
  StepStaging();
}

}  // namespace tenvo
