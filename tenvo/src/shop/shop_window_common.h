// What the shop's screen and windows share: the menu sound effects they play, the colours of
// costs and of offers out of reach, the confirm action, and the repeat pulse of a direction read
// from the pad, the second direction group and the key configuration's menu binding.
#pragma once

#include <cstdint>

#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::shop {

inline constexpr int32_t kSeDecide = 10000;
inline constexpr int32_t kSeCancel = 10001;
inline constexpr int32_t kSeCursor = 10002;
inline constexpr int32_t kSeTab = 10004;
inline constexpr int32_t kSeRefused = 10019;

inline constexpr int32_t kConfirmAction = 20;

// Text and numbers as the layout draws them.
inline constexpr ui::Rgb kColorPlain{26, 1, 1};
// What the player lacks.
inline constexpr ui::Rgb kColorShort{220, 65, 65};
// What the player has enough of.
inline constexpr ui::Rgb kColorEnough{0, 113, 229};
// What does not count: an offer out of reach, a cost not asked.
inline constexpr ui::Rgb kColorDisabled{168, 162, 145};

struct DirectionCodes {
  int32_t pad;
  int32_t stick;
  int32_t binding;  // extended action
};
inline constexpr DirectionCodes kDirectionUp{259, 281, 26};
inline constexpr DirectionCodes kDirectionRight{260, 282, 29};
inline constexpr DirectionCodes kDirectionDown{261, 283, 27};
inline constexpr DirectionCodes kDirectionLeft{262, 284, 28};

inline bool IsPressed(uint8_t bits) { return (bits & ui::kKeyPressed) != 0; }

inline bool IsRepeatPulse(const DirectionCodes& codes) {
  const uint8_t bits = ui::ReadPadCode(codes.pad) | ui::ReadPadCode(codes.stick) |
                       ui::ReadExtAction(codes.binding, ui::kExtKeysAndPad);
  return (bits & ui::kKeyRepeat) != 0;
}

}  // namespace tenvo::shop
