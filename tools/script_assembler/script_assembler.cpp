/*
 * Turns a sequence of emitter calls into a script image whose tables and code refer to each other
 * by offset. The emitters append to one code buffer and put zeros where a word belongs, noting a
 * fixup with the place and the word, because labels, texts and indexes have no final value yet.
 * Build then gathers the texts, lays out the tables, writes them and fills the fixups in.
 * Parameters, call records and faults go to the function begun last, so BeginFunction comes before
 * them. AssembleFile runs the same path from a text file to an output file.
 */
#include "tools/script_assembler/script_assembler.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "tools/tool_text.h"

namespace tools::script {
namespace {

using vrx::script::Value;

// Overwrites in place and does not grow the vector, so the image must have its full size first.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// The texts of the image, each stored once in the order first met; "" is offset 0 and not stored.
class Pool {
 public:
  void Add(const std::string& text) {
    // Offsets count from the start of the pool and include one zero byte per text: after "ab" at
    // 0, the next text starts at 3.
    if (text.empty() || offsets_.count(text) != 0) return;
    offsets_[text] = size_;
    order_.push_back(text);
    size_ += text.size() + 1;
  }
  void AddWord(const Word& word) {
    if (word.kind == Word::Kind::kString) Add(word.name);
  }
  size_t Size() const { return size_; }
  // Called after the last Add, when the size is final, and before ValueOf or Write, which add this
  // start to the offsets.
  void Place(size_t start) { start_ = start; }
  // Gives a string value holding the text's offset in the whole image. Offset 0 can stand for ""
  // because the header lies there. A text that was never added makes at() throw, so Build adds
  // them all beforehand.
  uint32_t ValueOf(const std::string& text) const {
    if (text.empty()) return Value::FromString(0).GetWord();
    return Value::FromString(static_cast<uint32_t>(start_ + offsets_.at(text))).GetWord();
  }
  void Write(std::vector<uint8_t>& bytes) const {
    for (const std::string& text : order_) {
      std::memcpy(bytes.data() + start_ + offsets_.at(text), text.c_str(), text.size() + 1);
    }
  }

