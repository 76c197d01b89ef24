// The rules of a shop's offer: whether a shop has goods the player has not looked at yet (the NPCs
// and shop points that keep a shop mark themselves "new" by it).
#pragma once

#include <cstdint>

namespace tenvo::shop {

// Some item of the shop's goods (those of the shops it includes too) whose inventory record lacks
// the seen mark; false without the tables, the save data or such a shop.
bool HasNewShopItem(uint32_t shopId);

}  // namespace tenvo::shop
