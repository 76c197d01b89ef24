/*
 * Owns the text windows and the item-get dialog, creates them on demand and steps them through
 * Update. Popups sit in an array looked up by speaker id and are deleted as soon as an update
 * finds them closed, whereas the message, subtitle and effect message stay until Finalize. Notices
 * are passed on to the system log, and the movie display is a handle watched until its player
 * disappears.
 */
#include "ui/ui_manager.h"

#include "core/debug/debug_print.h"
#include "core/ui/ui_manager.h"
#include "core/video/video_manager.h"
#include "chara/chara_actor.h"
#include "ui/ui_list_menu.h"
#include "ui/ui_message.h"

namespace tenvo::ui {

// Empty slots count as finished, so this is true when there is no choice menu at all.
bool Manager::AreChoiceMenusFinished() const {
  for (const ListMenuBase* menu : choiceMenus) {
    if (menu != nullptr && !menu->IsFinished()) return false;
  }
  return true;
}

bool Manager::QueueAchievementNotice(uint32_t id) {
  return GetSystemLog()->PushAchievement(static_cast<int32_t>(id));
}

bool Manager::QueueItemNotice(uint32_t item, int32_t count) {
  return GetSystemLog()->PushEntry(static_cast<int32_t>(item), count, 0, -1);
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
  // A refused open discards the dialog only if it is finished; one still on show stays and keeps
  // updating.
  if (itemGetDialog_->Open(entries, count, options)) return true;
  if (itemGetDialog_->IsFinished()) itemGetDialog_.reset();
  return false;
}

bool Manager::TakeNotice(Notice* notice) {
  SystemLog::Entry entry;
  // The tests run left to right, so a null notice returns before Take can remove an entry.
  if (notice == nullptr || systemLog == nullptr || !systemLog->Take(&entry)) return false;
  *notice = {entry.kind, static_cast<uint32_t>(entry.values[0]), entry.values[1]};
  return true;
}

void Manager::ShowMovie(int32_t handle, uint32_t) {
  movieHandle_ = handle;
  movieSkipped_ = false;
}

void Manager::SkipMovie() {
  if (movieHandle_ < 0) return;
  if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->Close(movieHandle_);
  // With the handle cleared, Update stops watching the player. movieSkipped_ stays set until the
  // next ShowMovie, which tells a skip from a movie that ran out.
  movieHandle_ = -1;
  movieSkipped_ = true;
}

void Manager::Update(float dt) {
  if (itemGetDialog_ != nullptr) {
    itemGetDialog_->Update(dt, actionInput != nullptr ? actionInput(ItemGetDialog::kActionConfirm) : 0);
    if (itemGetDialog_->IsFinished()) itemGetDialog_.reset();
  }
  UpdateStaging(dt);
  UpdateTextWindows(dt);
  if (movieHandle_ < 0) return;
  const vrx::video::Manager* video = vrx::video::Manager::GetInstance();
  if (video == nullptr || video->GetPlayer(movieHandle_) == nullptr) movieHandle_ = -1;
}

// ---- Text windows ----

Manager::~Manager() { Finalize(); }

// Each pointer is nulled after deletion because the destructor runs this again after an explicit
// call, and a getter may have rebuilt a window in between.
void Manager::Finalize() {
  DestroyStaging();
  itemGetDialog_.reset();
  for (Popup* popup : popups_) delete popup;
  popups_.Clear();
  delete message_;
  message_ = nullptr;
  delete subtitle_;
  subtitle_ = nullptr;
  delete effectMessage_;
  effectMessage_ = nullptr;
}

void Manager::UpdateTextWindows(float dt) {
  if (message_ != nullptr) message_->Update(dt);
  if (subtitle_ != nullptr) subtitle_->Update(dt);
  if (effectMessage_ != nullptr) effectMessage_->Update(dt);
  for (uint64_t i = 0; i < popups_.GetCount();) {
    Popup* popup = popups_[i];
    popup->Update(dt);
    if (popup->GetState() == WindowState::kClosed) {
      delete popup;
      // The index stays put after an erase, because another popup may now occupy slot i and still
      // needs its update.
      popups_.Erase(popups_.GetData() + i);
    } else {
      ++i;
    }
  }
}

bool Manager::IsMessageWindowOpen() const { return message_ != nullptr && message_->IsOpen(); }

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

Popup* Manager::GetPopup(const chara::Actor* speaker) {
  // A null speaker maps to kNoSpeaker, so all lines without a speaker share one popup.
  const uint32_t id = speaker != nullptr ? speaker->chrId : kNoSpeaker;
  for (Popup* popup : popups_) {
    if (popup->GetSpeakerId() == id) {
      popup->Bind(speaker);
      return popup;
    }
  }
  Popup* popup = new Popup(speaker);
  popups_.PushBack(popup);
  return popup;
}

void Manager::ClosePopups(uint32_t chrId) {
  // Close only changes a popup's state; UpdateTextWindows does the deleting, so the array keeps
  // its size during this loop.
  for (Popup* popup : popups_) {
    if (chrId == kNoSpeaker || popup->GetSpeakerId() == chrId) popup->Close();
  }
}

bool Manager::IsMessageBusy() const {
  for (const Popup* popup : popups_) {
    if (!popup->IsFinished()) return true;
  }
  return (subtitle_ != nullptr && subtitle_->IsOpen()) || (message_ != nullptr && message_->IsOpen());
}

}  // namespace tenvo::ui
