#include "core/script/script_thread.h"

#include <algorithm>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/script/script_command.h"
#include "core/script/script_messages.h"
#include "core/script/script_opcode.h"
#include "core/vrx_memory.h"

namespace vrx::script {
namespace {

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

bool AreBothIntegers(uint32_t a, uint32_t b) { return ((a ^ Value::kIntTag) | (b ^ Value::kIntTag)) >> 30 == 0; }

// MOD of two integers, as BinaryOperation gives it: 0 for a divisor of 0 or -1.
uint32_t IntegerModulo(uint32_t a, uint32_t b) {
  const int32_t y = Value(b).GetInt();
  if (y == 0 || y == -1) return Value::FromInt(0).GetWord();
  return Value::FromInt(Value(a).GetInt() % y).GetWord();
}

}  // namespace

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
  ownsStack_ = 1;
}

Thread::~Thread() {
  if (ownsStack_ != 0) FreeMemory(stack_);
  stack_ = nullptr;
  name_ = "";
}

uint32_t Thread::LoadWord(int64_t offset) const {
  uint32_t word;
  std::memcpy(&word, stack_ + offset, sizeof(word));
  return word;
}

void Thread::StoreWord(int64_t offset, uint32_t word) { std::memcpy(stack_ + offset, &word, sizeof(word)); }

uint32_t Thread::GetStackWord(int32_t offset) const {
  return offset >= 0 && offset <= capacity_ - 4 ? LoadWord(offset) : 0;
}

bool Thread::Push(uint32_t word) {
  if (stackPointer_ + 4 > capacity_) {
    Stop();
    return false;
  }
  StoreWord(stackPointer_, word);
  stackPointer_ += 4;
  return true;
}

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
  if (offset >= 0 && offset <= int64_t{capacity_} - 4) return true;
  Fail(message::kStackAccessOutside);
  return false;
}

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

void Thread::Fail(const char* format) {
  VRX_LOG(3, format, script_ != nullptr ? script_->GetName() : "", GetCurrentFunctionName());
  runState_ = 0;
}

void Thread::SetCurrentFunction(uint32_t index) {
  currentFunction_ = index;
  currentFunctionScript_ = script_;
}

const char* Thread::GetCurrentFunctionName() const {
  return currentFunctionScript_ != nullptr ? currentFunctionScript_->GetFunctionName(currentFunction_) : "";
}

