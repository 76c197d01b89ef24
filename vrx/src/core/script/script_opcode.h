// The byte-code instruction set of script files: opcode numbers and the width of the operands
// that follow each opcode byte. The virtual machine and the script assembler share this table.
#pragma once

#include <cstdint>

namespace vrx::script {

enum class Opcode : uint8_t {
  PUSH_BYTES = 0,
  DROP_BYTES = 1,
  PUSH_LOCAL = 2,
  PUSH_DEREF = 3,
  PUSH_REF = 4,
  POP_LOCAL = 5,
  POP_DEREF = 6,
  PUSH_GLOBAL = 7,
  POP_GLOBAL = 8,
  PUSH_REG = 9,
  POP_REG = 10,
  JUMP = 11,
  ENTER = 12,
  RETURN = 13,
  JUMP_IF_TRUE = 14,
  JUMP_IF_FALSE = 15,
  ADD = 16,
  SUB = 17,
  MUL = 18,
  DIV = 19,
  MOD = 20,
  EQ = 21,
  NE = 22,
  GT = 23,
  GE = 24,
  LT = 25,
  LE = 26,
  BIT_AND = 27,
  BIT_OR = 28,
  LOGICAL_AND = 29,
  LOGICAL_OR = 30,
  NEG = 31,
  NOT = 32,
  BIT_NOT = 33,
  CALL_SCRIPT = 34,
  REPLACE_CALL = 35,
  COMMAND = 36,
  PUSH_FRAME = 37,
  LINE = 38,
  DROP_VALUES = 39,
  DEBUG_PRINT = 40,
};

inline constexpr uint32_t kOpcodeCount = 41;

// Bytes of operands after the opcode byte, by opcode.
inline constexpr uint8_t kOperandWidth[kOpcodeCount] = {
    5,                       // PUSH_BYTES: count byte, 4-byte value
    1,                       // DROP_BYTES
    4, 4, 4, 4, 4,           // PUSH_LOCAL .. POP_DEREF: i32 offset
    4, 4,                    // PUSH_GLOBAL, POP_GLOBAL: u32 index
    1, 1,                    // PUSH_REG, POP_REG
    4,                       // JUMP
    2,                       // ENTER: u16 function index
    0,                       // RETURN
    4, 4,                    // JUMP_IF_TRUE, JUMP_IF_FALSE
    0, 0, 0, 0, 0, 0, 0, 0,  // ADD .. GT
    0, 0, 0, 0, 0, 0, 0,     // GE .. LOGICAL_OR
    0, 0, 0,                 // NEG, NOT, BIT_NOT
    9, 9,                    // CALL_SCRIPT, REPLACE_CALL: file i32, function i32, count byte
    3,                       // COMMAND: group, index, count
    4,                       // PUSH_FRAME: return pc
    2,                       // LINE
    1,                       // DROP_VALUES
    4,                       // DEBUG_PRINT
};

// Raw control words the stack carries besides tagged values.
inline constexpr uint32_t kFrameEndMarker = 0x0FFFFFFFu;    // bottom of a run
inline constexpr uint32_t kCrossScriptFrame = 0xF0000000u;  // top of a cross-script frame

}  // namespace vrx::script
