// The script thread: the virtual machine that runs a script's byte code over a stack of tagged
// 32-bit values. It knows nothing of the game: native operations go through command groups
// selected by group id and index, and calls into other script files through CallScript, which the
// game's thread implements. A run goes on until the function ends, a command waits or the owner
// suspends the thread; the next run resumes there. Byte code is outside input: every operand, stack
// slot, reference and return frame is checked, and what does not hold stops the thread.
#pragma once

#include <cstdint>

#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/text/vrx_format.h"
#include "core/text/vrx_string.h"

namespace vrx::script {

namespace command {
class CommandBase;
}  // namespace command

// Run-state bits of a thread; 0 is idle.
struct ThreadState {
  static constexpr uint32_t kRunning = 1u;
  static constexpr uint32_t kSuspended = 2u;    // set and cleared by the owner
  static constexpr uint32_t kCommandWait = 4u;  // the command runs again on every run until it clears this
  static constexpr uint32_t kInCall = 8u;       // inside opcode CALL_SCRIPT's call into another file
};

// A reference (opcodes PUSH_DEREF, POP_DEREF and out-arguments) with any of these bits names a
// global of the current script; otherwise it is a byte offset from the bottom of the stack.
inline constexpr uint32_t kGlobalReferenceBits = 0x0F000000u;

class Thread {
 public:
  static constexpr int32_t kDefaultStackSize = 1024;
  static constexpr uint32_t kRegisterCount = 16;
  // Arguments a call that reorders them keeps; further ones are lost.
  static constexpr uint32_t kMaxKeptArguments = 32;

  // Runs over `stack` of `capacity` bytes, which the caller keeps alive; without one the thread
  // allocates kDefaultStackSize bytes and owns them.
  explicit Thread(void* stack = nullptr, int32_t capacity = 0);
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts function `index` of `script` from native code with `count` tagged arguments
  // (argument 0 first) and runs it at once to its first stop. A running function ends first
  // (OnEnd). False, with a message and the thread untouched, for a bad index, a function with an
  // out parameter or parameters that do not fit the stack.
  virtual bool Call(Script* script, uint32_t index, const uint32_t* args, uint32_t count);
  virtual bool CallByName(Script* script, const char* name, const uint32_t* args, uint32_t count);
  // Executes until the thread stops, is suspended or a command waits.
  virtual void Run(float timeStep);
  // Runs a command when its group exists and its flag word shares a bit with the command mask.
  virtual void ExecuteCommand(uint32_t group, uint32_t index);
  // Opcode CALL_SCRIPT's call into another file: resolve the function and enter it with
  // CallFromScript, answering whether that was done.
  virtual bool CallScript(const char* file, const char* function, uint32_t argc) = 0;
  // The end of a run: return onto the bottom, a stop, or a new start over a running function.
  virtual void OnEnd() {}
  // Appends an integer as "%d", a float as "%f", a string's text; nothing for none.
  virtual void AppendValueText(Value value, StaticString<4096>& text);

  // Enters function `name` of `script` from running byte code with its `argc` arguments already on
  // the stack, filling or cutting them to its parameters. The interpreter goes on in it.
  bool CallFromScript(Script* script, const char* name, uint32_t argc);
  // The bodies of opcodes RETURN, REPLACE_CALL and PUSH_FRAME.
  void Return();
  void ReplaceCall(const char* file, const char* function, uint32_t argc);
  void PushReturnFrame(uint32_t returnPc);

  // For command handlers: argument k (1-based) of the running command, converted; an argument
  // beyond the count gives the default.
  uint32_t GetArgCount() const { return argCount_; }
  Value GetArg(uint32_t k) const;
  int32_t GetArgInt(uint32_t k, int32_t fallback = 0) const;
  float GetArgFloat(uint32_t k, float fallback = 0.0f) const;
  const char* GetArgString(uint32_t k, const char* fallback = "") const;
  // Register 0, written only while a command runs.
  void SetResult(Value value);
  void SetResultInt(int32_t value) { SetResult(Value::FromInt(value)); }
  void SetResultFloat(float value) { SetResult(Value::FromFloat(value)); }
  // Writes through argument k (0-based) when it is a reference: a global below the count, or a
  // stack slot in use. A stack reference at a negative or misaligned offset stops the thread.
  void SetOutArg(uint32_t k, Value value);
  // Where handlers report script errors: shown nowhere and never logged, but the formatted text
  // of the last one is kept (cut to kScriptErrorBytes - 1 bytes on a whole UTF-8 character) and
  // counted, so that tools and tests can read what a script did wrong.
  static constexpr uint32_t kScriptErrorBytes = 512;
  void ScriptError(const char* format, ...) VRX_PRINTF_FORMAT(2, 3);
  const char* GetLastScriptError() const { return lastScriptError_; }
  uint32_t GetScriptErrorCount() const { return scriptErrorCount_; }
  void ClearScriptError() {
    lastScriptError_[0] = '\0';
    scriptErrorCount_ = 0;
  }

