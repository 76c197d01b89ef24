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
  VRX_LOG(3, format, script_ != nullptr ? script_->GetName() : "", currentFunctionName_);
  runState_ = 0;
}

void Thread::SetCurrentFunction(uint32_t index) {
  currentFunction_ = index;
  currentFunctionName_ = script_->GetFunctionName(index);
}

void Thread::Run(float timeStep) {
  if ((runState_ & ThreadState::kRunning) == 0) return;
  timeStep_ = timeStep;
  // The one count the loop checks: the nearer of the yield limit and the runaway budget.
  uint64_t checkAt = UINT64_MAX;
  if (instructionLimit_ != 0) checkAt = instructionLimit_;
  if (instructionBudget_ != 0) checkAt = std::min<uint64_t>(checkAt, instructionBudget_);
  for (uint64_t steps = 1;; ++steps) {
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
    } else if (!Step()) {
      runState_ = 0;  // an opcode above the last ends the thread without OnEnd
      return;
    }
    if ((runState_ & ThreadState::kCommandWait) != 0) return;
    if (runState_ == 0) {
      OnEnd();
      return;
    }
    if (steps == checkAt) [[unlikely]] {
      if (steps == instructionBudget_) {
        VRX_LOG(3, message::kRunawayScript, script_->GetName(), currentFunctionName_, instructionBudget_, pc_);
        runState_ = 0;
      }
      return;
    }
  }
}

