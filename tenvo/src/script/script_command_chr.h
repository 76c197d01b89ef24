// Group 1, the character commands. Built so far: the clip-registry commands, through which the
// "AnimeClipTable" functions and other scripts register a chara's animation clips, take and drop
// references on them, load a whole group and ask whether a clip is registered. The other entries
// are empty (a virtual command does nothing) until their commands come.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/script_thread.h"

namespace tenvo::script {

class CommandChr : public vrx::script::command::Chr<CommandChr, Thread, 223> {
 public:
  static constexpr uint32_t kAddAnimeClip = 32;
  static constexpr uint32_t kLoadAnimeClip = 33;
  static constexpr uint32_t kReleaseAnimeClip = 34;
  static constexpr uint32_t kLoadAnimeClipGroup = 35;
  static constexpr uint32_t kReplaceAnimeClip = 190;
  static constexpr uint32_t kHasAnimeClip = 191;

  CommandChr();

 private:
  // On the thread's owner: (group, asset, name, include node, exclude node); a registered name is
  // kept as it is.
  void ScpChrAddAnimeClip(Thread* thread);
  // On a chara: (chr id, asset, name, include node, exclude node); one more reference on the
  // clip, registering it in group 0 first when the name is new. A registered name with another
  // asset is refused.
  void ScpChrLoadAnimeClip(Thread* thread);
  // (chr id, name): one reference less.
  void ScpChrReleaseAnimeClip(Thread* thread);
  // (chr id, group): a reference on every clip of the group.
  void ScpChrLoadAnimeClipGroup(Thread* thread);
  // On the owner: (group, asset, name, include node, exclude node) for the registered name.
  void ScpChrReplaceAnimeClip(Thread* thread);
  // (chr id, name): 1 when the chara registers the clip or its model has one of that name.
  void ScpChrHasAnimeClip(Thread* thread);
};

inline constexpr char kMessageClipOtherAsset[] =
    "同名のアニメクリップに異なるアセットを上書きしようとしています(chrid = %d, name = %s)";
inline constexpr char kMessageClipLoadScriptError[] = "アニメクリップのロードに失敗(chrid = %d, name = %s, filename = %s)";

}  // namespace tenvo::script
