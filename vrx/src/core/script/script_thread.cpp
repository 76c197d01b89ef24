/*
 * Runs byte code for one script thread on a byte-addressed stack of 4-byte tagged words. Call and
 * CallFromScript place arguments and set the entry pc. Run then drives Interpret until the thread
 * ends, waits, is suspended or uses up its instruction count. Interpret works on local copies of
 * pc and the stack pointer, so they must be written back before a member reads them and read again
 * afterwards. Calls between scripts leave a 20-byte frame that Return takes apart, and a marker at
 * the bottom of the stack ends the run. Commands read their arguments from the top of the stack
 * and answer through register 0 or through references.
 */
#include "core/script/script_thread.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/script/script_command.h"
#include "core/script/script_dispatch.h"
#include "core/script/script_messages.h"
#include "core/script/script_opcode.h"
#include "core/memory/vrx_memory.h"
#include "core/text/vrx_utf8.h"

namespace vrx::script {
namespace {

// Copies bytes instead of casting the pointer, because operands follow a one-byte opcode and so
// may start at an odd address. The word is taken in the machine's own byte order.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

uint16_t ReadU16(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

uint32_t LoadStackWord(const uint8_t* stack, int64_t offset) { return ReadU32(stack + offset); }

void StoreStackWord(uint8_t* stack, int64_t offset, uint32_t word) { std::memcpy(stack + offset, &word, sizeof(word)); }

// The tag is the top two bits. XOR with the integer tag clears them when they match, so the OR of
// both results has them clear only when both words are integers. For 0x40000005 the XOR leaves 5,
// and 5 >> 30 is 0.
bool AreBothIntegers(uint32_t a, uint32_t b) { return ((a ^ Value::kIntTag) | (b ^ Value::kIntTag)) >> 30 == 0; }

// MOD of two integers, as BinaryOperation gives it: 0 for a divisor of 0 or -1.
uint32_t IntegerModulo(uint32_t a, uint32_t b) {
  const int32_t y = Value(b).GetInt();
  // Without this test a divisor of 0 would be undefined behaviour in the % below.
  if (y == 0 || y == -1) return Value::FromInt(0).GetWord();
  // The remainder takes the sign of the dividend, as in C++: -7 by 3 gives -1, not 2.
  return Value::FromInt(Value(a).GetInt() % y).GetWord();
}

}  // namespace

// Uses the caller's memory only when both the pointer and the capacity are usable; otherwise it
// allocates kDefaultStackSize bytes and ignores the requested capacity. A caller's buffer is
// neither cleared nor owned, so it has to outlive the thread.
Thread::Thread(void* stack, int32_t capacity) {
  if (stack != nullptr && capacity > 0) {
    stack_ = static_cast<uint8_t*>(stack);
    capacity_ = capacity;
    return;
  }
  stack_ = static_cast<uint8_t*>(AllocateMemory(kDefaultStackSize));
  if (stack_ == nullptr) return;  // a thread without a stack stops on its first push
  std::memset(stack_, 0, kDefaultStackSize);
  capacity_ = kDefaultStackSize;
  // Set only on this path, so the destructor frees the stack the thread allocated and leaves a
  // caller's buffer alone.
  ownsStack_ = 1;
}

Thread::~Thread() {
  if (ownsStack_ != 0) FreeMemory(stack_);
  stack_ = nullptr;
  name_ = "";
}

// Does no bounds check: the caller must have shown that offset to offset + 3 lies inside the
// stack. The copy also allows offsets that are not multiples of 4, which PUSH_BYTES and DROP_BYTES
// can produce.
uint32_t Thread::LoadWord(int64_t offset) const {
  uint32_t word;
  std::memcpy(&word, stack_ + offset, sizeof(word));
  return word;
}

void Thread::StoreWord(int64_t offset, uint32_t word) { std::memcpy(stack_ + offset, &word, sizeof(word)); }

// Checked against the capacity and not the stack pointer, so words above the top can be read too.
// An offset outside the stack gives 0 and leaves the thread running, and so does a thread without
// a stack, whose capacity admits no offset.
uint32_t Thread::GetStackWord(int32_t offset) const {
  return offset >= 0 && offset <= capacity_ - 4 ? LoadWord(offset) : 0;
}

// The stack grows upwards and stackPointer_ is the offset of the first free byte. With a capacity
// of 16, a push at 12 fits and a push at 16 stops the thread and writes nothing.
bool Thread::Push(uint32_t word) {
  if (stackPointer_ + 4 > capacity_) {
    Stop();
    return false;
  }
  StoreWord(stackPointer_, word);
  stackPointer_ += 4;
  return true;
}

// On underflow the output word is left unset, so callers must test the result before they use it.
bool Thread::Pop(uint32_t* word) {
  if (stackPointer_ < 4) {
    Fail(message::kStackUnderflow);
    return false;
  }
  stackPointer_ -= 4;
  *word = LoadWord(stackPointer_);
  return true;
}

bool Thread::CheckSlot(int64_t offset) {
  // Compares in 64 bits, so an offset computed from a large operand can't wrap into the valid
  // range.
  if (offset >= 0 && offset <= int64_t{capacity_} - 4) return true;
  Fail(message::kStackAccessOutside);
  return false;
}

// Decodes a reference word. With one of kGlobalReferenceBits set, the remaining bits are a
// global's index, which is not range-checked here: the caller does that. Otherwise it is a byte
// offset from the stack's bottom and must name a full word below the stack pointer. stackPointer_
// has to be current, which is why the interpreter writes it first.
bool Thread::ResolveReference(uint32_t reference, bool* isGlobal, uint32_t* target) {
  const int32_t r = Value(reference).AsInt();
  if ((static_cast<uint32_t>(r) & kGlobalReferenceBits) != 0) {
    *isGlobal = true;
    *target = static_cast<uint32_t>(r) & ~kGlobalReferenceBits;
    return true;
  }
  if (r < 0 || r > stackPointer_ - 4) {
    Fail(message::kStackAccessOutside);
    return false;
  }
  *isGlobal = false;
  *target = static_cast<uint32_t>(r);
  return true;
}

// Passes the script name and then the function name to the format, so each message handed in must
// take two strings in that order. Clearing the whole run state also drops wait and suspend flags;
// OnEnd is not called here but by Run once it sees the state is 0.
void Thread::Fail(const char* format) {
  VRX_LOG(3, format, script_ != nullptr ? script_->GetName() : "", GetCurrentFunctionName());
  runState_ = 0;
}

// Looks the index up in currentFunctionScript_ and not in script_, because script_ can already be
// switched to another script while the current function still belongs to the earlier one.
const char* Thread::GetCurrentFunctionName() const {
  return currentFunctionScript_ != nullptr ? currentFunctionScript_->GetFunctionName(currentFunction_) : "";
}

// Resumes at pc_ and loops over Interpret, which comes back whenever a member changed the run
// state or the count was spent. Each pass then decides whether to end the thread, leave it waiting
// for the next Run, or go on.
void Thread::Run(float timeStep) {
  if ((runState_ & ThreadState::kRunning) == 0) return;
  timeStep_ = timeStep;
  // The one count the loop checks: the nearer of the yield limit and the runaway budget.
  uint64_t checkAt = UINT64_MAX;
  // A limit or budget of 0 means there is none. With a limit of 500 and a budget of 1000 the loop
  // checks at 500, and the thread continues from there on the next Run.
  if (instructionLimit_ != 0) checkAt = instructionLimit_;
  if (instructionBudget_ != 0) checkAt = std::min<uint64_t>(checkAt, instructionBudget_);
  // Starts at 0 on each Run, so the limit and the budget apply to one Run and not to the thread's
  // whole life.
  uint64_t steps = 0;
  for (;;) {
    // Code that runs off its end, or a thread with no script, counts as a normal end and so
    // reaches OnEnd.
    if (script_ == nullptr || pc_ >= script_->GetImageSize()) {
      runState_ = 0;
      OnEnd();
      return;
    }
    if ((runState_ & ThreadState::kSuspended) != 0) return;
    // A command that asked to wait is executed again from the saved group and index. pc_ already
    // points after the COMMAND instruction, so once the wait flag is gone the interpreter goes on
    // with the next one.
    if ((runState_ & ThreadState::kCommandWait) != 0) {
      inCommand_ = 1;
      ExecuteCommand(commandGroup_, commandIndex_);
      inCommand_ = 0;
      ++steps;
    } else {
      bool badOpcode = false;
      // The counted version is used only when there is something to count towards. steps is below
      // checkAt here, because reaching it returns further down, so Interpret is given at least one
      // instruction.
      steps += checkAt == UINT64_MAX ? Interpret<false>(checkAt, &badOpcode) : Interpret<true>(checkAt - steps, &badOpcode);
      if (badOpcode) {
        runState_ = 0;  // an opcode above the last ends the thread without OnEnd
        return;
      }
    }
    // Still waiting: the command gets its next try on the next Run.
    if ((runState_ & ThreadState::kCommandWait) != 0) return;
    if (runState_ == 0) {
      OnEnd();
      return;
    }
    // An equality test is enough because Interpret never runs more instructions than it was given,
    // so steps can't jump past checkAt.
    if (steps == checkAt) [[unlikely]] {
      // When limit and budget are equal the budget wins and the thread stops; when only the limit
      // is reached, the thread stays running and just gives up this Run.
      if (steps == instructionBudget_) {
        VRX_LOG(3, message::kRunawayScript, script_->GetName(), GetCurrentFunctionName(), instructionBudget_, pc_);
        runState_ = 0;
      }
      return;
    }
  }
}

// The interpreter keeps pc, the stack pointer and the image in locals, so that the hot opcodes
// touch no member: pc_ and stackPointer_ are written back before anything that reads them (the
// frame opcodes, calls, commands, references) and read again after it. Every instruction starting
// at least kLongestInstruction bytes before the image's end has its operands inside the image, so
// only the last few bytes pay for the operand check; their dispatch code sends them to the careful
// path, so a step forward looks only at the code, and only a jump looks at where it landed.
// Dispatch goes through a table of label addresses indexed by the script's dispatch code at pc,
// one indirect jump per handler, which the branch predictor learns per site. A pair code runs two
// instructions' handlers back to back; counted, it is only dispatched with at least two
// instructions left, so both always count. Uncounted (no limit and no budget, as nearly every
// thread runs), nothing counts and the answer is 0.
template <bool kCounted>
uint64_t Thread::Interpret(uint64_t limit, bool* badOpcode) {
  using dispatch::kLongestInstruction;

// The binary opcodes in opcode order, each with the result word of two integer operands a and b.
// The payloads are the integers modulo 2^30, so sums, differences and products of the words wrap
// exactly as the integers do.
#define VRX_FOR_BINARY(X)                                                                           \
  X(add, ADD, ((a + b) & Value::kPayloadMask) | Value::kIntTag)                                     \
  X(sub, SUB, ((a - b) & Value::kPayloadMask) | Value::kIntTag)                                     \
  X(mul, MUL, ((a * b) & Value::kPayloadMask) | Value::kIntTag)                                     \
  X(div, DIV, BinaryOperation(Opcode::DIV, Value(a), Value(b), script_).GetWord())                  \
  X(mod, MOD, IntegerModulo(a, b))                                                                  \
  VRX_FOR_COMPARE(X)                                                                                \
  X(bit_and, BIT_AND, a & b)                                                                        \
  X(bit_or, BIT_OR, a | b)                                                                          \
  X(logical_and, LOGICAL_AND,                                                                       \
    Value::FromBool((a & Value::kPayloadMask) != 0 && (b & Value::kPayloadMask) != 0).GetWord())    \
  X(logical_or, LOGICAL_OR,                                                                         \
    Value::FromBool((a & Value::kPayloadMask) != 0 || (b & Value::kPayloadMask) != 0).GetWord())
// Equality can compare whole words because both carry the integer tag. The ordered tests need
// GetInt to restore the sign: as raw payloads, -1 would be greater than 1. The expressions name
// the locals a (the deeper operand) and b (the top), so each place that expands them must have set
// both.
#define VRX_FOR_COMPARE(X)                                                          \
  X(eq, EQ, Value::FromBool(a == b).GetWord())                                      \
  X(ne, NE, Value::FromBool(a != b).GetWord())                                      \
  X(gt, GT, Value::FromBool(Value(a).GetInt() > Value(b).GetInt()).GetWord())       \
  X(ge, GE, Value::FromBool(Value(a).GetInt() >= Value(b).GetInt()).GetWord())      \
  X(lt, LT, Value::FromBool(Value(a).GetInt() < Value(b).GetInt()).GetWord())       \
  X(le, LE, Value::FromBool(Value(a).GetInt() <= Value(b).GetInt()).GetWord())
// Each of these turns one row of the lists above into a label address for the table below, and
// ignores the opcode and the expression. Taking a label's address with && is a GNU extension, also
// supported by Clang.
#define VRX_ENTRY_OP(name, opcode, fast) &&name,
#define VRX_ENTRY_WORD(name, opcode, fast) &&word_##name,
#define VRX_ENTRY_STORE(name, opcode, fast) &&name##_store,
#define VRX_ENTRY_IF_FALSE(name, opcode, fast) &&name##_if_false,
#define VRX_ENTRY_IF_TRUE(name, opcode, fast) &&name##_if_true,
#define VRX_ENTRY_LOCALS_IF_FALSE(name, opcode, fast) &&locals_##name##_if_false,
#define VRX_ENTRY_LOCALS_IF_TRUE(name, opcode, fast) &&locals_##name##_if_true,
#define VRX_ENTRY_ADD_WORD(name, opcode, fast) &&add_word_##name,
#define VRX_ENTRY_SUB_WORD(name, opcode, fast) &&sub_word_##name,
#define VRX_ENTRY_MUL_WORD(name, opcode, fast) &&mul_word_##name,
#define VRX_ENTRY_ADD_WORD_STORE(name, opcode, fast) &&add_word_##name##_store,
#define VRX_ENTRY_SUB_WORD_STORE(name, opcode, fast) &&sub_word_##name##_store,
#define VRX_ENTRY_MUL_WORD_STORE(name, opcode, fast) &&mul_word_##name##_store,
#define VRX_ENTRY_LOCAL_WORD_STORE(name, opcode, fast) &&local_word_##name##_store,
#define VRX_ENTRY_LOCAL_WORD_STORE_JUMP(name, opcode, fast) &&local_word_##name##_store_jump,
#define VRX_ENTRY_LOCALS_WORD(name, opcode, fast) &&locals_word_##name,
  // Entries stand in dispatch code order, and the first 41 stand in opcode order so that the
  // careful path can index the table with a raw opcode. Swapping two entries would still pass the
  // size check below and run the wrong handler.
  static const void* const kHandlers[dispatch::kCodeCount] = {
      &&push_bytes, &&drop_bytes, &&push_local, &&push_deref, &&push_ref, &&pop_local, &&pop_deref,
      &&push_global, &&pop_global, &&push_reg, &&pop_reg, &&jump, &&enter, &&op_return,
      &&jump_if_true, &&jump_if_false, VRX_FOR_BINARY(VRX_ENTRY_OP) &&neg, &&op_not, &&bit_not,
      &&call_script, &&replace_call, &&command, &&push_frame, &&line, &&drop_values, &&debug_print,
      &&local_local, &&local_word, &&store_local, &&store_jump,
      VRX_FOR_BINARY(VRX_ENTRY_WORD)
      VRX_FOR_BINARY(VRX_ENTRY_STORE)
      VRX_FOR_COMPARE(VRX_ENTRY_IF_FALSE)
      VRX_FOR_COMPARE(VRX_ENTRY_IF_TRUE)
      VRX_FOR_COMPARE(VRX_ENTRY_LOCALS_IF_FALSE)
      VRX_FOR_COMPARE(VRX_ENTRY_LOCALS_IF_TRUE)
      VRX_FOR_BINARY(VRX_ENTRY_ADD_WORD)
      VRX_FOR_BINARY(VRX_ENTRY_SUB_WORD)
      VRX_FOR_BINARY(VRX_ENTRY_MUL_WORD)
      VRX_FOR_BINARY(VRX_ENTRY_ADD_WORD_STORE)
      VRX_FOR_BINARY(VRX_ENTRY_SUB_WORD_STORE)
      VRX_FOR_BINARY(VRX_ENTRY_MUL_WORD_STORE)
      VRX_FOR_BINARY(VRX_ENTRY_LOCAL_WORD_STORE)
      VRX_FOR_BINARY(VRX_ENTRY_LOCAL_WORD_STORE_JUMP)
      &&word_word, &&reg_local, &&reg_drop_return,
      VRX_FOR_BINARY(VRX_ENTRY_LOCALS_WORD)
      &&bad, &&careful,
  };
#undef VRX_ENTRY_OP
#undef VRX_ENTRY_WORD
#undef VRX_ENTRY_STORE
#undef VRX_ENTRY_IF_FALSE
#undef VRX_ENTRY_IF_TRUE
#undef VRX_ENTRY_LOCALS_IF_FALSE
#undef VRX_ENTRY_LOCALS_IF_TRUE
#undef VRX_ENTRY_ADD_WORD
#undef VRX_ENTRY_SUB_WORD
#undef VRX_ENTRY_MUL_WORD
#undef VRX_ENTRY_ADD_WORD_STORE
#undef VRX_ENTRY_SUB_WORD_STORE
#undef VRX_ENTRY_MUL_WORD_STORE
#undef VRX_ENTRY_LOCAL_WORD_STORE
#undef VRX_ENTRY_LOCAL_WORD_STORE_JUMP
#undef VRX_ENTRY_LOCALS_WORD
  // Checks the number of codes only. The sum is 239, so a code still fits in the byte it is stored
  // in.
  static_assert(kOpcodeCount == 41 && dispatch::kCodeCount == 41 + 4 + 15 + 15 + 6 + 6 + 6 + 6 + 3 * 15 + 3 * 15 + 15 + 15 + 3 + 15 + 2,
                "one handler per opcode, the runs in dispatch code order, the refusal, the careful path");
  // Kept to notice a change: when a member returns with a different run state, the interpreter
  // leaves and lets Run's loop decide what comes next.
  const uint32_t entryState = runState_;
  // Read once for the whole run of the interpreter, like the bound below, so stack_ and capacity_
  // must not change while it is active.
  uint8_t* const stack = stack_;
  // Slots start below this byte offset, for reads and writes at an offset and for pushes alike;
  // as an unsigned bound it also refuses a negative offset, with the same compare.
  const uint64_t slotBound = capacity_ >= 4 ? static_cast<uint64_t>(capacity_) - 3 : 0;
  const uint8_t* image = nullptr;
  // Read at every pc up to and including size, since a step forward may land exactly on the
  // image's end. The table therefore needs one entry more than the image has bytes.
  const uint8_t* codes = nullptr;
  uint64_t size = 0;
  int64_t pc = pc_;
  int64_t sp = stackPointer_;
  // Instructions still allowed. It drops by one for each instruction, also inside pairs and runs,
  // and has a meaning only in the counted version.
  uint64_t left = limit;
  uint32_t op = 0;
  uint32_t a = 0;
  uint32_t b = 0;
  // Result of the latest operation in a run, handed to the next instruction without reading the
  // stack again.
  uint32_t r = 0;
  // First operand byte of the current instruction. It is set from pc before the handler moves pc
  // on, so handlers may advance pc first and still read their operands.
  const uint8_t* operand = nullptr;
  int64_t slot = 0;

// Reads the current script's image again, after anything that may have changed the script.
#define VRX_LOAD_IMAGE()                 \
  do {                                   \
    image = script_->GetImage();         \
    codes = script_->GetDispatchCodes(); \
    size = script_->GetImageSize();      \
  } while (0)
// Writes pc and the stack pointer back for a member that reads them, and reads them after it.
#define VRX_SYNC()                              \
  do {                                          \
    pc_ = static_cast<uint32_t>(pc);            \
    stackPointer_ = static_cast<int32_t>(sp);   \
  } while (0)
// After a member that may have returned, called, waited, suspended, stopped, started another
// function or rebound the script: on in the same run only when none of that changed the state.
#define VRX_AFTER_MEMBER()                                                  \
  do {                                                                      \
    pc = pc_;                                                               \
    sp = stackPointer_;                                                     \
    if (runState_ != entryState || script_ == nullptr) VRX_LEAVE();         \
    VRX_LOAD_IMAGE();                                                       \
    VRX_JUMPED();                                                           \
  } while (0)
// After an instruction that stepped forward from where it started, which leaves pc at most at the
// image's end: the next one, or the careful path when the count is nearly spent (one instruction
// left runs alone, never as a pair).
#define VRX_NEXT()                                   \
  do {                                               \
    if constexpr (kCounted) {                        \
      if (--left <= 1) [[unlikely]] {                \
        if (left == 0) goto done;                    \
        goto careful;                                \
      }                                              \
    }                                                \
    operand = image + pc + 1;                        \
    goto* kHandlers[codes[pc]];                      \
  } while (0)
// After an instruction that set pc to anything: past the image's end it has no code to read.
#define VRX_JUMPED()                                                       \
  do {                                                                     \
    if constexpr (kCounted) {                                              \
      if ((--left <= 1) | (static_cast<uint64_t>(pc) > size)) [[unlikely]] { \
        if (left == 0) goto done;                                          \
        goto careful;                                                      \
      }                                                                    \
    } else if (static_cast<uint64_t>(pc) > size) [[unlikely]] {            \
      goto careful;                                                        \
    }                                                                      \
    operand = image + pc + 1;                                              \
    goto* kHandlers[codes[pc]];                                            \
  } while (0)
// Between two instructions of a run: the first counts, and the second's operands follow it.
// Its operands lie inside the image, which was checked when the run's code was given.
#define VRX_BETWEEN()                    \
  do {                                   \
    if constexpr (kCounted) --left;      \
    operand = image + pc + 1;            \
  } while (0)
// At the start of a run of more than two: counted, with fewer instructions left than the run holds,
// its first instruction runs alone.
#define VRX_RUN_OF(count)                                \
  do {                                                   \
    if constexpr (kCounted) {                            \
      if (left < (count)) [[unlikely]] goto careful;     \
    }                                                    \
  } while (0)
// After an instruction that stopped the thread or changed what Run's loop checks.
#define VRX_LEAVE()                      \
  do {                                   \
    if constexpr (kCounted) --left;      \
    goto done;                           \
  } while (0)
// Fail needs only the script and the current function, so pc and the stack pointer need not be
// written back first. The failing instruction counts as one that ran.
#define VRX_FAIL(text) \
  do {                 \
    Fail(text);        \
    VRX_LEAVE();       \
  } while (0)
// One unsigned compare checks for room: with a capacity of 16 the bound is 13, so a push at 12
// passes and one at 13 or above stops the thread. The word argument is evaluated after that check.
#define VRX_PUSH(word)                                         \
  do {                                                         \
    if (static_cast<uint64_t>(sp) >= slotBound) [[unlikely]] { \
      Stop();                                                  \
      VRX_LEAVE();                                             \
    }                                                          \
    StoreStackWord(stack, sp, (word));                         \
    sp += 4;                                                   \
  } while (0)
// Only moves the pointer down; the word stays in memory above the top until something overwrites
// it.
#define VRX_POP(out)                                       \
  do {                                                     \
    if (sp < 4) [[unlikely]] VRX_FAIL(message::kStackUnderflow); \
    sp -= 4;                                               \
    (out) = LoadStackWord(stack, sp);                      \
  } while (0)
// Operands are signed byte offsets from the base, usually the current top. With sp at 20, an
// operand of -8 names slot 12, the second word from the top. The sum is made in 64 bits, so a
// large offset is refused instead of wrapping.
#define VRX_SLOT(base)                                                                                 \
  do {                                                                                                 \
    slot = int64_t{base} + static_cast<int32_t>(ReadU32(operand));                                     \
    if (static_cast<uint64_t>(slot) >= slotBound) [[unlikely]] VRX_FAIL(message::kStackAccessOutside); \
  } while (0)
// The bodies of the instructions that pairs are made of, without the step to the next.
#define VRX_PUSH_LOCAL()                \
  do {                                  \
    pc += 5;                            \
    VRX_SLOT(sp);                       \
    VRX_PUSH(LoadStackWord(stack, slot)); \
  } while (0)
// The value is popped before the slot is computed, so the offset counts from the lowered stack
// pointer. With sp at 20, an operand of -4 writes slot 12, because the pop has moved sp to 16.
#define VRX_POP_LOCAL()                 \
  do {                                  \
    pc += 5;                            \
    VRX_POP(a);                         \
    VRX_SLOT(sp);                       \
    StoreStackWord(stack, slot, a);     \
  } while (0)
// PUSH_BYTES with a count of 4.
#define VRX_PUSH_WORD()              \
  do {                               \
    pc += 6;                         \
    VRX_PUSH(ReadU32(operand + 1));  \
  } while (0)
// The register number comes from the script, so it is checked against the register array before
// use. After a command, register 0 holds what SetResult stored.
#define VRX_PUSH_REG()                 \
  do {                                 \
    pc += 2;                           \
    if (operand[0] >= kRegisterCount) { \
      Stop();                          \
      VRX_LEAVE();                     \
    }                                  \
    VRX_PUSH(registers_[operand[0]]);  \
  } while (0)
// The register number is checked before the pop, so a bad one stops the thread with the value
// still on the stack.
#define VRX_POP_REG()                  \
  do {                                 \
    pc += 2;                           \
    if (operand[0] >= kRegisterCount) { \
      Stop();                          \
      VRX_LEAVE();                     \
    }                                  \
    VRX_POP(a);                        \
    registers_[operand[0]] = a;        \
  } while (0)
// The operand counts words, not bytes: a 3 lowers the stack pointer by 12.
#define VRX_DROP_VALUES()                                                      \
  do {                                                                         \
    pc += 2;                                                                   \
    if (int32_t{operand[0]} * 4 > sp) VRX_FAIL(message::kStackUnderflow);      \
    sp -= int32_t{operand[0]} * 4;                                             \
  } while (0)
// The condition is popped whether or not the jump is taken. An integer is false only when its
// payload is 0, and other tags are left to IsJumpTrue. The target is an absolute offset in the
// image and isn't checked here, so VRX_JUMPED has to follow.
#define VRX_JUMP_IF(whenTrue)                                                                        \
  do {                                                                                               \
    pc += 5;                                                                                         \
    VRX_POP(a);                                                                                      \
    if (((a >> 30) == 1 ? (a & Value::kPayloadMask) != 0 : IsJumpTrue(Value(a))) == (whenTrue)) {    \
      pc = ReadU32(operand);                                                                         \
    }                                                                                                \
  } while (0)
// A two-operand opcode: `fast` computes the result word from a and b when both are integers.
#define VRX_BINARY(opcode, fast)                                                       \
  do {                                                                                 \
    pc += 1;                                                                           \
    if (sp < 8) [[unlikely]] VRX_FAIL(message::kStackUnderflow);                       \
    a = LoadStackWord(stack, sp - 8);                                                  \
    b = LoadStackWord(stack, sp - 4);                                                  \
    if (AreBothIntegers(a, b)) [[likely]] {                                            \
      StoreStackWord(stack, sp - 8, (fast));                                           \
    } else {                                                                           \
      StoreStackWord(stack, sp - 8, BinaryOperation(opcode, Value(a), Value(b), script_).GetWord()); \
    }                                                                                  \
    sp -= 4;                                                                           \
  } while (0)
// A two-operand opcode on a and b, whatever their places: the result word in r and in the slot
// below the top, where the opcode alone leaves it.
#define VRX_OPERATE(opcode, fast)                                                      \
  do {                                                                                 \
    if (AreBothIntegers(a, b)) [[likely]] {                                            \
      r = (fast);                                                                      \
    } else {                                                                           \
      r = BinaryOperation(opcode, Value(a), Value(b), script_).GetWord();              \
    }                                                                                  \
    StoreStackWord(stack, sp - 8, r);                                                  \
  } while (0)
// POP_LOCAL of the result in r just left on top.
#define VRX_STORE_RESULT()              \
  do {                                  \
    pc += 5;                            \
    sp -= 4;                            \
    VRX_SLOT(sp);                       \
    StoreStackWord(stack, slot, r);     \
  } while (0)
// Replaces the top word in place, so there is no push that could overflow. It includes the step to
// the next instruction, unlike VRX_BINARY, which is also used inside pairs.
#define VRX_UNARY(opcode, fast)                                                             \
  do {                                                                                      \
    pc += 1;                                                                                \
    if (sp < 4) [[unlikely]] VRX_FAIL(message::kStackUnderflow);                            \
    a = LoadStackWord(stack, sp - 4);                                                       \
    if ((a >> 30) == 1) [[likely]] {                                                        \
      StoreStackWord(stack, sp - 4, (fast));                                                \
    } else {                                                                                \
      StoreStackWord(stack, sp - 4, UnaryOperation(opcode, Value(a)).GetWord());            \
    }                                                                                       \
    VRX_NEXT();                                                                             \
  } while (0)

  VRX_LOAD_IMAGE();
  ++left;  // the first pass through VRX_JUMPED counts no instruction
  // With a limit of 1, left is 2 here and 1 after the decrement, which sends that single
  // instruction to the careful path.
  VRX_JUMPED();

careful:
  // Within the last bytes of the image, where the operands may not fit, with one instruction left,
  // or for a run whose operands it does not take: the opcode alone, never a pair.
  if (static_cast<uint64_t>(pc) >= size) {
    ++left;  // no instruction ran; Run's loop ends the thread
    VRX_LEAVE();
  }
  // Takes the opcode from the image and not from the dispatch codes, since a code here may stand
  // for a pair, a run or the careful path itself, which would loop.
  op = image[pc];
  if (op >= kOpcodeCount) goto bad;
  // The opcode byte and its operands must end inside the image. ENTER has two operand bytes, so at
  // size - 3 it still fits and at size - 2 it is refused. The handlers rely on this check and read
  // their operands without one.
  if (static_cast<uint64_t>(pc) + 1 + kOperandWidth[op] > size) VRX_FAIL(message::kOperandPastEnd);
  operand = image + pc + 1;
  goto* kHandlers[op];

push_bytes: {
  const uint32_t n = operand[0];
  if (n == 4) [[likely]] {
    VRX_PUSH_WORD();
    VRX_NEXT();
  }
  // The value field is four bytes wide whatever the count says, so pc moves by 6 even when fewer
  // bytes are pushed.
  pc += 6;
  // A larger count would copy past the four-byte value into the instructions after it.
  if (n > 4) VRX_FAIL(message::kPushBytesWidth);
  if (sp + static_cast<int32_t>(n) > capacity_) {
    Stop();
    VRX_LEAVE();
  }
  std::memcpy(stack + sp, operand + 1, n);
  // Moves by the exact byte count, so after a push of 1 to 3 bytes the stack pointer is no longer
  // a multiple of 4 until matching bytes are dropped. A count of 0 pushes nothing.
  sp += static_cast<int32_t>(n);
  VRX_NEXT();
}
drop_bytes:
  pc += 2;
  // Here the operand counts bytes, unlike DROP_VALUES, which counts words.
  if (operand[0] > sp) VRX_FAIL(message::kStackUnderflow);
  sp -= operand[0];
  VRX_NEXT();
push_local:
  VRX_PUSH_LOCAL();
  VRX_NEXT();
// Reads through a reference: the slot named by the operand holds the reference word, and the value
// it points to is pushed.
push_deref: {
  pc += 5;
  VRX_SLOT(sp);
  bool isGlobal = false;
  uint32_t target = 0;
  // ResolveReference checks a stack offset against the member, not the local copy, so the current
  // top must be stored first. pc_ can stay stale because neither that method nor Fail reads it.
  stackPointer_ = static_cast<int32_t>(sp);
  if (!ResolveReference(LoadStackWord(stack, slot), &isGlobal, &target)) VRX_LEAVE();
  if (!isGlobal) {
    VRX_PUSH(LoadStackWord(stack, target));
  } else {
    // A global index past the end reads as the integer 0, which is the bare integer tag, and does
    // not stop the thread.
    VRX_PUSH(target < script_->GetGlobalCount() ? script_->GetGlobalValues()[target] : Value::kIntTag);
  }
  VRX_NEXT();
}
// Pushes the slot's offset from the stack's bottom as an integer. Unlike the operand, which is
// relative to the top, this stays right while the stack grows and shrinks above the slot.
push_ref:
  pc += 5;
  VRX_SLOT(sp);
  VRX_PUSH(Value::FromInt(static_cast<int32_t>(slot)).GetWord());
  VRX_NEXT();
pop_local:
  VRX_POP_LOCAL();
  VRX_NEXT();
// Pops the value first, then finds the reference relative to the lowered top. The target must lie
// below that top, so the slot the value was just popped from is not a valid target.
pop_deref: {
  pc += 5;
  VRX_POP(a);
  VRX_SLOT(sp);
  bool isGlobal = false;
  uint32_t target = 0;
  stackPointer_ = static_cast<int32_t>(sp);
  if (!ResolveReference(LoadStackWord(stack, slot), &isGlobal, &target)) VRX_LEAVE();
  if (!isGlobal) {
    StoreStackWord(stack, target, a);
  } else if (target < script_->GetGlobalCount()) {
    // A write to a global index past the end is dropped, the counterpart of such a read giving
    // integer 0.
    script_->GetGlobalValues()[target] = a;
  }
  VRX_NEXT();
}
push_global:
  pc += 5;
  b = ReadU32(operand);
  VRX_PUSH(b < script_->GetGlobalCount() ? script_->GetGlobalValues()[b] : Value::kIntTag);
  VRX_NEXT();
pop_global:
  pc += 5;
  b = ReadU32(operand);
  VRX_POP(a);
  // The value is popped even when the index is out of range, so the stack stays balanced.
  if (b < script_->GetGlobalCount()) script_->GetGlobalValues()[b] = a;
  VRX_NEXT();
push_reg:
  VRX_PUSH_REG();
  VRX_NEXT();
pop_reg:
  VRX_POP_REG();
  VRX_NEXT();
jump:
  pc = ReadU32(operand);
  VRX_JUMPED();
// Enters a function of the same script by index. Nothing is pushed here: RETURN expects the code
// before to have left the function index and, above it, the return pc.
enter: {
  pc += 3;
  const uint32_t f = ReadU16(operand);
  uint32_t codeOffset = 0;
  bool keepCurrent = false;
  if (!script_->GetFunctionEntry(f, &codeOffset, &keepCurrent)) {
    Stop();
    VRX_LEAVE();
  }
  // Some entries ask for the current function to stay as it is; RETURN follows the same rule.
  if (!keepCurrent) SetCurrentFunction(f);
  pc = codeOffset;
  VRX_JUMPED();
}
op_return:
  pc += 1;
  // A return within the script, as Return does it, stays in the loop; a cross-script frame, the
  // end marker and every fault go through Return.
  if (sp >= 8) [[likely]] {
    // The return pc is on top with the function index to restore below it. With sp at 40, the pc
    // is at 36 and the index at 32, and the return leaves sp at 32.
    a = LoadStackWord(stack, sp - 4);
    b = LoadStackWord(stack, sp - 8);
    uint32_t codeOffset = 0;
    bool keepCurrent = false;
    // The two markers are tested before the size check because they are control words, not
    // offsets. The entry lookup only validates the index and yields keepCurrent; its code offset
    // isn't used, as execution goes on at a.
    if (a != kCrossScriptFrame && a != kFrameEndMarker && a <= size &&
        script_->GetFunctionEntry(b, &codeOffset, &keepCurrent)) [[likely]] {
      sp -= 8;
      pc = a;
      if (!keepCurrent) SetCurrentFunction(b);
      VRX_JUMPED();
    }
  }
  // Nothing has been popped yet, so Return starts from the same stack and repeats the decision
  // with full error handling.
  VRX_SYNC();
  Return();
  VRX_AFTER_MEMBER();
jump_if_true:
  VRX_JUMP_IF(true);
  VRX_JUMPED();
jump_if_false:
  VRX_JUMP_IF(false);
  VRX_JUMPED();
#define VRX_DEFINE_BINARY(name, opcode, fast) \
  name:                                       \
  VRX_BINARY(Opcode::opcode, fast);           \
  VRX_NEXT();
  // Expands to one handler for each two-operand opcode. For BIT_AND and BIT_OR the plain word
  // operation is enough, because both words carry the same tag and it comes through unchanged.
  VRX_FOR_BINARY(VRX_DEFINE_BINARY)
#undef VRX_DEFINE_BINARY
neg:
  // Negates modulo 2^30 and puts the tag back: 0x40000005 (5) becomes 0x7FFFFFFB, the word for -5.
  VRX_UNARY(Opcode::NEG, ((0u - a) & Value::kPayloadMask) | Value::kIntTag);
op_not:
  VRX_UNARY(Opcode::NOT, Value::FromBool((a & Value::kPayloadMask) == 0).GetWord());
bit_not:
  // Inverting the word also inverts the tag, so the payload is masked and the tag set again: 5
  // becomes -6.
  VRX_UNARY(Opcode::BIT_NOT, (~a & Value::kPayloadMask) | Value::kIntTag);
call_script: {
  pc += 10;
  VRX_SYNC();
  // operand still points into the calling script's image, which is fine because the texts and the
  // count are read before the call can switch script_.
  CallScriptOpcode(operand);
  VRX_AFTER_MEMBER();
}
replace_call:
  pc += 10;
  VRX_SYNC();
  ReplaceCall(script_->GetText(Value(ReadU32(operand))), script_->GetText(Value(ReadU32(operand + 4))), operand[8]);
  VRX_AFTER_MEMBER();
command:
  pc += 4;
  // Kept in members because a command that waits is executed again by Run, which has no operand
  // bytes to read them from.
  commandGroup_ = operand[0];
  commandIndex_ = operand[1];
  argCount_ = operand[2];
  // The command finds its arguments through stackPointer_, so the top must be stored before it
  // runs.
  VRX_SYNC();
  // SetResult and SetOutArg do nothing unless this is set, so a result can only be stored while a
  // command executes.
  inCommand_ = 1;
  ExecuteCommand(commandGroup_, commandIndex_);
  inCommand_ = 0;
  VRX_AFTER_MEMBER();
// Pushes the frame a later cross-script return will use. It goes on before the arguments, so that
// it lies just below them when the call is made.
push_frame:
  pc += 5;
  VRX_SYNC();
  PushReturnFrame(ReadU32(operand));
  VRX_AFTER_MEMBER();
line:
  pc += 3;
  // Records the number only and leaves the stack as it is.
  currentLine_ = ReadU16(operand);
  VRX_NEXT();
drop_values:
  VRX_DROP_VALUES();
  VRX_NEXT();
debug_print:
  pc += 5;
  VRX_LOG(0, message::kDebugPrint, static_cast<int32_t>(ReadU32(operand)));
  VRX_NEXT();

// The pairs: each the two handlers' bodies, in order.
local_local:
  VRX_PUSH_LOCAL();
  VRX_BETWEEN();
  // This offset counts from the top as the first push left it. With sp at 20, reading slots 12 and
  // then 8 takes operands -8 and -16, because sp is 24 by the second.
  VRX_PUSH_LOCAL();
  VRX_NEXT();
local_word:
  VRX_PUSH_LOCAL();
  VRX_BETWEEN();
  VRX_PUSH_WORD();
  VRX_NEXT();
store_local:
  VRX_POP_LOCAL();
  VRX_BETWEEN();
  VRX_PUSH_LOCAL();
  VRX_NEXT();
store_jump:
  VRX_POP_LOCAL();
  VRX_BETWEEN();
  // VRX_BETWEEN has moved operand to the jump's own bytes, so this is the target and not the
  // local's offset.
  pc = ReadU32(operand);
  VRX_JUMPED();
word_word:
  VRX_PUSH_WORD();
  VRX_BETWEEN();
  VRX_PUSH_WORD();
  VRX_NEXT();
reg_local:
  VRX_PUSH_REG();
  VRX_BETWEEN();
  VRX_POP_LOCAL();
  VRX_NEXT();
// A function's end: the return itself is the RETURN handler's, which counts it.
reg_drop_return:
  // Pairs need no such test, since a count of one left already goes to the careful path; a run of
  // three must also rule out two left.
  VRX_RUN_OF(3);
  VRX_POP_REG();
  VRX_BETWEEN();
  VRX_DROP_VALUES();
  VRX_BETWEEN();
  // The RETURN handler advances pc and reads no operands, so operand need not be perfect for it,
  // only pc, which both steps above have moved to the return opcode.
  goto op_return;
// Two handlers per opcode: a constant pushed as the right operand, and a result stored straight
// into a local. Each half keeps its own checks, so a fault in the first leaves before the second
// starts.
#define VRX_DEFINE_PAIRS(name, opcode, fast) \
  word_##name:                               \
  VRX_PUSH_WORD();                           \
  VRX_BETWEEN();                             \
  VRX_BINARY(Opcode::opcode, fast);          \
  VRX_NEXT();                                \
  name##_store:                              \
  VRX_BINARY(Opcode::opcode, fast);          \
  VRX_BETWEEN();                             \
  VRX_POP_LOCAL();                           \
  VRX_NEXT();
  VRX_FOR_BINARY(VRX_DEFINE_PAIRS)
#undef VRX_DEFINE_PAIRS
#define VRX_DEFINE_COMPARE_JUMPS(name, opcode, fast) \
  name##_if_false:                                   \
  VRX_BINARY(Opcode::opcode, fast);                  \
  VRX_BETWEEN();                                     \
  VRX_JUMP_IF(false);                                \
  VRX_JUMPED();                                      \
  name##_if_true:                                    \
  VRX_BINARY(Opcode::opcode, fast);                  \
  VRX_BETWEEN();                                     \
  VRX_JUMP_IF(true);                                 \
  VRX_JUMPED();
  VRX_FOR_COMPARE(VRX_DEFINE_COMPARE_JUMPS)
#undef VRX_DEFINE_COMPARE_JUMPS
// The runs of three to five. Each instruction still reads and writes the stack as it does alone,
// but a value one of them leaves on top goes on to the next in a register, so that a chain of
// operations waits on no store and load of the stack between them.
#define VRX_COMPARE_LOCALS_JUMP(opcode, fast, whenTrue)                            \
  do {                                                                             \
    VRX_RUN_OF(4);                                                                 \
    VRX_PUSH_LOCAL();                                                              \
    r = LoadStackWord(stack, slot);                                                \
    VRX_BETWEEN();                                                                 \
    VRX_PUSH_LOCAL();                                                              \
    VRX_BETWEEN();                                                                 \
    pc += 1;                                                                       \
    a = r;                                                                         \
    b = LoadStackWord(stack, slot);                                                \
    VRX_OPERATE(opcode, fast);                                                     \
    VRX_BETWEEN();                                                                 \
    pc += 5;                                                                       \
    sp -= 8;                                                                       \
    if (((r >> 30) == 1 ? (r & Value::kPayloadMask) != 0 : IsJumpTrue(Value(r))) == (whenTrue)) { \
      pc = ReadU32(operand);                                                       \
    }                                                                              \
    VRX_JUMPED();                                                                  \
  } while (0)
// The first three of an operator, a constant, an operator and maybe a local store. Only two
// integers take the run: anything else (or too short a stack) leaves it, untouched, to the
// careful path, which runs its first instruction alone; so the second operator knows it has an
// integer before it, and takes its payload straight from the first's result.
#define VRX_ARITHMETIC_WORD(first, firstFast, opcode, fast, count)                 \
  VRX_RUN_OF(count);                                                               \
  if (sp < 8) [[unlikely]] goto careful;                                           \
  a = LoadStackWord(stack, sp - 8);                                                \
  b = LoadStackWord(stack, sp - 4);                                                \
  if (!AreBothIntegers(a, b)) [[unlikely]] goto careful;                           \
  pc += 1;                                                                         \
  r = (firstFast);                                                                 \
  StoreStackWord(stack, sp - 8, r);                                                \
  sp -= 4;                                                                         \
  VRX_BETWEEN();                                                                   \
  VRX_PUSH_WORD();                                                                 \
  b = ReadU32(operand + 1);                                                        \
  VRX_BETWEEN();                                                                   \
  pc += 1;                                                                         \
  a = r;                                                                           \
  VRX_OPERATE(Opcode::opcode, fast);                                               \
  sp -= 4
#define VRX_DEFINE_LOCALS_COMPARE_JUMPS(name, opcode, fast)  \
  locals_##name##_if_false:                                  \
  VRX_COMPARE_LOCALS_JUMP(Opcode::opcode, fast, false);      \
  locals_##name##_if_true:                                   \
  VRX_COMPARE_LOCALS_JUMP(Opcode::opcode, fast, true);
  VRX_FOR_COMPARE(VRX_DEFINE_LOCALS_COMPARE_JUMPS)
#undef VRX_DEFINE_LOCALS_COMPARE_JUMPS
#define VRX_ADD_FAST ((a + b) & Value::kPayloadMask) | Value::kIntTag
#define VRX_SUB_FAST ((a - b) & Value::kPayloadMask) | Value::kIntTag
#define VRX_MUL_FAST ((a * b) & Value::kPayloadMask) | Value::kIntTag
#define VRX_DEFINE_ARITHMETIC_RUNS(name, opcode, fast)                 \
  add_word_##name:                                                     \
  VRX_ARITHMETIC_WORD(ADD, VRX_ADD_FAST, opcode, fast, 3);             \
  VRX_NEXT();                                                          \
  sub_word_##name:                                                     \
  VRX_ARITHMETIC_WORD(SUB, VRX_SUB_FAST, opcode, fast, 3);             \
  VRX_NEXT();                                                          \
  mul_word_##name:                                                     \
  VRX_ARITHMETIC_WORD(MUL, VRX_MUL_FAST, opcode, fast, 3);             \
  VRX_NEXT();                                                          \
  add_word_##name##_store:                                             \
  VRX_ARITHMETIC_WORD(ADD, VRX_ADD_FAST, opcode, fast, 4);             \
  VRX_BETWEEN();                                                       \
  VRX_STORE_RESULT();                                                  \
  VRX_NEXT();                                                          \
  sub_word_##name##_store:                                             \
  VRX_ARITHMETIC_WORD(SUB, VRX_SUB_FAST, opcode, fast, 4);             \
  VRX_BETWEEN();                                                       \
  VRX_STORE_RESULT();                                                  \
  VRX_NEXT();                                                          \
  mul_word_##name##_store:                                             \
  VRX_ARITHMETIC_WORD(MUL, VRX_MUL_FAST, opcode, fast, 4);             \
  VRX_BETWEEN();                                                       \
  VRX_STORE_RESULT();                                                  \
  VRX_NEXT();
  VRX_FOR_BINARY(VRX_DEFINE_ARITHMETIC_RUNS)
#undef VRX_DEFINE_ARITHMETIC_RUNS
#define VRX_LOCAL_WORD_STORE(opcode, fast, count) \
  VRX_RUN_OF(count);                               \
  VRX_PUSH_LOCAL();                                \
  a = LoadStackWord(stack, sp - 4);                \
  VRX_BETWEEN();                                   \
  VRX_PUSH_WORD();                                 \
  b = ReadU32(operand + 1);                        \
  VRX_BETWEEN();                                   \
  pc += 1;                                         \
  VRX_OPERATE(Opcode::opcode, fast);               \
  sp -= 4;                                         \
  VRX_BETWEEN();                                   \
  VRX_STORE_RESULT()
#define VRX_DEFINE_LOCAL_WORD_STORES(name, opcode, fast) \
  local_word_##name##_store:                              \
  VRX_LOCAL_WORD_STORE(opcode, fast, 4);                  \
  VRX_NEXT();                                             \
  local_word_##name##_store_jump:                         \
  VRX_LOCAL_WORD_STORE(opcode, fast, 5);                  \
  VRX_BETWEEN();                                          \
  pc = ReadU32(operand);                                  \
  VRX_JUMPED();
  VRX_FOR_BINARY(VRX_DEFINE_LOCAL_WORD_STORES)
#undef VRX_DEFINE_LOCAL_WORD_STORES
#define VRX_DEFINE_LOCALS_WORDS(name, opcode, fast) \
  locals_word_##name:                                \
  VRX_RUN_OF(4);                                     \
  VRX_PUSH_LOCAL();                                  \
  VRX_BETWEEN();                                     \
  VRX_PUSH_LOCAL();                                  \
  a = LoadStackWord(stack, slot);                    \
  VRX_BETWEEN();                                     \
  VRX_PUSH_WORD();                                   \
  b = ReadU32(operand + 1);                          \
  VRX_BETWEEN();                                     \
  pc += 1;                                           \
  VRX_OPERATE(Opcode::opcode, fast);                 \
  sp -= 4;                                           \
  VRX_NEXT();
  VRX_FOR_BINARY(VRX_DEFINE_LOCALS_WORDS)
#undef VRX_DEFINE_LOCALS_WORDS
#undef VRX_LOCAL_WORD_STORE
#undef VRX_ADD_FAST
#undef VRX_SUB_FAST
#undef VRX_MUL_FAST
#undef VRX_ARITHMETIC_WORD
#undef VRX_COMPARE_LOCALS_JUMP

bad:
  *badOpcode = true;
  ++left;
// Every way out of the interpreter passes here, so the members again match the locals before Run
// or a later resume reads them.
done:
  pc_ = static_cast<uint32_t>(pc);
  stackPointer_ = static_cast<int32_t>(sp);
  // The difference is the number of instructions run: a limit of 100 with 37 left gives 63. Run
  // adds this to steps, so an instruction counted twice or not at all would move the yield point.
  return kCounted ? limit - left : 0;

#undef VRX_FOR_BINARY
#undef VRX_FOR_COMPARE
#undef VRX_LOAD_IMAGE
#undef VRX_SYNC
#undef VRX_AFTER_MEMBER
#undef VRX_NEXT
#undef VRX_JUMPED
#undef VRX_BETWEEN
#undef VRX_RUN_OF
#undef VRX_LEAVE
#undef VRX_FAIL
#undef VRX_PUSH
#undef VRX_POP
#undef VRX_SLOT
#undef VRX_PUSH_LOCAL
#undef VRX_POP_LOCAL
#undef VRX_PUSH_WORD
#undef VRX_JUMP_IF
#undef VRX_DROP_VALUES
#undef VRX_POP_REG
#undef VRX_PUSH_REG
#undef VRX_BINARY
#undef VRX_OPERATE
#undef VRX_STORE_RESULT
#undef VRX_UNARY
}

// Makes the call described by the operands. On success the arguments belong to the called
// function. On failure it drops them and returns through the frame beneath, so the caller goes on
// as if the function had returned at once.
void Thread::CallScriptOpcode(const uint8_t* operand) {
  const char* file = script_->GetText(Value(ReadU32(operand)));
  const char* function = script_->GetText(Value(ReadU32(operand + 4)));
  const uint32_t argc = operand[8];
  // Tells CallFromScript that this is a call within the running thread. Without the flag it would
  // treat the call as a new start and run OnEnd first.
  runState_ |= ThreadState::kInCall;
  if (CallScript(file, function, argc)) return;
  // Needed only after a failed call, because CallFromScript sets the state to plain kRunning when
  // it succeeds.
  runState_ &= ~ThreadState::kInCall;
  if ((runState_ & ThreadState::kRunning) == 0) return;  // the call stopped the thread
  // After this check the subtraction below can't go under the stack's bottom.
  if (static_cast<int64_t>(argc) * 4 > stackPointer_) {
    Fail(message::kStackUnderflow);
    return;
  }
  stackPointer_ -= static_cast<int32_t>(argc * 4);
  Return();
}

// An unknown group, or a command whose flags share no bit with commandMask_, is skipped silently.
// The thread runs on, and register 0 keeps whatever it held.
void Thread::ExecuteCommand(uint32_t group, uint32_t index) {
  if (groups_ == nullptr || group >= groupCount_ || groups_[group] == nullptr) return;
  command::CommandBase* commands = groups_[group];
  if ((commands->GetFlags(index) & commandMask_) != 0) commands->Execute(this, index);
}

// The top word decides the kind of return. The cross-script marker restores script, pc and
// function from a 20-byte frame, the end marker ends the run, and any other word is a pc in the
// same script with a function index below it.
void Thread::Return() {
  uint32_t word = 0;
  if (!Pop(&word)) return;
  pc_ = word;
  if (word == kCrossScriptFrame) {
    // What is left of the frame below the marker: 4 bytes of function index, 4 of pc and 8 of
    // script handle.
    if (stackPointer_ < 16) {
      Fail(message::kStackUnderflow);
      return;
    }
    ScriptHandle handle = 0;
    std::memcpy(&handle, stack_ + stackPointer_ - 8, sizeof(handle));
    // The frame holds a handle and not a pointer, so a caller that can no longer be found shows up
    // as null here and fails the thread.
    Script* caller = Script::FromHandle(handle);
    if (caller == nullptr) {
      Fail(message::kBadReturnFrame);
      return;
    }
    script_ = caller;
    pc_ = LoadWord(stackPointer_ - 12);
    const uint32_t f = LoadWord(stackPointer_ - 16);
    stackPointer_ -= 16;
    // The index belongs to the caller, so it is checked against the caller's function count and
    // not that of the script being left.
    if (f >= caller->GetFunctionCount()) {
      Stop();
      return;
    }
    SetCurrentFunction(f);
    return;
  }
  if (word == kFrameEndMarker) {
    // The normal end of a run. Run sees the cleared state and calls OnEnd.
    runState_ = 0;
    return;
  }
  uint32_t f = 0;
  // A pc equal to the image size is accepted: Run then finds pc_ at the end and finishes the
  // thread.
  if (word > script_->GetImageSize()) {
    Stop();
    return;
  }
  if (!Pop(&f)) return;
  uint32_t codeOffset = 0;
  bool keepCurrent = false;
  if (!script_->GetFunctionEntry(f, &codeOffset, &keepCurrent)) {
    Stop();
    return;
  }
  if (!keepCurrent) SetCurrentFunction(f);
}

// Stores function index, return pc, script handle and marker upwards from the top. With the stack
// pointer at 100 they go to 100, 104, 108 and 116, leaving it at 120. Return pops the marker and
// reads the rest at -8, -12 and -16 from 116, so the two must change together.
void Thread::PushReturnFrame(uint32_t returnPc) {
  constexpr int32_t kFrameSize = 20;
  // Checks for the whole frame at once, so a partly written frame is never left on the stack.
  if (stackPointer_ + kFrameSize > capacity_) {
    Stop();
    return;
  }
  const ScriptHandle handle = script_ != nullptr ? script_->GetHandle() : 0;
  StoreWord(stackPointer_, currentFunction_);
  StoreWord(stackPointer_ + 4, returnPc);
  // The handle takes two slots and may start at an address that is only 4-byte aligned, hence the
  // copy.
  std::memcpy(stack_ + stackPointer_ + 8, &handle, sizeof(handle));
  StoreWord(stackPointer_ + 16, kCrossScriptFrame);
  stackPointer_ += kFrameSize;
}

// Pushes exactly paramCount words, the last parameter deepest and the first on top. With 4
// parameters, 2 defaults and 1 argument it pushes default 1, default 0, a 0 for the second
// parameter, then args[0]. Callers check the room beforehand.
void Thread::PushParameters(const Script& script, const FunctionInfo& function, const uint32_t* args,
                            uint32_t given) {
  const int32_t params = function.paramCount;
  const int32_t defaults = function.defaultCount;
  // Capping at 255 before the cast keeps a huge count from turning negative. Arguments beyond the
  // parameter count are ignored.
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(std::min<uint32_t>(given, 255)), params);
  // Defaults fill the trailing parameters, the deepest first.
  const int32_t fromDefaults = std::min(params - n, defaults);
  // Only as many defaults as there are gaps are used, taken from the end: 3 arguments for 4
  // parameters with 2 defaults push just default 1.
  for (int32_t j = defaults - 1; j >= defaults - fromDefaults; --j) Push(script.GetDefault(function, j));
  if (n < params - defaults) {
    VRX_LOG(3, message::kTooFewArguments, script.GetName(), script.GetText(Value(function.name)));
    // Parameters with neither an argument nor a default get a zero word, which keeps the later
    // offsets right.
    for (int32_t i = n; i < params - defaults; ++i) Push(0);
  }
  for (int32_t i = n - 1; i >= 0; --i) Push(args[i]);
}

// Starts a function on an empty stack and runs it at once. True means it was started: by then it
// may have ended, failed or be waiting. args[0] is the first parameter.
bool Thread::Call(Script* script, uint32_t index, const uint32_t* args, uint32_t count) {
  FunctionInfo function;
  if (script == nullptr || !script->GetFunction(index, &function)) {
    VRX_LOG(3, message::kBadFunctionIndex, static_cast<int32_t>(index));
    return false;
  }
  const char* name = script->GetText(Value(function.name));
  if (script->HasOutParameter(function)) {
    VRX_LOG(3, message::kOutParameter, name);
    return false;
  }
  // The end marker and every parameter.
  if (4 + 4 * int32_t{function.paramCount} > capacity_) {
    VRX_LOG(3, message::kNoStackForCall, script->GetName(), name);
    return false;
  }
  // The earlier run is ended, with its OnEnd, before its script, pc and stack are overwritten. A
  // refused call returns before this point and leaves that run untouched.
  if ((runState_ & ThreadState::kRunning) != 0) {
    runState_ = 0;
    OnEnd();
  }
  script_ = script;
  pc_ = 0;
  stackPointer_ = 0;
  // Lies below the parameters, so the function's last return finds it and ends the run.
  Push(kFrameEndMarker);
  // A null args counts as no arguments, so the parameters take their defaults or 0.
  PushParameters(*script, function, args, args != nullptr ? count : 0);
  pc_ = function.codeOffset;
  SetCurrentFunction(index);
  runState_ = ThreadState::kRunning;
  // Runs with a time step of 0, since no time has passed for the new function yet.
  Run(0.0f);
  return true;
}

bool Thread::CallByName(Script* script, const char* name, const uint32_t* args, uint32_t count) {
  const uint32_t index = script != nullptr ? script->FindFunctionIndex(name) : kNoFunction;
  if (index == kNoFunction) {
    VRX_LOG(3, message::kFunctionNotFound, script != nullptr ? script->GetName() : "", name != nullptr ? name : "");
    return false;
  }
  return Call(script, index, args, count);
}

// Points the thread at another function whose arguments are already on the stack, and leaves
// running it to the caller. Script, pc and function change only after the checks have passed.
bool Thread::CallFromScript(Script* script, const char* name, uint32_t argc) {
  const uint32_t index = script != nullptr ? script->FindFunctionIndex(name) : kNoFunction;
  FunctionInfo function;
  if (index == kNoFunction || !script->GetFunction(index, &function)) {
    VRX_LOG(3, message::kFunctionNotFound, script != nullptr ? script->GetName() : "", name != nullptr ? name : "");
    return false;
  }
  const char* functionName = script->GetText(Value(function.name));
  if (script->HasOutParameter(function)) {
    VRX_LOG(3, message::kOutParameter, functionName);
    return false;
  }
  // With a matching count the arguments are already where the function expects them and stay
  // untouched; otherwise they are taken off and laid out anew with defaults.
  if (argc != function.paramCount) {
    if (int64_t{argc} * 4 > stackPointer_) {
      Fail(message::kStackUnderflow);
      return false;
    }
    const int32_t below = stackPointer_ - static_cast<int32_t>(argc * 4);
    // Tests the room before anything moves. With the stack pointer at 100, 1 argument and 3
    // parameters, the rebuilt stack starts at 96 and needs 108 bytes.
    if (below + 4 * int32_t{function.paramCount} > capacity_) {
      VRX_LOG(3, message::kNoStackForCall, script->GetName(), functionName);
      Stop();
      return false;
    }
    uint32_t kept[kMaxKeptArguments];
    const uint32_t keptCount = std::min(argc, kMaxKeptArguments);
    // The copy is needed because PushParameters writes over the same slots. kept[0] is the top
    // word, the first argument, which is the order PushParameters expects.
    for (uint32_t i = 0; i < keptCount; ++i) kept[i] = LoadWord(stackPointer_ - 4 * int32_t(i + 1));
    stackPointer_ = below;
    if (argc > function.paramCount) VRX_LOG(3, message::kTooManyArguments, script->GetName(), functionName);
    PushParameters(*script, function, kept, keptCount);
  }
  // A running thread without kInCall is being given a new start and not a nested call, so its old
  // run is closed first.
  if ((runState_ & ThreadState::kRunning) != 0 && (runState_ & ThreadState::kInCall) == 0) {
    runState_ = 0;
    OnEnd();
  }
  script_ = script;
  pc_ = function.codeOffset;
  SetCurrentFunction(index);
  // Assigning and not adding the flag also clears kInCall, a pending command wait and a
  // suspension.
  runState_ = ThreadState::kRunning;
  return true;
}

// Gives the whole stack to the new function: the frames of all callers are discarded, so its
// return ends the thread and doesn't go back to them.
void Thread::ReplaceCall(const char* file, const char* function, uint32_t argc) {
  if (int64_t{argc} * 4 > stackPointer_) {
    Fail(message::kStackUnderflow);
    return;
  }
  uint32_t kept[kMaxKeptArguments];
  const uint32_t keptCount = std::min(argc, kMaxKeptArguments);
  // Saved before the stack is reset, as the end marker and the pushes below overwrite it from the
  // bottom up.
  for (uint32_t i = 0; i < keptCount; ++i) kept[i] = LoadWord(stackPointer_ - 4 * int32_t(i + 1));
  stackPointer_ = 0;
  if (capacity_ >= 4) Push(kFrameEndMarker);
  // Pushing in reverse puts kept[0] on top again, the same order the arguments had before.
  for (uint32_t i = keptCount; i > 0; --i) Push(kept[i - 1]);
  if ((runState_ & ThreadState::kRunning) == 0) return;  // the values did not fit
  // Without kInCall, CallFromScript ends the replaced run with OnEnd before starting the new
  // function.
  runState_ &= ~ThreadState::kInCall;
  if (CallScript(file, function, keptCount)) return;
  if ((runState_ & ThreadState::kRunning) == 0) return;
  // The call failed with only the marker below the arguments, so once they are dropped Return
  // finds the marker and the thread ends.
  stackPointer_ -= static_cast<int32_t>(keptCount * 4);
  Return();
}

// Arguments count from 1 at the top of the stack: with the stack pointer at 40, argument 1 is at
// 36 and argument 2 at 32. A k of 0, one above argCount_ or one below the stack's bottom gives an
// empty Value.
Value Thread::GetArg(uint32_t k) const {
  if (k == 0 || k > argCount_) return Value();
  const int64_t offset = int64_t{stackPointer_} - 4 * int64_t{k};
  return offset >= 0 ? Value(LoadWord(offset)) : Value();
}

// The fallback stands in for an argument that was not passed. One that is present but of another
// type goes through AsInt and doesn't give the fallback.
int32_t Thread::GetArgInt(uint32_t k, int32_t fallback) const {
  return k == 0 || k > argCount_ ? fallback : GetArg(k).AsInt();
}

float Thread::GetArgFloat(uint32_t k, float fallback) const {
  return k == 0 || k > argCount_ ? fallback : GetArg(k).AsFloat();
}

const char* Thread::GetArgString(uint32_t k, const char* fallback) const {
  if (k == 0 || k > argCount_) return fallback;
  // The text is looked up in the script, so without one the answer is an empty string even when
  // the argument exists.
  return script_ != nullptr ? script_->GetText(GetArg(k)) : "";
}

void Thread::SetResult(Value value) {
  if (inCommand_ != 0) registers_[0] = value.GetWord();
}

// Writes through a reference the script passed as an argument. k counts from 0 here and from 1 in
// GetArg, hence the + 1. An argument that isn't an integer can't be a reference and is ignored.
void Thread::SetOutArg(uint32_t k, Value value) {
  if (inCommand_ == 0 || k >= argCount_) return;
  const Value reference = GetArg(k + 1);
  if (!reference.IsInt()) return;
  const int32_t r = reference.GetInt();
  if ((static_cast<uint32_t>(r) & kGlobalReferenceBits) != 0) {
    const uint32_t index = static_cast<uint32_t>(r) & ~kGlobalReferenceBits;
    // An index past the globals is ignored, as POP_GLOBAL does.
    if (script_ != nullptr && index < script_->GetGlobalCount()) script_->GetGlobalValues()[index] = value.GetWord();
    return;
  }
  // Stricter than ResolveReference: a stack target must also be a multiple of 4, or the thread
  // fails.
  if (r < 0 || r % 4 != 0) {
    Fail(message::kBadOutArgument);
    return;
  }
  // A target at or above the top is ignored without failing the thread.
  if (r <= stackPointer_ - 4) StoreWord(r, value.GetWord());
}

void Thread::ScriptError(const char* format, ...) {
  // Formatted wider than kept, so that the cut below falls between whole characters.
  char text[kScriptErrorBytes * 4];
  va_list args;
  va_start(args, format);
  FormatTextV(text, sizeof(text), format != nullptr ? format : "", args);
  va_end(args);
  // Keeps at most kScriptErrorBytes - 1 bytes, which leaves room for the terminator written below.
  const std::size_t length = GetUTF8PrefixLength(text, kScriptErrorBytes - 1);
  std::memcpy(lastScriptError_, text, length);
  lastScriptError_[length] = '\0';
  // Tells a new error apart from an old one, even when the text is the same.
  ++scriptErrorCount_;
}

// Appends by tag: integers in decimal, floats with six decimals (1.5 becomes 1.500000), and
// strings as the script's text for them. A value without a type adds nothing.
void Thread::AppendValueText(Value value, StaticString<4096>& text) {
  char number[64];
  switch (value.GetTag()) {
    case Value::Tag::kInt:
      FormatText(number, sizeof(number), "%d", value.GetInt());
      text.Append(number);
      break;
    case Value::Tag::kFloat:
      FormatText(number, sizeof(number), "%f", static_cast<double>(value.GetFloat()));
      text.Append(number);
      break;
    case Value::Tag::kString:
      text.Append(script_ != nullptr ? script_->GetText(value) : "");
      break;
    case Value::Tag::kNone:
      break;
  }
}

}  // namespace vrx::script
