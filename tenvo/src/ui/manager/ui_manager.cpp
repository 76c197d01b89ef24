/*
 * Makes the game's text windows, item-get dialog and movie display the first time they are asked
 * for, and turns gains and unlocks into entries of the system log. The pointers double as state:
 * null means not made yet, so queries test them and answer with a default instead of creating
 * anything. Closing calls here mostly start a close, and the per-frame update deletes what has
 * finished. The resident layout table drives both the registration and the id test, so a layout
 * added there is covered by both.
 */
#include "ui/manager/ui_manager.h"

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_string.h"
#include "chara/actor/chara_actor.h"
#include "ui/manager/ui_chara_icon.h"
#include "core/ui/ui_window.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_menu.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_movie_display.h"

namespace tenvo::ui {

bool Manager::AreChoiceMenusFinished() const {
  // Empty slots are skipped, so with no menu open at all the answer is true.
  for (const ListMenuBase* menu : choiceMenus) {
    if (menu != nullptr && !menu->IsFinished()) return false;
  }
  return true;
}

bool Manager::QueueAchievementNotice(uint32_t id) {
  return GetSystemLog()->PushAchievement(static_cast<int32_t>(id));
}

bool Manager::QueueItemNotice(uint32_t item, int32_t count) {
  return GetSystemLog()->PushEntry(static_cast<int32_t>(item), count, false, -1);
}

void Manager::QueueGainNotice(int32_t kind, int32_t value, int32_t count) {
  Manager* ui = GetInstance();
  if (ui == nullptr) return;
  // For EP and CP `value` is the amount and `count` is ignored. Any other kind, not just 0, falls
  // through to the item line, where `value` is the item id: kind 0, value 12, count 3 queues three
  // of item 12.
  if (kind == SystemLog::kKindEP) {
    ui->GetSystemLog()->PushEP(value);
  } else if (kind == SystemLog::kKindCP) {
    ui->GetSystemLog()->PushCP(value);
  } else {
    ui->QueueItemNotice(static_cast<uint32_t>(value), count);
  }
}

bool Manager::QueueMapJumpSpotNotice(uint32_t spotId) {
  return GetSystemLog()->PushMapJumpSpot(static_cast<int32_t>(spotId));
}

bool Manager::OpenItemGetDialog(const ItemGetEntry* entries, uint32_t count, uint32_t options) {
  if (itemGetDialog_ == nullptr) {
    vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    vrx::ui::Layout* layout =
        ui != nullptr ? ui->CreateLayout(ItemGetDialog::kLayoutId, 1 | ItemGetDialog::kLayoutGroup, false) : nullptr;
    itemGetDialog_ = std::make_unique<ItemGetDialog>(layout);
  }
  if (itemGetDialog_->Open(entries, count, options)) return true;
  // A refusal can also meet a dialog that is still showing an earlier list. Only a finished one is
  // dropped, so that earlier list stays on screen.
  if (itemGetDialog_->IsFinished()) itemGetDialog_.reset();
  return false;
}

bool Manager::TakeNotice(Notice* notice) {
  SystemLog::Entry entry;
  // The log is asked last, so a null `notice` does not use up a waiting entry.
  if (notice == nullptr || systemLog == nullptr || !systemLog->Take(&entry)) return false;
  *notice = {entry.kind, static_cast<uint32_t>(entry.a), entry.b};
  return true;
}

void Manager::ShowMovie(int32_t handle, uint32_t flags) {
  if (movieDisplay == nullptr) movieDisplay = new MovieDisplay;
  // Cleared for each new movie, otherwise the skip of the previous one would be reported for this
  // one.
  movieSkipped_ = false;
  movieDisplay->Start(handle, flags);
}

void Manager::SkipMovie() {
  // A negative handle means nothing is showing; such a skip is ignored and leaves the flag as it
  // was.
  if (movieDisplay == nullptr || movieDisplay->GetHandle() < 0) return;
  movieDisplay->Skip();
  movieSkipped_ = true;
}

int32_t Manager::GetMovieHandle() const { return movieDisplay != nullptr ? movieDisplay->GetHandle() : -1; }

// The manager's own flag outlives the display, which the update deletes after closing, so a skip
// made through SkipMovie can still be read then.
bool Manager::IsMovieSkipped() const { return movieSkipped_ || (movieDisplay != nullptr && movieDisplay->IsSkipped()); }

// ---- Text windows ----

const Manager::ResidentLayout Manager::kResidentLayouts[kResidentLayoutCount] = {
    {"layout/popup.lay", 6},
    {"layout/subtitle.lay", 7},
    {"layout/message.lay", 8},
    {"layout/btl_hud.lay", 14},
    {"layout/talk_guide.lay", 9},
    {"layout/talk_hud.lay", 10},
    {"layout/talk_icon.lay", 11},
    {"layout/gaya_icon.lay", 12},
    {"layout/entry_name.lay", 13},
    {"layout/btl_target_cursor.lay", 15},
    {"layout/btl_target_cursor_turn.lay", 16},
    {"layout/btl_damage.lay", 17},
    {"layout/btl_hp_gauge.lay", 18},
    {"layout/btl_escape_gauge.lay", 24},
    {"layout/btl_condition_icon.lay", 25},
    {"layout/btl_sbreak.lay", 22},
    {"layout/btl_result.lay", 20},
    {"layout/system_log.lay", 28},
    {"layout/note_shortcut.lay", 29},
    {"layout/menu0.lay", 30},
    {"layout/button_menu.lay", 31},
    {"layout/active_voice.lay", 32},
    {"layout/minimap.lay", 63},
    {"layout/emotion.lay", 75},
    {"layout/cinema_frame.lay", 77},
    {"layout/auto_save.lay", 78},
    {"layout/item_get.lay", 79},
    {"layout/close_icon.lay", 80},
    {"layout/event_pause.lay", 84},
    {"layout/messagelog_help.lay", 68},
    {"layout/highspeed.lay", 91},
    {"layout/message_auto.lay", 95},
};

void Manager::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  ui->AddPresetLayout("layout/preset_number.lay");
  RegisterResidentResources();
}

