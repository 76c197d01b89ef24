// Names of the animation functions that the field's characters (the leader, followers and
// monsters) play from more than one place.
#pragma once

namespace tenvo::fieldmap {

// Gives the shared animation function names one spelling each, so that code in different places
// asks for the same function. Each text is its constant's name without the leading k; keep the two
// in step when adding or renaming one. Being inline, a constant is one object across the program,
// however many sources include it.
inline constexpr char kAniBtlArmed[] = "AniBtlArmed";
inline constexpr char kAniBtlBackRolling[] = "AniBtlBackRolling";
inline constexpr char kAniBtlDamage[] = "AniBtlDamage";
inline constexpr char kAniBtlDamageWeak[] = "AniBtlDamageWeak";
inline constexpr char kAniBtlDash[] = "AniBtlDash";
inline constexpr char kAniBtlDead[] = "AniBtlDead";
inline constexpr char kAniBtlDisarm[] = "AniBtlDisarm";
inline constexpr char kAniBtlDisarmShort[] = "AniBtlDisarmShort";
inline constexpr char kAniBtlWait[] = "AniBtlWait";
inline constexpr char kAniFieldAttack[] = "AniFieldAttack";
inline constexpr char kAniFieldAttackEntry[] = "AniFieldAttackEntry";
inline constexpr char kAniFieldCombiAttackSingle[] = "AniFieldCombiAttackSingle";
// Each ladder direction has three names: the plain one, End and Start.
inline constexpr char kAniLadderDown[] = "AniLadderDown";
inline constexpr char kAniLadderDownEnd[] = "AniLadderDownEnd";
inline constexpr char kAniLadderDownStart[] = "AniLadderDownStart";
inline constexpr char kAniLadderUp[] = "AniLadderUp";
inline constexpr char kAniLadderUpEnd[] = "AniLadderUpEnd";
inline constexpr char kAniLadderUpStart[] = "AniLadderUpStart";
inline constexpr char kAniWait[] = "AniWait";

}  // namespace tenvo::fieldmap