void Thread::Run(float timeStep) {
  if ((runState_ & ThreadState::kRunning) == 0) return;
  timeStep_ = timeStep;
  // The one count the loop checks: the nearer of the yield limit and the runaway budget.
  uint64_t checkAt = UINT64_MAX;
  if (instructionLimit_ != 0) checkAt = instructionLimit_;
  if (instructionBudget_ != 0) checkAt = std::min<uint64_t>(checkAt, instructionBudget_);
  uint64_t steps = 0;
  for (;;) {
    if (script_ == nullptr || pc_ >= script_->GetImageSize()) {
      runState_ = 0;
      OnEnd();
      return;
    }
    if ((runState_ & ThreadState::kSuspended) != 0) return;
    if ((runState_ & ThreadState::kCommandWait) != 0) {
      inCommand_ = 1;
      ExecuteCommand(commandGroup_, commandIndex_);
      inCommand_ = 0;
      ++steps;
    } else {
      bool badOpcode = false;
      steps += Interpret(checkAt - steps, &badOpcode);
      if (badOpcode) {
        runState_ = 0;  // an opcode above the last ends the thread without OnEnd
        return;
      }
    }
    if ((runState_ & ThreadState::kCommandWait) != 0) return;
    if (runState_ == 0) {
      OnEnd();
      return;
    }
    if (steps == checkAt) [[unlikely]] {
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
// only the last few bytes pay for the operand check. Dispatch goes through a table of label
// addresses, one indirect jump per opcode handler, which the branch predictor learns per site.
uint64_t Thread::Interpret(uint64_t limit, bool* badOpcode) {
  static constexpr int64_t kLongestInstruction = 10;  // CALL_SCRIPT and REPLACE_CALL
  // Every byte value has an entry, those above the last opcode the refusal, so that dispatch
  // needs no range check.
  static const void* const kHandlers[256] = {
      &&push_bytes, &&drop_bytes, &&push_local, &&push_deref, &&push_ref, &&pop_local, &&pop_deref,
      &&push_global, &&pop_global, &&push_reg, &&pop_reg, &&jump, &&enter, &&op_return,
      &&jump_if_true, &&jump_if_false, &&add, &&sub, &&mul, &&div, &&mod, &&eq, &&ne, &&gt, &&ge,
      &&lt, &&le, &&bit_and, &&bit_or, &&logical_and, &&logical_or, &&neg, &&op_not, &&bit_not,
      &&call_script, &&replace_call, &&command, &&push_frame, &&line, &&drop_values, &&debug_print,
#define VRX_BAD8 &&bad, &&bad, &&bad, &&bad, &&bad, &&bad, &&bad, &&bad,
#define VRX_BAD64 VRX_BAD8 VRX_BAD8 VRX_BAD8 VRX_BAD8 VRX_BAD8 VRX_BAD8 VRX_BAD8 VRX_BAD8
      VRX_BAD64 VRX_BAD64 VRX_BAD64 VRX_BAD8 VRX_BAD8
      &&bad, &&bad, &&bad, &&bad, &&bad, &&bad, &&bad,
  };
#undef VRX_BAD64
#undef VRX_BAD8
  static_assert(kOpcodeCount == 41, "one handler per opcode, then the refusal");
  const uint32_t entryState = runState_;
  uint8_t* const stack = stack_;
  const int32_t capacity = capacity_;
  const int64_t slotEnd = int64_t{capacity} - 4;
  const uint8_t* image = nullptr;
  uint32_t size = 0;
  int64_t fastEnd = 0;
  int64_t pc = pc_;
  int32_t sp = stackPointer_;
  uint64_t left = limit;
  uint32_t op = 0;
  uint32_t a = 0;
  uint32_t b = 0;
  const uint8_t* operand = nullptr;
  int64_t slot = 0;

// Reads the current script's image again, after anything that may have changed the script.
#define VRX_LOAD_IMAGE()                      \
  do {                                        \
    image = script_->GetImage();              \
    size = script_->GetImageSize();           \
    fastEnd = int64_t{size} - kLongestInstruction; \
  } while (0)
// Writes pc and the stack pointer back for a member that reads them, and reads them after it.
#define VRX_SYNC()                              \
  do {                                          \
    pc_ = static_cast<uint32_t>(pc);            \
    stackPointer_ = sp;                         \
  } while (0)
// After a member that may have returned, called, waited, suspended, stopped, started another
// function or rebound the script: on in the same run only when none of that changed the state.
#define VRX_AFTER_MEMBER()                                                  \
  do {                                                                      \
    pc = pc_;                                                               \
    sp = stackPointer_;                                                     \
    if (runState_ != entryState || script_ == nullptr) VRX_LEAVE();         \
    VRX_LOAD_IMAGE();                                                       \
    VRX_NEXT();                                                             \
  } while (0)
// After an instruction: the next one, or back to Run's loop when the count is spent. The two
// rare cases share one branch, which the hot path takes once per instruction.
#define VRX_NEXT()                                                 \
  do {                                                             \
    if ((--left == 0) | (pc > fastEnd)) [[unlikely]] {             \
      if (left == 0) goto done;                                    \
      goto careful;                                                \
    }                                                              \
    op = image[pc];                                                \
    operand = image + pc + 1;                                      \
    goto* kHandlers[op];                                           \
  } while (0)
// After an instruction that stopped the thread or changed what Run's loop checks.
#define VRX_LEAVE() \
  do {              \
    --left;         \
    goto done;      \
  } while (0)
#define VRX_FAIL(text) \
  do {                 \
    Fail(text);        \
    VRX_LEAVE();       \
  } while (0)
#define VRX_PUSH(word)                       \
  do {                                       \
    if (sp > capacity - 4) [[unlikely]] {    \
      Stop();                                \
      VRX_LEAVE();                           \
    }                                        \
    StoreStackWord(stack, sp, (word));       \
    sp += 4;                                 \
  } while (0)
#define VRX_POP(out)                                       \
  do {                                                     \
    if (sp < 4) [[unlikely]] VRX_FAIL(message::kStackUnderflow); \
    sp -= 4;                                               \
    (out) = LoadStackWord(stack, sp);                      \
  } while (0)
#define VRX_SLOT(base)                                                     \
  do {                                                                     \
    slot = int64_t{base} + static_cast<int32_t>(ReadU32(operand));         \
    if (slot < 0 || slot > slotEnd) [[unlikely]] VRX_FAIL(message::kStackAccessOutside); \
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
    VRX_NEXT();                                                                        \
  } while (0)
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
  ++left;  // the first pass through VRX_NEXT counts no instruction
  VRX_NEXT();

careful:
  // Within the last bytes of the image: the operands may not fit.
  if (pc >= size) {
    ++left;  // no instruction ran; Run's loop ends the thread
    VRX_LEAVE();
  }
  op = image[pc];
  if (op >= kOpcodeCount) goto bad;
  if (pc + 1 + kOperandWidth[op] > size) VRX_FAIL(message::kOperandPastEnd);
  operand = image + pc + 1;
  goto* kHandlers[op];

push_bytes: {
  pc += 6;
  const uint32_t n = operand[0];
  if (n == 4) [[likely]] {
    VRX_PUSH(ReadU32(operand + 1));
    VRX_NEXT();
  }
  if (n > 4) VRX_FAIL(message::kPushBytesWidth);
  if (sp + static_cast<int32_t>(n) > capacity) {
    Stop();
    VRX_LEAVE();
  }
  std::memcpy(stack + sp, operand + 1, n);
  sp += static_cast<int32_t>(n);
  VRX_NEXT();
}
drop_bytes:
  pc += 2;
  if (operand[0] > sp) VRX_FAIL(message::kStackUnderflow);
  sp -= operand[0];
  VRX_NEXT();
push_local:
  pc += 5;
  VRX_SLOT(sp);
  VRX_PUSH(LoadStackWord(stack, slot));
  VRX_NEXT();
push_deref: {
  pc += 5;
  VRX_SLOT(sp);
  bool isGlobal = false;
  uint32_t target = 0;
  stackPointer_ = sp;
  if (!ResolveReference(LoadStackWord(stack, slot), &isGlobal, &target)) VRX_LEAVE();
  if (!isGlobal) {
    VRX_PUSH(LoadStackWord(stack, target));
  } else {
    VRX_PUSH(target < script_->GetGlobalCount() ? script_->GetGlobalValues()[target] : Value::kIntTag);
  }
  VRX_NEXT();
}
push_ref:
  pc += 5;
  VRX_SLOT(sp);
  VRX_PUSH(Value::FromInt(static_cast<int32_t>(slot)).GetWord());
  VRX_NEXT();
pop_local:
  pc += 5;
  VRX_POP(a);
  VRX_SLOT(sp);
  StoreStackWord(stack, slot, a);
  VRX_NEXT();
pop_deref: {
  pc += 5;
  VRX_POP(a);
  VRX_SLOT(sp);
  bool isGlobal = false;
  uint32_t target = 0;
  stackPointer_ = sp;
  if (!ResolveReference(LoadStackWord(stack, slot), &isGlobal, &target)) VRX_LEAVE();
  if (!isGlobal) {
    StoreStackWord(stack, target, a);
  } else if (target < script_->GetGlobalCount()) {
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
  if (b < script_->GetGlobalCount()) script_->GetGlobalValues()[b] = a;
  VRX_NEXT();
push_reg:
  pc += 2;
  if (operand[0] >= kRegisterCount) {
    Stop();
    VRX_LEAVE();
  }
  VRX_PUSH(registers_[operand[0]]);
  VRX_NEXT();
pop_reg:
  pc += 2;
  if (operand[0] >= kRegisterCount) {
    Stop();
    VRX_LEAVE();
  }
  VRX_POP(a);
  registers_[operand[0]] = a;
  VRX_NEXT();
jump:
  pc = ReadU32(operand);
  VRX_NEXT();
enter: {
  pc += 3;
  const uint32_t f = ReadU16(operand);
  FunctionInfo function;
  if (!script_->GetFunction(f, &function)) {
    Stop();
    VRX_LEAVE();
  }
  if (function.keepCurrent == 0) SetCurrentFunction(f);
  pc = function.codeOffset;
  VRX_NEXT();
}
op_return:
  pc += 1;
  VRX_SYNC();
  Return();
  VRX_AFTER_MEMBER();
jump_if_true:
  pc += 5;
  VRX_POP(a);
  if ((a >> 30) == 1 ? (a & Value::kPayloadMask) != 0 : IsJumpTrue(Value(a))) pc = ReadU32(operand);
  VRX_NEXT();
jump_if_false:
  pc += 5;
  VRX_POP(a);
  if (!((a >> 30) == 1 ? (a & Value::kPayloadMask) != 0 : IsJumpTrue(Value(a)))) pc = ReadU32(operand);
  VRX_NEXT();
// The payloads are the integers modulo 2^30, so sums, differences and products of the words wrap
// exactly as the integers do.
add:
  VRX_BINARY(Opcode::ADD, ((a + b) & Value::kPayloadMask) | Value::kIntTag);
sub:
  VRX_BINARY(Opcode::SUB, ((a - b) & Value::kPayloadMask) | Value::kIntTag);
mul:
  VRX_BINARY(Opcode::MUL, ((a * b) & Value::kPayloadMask) | Value::kIntTag);
div:
  VRX_BINARY(Opcode::DIV, BinaryOperation(Opcode::DIV, Value(a), Value(b), script_).GetWord());
mod:
  VRX_BINARY(Opcode::MOD, IntegerModulo(a, b));
eq:
  VRX_BINARY(Opcode::EQ, Value::FromBool(a == b).GetWord());
ne:
  VRX_BINARY(Opcode::NE, Value::FromBool(a != b).GetWord());
gt:
  VRX_BINARY(Opcode::GT, Value::FromBool(Value(a).GetInt() > Value(b).GetInt()).GetWord());
ge:
  VRX_BINARY(Opcode::GE, Value::FromBool(Value(a).GetInt() >= Value(b).GetInt()).GetWord());
lt:
  VRX_BINARY(Opcode::LT, Value::FromBool(Value(a).GetInt() < Value(b).GetInt()).GetWord());
le:
  VRX_BINARY(Opcode::LE, Value::FromBool(Value(a).GetInt() <= Value(b).GetInt()).GetWord());
bit_and:
  VRX_BINARY(Opcode::BIT_AND, a & b);
bit_or:
  VRX_BINARY(Opcode::BIT_OR, a | b);
logical_and:
  VRX_BINARY(Opcode::LOGICAL_AND,
             Value::FromBool((a & Value::kPayloadMask) != 0 && (b & Value::kPayloadMask) != 0).GetWord());
logical_or:
  VRX_BINARY(Opcode::LOGICAL_OR,
             Value::FromBool((a & Value::kPayloadMask) != 0 || (b & Value::kPayloadMask) != 0).GetWord());
neg:
  VRX_UNARY(Opcode::NEG, ((0u - a) & Value::kPayloadMask) | Value::kIntTag);
op_not:
  VRX_UNARY(Opcode::NOT, Value::FromBool((a & Value::kPayloadMask) == 0).GetWord());
bit_not:
  VRX_UNARY(Opcode::BIT_NOT, (~a & Value::kPayloadMask) | Value::kIntTag);
call_script: {
  pc += 10;
  VRX_SYNC();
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
  commandGroup_ = operand[0];
  commandIndex_ = operand[1];
  argCount_ = operand[2];
  VRX_SYNC();
  inCommand_ = 1;
  ExecuteCommand(commandGroup_, commandIndex_);
  inCommand_ = 0;
  VRX_AFTER_MEMBER();
push_frame:
  pc += 5;
  VRX_SYNC();
  PushReturnFrame(ReadU32(operand));
  VRX_AFTER_MEMBER();
line:
  pc += 3;
  currentLine_ = ReadU16(operand);
  VRX_NEXT();
drop_values:
  pc += 2;
  if (int32_t{operand[0]} * 4 > sp) VRX_FAIL(message::kStackUnderflow);
  sp -= int32_t{operand[0]} * 4;
  VRX_NEXT();
debug_print:
  pc += 5;
  VRX_LOG(0, message::kDebugPrint, static_cast<int32_t>(ReadU32(operand)));
  VRX_NEXT();

bad:
  *badOpcode = true;
  ++left;
done:
  pc_ = static_cast<uint32_t>(pc);
  stackPointer_ = sp;
  return limit - left;

#undef VRX_LOAD_IMAGE
#undef VRX_SYNC
#undef VRX_AFTER_MEMBER
#undef VRX_NEXT
#undef VRX_LEAVE
#undef VRX_FAIL
#undef VRX_PUSH
#undef VRX_POP
#undef VRX_SLOT
#undef VRX_BINARY
#undef VRX_UNARY
}

void Thread::CallScriptOpcode(const uint8_t* operand) {
  const char* file = script_->GetText(Value(ReadU32(operand)));
  const char* function = script_->GetText(Value(ReadU32(operand + 4)));
  const uint32_t argc = operand[8];
  runState_ |= ThreadState::kInCall;
  if (CallScript(file, function, argc)) return;
  runState_ &= ~ThreadState::kInCall;
  if ((runState_ & ThreadState::kRunning) == 0) return;  // the call stopped the thread
  if (static_cast<int64_t>(argc) * 4 > stackPointer_) {
    Fail(message::kStackUnderflow);
    return;
  }
  stackPointer_ -= static_cast<int32_t>(argc * 4);
  Return();
}

void Thread::ExecuteCommand(uint32_t group, uint32_t index) {
  if (groups_ == nullptr || group >= groupCount_ || groups_[group] == nullptr) return;
  command::CommandBase* commands = groups_[group];
  if ((commands->GetFlags(index) & commandMask_) != 0) commands->Execute(this, index);
}

void Thread::Return() {
  uint32_t word = 0;
  if (!Pop(&word)) return;
  pc_ = word;
  if (word == kCrossScriptFrame) {
    if (stackPointer_ < 16) {
      Fail(message::kStackUnderflow);
      return;
    }
    ScriptHandle handle = 0;
    std::memcpy(&handle, stack_ + stackPointer_ - 8, sizeof(handle));
    Script* caller = Script::FromHandle(handle);
    if (caller == nullptr) {
      Fail(message::kBadReturnFrame);
      return;
    }
    script_ = caller;
    pc_ = LoadWord(stackPointer_ - 12);
    const uint32_t f = LoadWord(stackPointer_ - 16);
    stackPointer_ -= 16;
    if (f >= caller->GetFunctionCount()) {
      Stop();
      return;
    }
    SetCurrentFunction(f);
    return;
  }
  if (word == kFrameEndMarker) {
    runState_ = 0;
    return;
  }
  uint32_t f = 0;
  if (word > script_->GetImageSize()) {
    Stop();
    return;
  }
  if (!Pop(&f)) return;
  FunctionInfo function;
  if (!script_->GetFunction(f, &function)) {
    Stop();
    return;
  }
  if (function.keepCurrent == 0) SetCurrentFunction(f);
}

void Thread::PushReturnFrame(uint32_t returnPc) {
  constexpr int32_t kFrameSize = 20;
  if (stackPointer_ + kFrameSize > capacity_) {
    Stop();
    return;
  }
  const ScriptHandle handle = script_ != nullptr ? script_->GetHandle() : 0;
  StoreWord(stackPointer_, currentFunction_);
  StoreWord(stackPointer_ + 4, returnPc);
  std::memcpy(stack_ + stackPointer_ + 8, &handle, sizeof(handle));
  StoreWord(stackPointer_ + 16, kCrossScriptFrame);
  stackPointer_ += kFrameSize;
}

void Thread::PushParameters(const Script& script, const FunctionInfo& function, const uint32_t* args,
                            uint32_t given) {
  const int32_t params = function.paramCount;
  const int32_t defaults = function.defaultCount;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(std::min<uint32_t>(given, 255)), params);
  // Defaults fill the trailing parameters, the deepest first.
  const int32_t fromDefaults = std::min(params - n, defaults);
  for (int32_t j = defaults - 1; j >= defaults - fromDefaults; --j) Push(script.GetDefault(function, j));
  if (n < params - defaults) {
    VRX_LOG(3, message::kTooFewArguments, script.GetName(), script.GetText(Value(function.name)));
    for (int32_t i = n; i < params - defaults; ++i) Push(0);
  }
  for (int32_t i = n - 1; i >= 0; --i) Push(args[i]);
}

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
  if ((runState_ & ThreadState::kRunning) != 0) {
    runState_ = 0;
    OnEnd();
  }
  script_ = script;
  pc_ = 0;
  stackPointer_ = 0;
  Push(kFrameEndMarker);
  PushParameters(*script, function, args, args != nullptr ? count : 0);
  pc_ = function.codeOffset;
  SetCurrentFunction(index);
  runState_ = ThreadState::kRunning;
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
  if (argc != function.paramCount) {
    if (int64_t{argc} * 4 > stackPointer_) {
      Fail(message::kStackUnderflow);
      return false;
    }
    const int32_t below = stackPointer_ - static_cast<int32_t>(argc * 4);
    if (below + 4 * int32_t{function.paramCount} > capacity_) {
      VRX_LOG(3, message::kNoStackForCall, script->GetName(), functionName);
      Stop();
      return false;
    }
    uint32_t kept[kMaxKeptArguments];
    const uint32_t keptCount = std::min(argc, kMaxKeptArguments);
    for (uint32_t i = 0; i < keptCount; ++i) kept[i] = LoadWord(stackPointer_ - 4 * int32_t(i + 1));
    stackPointer_ = below;
    if (argc > function.paramCount) VRX_LOG(3, message::kTooManyArguments, script->GetName(), functionName);
    PushParameters(*script, function, kept, keptCount);
  }
  if ((runState_ & ThreadState::kRunning) != 0 && (runState_ & ThreadState::kInCall) == 0) {
    runState_ = 0;
    OnEnd();
  }
  script_ = script;
  pc_ = function.codeOffset;
  SetCurrentFunction(index);
  runState_ = ThreadState::kRunning;
  return true;
}

void Thread::ReplaceCall(const char* file, const char* function, uint32_t argc) {
  if (int64_t{argc} * 4 > stackPointer_) {
    Fail(message::kStackUnderflow);
    return;
  }
  uint32_t kept[kMaxKeptArguments];
  const uint32_t keptCount = std::min(argc, kMaxKeptArguments);
  for (uint32_t i = 0; i < keptCount; ++i) kept[i] = LoadWord(stackPointer_ - 4 * int32_t(i + 1));
  stackPointer_ = 0;
  if (capacity_ >= 4) Push(kFrameEndMarker);
  for (uint32_t i = keptCount; i > 0; --i) Push(kept[i - 1]);
  if ((runState_ & ThreadState::kRunning) == 0) return;  // the values did not fit
  runState_ &= ~ThreadState::kInCall;
  if (CallScript(file, function, keptCount)) return;
  if ((runState_ & ThreadState::kRunning) == 0) return;
  stackPointer_ -= static_cast<int32_t>(keptCount * 4);
  Return();
}

Value Thread::GetArg(uint32_t k) const {
  if (k == 0 || k > argCount_) return Value();
  const int64_t offset = int64_t{stackPointer_} - 4 * int64_t{k};
  return offset >= 0 ? Value(LoadWord(offset)) : Value();
}

int32_t Thread::GetArgInt(uint32_t k, int32_t fallback) const {
  return k == 0 || k > argCount_ ? fallback : GetArg(k).AsInt();
}

float Thread::GetArgFloat(uint32_t k, float fallback) const {
  return k == 0 || k > argCount_ ? fallback : GetArg(k).AsFloat();
}

const char* Thread::GetArgString(uint32_t k, const char* fallback) const {
  if (k == 0 || k > argCount_) return fallback;
  return script_ != nullptr ? script_->GetText(GetArg(k)) : "";
}

void Thread::SetResult(Value value) {
  if (inCommand_ != 0) registers_[0] = value.GetWord();
}

void Thread::SetOutArg(uint32_t k, Value value) {
  if (inCommand_ == 0 || k >= argCount_) return;
  const Value reference = GetArg(k + 1);
  if (!reference.IsInt()) return;
  const int32_t r = reference.GetInt();
  if ((static_cast<uint32_t>(r) & kGlobalReferenceBits) != 0) {
    const uint32_t index = static_cast<uint32_t>(r) & ~kGlobalReferenceBits;
    if (script_ != nullptr && index < script_->GetGlobalCount()) script_->GetGlobalValues()[index] = value.GetWord();
    return;
  }
  if (r < 0 || r % 4 != 0) {
    Fail(message::kBadOutArgument);
    return;
  }
  if (r <= stackPointer_ - 4) StoreWord(r, value.GetWord());
}

void Thread::ScriptError(const char* /*format*/, ...) {}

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
