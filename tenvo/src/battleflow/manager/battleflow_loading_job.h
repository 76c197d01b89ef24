// The battle's loading jobs: queued on the loading thread in the battle's group, or run on the
// spot when no loading thread takes jobs, and waited for when their owner goes first.
#pragma once

#include <cstdint>

namespace tenvo::battle {

inline constexpr uint32_t kBattleJobGroup = 4;

// Queues `job` with the priority and answers its id; without a running loading thread the job
// runs at once (not cancelled) and 0 is answered.
uint32_t QueueBattleJob(void (*job)(void* user, bool cancelled), void* user, float priority);
// Cancels the job of `id` and returns once the loading thread has called it; nothing on the
// loading thread itself, or for a job that has been called already.
void FinishBattleJob(uint32_t id);

}  // namespace tenvo::battle
