// The chara's side of field combat: the record a field attack's effect carries to the charas it
// touches, and what the combat hooks ask of the modules above the chara (the script runtime, the
// field's player controller and followers, the active voice), installed by them.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::datatable {
struct SkillParam;
}

namespace tenvo::chara {

class Actor;

// The user record of a field attack's effect emitter, filled by the attacker's side.
struct FieldAttack {
  // Bits of `flags`.
  static constexpr uint32_t kNeedsClearLine = 0x1;  // ignored while a battle runs
  // The same bit read by the field scene: the attacker's hit function also runs, once per attack
  // id, where the attack strikes a wall.
  static constexpr uint32_t kNotifyWallHits = kNeedsClearLine;
  static constexpr uint32_t kEndsOnContact = 0x4;   // stops without a hit
  static constexpr uint32_t kCombination = 0x8;
  static constexpr uint32_t kWardedOff = 0x10;  // the player's attack was warded off

  vmath::Vector3 effectRotation{0.0f, 0.0f, 0.0f};  // radians, added to the hit effect's rotation
  float effectScale = 1.0f;
  Actor* attacker = nullptr;
  Actor* target = nullptr;  // the chara aimed at, or null
  const datatable::SkillParam* skill = nullptr;
  uint32_t flags = 0;
  int32_t skillParam = 0;
  int32_t hitEffect = 0;   // 0 none
  int32_t stunEffect = 0;  // played instead when the hit fills the stun gauge; 0: hitEffect
  const char* hitFunction = nullptr;  // the attacker's Ani function run on a hit; null or "" none
  int32_t attackId = 0;  // tells one attack's particles from another's
};

// What the combat hooks ask above the chara. Unset entries answer "nothing there" (0, false, no
// chara) and log once when asked.
struct CombatLink {
  // The script manager's flags byte `index`: bit n is scenario flag index * 8 + n.
  uint8_t (*scriptFlags)(uint32_t index) = nullptr;
  // The field map manager's current state, and whether an event runs.
  int32_t (*fieldState)() = nullptr;
  bool (*eventRunning)() = nullptr;
  // The player controller's chara, and whether its guard is up.
  Actor* (*playerChara)() = nullptr;
  bool (*playerGuarding)() = nullptr;
  // The player's attack reached `target`: the controller notes it and the followers take up the
  // fight. Answers whether the battle's target cursor was pointed at `target` (it is, when the
  // save-data option lets field attacks aim, the cursor has no target and `alive`).
  bool (*playerAttackReached)(Actor* target, bool alive) = nullptr;
  // The player's attack landed with the skill.
  void (*playerAttackLanded)(const datatable::SkillParam* skill) = nullptr;
  // A monster touched the player: it becomes the controller's contact monster (forced or not)
  // when the controller has a chara, its guard is down and it holds no contact monster yet.
  void (*recordContact)(Actor* monster, bool forced) = nullptr;
  // A combination attack hit: the controller's hold flag ends the monsters' slow-down.
  void (*setPlayerHold)() = nullptr;
  // The active voice of a trigger.
  void (*requestVoice)(uint32_t trigger) = nullptr;
  // Starts a function by its qualified name (owner key: the owner's id) on the battle script
  // thread "SCP_THREAD_BTL_0" with the owner, unless that thread runs asynchronously. False when
  // the name is not found.
  bool (*startBattleFunction)(const char* name, Actor* owner) = nullptr;
};

// Installs a copy of the record; null removes it.
void InstallCombatLink(const CombatLink* link);

const CombatLink& GetCombatLink();

inline constexpr char kMessageForcedEncounterCheck[] = "フィールド：強制エンカウントチェック　HP%d％ 確率%d％ 乱数%d";
inline constexpr char kMessageScriptFunctionInvalid[] = "スクリプト関数名が不正 (%s)";
inline constexpr char kReflectEffectFunction[] = "btlcom.PlayFielctAttackReflectEffect";
inline constexpr char kReflectFunction[] = "btlcom.OnFieldAttackReflect";
inline constexpr char kCriticalFunction[] = "btlcom.FAttackCritical";

}  // namespace tenvo::chara
