// Builds "#scp" script files: globals, functions with their parameters, defaults, parameter types
// and call records, a string pool, and byte code written with one emitter per opcode and named
// labels for jumps and return frames. Tests build every script they run with it; the program of
// the same name assembles the readable text form (AssembleText below) for the sample content. The
// fault options write the tables wrong on purpose, so that the reader's refusals can be tested.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/script/script_opcode.h"

namespace tools::script {

using vrx::script::Opcode;

// A word resolved when the image is laid out: a raw word, a string value of the pool, the
// address of a label, the index of a function or of a global.
struct Word {
  enum class Kind { kRaw, kString, kLabel, kFunction, kGlobal };
  Kind kind = Kind::kRaw;
  uint32_t raw = 0;
  std::string name;
};

Word Raw(uint32_t word);
Word Int(int32_t value);
Word Float(float value);
Word Text(const std::string& text);  // "" is the string value of offset 0
Word None();
Word LabelAddress(const std::string& label);
Word FunctionIndex(const std::string& function);
Word GlobalIndex(const std::string& global);

struct CallArgumentSpec {
  Word value;
  bool computed = false;  // a value computed at run time: the word means nothing
};

struct CallRecordSpec {
  uint32_t target = 0xFFFFFFFFu;
  uint16_t kind = 0;
  std::vector<CallArgumentSpec> arguments;
  // Test-only: stored in place of the real fields.
  std::optional<uint16_t> argumentCount;
  std::optional<uint32_t> argumentsOffset;
};

// Test-only: fields of a function entry stored in place of the real ones.
struct FunctionFaults {
  std::optional<uint32_t> codeOffset;
  std::optional<uint8_t> paramCount;
  std::optional<uint8_t> defaultCount;
  std::optional<uint32_t> defaultsOffset;
  std::optional<uint32_t> paramTypesOffset;
  std::optional<uint32_t> callRecordCount;
  std::optional<uint32_t> callRecordsOffset;
  std::optional<uint32_t> nameHash;
  std::optional<uint32_t> name;
};

// Test-only: header fields stored in place of the real ones, and a cut of the file.
struct ScriptFaults {
  bool badMagic = false;
  std::optional<uint32_t> functionTableOffset;
  std::optional<uint32_t> functionCount;
  std::optional<uint32_t> globalsOffset;
  std::optional<uint32_t> globalCount;
  std::optional<size_t> truncateTo;
};

// The built file and where its labels and functions' code landed.
struct ScriptImage {
  std::vector<uint8_t> bytes;
  std::map<std::string, uint32_t> labels;
  std::vector<uint32_t> functionCode;  // code offset of each function, by index
};

class ScriptAssembler {
 public:
  // Globals, by index in the order added.
  void AddGlobal(const std::string& name, bool isString = false);

  // Starts a function: the parameters, records and code that follow belong to it. Its code
  // begins where the code stands now.
  void BeginFunction(const std::string& name, bool keepCurrent = false);
  // A parameter of the current function; `type` is its parameter type word (4 for out). Defaults
  // belong to the trailing parameters: a parameter with one makes every later one need one.
  void AddParam(uint32_t type = 0);
  void AddParam(const Word& defaultValue, uint32_t type = 0);
  void AddCallRecord(const CallRecordSpec& record);
  FunctionFaults& FaultsOfCurrentFunction();

  // A label at the current code position; addresses are absolute offsets in the image.
  void Label(const std::string& name);

