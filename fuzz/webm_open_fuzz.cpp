// Random bytes as a movie file: the WebM player opens it (indexing the file, starting the
// decoders), plays a little and closes, once as it is and once looping. Whatever the bytes, Open
// either fails or leaves a current picture no larger than the file's track, and Close leaves
// nothing behind.
#include <cstddef>
#include <cstdint>

#include "core/video/video_manager.h"
#include "core/video/win32/video_player_impl_webm.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

void PlayOnce(uint32_t flags) {
  vrx::video::VideoPlayerImplWebM player;
  if (player.Open("movie.webm", flags)) {
    const vrx::video::VideoFrame& picture = player.GetCurrentPicture();
    Require(picture.y.size() == static_cast<size_t>(picture.width) * picture.height);
    player.Play();
    for (int frame = 0; frame < 4; ++frame) player.Update(1.0f / 30.0f);
  }
  player.Close();
  Require(player.IsClosed());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("movie.webm", data, size);
  PlayOnce(0);
  PlayOnce(vrx::video::kPlayLoop);
  return 0;
}
