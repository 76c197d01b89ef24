// The party's level experience a skill grants during a turn battle (skill effect 141): the
// experience of a level for every fighting or reserve member and the defeated enemies, written to
// the battle's result tables once per battle, with the members' result marks and AT bonuses.
#pragma once

#include <cstdint>

namespace tenvo::battle {

// Does nothing when `*done` is set; sets it on every other path. A member of level 120 or more
// gains nothing; a full table logs its message and drops the entry.
void GrantPartyLevelExperience(bool* done, int32_t enemyId, int32_t count);

}  // namespace tenvo::battle