 private:
  std::map<std::string, size_t> offsets_;
  std::vector<std::string> order_;
  size_t size_ = 0;
  size_t start_ = 0;
};

}  // namespace

Word Raw(uint32_t word) { return Word{Word::Kind::kRaw, word, {}}; }
Word Int(int32_t value) { return Raw(Value::FromInt(value).GetWord()); }
Word Float(float value) { return Raw(Value::FromFloat(value).GetWord()); }
Word Text(const std::string& text) { return Word{Word::Kind::kString, 0, text}; }
Word None() { return Raw(0); }
Word LabelAddress(const std::string& label) { return Word{Word::Kind::kLabel, 0, label}; }
Word FunctionIndex(const std::string& function) { return Word{Word::Kind::kFunction, 0, function}; }
Word GlobalIndex(const std::string& global) { return Word{Word::Kind::kGlobal, 0, global}; }

void ScriptAssembler::AddGlobal(const std::string& name, bool isString) { globals_.push_back({name, isString}); }

void ScriptAssembler::BeginFunction(const std::string& name, bool keepCurrent) {
  // The code position is relative to the code buffer; Build adds where the code starts in the
  // image.
  functions_.push_back(Function{name, keepCurrent, code_.size(), {}, {}, {}});
}

void ScriptAssembler::AddParam(uint32_t type) {
  if (!functions_.empty()) functions_.back().params.push_back({type, std::nullopt});
}

void ScriptAssembler::AddParam(const Word& defaultValue, uint32_t type) {
  if (!functions_.empty()) functions_.back().params.push_back({type, defaultValue});
}

void ScriptAssembler::AddCallRecord(const CallRecordSpec& record) {
  if (!functions_.empty()) functions_.back().records.push_back(record);
}

FunctionFaults& ScriptAssembler::FaultsOfCurrentFunction() {
  // A reference has to be returned, so an unnamed function is begun when there is none. The next
  // BeginFunction may move the vector's elements, so the reference must not be kept across it.
  if (functions_.empty()) BeginFunction("");
  return functions_.back().faults;
}

// A repeated name moves the label, and jumps emitted earlier follow it too, as they are resolved
// in Build.
void ScriptAssembler::Label(const std::string& name) { labels_[name] = code_.size(); }

std::string ScriptAssembler::NewLabel() {
  std::string label("$");  // appended, not "$" + ...: g++ 12 warns falsely about that form
  label += std::to_string(labelCounter_++);
  return label;
}

void ScriptAssembler::EmitWord(const Word& word, uint32_t width) {
  // Recorded before the zeros are added, so that it points at the operand's first byte. The zeros
  // keep later code positions and labels right.
  fixups_.push_back({code_.size(), width, word});
  code_.insert(code_.end(), width, 0);
}

void ScriptAssembler::Word32(const Word& word) { EmitWord(word, 4); }

void ScriptAssembler::Emit32(Opcode op, const Word& word) {
  Emit(op);
  EmitWord(word, 4);
}

// The operand takes four bytes whatever `count` says, so the instruction is six bytes long.
void ScriptAssembler::PushBytes(uint8_t count, const Word& value) {
  Emit(Opcode::PUSH_BYTES);
  Byte(count);
  EmitWord(value, 4);
}

void ScriptAssembler::DropBytes(uint8_t count) {
  Emit(Opcode::DROP_BYTES);
  Byte(count);
}

void ScriptAssembler::PushReg(uint8_t r) {
  Emit(Opcode::PUSH_REG);
  Byte(r);
}

void ScriptAssembler::PopReg(uint8_t r) {
  Emit(Opcode::POP_REG);
  Byte(r);
}

void ScriptAssembler::Enter(const Word& function) {
  Emit(Opcode::ENTER);
  EmitWord(function, 2);
}

void ScriptAssembler::Op(Opcode op) { Emit(op); }

void ScriptAssembler::CallScript(const Word& file, const Word& function, uint8_t argc) {
  Emit(Opcode::CALL_SCRIPT);
  EmitWord(file, 4);
  EmitWord(function, 4);
  Byte(argc);
}

void ScriptAssembler::ReplaceCall(const Word& file, const Word& function, uint8_t argc) {
  Emit(Opcode::REPLACE_CALL);
  EmitWord(file, 4);
  EmitWord(function, 4);
  Byte(argc);
}

void ScriptAssembler::Command(uint8_t group, uint8_t index, uint8_t argc) {
  Emit(Opcode::COMMAND);
  Byte(group);
  Byte(index);
  Byte(argc);
}

void ScriptAssembler::Line(uint16_t line) {
  Emit(Opcode::LINE);
  Byte(static_cast<uint8_t>(line));
  Byte(static_cast<uint8_t>(line >> 8));
}

void ScriptAssembler::DropValues(uint8_t count) {
  Emit(Opcode::DROP_VALUES);
  Byte(count);
}

void ScriptAssembler::CallLocal(const std::string& caller, const std::string& name,
                                const std::function<void()>& pushArguments) {
  // A fresh label for each call, so that `pushArguments` may contain calls of its own. It is used
  // before it is placed, directly after ENTER, where the callee is to return.
  const std::string back = NewLabel();
  Push(FunctionIndex(caller));
  Push(LabelAddress(back));
  pushArguments();
  Enter(FunctionIndex(name));
  Label(back);
}

// Can be run again with other faults, since it leaves the assembler unchanged. A refused layout
// leaves `out` as it was; an undefined name is found only while writing, so `out` may then hold a
// partly filled image.
bool ScriptAssembler::Build(ScriptImage* out, std::string* error, const ScriptFaults& faults) const {
  // Every text first, so that the tables can name them.
  Pool pool;
  for (const Function& f : functions_) pool.Add(f.name);
  for (const Global& g : globals_) pool.Add(g.name);
  for (const Function& f : functions_) {
    for (const Param& p : f.params) {
      if (p.defaultValue) pool.AddWord(*p.defaultValue);
    }
    for (const CallRecordSpec& r : f.records) {
      for (const CallArgumentSpec& a : r.arguments) pool.AddWord(a.value);
    }
  }
  for (const Fixup& fixup : fixups_) pool.AddWord(fixup.word);

  // The layout: header, function table, each function's defaults, parameter types and call
  // records, the call arguments, the globals table, the texts, and the code last.
  struct Tables {
    size_t defaults = 0, types = 0, records = 0;
    std::vector<size_t> arguments;
    uint32_t defaultCount = 0;
  };
  std::vector<Tables> tables(functions_.size());
  size_t at = sizeof(vrx::script::ScriptHeader);
  const size_t functionTable = at;
  at += functions_.size() * sizeof(vrx::script::FunctionInfo);
  for (size_t i = 0; i < functions_.size(); ++i) {
    const Function& f = functions_[i];
    // The parameter count is stored in one byte.
    if (f.params.size() > 255) {
      *error = "function " + f.name + ": more than 255 parameters";
      return false;
    }
    bool defaulted = false;
    for (const Param& p : f.params) {
      // The image keeps only a packed list of defaults and their count, not which parameters they
      // belong to. With a, b = 5, c = 7 the count is 2, which names b and c only if defaults are
      // at the end.
      if (defaulted && !p.defaultValue) {
        *error = "function " + f.name + ": a parameter without a default follows one with a default";
        return false;
      }
      defaulted = defaulted || p.defaultValue.has_value();
      if (p.defaultValue) ++tables[i].defaultCount;
    }
    tables[i].defaults = at;
    at += tables[i].defaultCount * 4;
    tables[i].types = at;
    at += f.params.size() * 4;
    tables[i].records = at;
    at += f.records.size() * sizeof(vrx::script::CallRecord);
  }
  for (size_t i = 0; i < functions_.size(); ++i) {
    for (const CallRecordSpec& r : functions_[i].records) {
      tables[i].arguments.push_back(at);
      at += r.arguments.size() * sizeof(vrx::script::CallArgument);
    }
  }
  const size_t globalsTable = at;
  at += globals_.size() * sizeof(vrx::script::GlobalInfo);
  pool.Place(at);
  at += pool.Size();
  const size_t code = Align4(at);
  at = code + code_.size();
  // Tested before the image is allocated. The texts lie inside the image, so their offsets stay
  // within 30 bits as well.
  if (at > 0x3FFFFFFF) {
    *error = "image larger than string values can address";
    return false;
  }

  std::map<std::string, uint32_t> functionIndex;
  // emplace keeps the first entry, so a repeated name means the lowest index.
  for (size_t i = 0; i < functions_.size(); ++i) functionIndex.emplace(functions_[i].name, static_cast<uint32_t>(i));
  std::map<std::string, uint32_t> globalIndex;
  for (size_t i = 0; i < globals_.size(); ++i) globalIndex.emplace(globals_[i].name, static_cast<uint32_t>(i));
  bool resolved = true;
  // An undefined name sets the flag and gives 0 instead of stopping; the error names the last one
  // met.
  auto resolve = [&](const Word& word) -> uint32_t {
    switch (word.kind) {
      case Word::Kind::kRaw: return word.raw;
      case Word::Kind::kString: return pool.ValueOf(word.name);
      case Word::Kind::kLabel: {
        const auto found = labels_.find(word.name);
        if (found != labels_.end()) return static_cast<uint32_t>(code + found->second);
        *error = "undefined label " + word.name;
        break;
      }
      case Word::Kind::kFunction: {
        const auto found = functionIndex.find(word.name);
        if (found != functionIndex.end()) return found->second;
        *error = "undefined function " + word.name;
        break;
      }
      case Word::Kind::kGlobal: {
        const auto found = globalIndex.find(word.name);
        if (found != globalIndex.end()) return found->second;
        *error = "undefined global " + word.name;
        break;
      }
    }
    resolved = false;
    return 0;
  };

  std::vector<uint8_t>& bytes = out->bytes;
  // Zeroing also sets the bytes written nowhere below, such as byte 6 of a function entry and the
  // padding before the code.
  bytes.assign(at, 0);
  Put32(bytes, 0, faults.badMagic ? 0x70637324u : vrx::script::kScriptMagic);
  Put32(bytes, 4, faults.functionTableOffset.value_or(static_cast<uint32_t>(functionTable)));
  Put32(bytes, 8, faults.functionCount.value_or(static_cast<uint32_t>(functions_.size())));
  Put32(bytes, 12, faults.globalsOffset.value_or(static_cast<uint32_t>(globalsTable)));
  Put32(bytes, 16, faults.globalCount.value_or(static_cast<uint32_t>(globals_.size())));

  out->functionCode.clear();
  for (size_t i = 0; i < functions_.size(); ++i) {
    const Function& f = functions_[i];
    const Tables& t = tables[i];
    const FunctionFaults& x = f.faults;
    const size_t entry = functionTable + i * sizeof(vrx::script::FunctionInfo);
    // The true position, even when a fault puts another into the entry.
    out->functionCode.push_back(static_cast<uint32_t>(code + f.code));
    Put32(bytes, entry + 0, x.codeOffset.value_or(static_cast<uint32_t>(code + f.code)));
    bytes[entry + 4] = x.paramCount.value_or(static_cast<uint8_t>(f.params.size()));
    bytes[entry + 5] = f.keepCurrent ? 1 : 0;
    bytes[entry + 7] = x.defaultCount.value_or(static_cast<uint8_t>(t.defaultCount));
    Put32(bytes, entry + 8, x.defaultsOffset.value_or(static_cast<uint32_t>(t.defaults)));
    Put32(bytes, entry + 12, x.paramTypesOffset.value_or(static_cast<uint32_t>(t.types)));
    Put32(bytes, entry + 16, x.callRecordCount.value_or(static_cast<uint32_t>(f.records.size())));
    Put32(bytes, entry + 20, x.callRecordsOffset.value_or(static_cast<uint32_t>(t.records)));
    Put32(bytes, entry + 24, x.nameHash.value_or(vrx::ComputeNameHash(f.name.c_str())));
    Put32(bytes, entry + 28, x.name.value_or(pool.ValueOf(f.name)));
    // Types have a slot for each parameter, defaults only for those having one, so `d` advances on
    // its own.
    size_t d = t.defaults;
    for (size_t p = 0; p < f.params.size(); ++p) {
      Put32(bytes, t.types + 4 * p, f.params[p].type);
      if (f.params[p].defaultValue) {
        Put32(bytes, d, resolve(*f.params[p].defaultValue));
        d += 4;
      }
    }
    for (size_t r = 0; r < f.records.size(); ++r) {
      const CallRecordSpec& record = f.records[r];
      const size_t rec = t.records + r * sizeof(vrx::script::CallRecord);
      Put32(bytes, rec, record.target);
      Put16(bytes, rec + 4, record.kind);
      Put16(bytes, rec + 6, record.argumentCount.value_or(static_cast<uint16_t>(record.arguments.size())));
      Put32(bytes, rec + 8, record.argumentsOffset.value_or(static_cast<uint32_t>(t.arguments[r])));
      for (size_t a = 0; a < record.arguments.size(); ++a) {
        const size_t arg = t.arguments[r] + a * sizeof(vrx::script::CallArgument);
        // A computed argument is not resolved, so its word may name something undefined.
        Put32(bytes, arg, record.arguments[a].computed ? 0 : resolve(record.arguments[a].value));
        Put32(bytes, arg + 4, record.arguments[a].computed ? 1 : 0);
      }
    }
  }
  for (size_t i = 0; i < globals_.size(); ++i) {
    const size_t entry = globalsTable + i * sizeof(vrx::script::GlobalInfo);
    Put32(bytes, entry, pool.ValueOf(globals_[i].name));
    bytes[entry + 4] = globals_[i].isString ? 1 : 0;
  }
  pool.Write(bytes);
  if (!code_.empty()) std::memcpy(bytes.data() + code, code_.data(), code_.size());
  // Runs after the code is copied, or the copy would put the zeros back. A two-byte operand keeps
  // the low half of its value.
  for (const Fixup& fixup : fixups_) {
    const uint32_t value = resolve(fixup.word);
    for (uint32_t b = 0; b < fixup.width; ++b) bytes[code + fixup.at + b] = static_cast<uint8_t>(value >> (8 * b));
  }
  if (!resolved) return false;

  out->labels.clear();
  for (const auto& [name, position] : labels_) out->labels[name] = static_cast<uint32_t>(code + position);
  // The cut comes last and can only shorten; labels and function offsets still describe the full
  // image.
  if (faults.truncateTo && *faults.truncateTo < bytes.size()) bytes.resize(*faults.truncateTo);
  return true;
}

bool AssembleFile(const std::string& input, const std::string& output, const ScriptFaults& faults,
                  std::string* error) {
  std::string text;
  if (!ReadTextFile(input, &text)) {
    *error = "cannot read " + input;
    return false;
  }
  ScriptAssembler assembler;
  ScriptImage image;
  // The image is complete before the output is opened, so an error in the text leaves an existing
  // file as it was.
  if (!AssembleText(text, &assembler, error) || !assembler.Build(&image, error, faults)) {
    *error = input + ": " + *error;
    return false;
  }
  const std::filesystem::path path(output);
  std::error_code ignored;
  // A failure to make the folder is left to the write check below, which reports it. A bare file
  // name has no folder to make.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  if (!file) {
    *error = "cannot write " + output;
    return false;
  }
  return true;
}

}  // namespace tools::script
