/*
 * Points the status record's static progress hook at a function that looks up the achievement
 * manager on each call, so the hook itself holds no pointer to a manager.
 */
#include "application/links/application_status_table_link.h"

#include "achievement/achievement_manager.h"
#include "battlestatus/battlestatus_record.h"

namespace tenvo {

void ReportStatusProgress(int32_t work, int32_t chrId) {
  achievement::Manager* achievements = achievement::Manager::GetInstance();
  if (achievements != nullptr) achievements->UpdateWork(work, chrId);
}

void InstallStatusTableLink() { battle::Status::reportProgress = ReportStatusProgress; }

void RemoveStatusTableLink() { battle::Status::reportProgress = nullptr; }

}  // namespace tenvo