  void PushBytes(uint8_t count, const Word& value);
  void Push(const Word& value) { PushBytes(4, value); }
  void DropBytes(uint8_t count);
  void PushLocal(int32_t offset) { Emit32(Opcode::PUSH_LOCAL, Raw(static_cast<uint32_t>(offset))); }
  void PushDeref(int32_t offset) { Emit32(Opcode::PUSH_DEREF, Raw(static_cast<uint32_t>(offset))); }
  void PushRef(int32_t offset) { Emit32(Opcode::PUSH_REF, Raw(static_cast<uint32_t>(offset))); }
  void PopLocal(int32_t offset) { Emit32(Opcode::POP_LOCAL, Raw(static_cast<uint32_t>(offset))); }
  void PopDeref(int32_t offset) { Emit32(Opcode::POP_DEREF, Raw(static_cast<uint32_t>(offset))); }
  void PushGlobal(const Word& index) { Emit32(Opcode::PUSH_GLOBAL, index); }
  void PopGlobal(const Word& index) { Emit32(Opcode::POP_GLOBAL, index); }
  void PushReg(uint8_t r);
  void PopReg(uint8_t r);
  void Jump(const std::string& label) { Emit32(Opcode::JUMP, LabelAddress(label)); }
  void JumpTo(uint32_t pc) { Emit32(Opcode::JUMP, Raw(pc)); }
  void Enter(const Word& function);
  void Return() { Op(Opcode::RETURN); }
  void JumpIfTrue(const std::string& label) { Emit32(Opcode::JUMP_IF_TRUE, LabelAddress(label)); }
  void JumpIfFalse(const std::string& label) { Emit32(Opcode::JUMP_IF_FALSE, LabelAddress(label)); }
  // Any opcode without operands (RETURN and ADD .. BIT_NOT).
  void Op(Opcode op);
  void CallScript(const Word& file, const Word& function, uint8_t argc);
  void ReplaceCall(const Word& file, const Word& function, uint8_t argc);
  void Command(uint8_t group, uint8_t index, uint8_t argc);
  void PushFrame(const std::string& returnLabel) { Emit32(Opcode::PUSH_FRAME, LabelAddress(returnLabel)); }
  void Line(uint16_t line);
  void DropValues(uint8_t count);
  void DebugPrint(int32_t value) { Emit32(Opcode::DEBUG_PRINT, Raw(static_cast<uint32_t>(value))); }
  // Any opcode with one 4-byte operand.
  void Emit32(Opcode op, const Word& word);
  // Raw code bytes and words, for opcodes past the last or instructions cut short.
  void Byte(uint8_t byte) { code_.push_back(byte); }
  void Word32(const Word& word);

  // Calls function `name` of this script the way compiled byte code does: a same-script frame
  // (the caller's function index and the return address), the arguments, which `pushArguments`
  // emits, ENTER, and the return label.
  void CallLocal(const std::string& caller, const std::string& name, const std::function<void()>& pushArguments);
  // A label name not used before.
  std::string NewLabel();

  // Lays out and writes the image. False with a reason for an undefined label, function or global,
  // a default before a parameter without one, or more than 255 parameters.
  bool Build(ScriptImage* out, std::string* error, const ScriptFaults& faults = {}) const;

 private:
  struct Fixup {
    size_t at;
    uint32_t width;
    Word word;
  };
  struct Param {
    uint32_t type;
    std::optional<Word> defaultValue;
  };
  struct Function {
    std::string name;
    bool keepCurrent;
    size_t code;
    std::vector<Param> params;
    std::vector<CallRecordSpec> records;
    FunctionFaults faults;
  };
  struct Global {
    std::string name;
    bool isString;
  };

  void Emit(Opcode op) { code_.push_back(static_cast<uint8_t>(op)); }
  void EmitWord(const Word& word, uint32_t width);

  std::vector<uint8_t> code_;
  std::vector<Fixup> fixups_;
  std::map<std::string, size_t> labels_;
  std::vector<Function> functions_;
  std::vector<Global> globals_;
  uint32_t labelCounter_ = 0;
};

// Assembles the text form into `out`: one statement a line, ';' starts a comment.
//   global NAME [string]
//   function NAME [keep]
//   param NAME [out] [= VALUE]
//   record KIND TARGET [ARG ...]     TARGET a number, a function name or '-'; ARG a VALUE or '?'
//   NAME:                            a label
//   MNEMONIC [OPERAND ...]           the opcode's name in lower case, e.g. push 5, jump loop,
//                                    call_script "file" "func" 2, command 0 3 1; "push" pushes
//                                    4 bytes; "byte N ..." and "word VALUE" write raw code
//   invoke GROUP COMMAND [VALUE ...] a native command with literal arguments: the values pushed
//                                    last first, "command GROUP COMMAND n", "drop_values n" and
//                                    the call's record (kind 3: group, command, the values)
// VALUE: 12, -3, 0x1F (integers), 2.5, 1e3 (floats), "text" (\" \\ \n \t \xHH), none,
// raw:WORD, @label (its address), fn:NAME (a function's index), global:NAME (a global's index).
// False with "line N: reason" on an error.
bool AssembleText(const std::string& text, ScriptAssembler* out, std::string* error);

// Reads the text file at `input`, assembles it and writes the image to `output` (its folder made).
bool AssembleFile(const std::string& input, const std::string& output, const ScriptFaults& faults,
                  std::string* error);

}  // namespace tools::script
