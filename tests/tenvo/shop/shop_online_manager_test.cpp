#include "shop/shop_online_manager.h"

#include <gtest/gtest.h>

namespace shop_online_manager_test {
namespace {

// The manager owns its implementation object from construction to destruction (the leak checker
// of the sanitizer build sees one that is not freed).
TEST(OnlineShopManager, OwnsItsImplementationObject) {
  auto* manager = new tenvo::online_shop::Manager;
  EXPECT_TRUE(manager->HasImpl());
  delete manager;
}

}  // namespace
}  // namespace shop_online_manager_test