void Manager::PreloadLayouts(vrx::Array<vrx::Texture*>& textures) {
  // The framework and the resource cache are checked separately: without the framework the layouts
  // are left out but the textures still load.
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    for (const ResidentLayout& row : kResidentLayouts) ui->RegisterLayout(row.path, row.id);
  }
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // A null is appended too, so a missing "icons" does not move "icons_button" into its place.
  for (const char* name : {"icons", "icons_button"}) textures.Add(cache != nullptr ? cache->LoadTexture(name, 0) : nullptr);
}

bool Manager::IsResidentLayoutId(int32_t id) {
  // The ids are neither sorted nor contiguous, so every row is compared: 18 and 20 are resident,
  // 19 is not.
  for (const ResidentLayout& row : kResidentLayouts) {
    if (row.id == id) return true;
  }
  return false;
}

bool Manager::IsMessageWindowOpen() const { return message_ != nullptr && message_->IsOpen(); }

float Manager::GetBelowMessageY() const {
  vrx::ui::Window* frame = message_ != nullptr ? message_->GetFrame() : nullptr;
  if (frame == nullptr) return 0.0f;
  // The frame's current y plus its height: a frame at 500 that is 120 high gives 620.
  return frame->translation.current.y + GetItemHeight(frame);
}

Message* Manager::GetMessage() {
  if (message_ == nullptr) message_ = new Message();
  return message_;
}

Subtitle* Manager::GetSubtitle() {
  if (subtitle_ == nullptr) subtitle_ = new Subtitle();
  return subtitle_;
}

EffectMessage* Manager::GetEffectMessage() {
  if (effectMessage_ == nullptr) effectMessage_ = new EffectMessage();
  return effectMessage_;
}

Popup* Manager::GetPopup(chara::Actor* speaker) {
  // All calls without a speaker share the one id kNoSpeaker, and so one popup.
  const uint32_t id = speaker != nullptr ? speaker->chrId : kNoSpeaker;
  for (Popup* popup : popups_) {
    if (popup->GetSpeakerId() == id) {
      // The match is by id, so the popup is bound again to the actor passed now, which may be
      // another object with the same id. A popup still closing stays listed until the update
      // deletes it and can be the one returned.
      popup->Bind(speaker);
      return popup;
    }
  }
  Popup* popup = new Popup(speaker);
  popups_.PushBack(popup);
  return popup;
}

void Manager::ClosePopups(uint32_t chrId) {
  for (Popup* popup : popups_) {
    // Close leaves the list itself unchanged. With popups of 12, 30 and no speaker, passing 30
    // closes one and kNoSpeaker closes all three, so the speakerless popup cannot be picked out
    // alone.
    if (chrId == kNoSpeaker || popup->GetSpeakerId() == chrId) popup->Close();
  }
}

}  // namespace tenvo::ui
