#include "ui/ui_manager.h"

#include "core/debug/debug_print.h"

namespace tenvo::ui {

bool Manager::QueueAchievementNotice(uint32_t id) {
  if (noticeCount_ >= kNoticeCapacity) {
    VRX_LOG(3, "ui::Manager: the system log is full, achievement notice %u dropped", id);
    return false;
  }
  Notice& notice = notices_[(noticeFirst_ + noticeCount_) % kNoticeCapacity];
  notice.kind = kNoticeAchievement;
  notice.id = id;
  ++noticeCount_;
  return true;
}

bool Manager::TakeNotice(Notice* notice) {
  if (noticeCount_ == 0 || notice == nullptr) return false;
  *notice = notices_[noticeFirst_];
  noticeFirst_ = (noticeFirst_ + 1) % kNoticeCapacity;
  --noticeCount_;
  return true;
}

}  // namespace tenvo::ui
