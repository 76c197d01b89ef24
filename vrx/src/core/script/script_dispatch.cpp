#include "core/script/script_dispatch.h"

namespace vrx::script::dispatch {
namespace {

constexpr uint8_t Op(Opcode op) { return static_cast<uint8_t>(op); }

bool IsBinary(uint8_t op) { return op >= Op(Opcode::ADD) && op <= Op(Opcode::LOGICAL_OR); }
bool IsCompare(uint8_t op) { return op >= Op(Opcode::EQ) && op <= Op(Opcode::LE); }

// The pair code for the instruction at `first` followed by the one at `second`, or the first's
// own opcode.
uint8_t PairCode(const uint8_t* first, const uint8_t* second) {
  const uint8_t a = first[0];
  const uint8_t b = second[0];
  // Only a PUSH_BYTES of four bytes has a fixed width on the stack; the others keep their handler.
  const bool aPushesWord = a == Op(Opcode::PUSH_BYTES) && first[1] == 4;
  const bool bPushesWord = b == Op(Opcode::PUSH_BYTES) && second[1] == 4;
  if (a == Op(Opcode::PUSH_LOCAL)) {
    if (b == Op(Opcode::PUSH_LOCAL)) return kPushLocalPushLocal;
    if (bPushesWord) return kPushLocalPushWord;
  } else if (a == Op(Opcode::POP_LOCAL)) {
    if (b == Op(Opcode::PUSH_LOCAL)) return kPopLocalPushLocal;
    if (b == Op(Opcode::JUMP)) return kPopLocalJump;
  } else if (aPushesWord) {
    if (IsBinary(b)) return static_cast<uint8_t>(kPushWordBinary + (b - Op(Opcode::ADD)));
  } else if (IsBinary(a)) {
    if (b == Op(Opcode::POP_LOCAL)) return static_cast<uint8_t>(kBinaryPopLocal + (a - Op(Opcode::ADD)));
    if (IsCompare(a) && (b == Op(Opcode::JUMP_IF_FALSE) || b == Op(Opcode::JUMP_IF_TRUE))) {
      const uint8_t base = b == Op(Opcode::JUMP_IF_FALSE) ? kCompareJumpIfFalse : kCompareJumpIfTrue;
      return static_cast<uint8_t>(base + (a - Op(Opcode::EQ)));
    }
  }
  return a;
}

}  // namespace

void BuildCodes(const uint8_t* image, uint32_t size, uint8_t* codes) {
  for (uint64_t pc = 0; pc <= size; ++pc) {
    if (static_cast<int64_t>(pc) > int64_t{size} - kLongestInstruction) {
      codes[pc] = kCarefulCode;
      continue;
    }
    const uint8_t op = image[pc];
    if (op >= kOpcodeCount) {
      codes[pc] = kBadCode;
      continue;
    }
    codes[pc] = op;
    const uint64_t second = pc + 1 + kOperandWidth[op];
    if (second >= size) continue;
    const uint8_t next = image[second];
    if (next >= kOpcodeCount || second + 1 + kOperandWidth[next] > size) continue;
    codes[pc] = PairCode(image + pc, image + second);
  }
}

}  // namespace vrx::script::dispatch
