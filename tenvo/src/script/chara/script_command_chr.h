// Group 1, the character commands. Built so far: the clip-registry commands, through which the
// "AnimeClipTable" functions and other scripts register a chara's animation clips, take and drop
// references on them, load a whole group and ask whether a clip is registered; and the look and IK
// commands (script_command_chr_ik.cpp); the field-action commands of the leader and the followers
// (script_command_chr_field.cpp). The other entries are empty (a virtual command does
// nothing) until their commands come.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandChr : public vrx::script::command::Chr<CommandChr, Thread, 223> {
 public:
  static constexpr uint32_t kAddAnimeClip = 32;
  static constexpr uint32_t kLoadAnimeClip = 33;
  static constexpr uint32_t kReleaseAnimeClip = 34;
  static constexpr uint32_t kLoadAnimeClipGroup = 35;
  static constexpr uint32_t kReplaceAnimeClip = 190;
  static constexpr uint32_t kHasAnimeClip = 191;
  static constexpr uint32_t kLookAngle = 4;
  static constexpr uint32_t kLookChr = 5;
  static constexpr uint32_t kLookPos = 6;
  static constexpr uint32_t kLookRoll = 7;
  static constexpr uint32_t kLookReset = 8;
  static constexpr uint32_t kSetIKWeight = 56;
  static constexpr uint32_t kSetArmIKTarget = 57;
  static constexpr uint32_t kResetArmIK = 58;
  static constexpr uint32_t kSetIKEnable = 61;
  static constexpr uint32_t kAttachArmIK = 62;
  static constexpr uint32_t kDetachArmIK = 63;
  static constexpr uint32_t kSetLookJoint = 64;
  static constexpr uint32_t kSetLookWeight = 65;
  static constexpr uint32_t kLookCamera = 66;
  static constexpr uint32_t kSetLookRate = 189;
  static constexpr uint32_t kSetLookLimit = 202;
  static constexpr uint32_t kSetLookDistance = 222;
  static constexpr uint32_t kSetFieldAttackParam = 101;
  static constexpr uint32_t kFieldAttackEntry = 102;
  static constexpr uint32_t kSetFieldAttackMask = 103;
  static constexpr uint32_t kSetAvoidCooldown = 199;
  // The kind of kSetFieldAttackParam that sets the attack's flag word, and the attack bit of
  // kFieldAttackEntry's mask.
  static constexpr int32_t kFieldAttackParamFlags = 0;
  static constexpr int32_t kFieldEntryAttack = 0x1;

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

  // ---- Field actions (script_command_chr_field.cpp): the leader's on the player controller,
  // what reaches a party follower; other charas are ignored. The leader's protection and stagger
  // timers come with the leader's guard against field hits ----
  // (chr id, value, kind, value 2). The leader: kind 0 sets the attack's input mask, 1 the fixed
  // turn (degrees), 2 switches the fixed turn, 3 the homing angle limit (value) and turn rate
  // (value 2), in degrees, a negative one a half turn. A follower: kind 0 gives its chain signal
  // the value.
  void ScpChrSetFieldAttackParam(Thread* thread);
  // (chr id, mask): the leader runs the buffered follow-up the mask accepts (its chain window);
  // the attack bit opens a follower's combo window.
  void ScpChrFieldAttackEntry(Thread* thread);
  // (chr id, mask): the leader's window of buffered presses.
  void ScpChrSetFieldAttackMask(Thread* thread);
  // (chr id, seconds): the leader's dodge cool-down.
  void ScpChrSetAvoidCooldown(Thread* thread);

  // ---- Look and IK (script_command_chr_ik.cpp) ----
  // Registers the handlers below.
  void SetIKHandlers();
  // Angles in degrees; a chara without a look controller ignores these.
  // (chr id, yaw, pitch, time); the pitch is negated (above 0 looks up).
  void ScpChrLookAngle(Thread* thread);
  // (chr id, target chr id, time); 0xFFFF stops looking; an id that resolves to nothing does
  // nothing.
  void ScpChrLookChr(Thread* thread);
  // (chr id, x, y, z, time).
  void ScpChrLookPos(Thread* thread);
  // (chr id, roll, time); the roll is negated.
  void ScpChrLookRoll(Thread* thread);
  // (chr id, time).
  void ScpChrLookReset(Thread* thread);
  // (chr id, joint node name, disable); disabling also lets go of the joint's turn.
  void ScpChrSetLookJoint(Thread* thread);
  // (chr id, weight, time); a negative weight is 0.5.
  void ScpChrSetLookWeight(Thread* thread);
  // (chr id, time, screen): -1 the game camera.
  void ScpChrLookCamera(Thread* thread);
  // (chr id, rate): outside 0..1 the rate is 0.1.
  void ScpChrSetLookRate(Thread* thread);
  // (chr id, joint node name, pitch down, pitch up, yaw one side, yaw other side): each capped at
  // 90 degrees; a negative value restores the model's limit.
  void ScpChrSetLookLimit(Thread* thread);
  // (chr id, distance) of the automatic look.
  void ScpChrSetLookDistance(Thread* thread);
  // IKs are found by their first joint's name, a foot before an arm.
  // (chr id, IK name, weight, time): every solver of the IK.
  void ScpChrSetIKWeight(Thread* thread);
  // (chr id, arm IK name, x, y, z, time, mode flags): the offset modes; coordinates the flags keep
  // are zeroed, the mode weight eases to 1.
  void ScpChrSetArmIKTarget(Thread* thread);
  // (chr id, arm IK name, time): no mode, the mode weight eases to 0.
  void ScpChrResetArmIK(Thread* thread);
  // (chr id, IK name, enable, time, pin): pins or frees a foot or an arm, held to the chara when
  // `pin`.
  void ScpChrSetIKEnable(Thread* thread);
  // (chr id, arm IK name, node name, x, y, z, target chr id): the hand follows a node of its own
  // model (target self or none) or reaches for a node of another chara's.
  void ScpChrAttachArmIK(Thread* thread);
  // (chr id, arm IK name).
  void ScpChrDetachArmIK(Thread* thread);
};

inline constexpr char kMessageClipOtherAsset[] =
    "同名のアニメクリップに異なるアセットを上書きしようとしています(chrid = %d, name = %s)";
inline constexpr char kMessageIKNotFound[] = "キャラのIKが見つかりません(chrid = %d, name = %s)";
inline constexpr char kMessageIKNodeNotFound[] = "IKアタッチノードが見つかりません(%s)";
inline constexpr char kMessageClipLoadScriptError[] = "アニメクリップのロードに失敗(chrid = %d, name = %s, filename = %s)";

}  // namespace tenvo::script
