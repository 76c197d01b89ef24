// The readable text form of script files, assembled statement by statement into a
// ScriptAssembler.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/script_assembler/script_assembler.h"

namespace tools::script {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into tokens; ';' outside quotes ends it.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == ';') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *error = "unterminated string";
          return false;
        }
        char d = line[i++];
        if (d == '"') break;
        if (d == '\\') {
          if (i >= line.size()) {
            *error = "unterminated string";
            return false;
          }
          const char e = line[i++];
          switch (e) {
            case 'n': d = '\n'; break;
            case 't': d = '\t'; break;
            case '\\': d = '\\'; break;
            case '"': d = '"'; break;
            case 'x': {
              const int hi = i < line.size() ? HexDigit(line[i]) : -1;
              const int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
              if (hi < 0 || lo < 0) {
                *error = "bad \\x escape";
                return false;
              }
              d = static_cast<char>(hi * 16 + lo);
              i += 2;
              break;
            }
            default:
              *error = std::string("unknown escape \\") + e;
              return false;
          }
        }
        token.text.push_back(d);
      }
      tokens->push_back(token);
    } else {
      Token token;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';') {
        token.text.push_back(line[i++]);
      }
      tokens->push_back(token);
    }
  }
  return true;
}

bool ParseInteger(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  *out = value;
  return true;
}

bool ParseNumber(const std::string& text, int64_t min, int64_t max, int64_t* out) {
  return ParseInteger(text, out) && *out >= min && *out <= max;
}

bool IsFloatText(const std::string& text) {
  if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X' || (text.size() > 2 && (text[2] == 'x' || text[2] == 'X')))) {
    return false;
  }
  return text.find_first_of(".eE") != std::string::npos || text == "inf" || text == "-inf" || text == "nan";
}

bool ParseValue(const Token& token, Word* out, std::string* error) {
  const std::string& t = token.text;
  if (token.quoted) {
    *out = Text(t);
    return true;
  }
  if (t == "none") {
    *out = None();
    return true;
  }
  if (t.rfind("raw:", 0) == 0) {
    int64_t raw = 0;
    if (!ParseNumber(t.substr(4), INT32_MIN, UINT32_MAX, &raw)) {
      *error = "bad raw word " + t;
      return false;
    }
    *out = Raw(static_cast<uint32_t>(raw));
    return true;
  }
  if (t.size() > 1 && t[0] == '@') {
    *out = LabelAddress(t.substr(1));
    return true;
  }
  if (t.rfind("fn:", 0) == 0 && t.size() > 3) {
    *out = FunctionIndex(t.substr(3));
    return true;
  }
  if (t.rfind("global:", 0) == 0 && t.size() > 7) {
    *out = GlobalIndex(t.substr(7));
    return true;
  }
  if (IsFloatText(t)) {
    char* end = nullptr;
    const float value = std::strtof(t.c_str(), &end);
    if (end != t.c_str() && *end == '\0') {
      *out = Float(value);
      return true;
    }
  } else {
    int64_t value = 0;
    if (ParseNumber(t, INT32_MIN, INT32_MAX, &value)) {
      *out = Int(static_cast<int32_t>(value));
      return true;
    }
  }
  *error = "bad value " + t;
  return false;
}

// A jump target or function: a number, or a name.
Word LabelOrNumber(const std::string& text) {
  int64_t value = 0;
  if (ParseNumber(text, 0, UINT32_MAX, &value)) return Raw(static_cast<uint32_t>(value));
  return LabelAddress(text);
}

Word FunctionOrNumber(const std::string& text) {
  int64_t value = 0;
  if (ParseNumber(text, 0, 0xFFFF, &value)) return Raw(static_cast<uint32_t>(value));
  return FunctionIndex(text);
}

Word GlobalOrNumber(const std::string& text) {
  int64_t value = 0;
  if (ParseNumber(text, 0, UINT32_MAX, &value)) return Raw(static_cast<uint32_t>(value));
  return GlobalIndex(text);
}

enum class Operands { kNone, kByte, kOffset, kGlobal, kLabel, kFunction, kPushBytes, kCall, kCommand, kU16, kI32 };

struct Mnemonic {
  Opcode op;
  Operands operands;
};

