// Links the field map to the shop screen it makes, opens, steps and deletes, and to the shops'
// new-goods test: installed at start-up, removed with the application.
#pragma once

namespace tenvo {

void InstallShopMenuLink();
void RemoveShopMenuLink();

}  // namespace tenvo
