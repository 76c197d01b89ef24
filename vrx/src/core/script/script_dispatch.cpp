/*
 * Works out one dispatch code for each byte offset of a script image. For an offset far enough
 * from the end, the builder gathers up to five consecutive instructions that lie wholly inside the
 * image, asks first for the code of a run of three to five, and falls back to a pair code or the
 * plain opcode. Every offset is worked out on its own and the image is only read, so runs may
 * overlap: a jump into the middle of one finds the code that belongs to its landing offset.
 */
#include "core/script/script_dispatch.h"

namespace vrx::script::dispatch {
namespace {

constexpr uint8_t Op(Opcode op) { return static_cast<uint8_t>(op); }

bool IsBinary(uint8_t op) { return op >= Op(Opcode::ADD) && op <= Op(Opcode::LOGICAL_OR); }
bool IsCompare(uint8_t op) { return op >= Op(Opcode::EQ) && op <= Op(Opcode::LE); }

bool PushesWord(const uint8_t* instruction) {
  // Only a PUSH_BYTES of four bytes has a fixed width on the stack; the others keep their handler.
  return instruction[0] == Op(Opcode::PUSH_BYTES) && instruction[1] == 4;
}

// The pair code for the instruction at `first` followed by the one at `second`, or the first's
// own opcode.
uint8_t PairCode(const uint8_t* first, const uint8_t* second) {
  const uint8_t a = first[0];
  const uint8_t b = second[0];
  const bool aPushesWord = PushesWord(first);
  const bool bPushesWord = PushesWord(second);
  if (a == Op(Opcode::PUSH_LOCAL)) {
    if (b == Op(Opcode::PUSH_LOCAL)) return kPushLocalPushLocal;
    if (bPushesWord) return kPushLocalPushWord;
  } else if (a == Op(Opcode::POP_LOCAL)) {
    if (b == Op(Opcode::PUSH_LOCAL)) return kPopLocalPushLocal;
    if (b == Op(Opcode::JUMP)) return kPopLocalJump;
  } else if (aPushesWord) {
    if (IsBinary(b)) return static_cast<uint8_t>(kPushWordBinary + (b - Op(Opcode::ADD)));
    if (bPushesWord) return kPushWordPushWord;
  } else if (a == Op(Opcode::PUSH_REG)) {
    if (b == Op(Opcode::POP_LOCAL)) return kPushRegPopLocal;
  } else if (IsBinary(a)) {
    if (b == Op(Opcode::POP_LOCAL)) return static_cast<uint8_t>(kBinaryPopLocal + (a - Op(Opcode::ADD)));
    if (IsCompare(a) && (b == Op(Opcode::JUMP_IF_FALSE) || b == Op(Opcode::JUMP_IF_TRUE))) {
      const uint8_t base = b == Op(Opcode::JUMP_IF_FALSE) ? kCompareJumpIfFalse : kCompareJumpIfTrue;
      // EQ then JUMP_IF_TRUE gives kCompareJumpIfTrue + 0; LE gives the last code of that block.
      return static_cast<uint8_t>(base + (a - Op(Opcode::EQ)));
    }
  }
  return a;
}

// The code of a longer run starting with `run[0]`, `count` instructions of which are inside the
// image with their operands; 0 when none starts there.
uint8_t RunCode(const uint8_t* const* run, int count) {
  if (count < 3) return 0;
  const uint8_t a = run[0][0];
  const uint8_t c = run[2][0];
  // Each first opcode owns a block of kBinaryOpcodeCount codes, so a first opcode two above ADD
  // followed by a word and ADD gives base + 2 * kBinaryOpcodeCount + 0.
  if (a >= Op(Opcode::ADD) && a < Op(Opcode::ADD) + kArithmeticFirstCount && PushesWord(run[1]) && IsBinary(c)) {
    // With only three instructions gathered run[3] is null, so count has to be tested before it is
    // read.
    const uint8_t base = count >= 4 && run[3][0] == Op(Opcode::POP_LOCAL) ? kArithmeticWordBinaryPopLocal
                                                                            : kArithmeticWordBinary;
    return static_cast<uint8_t>(base + (a - Op(Opcode::ADD)) * kBinaryOpcodeCount + (c - Op(Opcode::ADD)));
  }
  if (a == Op(Opcode::POP_REG) && run[1][0] == Op(Opcode::DROP_VALUES) && c == Op(Opcode::RETURN)) {
    return kPopRegDropValuesReturn;
  }
  if (count < 4 || a != Op(Opcode::PUSH_LOCAL)) return 0;
  if (PushesWord(run[1]) && IsBinary(c) && run[3][0] == Op(Opcode::POP_LOCAL)) {
    const uint8_t base = count == 5 && run[4][0] == Op(Opcode::JUMP) ? kLocalWordBinaryPopLocalJump
                                                                      : kLocalWordBinaryPopLocal;
    return static_cast<uint8_t>(base + (c - Op(Opcode::ADD)));
  }
  if (run[1][0] == Op(Opcode::PUSH_LOCAL) && PushesWord(run[2]) && IsBinary(run[3][0])) {
    return static_cast<uint8_t>(kLocalsWordBinary + (run[3][0] - Op(Opcode::ADD)));
  }
  if (run[1][0] != Op(Opcode::PUSH_LOCAL) || !IsCompare(c)) return 0;
  const uint8_t d = run[3][0];
  if (d != Op(Opcode::JUMP_IF_FALSE) && d != Op(Opcode::JUMP_IF_TRUE)) return 0;
  const uint8_t base = d == Op(Opcode::JUMP_IF_FALSE) ? kLocalsCompareJumpIfFalse : kLocalsCompareJumpIfTrue;
  return static_cast<uint8_t>(base + (c - Op(Opcode::EQ)));
}

}  // namespace

void BuildCodes(const uint8_t* image, uint32_t size, uint8_t* codes) {
  // A 64-bit pc lets the loop end even when size is 0xFFFFFFFF, where a 32-bit one would wrap to
  // 0.
  for (uint64_t pc = 0; pc <= size; ++pc) {
    // Signed, because size may be smaller than kLongestInstruction: size 4 gives -6 and every
    // offset is careful. With size 12, offsets 0 to 2 go on and 3 to 12 are careful.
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
    // The instructions that follow, as long as they and their operands lie inside the image.
    const uint8_t* run[5] = {image + pc};
    int count = 1;
    uint64_t next = pc + 1 + kOperandWidth[op];
    // Each test guards the next: next must be inside the image before its byte is read, and that
    // byte must be an opcode before it indexes kOperandWidth.
    while (count < 5 && next < size && image[next] < kOpcodeCount && next + 1 + kOperandWidth[image[next]] <= size) {
      run[count++] = image + next;
      next += 1 + kOperandWidth[image[next]];
    }
    if (count < 2) continue;
    // The longer run is preferred; 0 can mean none because run codes start at kOpcodeCount.
    const uint8_t longer = RunCode(run, count);
    codes[pc] = longer != 0 ? longer : PairCode(run[0], run[1]);
  }
}

}  // namespace vrx::script::dispatch