// Inlined into the loop of Run: a call per instruction costs a fifth of the run time.
[[gnu::always_inline]] inline bool Thread::Step() {
  const uint8_t* image = script_->GetImage();
  const uint32_t op = image[pc_];
  if (op >= kOpcodeCount) return false;
  const uint32_t at = pc_ + 1;
  if (uint64_t{at} + kOperandWidth[op] > script_->GetImageSize()) {
    Fail(message::kOperandPastEnd);
    return true;
  }
  const uint8_t* operand = image + at;
  pc_ = at + kOperandWidth[op];
  uint32_t word = 0;
  switch (static_cast<Opcode>(op)) {
    case Opcode::PUSH_BYTES: {
      const uint32_t n = operand[0];
      if (n > 4) {
        Fail(message::kPushBytesWidth);
      } else if (stackPointer_ + static_cast<int32_t>(n) > capacity_) {
        Stop();
      } else {
        std::memcpy(stack_ + stackPointer_, operand + 1, n);
        stackPointer_ += static_cast<int32_t>(n);
      }
      break;
    }
    case Opcode::DROP_BYTES:
      if (operand[0] > stackPointer_) {
        Fail(message::kStackUnderflow);
      } else {
        stackPointer_ -= operand[0];
      }
      break;
    case Opcode::PUSH_LOCAL: {
      const int64_t slot = int64_t{stackPointer_} + static_cast<int32_t>(ReadU32(operand));
      if (CheckSlot(slot)) Push(LoadWord(slot));
      break;
    }
    case Opcode::PUSH_DEREF: {
      const int64_t slot = int64_t{stackPointer_} + static_cast<int32_t>(ReadU32(operand));
      bool isGlobal = false;
      uint32_t target = 0;
      if (!CheckSlot(slot) || !ResolveReference(LoadWord(slot), &isGlobal, &target)) break;
      if (!isGlobal) {
        Push(LoadWord(target));
      } else {
        Push(target < script_->GetGlobalCount() ? script_->GetGlobalValues()[target] : Value::kIntTag);
      }
      break;
    }
    case Opcode::PUSH_REF: {
      const int64_t slot = int64_t{stackPointer_} + static_cast<int32_t>(ReadU32(operand));
      if (CheckSlot(slot)) Push(Value::FromInt(static_cast<int32_t>(slot)).GetWord());
      break;
    }
    case Opcode::POP_LOCAL: {
      if (!Pop(&word)) break;
      const int64_t slot = int64_t{stackPointer_} + static_cast<int32_t>(ReadU32(operand));
      if (CheckSlot(slot)) StoreWord(slot, word);
      break;
    }
    case Opcode::POP_DEREF: {
      if (!Pop(&word)) break;
      const int64_t slot = int64_t{stackPointer_} + static_cast<int32_t>(ReadU32(operand));
      bool isGlobal = false;
      uint32_t target = 0;
      if (!CheckSlot(slot) || !ResolveReference(LoadWord(slot), &isGlobal, &target)) break;
      if (!isGlobal) {
        StoreWord(target, word);
      } else if (target < script_->GetGlobalCount()) {
        script_->GetGlobalValues()[target] = word;
      }
      break;
    }
    case Opcode::PUSH_GLOBAL: {
      const uint32_t i = ReadU32(operand);
      Push(i < script_->GetGlobalCount() ? script_->GetGlobalValues()[i] : Value::kIntTag);
      break;
    }
    case Opcode::POP_GLOBAL: {
      const uint32_t i = ReadU32(operand);
      if (Pop(&word) && i < script_->GetGlobalCount()) script_->GetGlobalValues()[i] = word;
      break;
    }
    case Opcode::PUSH_REG:
      if (operand[0] >= kRegisterCount) {
        Stop();
      } else {
        Push(registers_[operand[0]]);
      }
      break;
    case Opcode::POP_REG:
      if (operand[0] >= kRegisterCount) {
        Stop();
      } else if (Pop(&word)) {
        registers_[operand[0]] = word;
      }
      break;
    case Opcode::JUMP:
      pc_ = ReadU32(operand);
      break;
    case Opcode::ENTER: {
      const uint32_t f = ReadU16(operand);
      FunctionInfo function;
      if (!script_->GetFunction(f, &function)) {
        Stop();
        break;
      }
      if (function.keepCurrent == 0) SetCurrentFunction(f);
      pc_ = function.codeOffset;
      break;
    }
    case Opcode::RETURN:
      Return();
      break;
    case Opcode::JUMP_IF_TRUE:
      if (Pop(&word) && IsJumpTrue(Value(word))) pc_ = ReadU32(operand);
      break;
    case Opcode::JUMP_IF_FALSE:
      if (Pop(&word) && !IsJumpTrue(Value(word))) pc_ = ReadU32(operand);
      break;
    case Opcode::ADD:
    case Opcode::SUB:
    case Opcode::MUL:
    case Opcode::DIV:
    case Opcode::MOD:
    case Opcode::EQ:
    case Opcode::NE:
    case Opcode::GT:
    case Opcode::GE:
    case Opcode::LT:
    case Opcode::LE:
    case Opcode::BIT_AND:
    case Opcode::BIT_OR:
    case Opcode::LOGICAL_AND:
    case Opcode::LOGICAL_OR: {
      if (stackPointer_ < 8) {
        Fail(message::kStackUnderflow);
        break;
      }
      const Value a(LoadWord(stackPointer_ - 8));
      const Value b(LoadWord(stackPointer_ - 4));
      Value result;
      if (!TryIntegerOperation(static_cast<Opcode>(op), a, b, &result)) {
        result = BinaryOperation(static_cast<Opcode>(op), a, b, script_);
      }
      StoreWord(stackPointer_ - 8, result.GetWord());
      stackPointer_ -= 4;
      break;
    }
    case Opcode::NEG:
    case Opcode::NOT:
    case Opcode::BIT_NOT:
      if (stackPointer_ < 4) {
        Fail(message::kStackUnderflow);
        break;
      }
      StoreWord(stackPointer_ - 4,
                UnaryOperation(static_cast<Opcode>(op), Value(LoadWord(stackPointer_ - 4))).GetWord());
      break;
    case Opcode::CALL_SCRIPT: {
      const char* file = script_->GetText(Value(ReadU32(operand)));
      const char* function = script_->GetText(Value(ReadU32(operand + 4)));
      const uint32_t argc = operand[8];
      runState_ |= ThreadState::kInCall;
      if (CallScript(file, function, argc)) break;
      runState_ &= ~ThreadState::kInCall;
      if ((runState_ & ThreadState::kRunning) == 0) break;  // the call stopped the thread
      if (static_cast<int64_t>(argc) * 4 > stackPointer_) {
        Fail(message::kStackUnderflow);
        break;
      }
      stackPointer_ -= static_cast<int32_t>(argc * 4);
      Return();
      break;
    }
    case Opcode::REPLACE_CALL:
      ReplaceCall(script_->GetText(Value(ReadU32(operand))), script_->GetText(Value(ReadU32(operand + 4))),
                  operand[8]);
      break;
    case Opcode::COMMAND:
      commandGroup_ = operand[0];
      commandIndex_ = operand[1];
      argCount_ = operand[2];
      inCommand_ = 1;
      ExecuteCommand(commandGroup_, commandIndex_);
      inCommand_ = 0;
      break;
    case Opcode::PUSH_FRAME:
      PushReturnFrame(ReadU32(operand));
      break;
    case Opcode::LINE:
      currentLine_ = ReadU16(operand);
      break;
    case Opcode::DROP_VALUES:
      if (int32_t{operand[0]} * 4 > stackPointer_) {
        Fail(message::kStackUnderflow);
      } else {
        stackPointer_ -= int32_t{operand[0]} * 4;
      }
      break;
    case Opcode::DEBUG_PRINT:
      VRX_LOG(0, message::kDebugPrint, static_cast<int32_t>(ReadU32(operand)));
      break;
  }
  return true;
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
