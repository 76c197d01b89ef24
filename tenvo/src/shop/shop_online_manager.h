// The online shop's manager: a singleton the game creates at start-up and destroys at shut-down.
// It holds an implementation object with no data and offers no operations yet.
#pragma once

#include "core/templates/vrx_singleton.h"

namespace tenvo::online_shop {

class Manager : public vrx::Singleton<Manager> {
 public:
  // Allocates the implementation object; HasImpl tells whether that succeeded.
  Manager();
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  bool HasImpl() const { return impl_ != nullptr; }

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace tenvo::online_shop
