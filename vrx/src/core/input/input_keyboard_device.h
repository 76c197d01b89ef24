// The keyboard device of the input singleton: one key record per key code, stepped once a frame
// by the platform's implementation.
#pragma once

#include <cstdint>

#include "core/input/input_records.h"

namespace vrx {

class KeyboardDevice {
 public:
  KeyboardDevice() = default;
  KeyboardDevice(const KeyboardDevice&) = delete;
  KeyboardDevice& operator=(const KeyboardDevice&) = delete;
  virtual ~KeyboardDevice() = default;

  virtual void Update(float dt) = 0;
  // The code of what the current layout prints on the key, for button glyphs.
  virtual int32_t GetLayoutKeyCode(int32_t code) const { return code; }

  void Clear();
  // Whether any key record is down.
  virtual bool AnyDown() const;

  KeyRecord keys[kKeyCount];
};

}  // namespace vrx
