// Base of every manager class: one instance per type, reached through one global pointer. The
// owner that creates a manager publishes it after construction and clears it after destruction;
// the base itself never does.
#pragma once

namespace vrx {

template <typename T>
class Singleton {
 public:
  virtual ~Singleton() = default;

  static T* GetInstance() { return instance_; }
  static void SetInstance(T* instance) { instance_ = instance; }

 private:
  inline static T* instance_ = nullptr;
};

}  // namespace vrx
