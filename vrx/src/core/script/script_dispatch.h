// Dispatch codes: what the virtual machine runs at each byte offset of a script image, worked out
// once when the script is bound. A code below kOpcodeCount is the opcode at that offset. Above
// them, a code names a run of two to five instructions that always run one after the other (none
// but the last jumps, calls or waits) and that the machine runs with one dispatch: each
// instruction still does all its checks and counts as one. kBadCode marks a byte that is no opcode. The last
// kLongestInstruction - 1 offsets and the end itself get kCarefulCode: there an instruction's
// operands may run past the image, so the machine checks them before running it, and a walk that
// only steps forward needs no other look at where it is.
#pragma once

#include <cstdint>

#include "core/script/script_opcode.h"

namespace vrx::script::dispatch {

// PUSH_LOCAL then PUSH_LOCAL; PUSH_LOCAL then a four-byte PUSH_BYTES; POP_LOCAL then PUSH_LOCAL;
// POP_LOCAL then JUMP.
inline constexpr uint8_t kPushLocalPushLocal = kOpcodeCount;
inline constexpr uint8_t kPushLocalPushWord = kOpcodeCount + 1;
inline constexpr uint8_t kPopLocalPushLocal = kOpcodeCount + 2;
inline constexpr uint8_t kPopLocalJump = kOpcodeCount + 3;
// A four-byte PUSH_BYTES then binary opcode op, at kPushWordBinary + (op - ADD).
inline constexpr uint8_t kBinaryOpcodeCount = static_cast<uint8_t>(Opcode::LOGICAL_OR) - static_cast<uint8_t>(Opcode::ADD) + 1;
inline constexpr uint8_t kPushWordBinary = kOpcodeCount + 4;
// Binary opcode op then POP_LOCAL, at kBinaryPopLocal + (op - ADD).
inline constexpr uint8_t kBinaryPopLocal = kPushWordBinary + kBinaryOpcodeCount;
// Comparison op (EQ .. LE) then JUMP_IF_FALSE or JUMP_IF_TRUE, at + (op - EQ).
inline constexpr uint8_t kCompareOpcodeCount = static_cast<uint8_t>(Opcode::LE) - static_cast<uint8_t>(Opcode::EQ) + 1;
inline constexpr uint8_t kCompareJumpIfFalse = kBinaryPopLocal + kBinaryOpcodeCount;
inline constexpr uint8_t kCompareJumpIfTrue = kCompareJumpIfFalse + kCompareOpcodeCount;
// Runs of four: PUSH_LOCAL, PUSH_LOCAL, comparison op, then JUMP_IF_FALSE or JUMP_IF_TRUE (the
// test at the head of a counted loop), at + (op - EQ).
inline constexpr uint8_t kLocalsCompareJumpIfFalse = kCompareJumpIfTrue + kCompareOpcodeCount;
inline constexpr uint8_t kLocalsCompareJumpIfTrue = kLocalsCompareJumpIfFalse + kCompareOpcodeCount;
// Runs of three: ADD, SUB or MUL (the first's op), a four-byte PUSH_BYTES, then binary opcode op
// (an expression such as (a + b) % k), at + (first - ADD) * kBinaryOpcodeCount + (op - ADD).
inline constexpr uint8_t kArithmeticFirstCount = 3;
inline constexpr uint8_t kArithmeticWordBinary = kLocalsCompareJumpIfTrue + kCompareOpcodeCount;
// The same followed by POP_LOCAL (a statement such as x = (a + b) % k), a run of four.
inline constexpr uint8_t kArithmeticWordBinaryPopLocal = kArithmeticWordBinary + kArithmeticFirstCount * kBinaryOpcodeCount;
// PUSH_LOCAL, a four-byte PUSH_BYTES, binary opcode op, then POP_LOCAL (a statement such as
// i = i + 1), at + (op - ADD).
inline constexpr uint8_t kLocalWordBinaryPopLocal = kArithmeticWordBinaryPopLocal + kArithmeticFirstCount * kBinaryOpcodeCount;
// The same followed by JUMP (the step and the jump back at the end of a loop), a run of five.
inline constexpr uint8_t kLocalWordBinaryPopLocalJump = kLocalWordBinaryPopLocal + kBinaryOpcodeCount;
// Two four-byte PUSH_BYTES (a call's frame: the caller's function index and the return address);
// PUSH_REG then POP_LOCAL (a call's result kept); POP_REG, DROP_VALUES then RETURN (a function's
// end), a run of three.
inline constexpr uint8_t kPushWordPushWord = kLocalWordBinaryPopLocalJump + kBinaryOpcodeCount;
inline constexpr uint8_t kPushRegPopLocal = kPushWordPushWord + 1;
inline constexpr uint8_t kPopRegDropValuesReturn = kPushRegPopLocal + 1;
// Runs of four: PUSH_LOCAL, PUSH_LOCAL, a four-byte PUSH_BYTES, then binary opcode op (the start
// of an expression such as a + b * k), at + (op - ADD).
inline constexpr uint8_t kLocalsWordBinary = kPopRegDropValuesReturn + 1;
inline constexpr uint8_t kBadCode = kLocalsWordBinary + kBinaryOpcodeCount;
inline constexpr uint8_t kCarefulCode = kBadCode + 1;
inline constexpr uint32_t kCodeCount = kCarefulCode + 1u;

// The longest instruction, CALL_SCRIPT and REPLACE_CALL: every instruction that starts at least
// this many bytes before the image's end has its operands inside the image.
inline constexpr int64_t kLongestInstruction = 10;

// Fills codes[0 .. size], size + 1 codes, for `image`: every offset gets its code, whether or not
// an instruction starts there, since a jump may land anywhere. A run is only named when all its
// instructions and their operands lie inside the image.
void BuildCodes(const uint8_t* image, uint32_t size, uint8_t* codes);

}  // namespace vrx::script::dispatch
