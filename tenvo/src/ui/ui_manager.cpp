#include "ui/ui_manager.h"

#include "core/debug/debug_print.h"
#include "core/video/video_manager.h"
#include "ui/ui_list_menu.h"

namespace tenvo::ui {

bool Manager::AreChoiceMenusFinished() const {
  for (const ListMenuBase* menu : choiceMenus) {
    if (menu != nullptr && !menu->IsFinished()) return false;
  }
  return true;
}

bool Manager::QueueNotice(const Notice& notice) {
  if (noticeCount_ >= kNoticeCapacity) {
    VRX_LOG(3, "ui::Manager: the system log is full, notice of kind %d (%u) dropped", notice.kind, notice.id);
    return false;
  }
  notices_[(noticeFirst_ + noticeCount_) % kNoticeCapacity] = notice;
  ++noticeCount_;
  return true;
}

bool Manager::QueueAchievementNotice(uint32_t id) { return QueueNotice({kNoticeAchievement, id, 0}); }

bool Manager::QueueItemNotice(uint32_t item, int32_t count) { return QueueNotice({kNoticeItem, item, count}); }

bool Manager::OpenItemGetDialog(const ItemGetEntry* entries, uint32_t count, uint32_t options) {
  if (itemGetDialog_ == nullptr) itemGetDialog_ = std::make_unique<ItemGetDialog>();
  if (itemGetDialog_->Open(entries, count, options)) return true;
  if (itemGetDialog_->IsFinished()) itemGetDialog_.reset();
  return false;
}

bool Manager::TakeNotice(Notice* notice) {
  if (noticeCount_ == 0 || notice == nullptr) return false;
  *notice = notices_[noticeFirst_];
  noticeFirst_ = (noticeFirst_ + 1) % kNoticeCapacity;
  --noticeCount_;
  return true;
}

void Manager::ShowMovie(int32_t handle, uint32_t) {
  movieHandle_ = handle;
  movieSkipped_ = false;
}

void Manager::SkipMovie() {
  if (movieHandle_ < 0) return;
  if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->Close(movieHandle_);
  movieHandle_ = -1;
  movieSkipped_ = true;
}

void Manager::Update(float dt) {
  if (itemGetDialog_ != nullptr && itemGetDialog_->IsFinished()) itemGetDialog_.reset();
  UpdateStaging(dt);
  if (movieHandle_ < 0) return;
  const vrx::video::Manager* video = vrx::video::Manager::GetInstance();
  if (video == nullptr || video->GetPlayer(movieHandle_) == nullptr) movieHandle_ = -1;
}

}  // namespace tenvo::ui
