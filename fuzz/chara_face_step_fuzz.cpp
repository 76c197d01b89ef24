// Random bytes as a face command text and a face string: byte 0 chooses which bracket commands
// the handler accepts (bit i of the count of calls so far, mod 8) and whether it replaces the
// command as a face part does; the rest is the text (an inner NUL ends it). The reader steps the
// text until it ends or for 256 steps, and the face-string reader parses its head codes. Whatever
// the text holds, positions stay inside it, every pose is base 36, and nothing reads outside it
// (the sanitizers catch that).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "chara/body/chara_face_controller.h"
#include "chara/body/chara_face_player.h"
#include "core/ui/ui_text.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;
using tenvo::chara::FacePlayer;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string string(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* text = string.c_str();
  const int32_t length = static_cast<int32_t>(std::strlen(text));

  FacePlayer player;
  uint32_t calls = 0;
  const bool replaces = (mode & 0x80) != 0;
  player.randomInterval = tenvo::chara::FaceRandomInterval;
  auto handler = [&](const char* command) {
    Require(std::strlen(command) <= 16);
    const bool accept = ((mode >> (calls++ % 7)) & 1) != 0;
    if (accept && replaces) player.Reset();
    return accept;
  };
  player.handler = handler;
  for (int step = 0; step < 256 && !player.ended; ++step) {
    tenvo::chara::FaceController::PartController::Step(text, player);
    Require(player.position >= 0 && player.position <= length);
    Require(player.value >= 0 && player.value < 36);
    Require(player.wait >= 0.0f);
    if (!player.handler) player.handler = handler;
  }

  const char* rest = vrx::ui::TextTagParser::ParseHeadTags(text, [](int, const char* value, bool automatic) {
    Require(value != nullptr);
    if (!automatic) Require(std::strlen(value) <= 100);
  });
  Require(rest >= text && rest <= text + length);
  return 0;
}
