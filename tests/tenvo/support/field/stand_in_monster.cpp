#include "tenvo/support/field/stand_in_monster.h"

#include "chara/actor/chara_actor.h"

namespace stand_in_monster {

using tenvo::fieldmap::monster::Monster;

// Entries bind by position, so their order must follow the link's. The battle object is reached
// through `chara`, which must be set.
const Link kLink = {
    [](tenvo::chara::Actor*, const uint8_t*) -> Monster* { return nullptr; },
    [](Monster*) {},
    [](const Monster* monster) -> const tenvo::chara::Actor* { return FromListed(monster)->chara; },
    [](Monster* monster) -> tenvo::battle::Object* { return FromListed(monster)->chara->battleObject; },
    [](tenvo::fieldmap::MonsterAreaActor*, const tenvo::battle::Object*) {},
    [](Monster* monster) -> tenvo::fieldmap::AiChara* { return FromListed(monster); },
    [](const Monster* monster) -> uint32_t { return FromListed(monster)->state; },
};

}  // namespace stand_in_monster