const std::map<std::string, Mnemonic>& Mnemonics() {
  static const std::map<std::string, Mnemonic> table = {
      {"push_bytes", {Opcode::PUSH_BYTES, Operands::kPushBytes}},
      {"drop_bytes", {Opcode::DROP_BYTES, Operands::kByte}},
      {"push_local", {Opcode::PUSH_LOCAL, Operands::kOffset}},
      {"push_deref", {Opcode::PUSH_DEREF, Operands::kOffset}},
      {"push_ref", {Opcode::PUSH_REF, Operands::kOffset}},
      {"pop_local", {Opcode::POP_LOCAL, Operands::kOffset}},
      {"pop_deref", {Opcode::POP_DEREF, Operands::kOffset}},
      {"push_global", {Opcode::PUSH_GLOBAL, Operands::kGlobal}},
      {"pop_global", {Opcode::POP_GLOBAL, Operands::kGlobal}},
      {"push_reg", {Opcode::PUSH_REG, Operands::kByte}},
      {"pop_reg", {Opcode::POP_REG, Operands::kByte}},
      {"jump", {Opcode::JUMP, Operands::kLabel}},
      {"enter", {Opcode::ENTER, Operands::kFunction}},
      {"return", {Opcode::RETURN, Operands::kNone}},
      {"jump_if_true", {Opcode::JUMP_IF_TRUE, Operands::kLabel}},
      {"jump_if_false", {Opcode::JUMP_IF_FALSE, Operands::kLabel}},
      {"add", {Opcode::ADD, Operands::kNone}},
      {"sub", {Opcode::SUB, Operands::kNone}},
      {"mul", {Opcode::MUL, Operands::kNone}},
      {"div", {Opcode::DIV, Operands::kNone}},
      {"mod", {Opcode::MOD, Operands::kNone}},
      {"eq", {Opcode::EQ, Operands::kNone}},
      {"ne", {Opcode::NE, Operands::kNone}},
      {"gt", {Opcode::GT, Operands::kNone}},
      {"ge", {Opcode::GE, Operands::kNone}},
      {"lt", {Opcode::LT, Operands::kNone}},
      {"le", {Opcode::LE, Operands::kNone}},
      {"bit_and", {Opcode::BIT_AND, Operands::kNone}},
      {"bit_or", {Opcode::BIT_OR, Operands::kNone}},
      {"logical_and", {Opcode::LOGICAL_AND, Operands::kNone}},
      {"logical_or", {Opcode::LOGICAL_OR, Operands::kNone}},
      {"neg", {Opcode::NEG, Operands::kNone}},
      {"not", {Opcode::NOT, Operands::kNone}},
      {"bit_not", {Opcode::BIT_NOT, Operands::kNone}},
      {"call_script", {Opcode::CALL_SCRIPT, Operands::kCall}},
      {"replace_call", {Opcode::REPLACE_CALL, Operands::kCall}},
      {"command", {Opcode::COMMAND, Operands::kCommand}},
      {"push_frame", {Opcode::PUSH_FRAME, Operands::kLabel}},
      {"line", {Opcode::LINE, Operands::kU16}},
      {"drop_values", {Opcode::DROP_VALUES, Operands::kByte}},
      {"debug_print", {Opcode::DEBUG_PRINT, Operands::kI32}},
  };
  return table;
}

size_t OperandCount(Operands operands) {
  switch (operands) {
    case Operands::kNone: return 0;
    case Operands::kPushBytes: return 2;
    case Operands::kCall:
    case Operands::kCommand: return 3;
    default: return 1;
  }
}

class TextAssembler {
 public:
  // The kind of a call record that describes a native command.
  static constexpr uint16_t kNativeRecord = 3;

  TextAssembler(ScriptAssembler* out, std::string* error) : out_(out), error_(error) {}

  bool Statement(const std::vector<Token>& t) {
    const std::string& head = t[0].text;
    if (t[0].quoted) return Fail("a statement cannot start with a string");
    if (t.size() == 1 && head.size() > 1 && head.back() == ':') {
      out_->Label(head.substr(0, head.size() - 1));
      return true;
    }
    if (head == "global") return Global(t);
    if (head == "function") return Function(t);
    if (head == "param") return Param(t);
    if (head == "record") return Record(t);
    if (head == "push") {
      Word value;
      if (t.size() != 2) return Fail("push takes one value");
      if (!ParseValue(t[1], &value, error_)) return false;
      out_->Push(value);
      return true;
    }
    if (head == "invoke") return Invoke(t);
    if (head == "byte") return Bytes(t);
    if (head == "word") {
      Word value;
      if (t.size() != 2) return Fail("word takes one value");
      if (!ParseValue(t[1], &value, error_)) return false;
      out_->Word32(value);
      return true;
    }
    const auto found = Mnemonics().find(head);
    if (found == Mnemonics().end()) return Fail("unknown statement " + head);
    return Instruction(found->second, t);
  }

