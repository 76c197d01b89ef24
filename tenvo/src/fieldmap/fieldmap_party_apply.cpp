// The field's party application: the request a script makes, field state 20 that runs it on the
// loading thread, and the battle HUD's plates refreshed after it.
#include "core/debug/debug_print.h"
#include "fieldmap/fieldmap_manager.h"
#include "loading_thread.h"

namespace tenvo::fieldmap {
namespace {

constexpr uint32_t kJobGroupMask = 1;
constexpr float kJobPriority = 1.0f;

}  // namespace

bool Manager::RequestPartyApplication(uint32_t flags) {
  if (requestWord != 0 || !QueueFieldState(kFieldStateApplyPartyCharas)) return false;
  partyApplyArgument = flags;
  partyApplyQueued = 0;
  requestWord = kRequestPartyApply;
  return true;
}

void Manager::ApplyPartyCharas(uint32_t) { VRX_LOG(3, kMessageNotBuilt, "ApplyPartyCharas"); }

bool Manager::StepApplyPartyCharas() {
  if (partyApplyQueued == 0) {
    partyApplyQueued = 1;
    partyApplyDone.store(0);
    auto job = [this](bool cancelled) {
      if (!cancelled) ApplyPartyCharas(partyApplyArgument);
      partyApplyDone.store(1);
    };
    LoadingThread* loading = LoadingThread::GetInstance();
    if (loading != nullptr) {
      partyApplyJob = loading->AddJob(job, kJobGroupMask, kJobPriority);
    } else {
      job(false);
    }
    return false;
  }
  if (partyApplyDone.load() == 0) return false;
  partyApplyJob = 0;
  partyApplyQueued = 0;
  if (setupPartyPlates != nullptr) setupPartyPlates(false);
  requestWord &= ~kRequestPartyApply;
  return true;
}

}  // namespace tenvo::fieldmap