  uint32_t GetRunState() const { return runState_; }
  void SetRunState(uint32_t state) { runState_ = state; }
  void AddRunState(uint32_t bits) { runState_ |= bits; }
  void ClearRunState(uint32_t bits) { runState_ &= ~bits; }
  uint32_t GetCommandMask() const { return commandMask_; }
  void SetCommandMask(uint32_t mask) { commandMask_ = mask; }
  float GetTimeStep() const { return timeStep_; }
  bool IsInCommand() const { return inCommand_ != 0; }
  uint32_t GetCommandGroup() const { return commandGroup_; }
  uint32_t GetCommandIndex() const { return commandIndex_; }

  Script* GetScript() const { return script_; }
  // Forgets the current script and function, for a thread stopped from outside (its script may
  // be about to be unloaded); the run state is the caller's.
  void ClearScript() {
    script_ = nullptr;
    currentFunction_ = kNoFunction;
    currentFunctionScript_ = nullptr;
  }
  uint32_t GetPC() const { return pc_; }
  uint32_t GetRegister(uint32_t r) const { return r < kRegisterCount ? registers_[r] : 0; }
  void SetRegister(uint32_t r, Value value) {
    if (r < kRegisterCount) registers_[r] = value.GetWord();
  }
  int32_t GetStackPointer() const { return stackPointer_; }
  int32_t GetStackCapacity() const { return capacity_; }
  // The word at byte `offset` of the stack, 0 outside it.
  uint32_t GetStackWord(int32_t offset) const;
  uint32_t GetCurrentFunction() const { return currentFunction_; }
  // Looked up when asked rather than at every call and return, which the machine runs far more
  // often than anything asks for the name.
  const char* GetCurrentFunctionName() const;
  uint32_t GetCurrentLine() const { return currentLine_; }

  const char* GetName() const { return name_.CStr(); }
  void SetName(const char* name) { name_ = name; }
  // At most `limit` instructions per run, 0 for no limit (the default): a run that reaches it
  // returns with the thread still running, to go on at the next run. Bounds byte code that never
  // stops, for tools that run untrusted scripts.
  void SetInstructionLimit(uint32_t limit) { instructionLimit_ = limit; }
  // At most `budget` instructions in one run, 0 for no budget (the default): a run that reaches it
  // without yielding (a waiting command, a suspension or the end) has run away, and the thread
  // stops with a message naming the script, the function and the offset, without OnEnd (whose
  // end calls would run the same code again). A limit below the budget yields first.
  void SetInstructionBudget(uint32_t budget) { instructionBudget_ = budget; }

  // The group table by group id, which the caller keeps alive.
  void SetCommandGroups(command::CommandBase* const* groups, uint32_t count) {
    groups_ = groups;
    groupCount_ = count;
  }

 private:
  // Executes instructions from pc, at most `limit` (at least 1), and returns how many ran; without
  // kCounted there is no limit and the answer is 0. It returns early after an instruction that
  // changed the run state or the script, or when pc leaves the image; an opcode above the last
  // sets `badOpcode` and returns at once.
  template <bool kCounted>
  uint64_t Interpret(uint64_t limit, bool* badOpcode);
  // The body of opcode CALL_SCRIPT, whose operands start at `operand`.
  void CallScriptOpcode(const uint8_t* operand);
  bool Push(uint32_t word);
  bool Pop(uint32_t* word);
  // A slot at `offset` lies in [0, capacity - 4]; else the thread stops with a message.
  bool CheckSlot(int64_t offset);
  uint32_t LoadWord(int64_t offset) const;
  void StoreWord(int64_t offset, uint32_t word);
  // Where a reference word points: a global index, or a stack slot in use (else a stop).
  bool ResolveReference(uint32_t reference, bool* isGlobal, uint32_t* target);
  void SetCurrentFunction(uint32_t index) {
    currentFunction_ = index;
    currentFunctionScript_ = script_;
  }
  // Pushes the parameters of `function` from its first `given` arguments.
  void PushParameters(const Script& script, const FunctionInfo& function, const uint32_t* args, uint32_t given);
  // Stops silently, or with `format` (script, function).
  void Stop() { runState_ = 0; }
  void Fail(const char* format);

  Script* script_ = nullptr;
  uint32_t pc_ = 0;
  uint32_t registers_[kRegisterCount] = {};
  uint8_t* stack_ = nullptr;
  int32_t capacity_ = 0;
  int32_t stackPointer_ = 0;
  uint32_t commandGroup_ = 0;
  uint32_t commandIndex_ = 0;
  uint32_t argCount_ = 0;
  uint32_t runState_ = 0;
  uint32_t commandMask_ = 0xFFFFFFFFu;
  float timeStep_ = 0.0f;
  uint8_t inCommand_ = 0;
  uint8_t ownsStack_ = 0;
  uint32_t currentFunction_ = kNoFunction;
  // The script currentFunction_ indexes; null when there is none.
  const Script* currentFunctionScript_ = nullptr;
  uint32_t currentLine_ = 0;
  StaticString<32> name_;
  command::CommandBase* const* groups_ = nullptr;
  uint32_t groupCount_ = 0;
  uint32_t instructionLimit_ = 0;
  uint32_t instructionBudget_ = 0;
  char lastScriptError_[kScriptErrorBytes] = {};
  uint32_t scriptErrorCount_ = 0;
};

}  // namespace vrx::script