 private:
  bool Fail(const std::string& reason) {
    *error_ = reason;
    return false;
  }

  bool Number(const Token& token, int64_t min, int64_t max, int64_t* out) {
    if (!token.quoted && ParseNumber(token.text, min, max, out)) return true;
    return Fail("bad number " + token.text);
  }

  bool Global(const std::vector<Token>& t) {
    if (t.size() < 2 || t.size() > 3 || (t.size() == 3 && t[2].text != "string")) {
      return Fail("usage: global NAME [string]");
    }
    out_->AddGlobal(t[1].text, t.size() == 3);
    return true;
  }

  bool Function(const std::vector<Token>& t) {
    if (t.size() < 2 || t.size() > 3 || (t.size() == 3 && t[2].text != "keep")) {
      return Fail("usage: function NAME [keep]");
    }
    out_->BeginFunction(t[1].text, t.size() == 3);
    inFunction_ = true;
    return true;
  }

  bool Param(const std::vector<Token>& t) {
    if (!inFunction_) return Fail("param outside a function");
    if (t.size() < 2) return Fail("usage: param NAME [out] [= VALUE]");
    size_t i = 2;
    uint32_t type = 0;
    if (i < t.size() && !t[i].quoted && t[i].text == "out") {
      type = 4;
      ++i;
    }
    if (i == t.size()) {
      out_->AddParam(type);
      return true;
    }
    Word value;
    if (t[i].text != "=" || t[i].quoted || i + 2 != t.size()) return Fail("usage: param NAME [out] [= VALUE]");
    if (!ParseValue(t[i + 1], &value, error_)) return false;
    out_->AddParam(value, type);
    return true;
  }

  bool Record(const std::vector<Token>& t) {
    if (!inFunction_) return Fail("record outside a function");
    if (t.size() < 3) return Fail("usage: record KIND TARGET [ARG ...]");
    CallRecordSpec record;
    int64_t kind = 0;
    if (!Number(t[1], 0, 0xFFFF, &kind)) return false;
    record.kind = static_cast<uint16_t>(kind);
    if (t[2].text != "-") {
      int64_t target = 0;
      if (!Number(t[2], 0, UINT32_MAX, &target)) return false;
      record.target = static_cast<uint32_t>(target);
    }
    for (size_t i = 3; i < t.size(); ++i) {
      CallArgumentSpec argument;
      if (!t[i].quoted && t[i].text == "?") {
        argument.computed = true;
      } else if (!ParseValue(t[i], &argument.value, error_)) {
        return false;
      }
      record.arguments.push_back(argument);
    }
    out_->AddCallRecord(record);
    return true;
  }

  // "invoke GROUP COMMAND [ARG ...]": a native command with literal arguments, as a compiler
  // writes a call: the arguments pushed last first (argument 1 ends on top), the command, the
  // values dropped again, and the call's record (group, command, arguments) for the function.
  bool Invoke(const std::vector<Token>& t) {
    if (!inFunction_) return Fail("invoke outside a function");
    if (t.size() < 3) return Fail("usage: invoke GROUP COMMAND [ARG ...]");
    int64_t group = 0, command = 0;
    if (!Number(t[1], 0, 255, &group) || !Number(t[2], 0, 255, &command)) return false;
    if (t.size() - 3 > 255) return Fail("invoke takes at most 255 arguments");
    CallRecordSpec record;
    record.kind = kNativeRecord;
    record.arguments.push_back({Int(static_cast<int32_t>(group))});
    record.arguments.push_back({Int(static_cast<int32_t>(command))});
    for (size_t i = 3; i < t.size(); ++i) {
      CallArgumentSpec argument;
      if (!ParseValue(t[i], &argument.value, error_)) return false;
      record.arguments.push_back(argument);
    }
    for (size_t i = record.arguments.size(); i > 2; --i) out_->Push(record.arguments[i - 1].value);
    const auto count = static_cast<uint8_t>(t.size() - 3);
    out_->Command(static_cast<uint8_t>(group), static_cast<uint8_t>(command), count);
    if (count != 0) out_->DropValues(count);
    out_->AddCallRecord(record);
    return true;
  }

