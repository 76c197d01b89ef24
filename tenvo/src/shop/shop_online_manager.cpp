/*
 * Allocates and frees an empty implementation object; a failed allocation leaves null instead of
 * throwing.
 */
#include "shop/shop_online_manager.h"

#include <new>

namespace tenvo::online_shop {

struct Manager::Impl {};

Manager::Manager() : impl_(new (std::nothrow) Impl) {}

Manager::~Manager() {
  delete impl_;
  impl_ = nullptr;
}

}  // namespace tenvo::online_shop