  bool Bytes(const std::vector<Token>& t) {
    if (t.size() < 2) return Fail("byte takes at least one number");
    for (size_t i = 1; i < t.size(); ++i) {
      int64_t byte = 0;
      if (!Number(t[i], 0, 255, &byte)) return false;
      out_->Byte(static_cast<uint8_t>(byte));
    }
    return true;
  }

  bool Instruction(const Mnemonic& m, const std::vector<Token>& t) {
    if (t.size() != 1 + OperandCount(m.operands)) return Fail("wrong operand count for " + t[0].text);
    int64_t a = 0, b = 0, c = 0;
    Word first, second;
    switch (m.operands) {
      case Operands::kNone:
        out_->Op(m.op);
        return true;
      case Operands::kByte:
        if (!Number(t[1], 0, 255, &a)) return false;
        switch (m.op) {
          case Opcode::DROP_BYTES: out_->DropBytes(static_cast<uint8_t>(a)); break;
          case Opcode::PUSH_REG: out_->PushReg(static_cast<uint8_t>(a)); break;
          case Opcode::POP_REG: out_->PopReg(static_cast<uint8_t>(a)); break;
          default: out_->DropValues(static_cast<uint8_t>(a)); break;
        }
        return true;
      case Operands::kOffset:
        if (!Number(t[1], INT32_MIN, INT32_MAX, &a)) return false;
        switch (m.op) {
          case Opcode::PUSH_LOCAL: out_->PushLocal(static_cast<int32_t>(a)); break;
          case Opcode::PUSH_DEREF: out_->PushDeref(static_cast<int32_t>(a)); break;
          case Opcode::PUSH_REF: out_->PushRef(static_cast<int32_t>(a)); break;
          case Opcode::POP_LOCAL: out_->PopLocal(static_cast<int32_t>(a)); break;
          default: out_->PopDeref(static_cast<int32_t>(a)); break;
        }
        return true;
      case Operands::kGlobal:
        if (m.op == Opcode::PUSH_GLOBAL) {
          out_->PushGlobal(GlobalOrNumber(t[1].text));
        } else {
          out_->PopGlobal(GlobalOrNumber(t[1].text));
        }
        return true;
      case Operands::kLabel:
        out_->Emit32(m.op, LabelOrNumber(t[1].text));
        return true;
      case Operands::kFunction:
        out_->Enter(FunctionOrNumber(t[1].text));
        return true;
      case Operands::kPushBytes:
        if (!Number(t[1], 0, 255, &a) || !ParseValue(t[2], &first, error_)) return false;
        out_->PushBytes(static_cast<uint8_t>(a), first);
        return true;
      case Operands::kCall:
        if (!ParseValue(t[1], &first, error_) || !ParseValue(t[2], &second, error_) || !Number(t[3], 0, 255, &a)) {
          return false;
        }
        if (m.op == Opcode::CALL_SCRIPT) {
          out_->CallScript(first, second, static_cast<uint8_t>(a));
        } else {
          out_->ReplaceCall(first, second, static_cast<uint8_t>(a));
        }
        return true;
      case Operands::kCommand:
        if (!Number(t[1], 0, 255, &a) || !Number(t[2], 0, 255, &b) || !Number(t[3], 0, 255, &c)) return false;
        out_->Command(static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c));
        return true;
      case Operands::kU16:
        if (!Number(t[1], 0, 0xFFFF, &a)) return false;
        out_->Line(static_cast<uint16_t>(a));
        return true;
      case Operands::kI32:
        if (!Number(t[1], INT32_MIN, INT32_MAX, &a)) return false;
        out_->DebugPrint(static_cast<int32_t>(a));
        return true;
    }
    return false;
  }

  ScriptAssembler* out_;
  std::string* error_;
  bool inFunction_ = false;
};

}  // namespace

bool AssembleText(const std::string& text, ScriptAssembler* out, std::string* error) {
  TextAssembler assembler(out, error);
  size_t start = 0;
  for (int line = 1; start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<Token> tokens;
    if (!Tokenize(text.substr(start, end - start), &tokens, error) ||
        (!tokens.empty() && !assembler.Statement(tokens))) {
      *error = "line " + std::to_string(line) + ": " + *error;
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace tools::script
