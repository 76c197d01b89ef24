/*
 * Evaluates the operators of the script machine on tagged values, choosing integer or float work
 * from the operand tags. BinaryOperation and UnaryOperation are the entry points and hand over to
 * the helpers below, which convert operands through AsInt and AsFloat. Nothing here keeps state or
 * stops a thread: an operand that does not suit an operator is converted to 0, or logged and
 * passed through as the result. The script argument serves only to read string text for equality.
 */
#include "core/script/script_value.h"

#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_messages.h"

namespace vrx::script {
namespace {

// The operand comes back unchanged, tag included, so the result of an integer operator may be a
// float or a string.
Value TypeMismatch(Value passed) {
  VRX_LOG(3, "%s", message::kTypeMismatch);
  return passed;
}

// Integer arithmetic on 32-bit words; the encoding wraps the result to 30 bits.
Value IntegerArithmetic(Opcode op, int32_t a, int32_t b) {
  // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined.
  const uint32_t ua = static_cast<uint32_t>(a);
  const uint32_t ub = static_cast<uint32_t>(b);
  switch (op) {
    case Opcode::ADD: return Value::FromInt(static_cast<int32_t>(ua + ub));
    case Opcode::SUB: return Value::FromInt(static_cast<int32_t>(ua - ub));
    case Opcode::MUL: return Value::FromInt(static_cast<int32_t>(ua * ub));
    default:
      // DIV: a zero divisor gives 0; -1 is taken apart so that INT32_MIN / -1 cannot trap.
      if (b == 0) return Value::FromInt(0);
      if (b == -1) return Value::FromInt(static_cast<int32_t>(0u - ua));
      return Value::FromInt(a / b);
  }
}

Value FloatArithmetic(Opcode op, float a, float b) {
  switch (op) {
    case Opcode::ADD: return Value::FromFloat(a + b);
    case Opcode::SUB: return Value::FromFloat(a - b);
    case Opcode::MUL: return Value::FromFloat(a * b);
    default: return Value::FromFloat(a / b);
  }
}

Value IntegerRule(Opcode op, Value a, Value b) {
  // One integer operand is enough; the other is converted. Float 7.9 MOD integer 4 works on 7 and
  // 4 and gives 3, while two floats are a mismatch.
  if (!a.IsInt() && !b.IsInt()) return TypeMismatch(a);
  const int32_t x = a.AsInt();
  const int32_t y = b.AsInt();
  switch (op) {
    case Opcode::MOD:
      // Tested after conversion, so a divisor of 0.5 counts as 0. A float operand can convert to
      // INT32_MIN, whose remainder by -1 would overflow.
      if (y == 0 || y == -1) return Value::FromInt(0);
      return Value::FromInt(x % y);
    case Opcode::BIT_AND: return Value::FromInt(x & y);
    default: return Value::FromInt(x | y);
  }
}

// One float makes the comparison a float one, so integers above 2^24 may round: 16777217 is not GT
// 16777216.0. With a NaN all four operators give false.
Value Comparison(Opcode op, Value a, Value b) {
  bool result;
  if (a.IsFloat() || b.IsFloat()) {
    const float x = a.AsFloat();
    const float y = b.AsFloat();
    switch (op) {
      case Opcode::GT: result = x > y; break;
      case Opcode::GE: result = x >= y; break;
      case Opcode::LT: result = x < y; break;
      default: result = x <= y; break;
    }
  } else {
    const int32_t x = a.AsInt();
    const int32_t y = b.AsInt();
    switch (op) {
      case Opcode::GT: result = x > y; break;
      case Opcode::GE: result = x >= y; break;
      case Opcode::LT: result = x < y; break;
      default: result = x <= y; break;
    }
  }
  return Value::FromBool(result);
}

}  // namespace

// Casting an out-of-range float is undefined, so such values give INT32_MIN. The lower bound is
// the next float below -2^31, which lets -2^31 itself through.
int32_t TruncateToInt(float value) {
  // The range check is written so that a NaN fails it too.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t Value::AsInt() const {
  switch (GetTag()) {
    case Tag::kInt: return GetInt();
    case Tag::kFloat: return TruncateToInt(GetFloat());
    default: return 0;
  }
}

float Value::AsFloat() const {
  switch (GetTag()) {
    case Tag::kInt: return static_cast<float>(GetInt());
    case Tag::kFloat: return GetFloat();
    default: return 0.0f;
  }
}

// Truncates before testing, unlike IsLogicalTrue: 0.5 becomes 0 and is false here, but true there.
bool IsJumpTrue(Value v) { return (v.IsInt() || v.IsFloat()) && v.AsInt() != 0; }

bool IsLogicalTrue(Value v) {
  if (v.IsInt()) return v.GetInt() != 0;
  if (v.IsFloat()) return v.GetFloat() != 0.0f;  // a NaN is unequal to 0, so true
  return false;
}

// Strings compare by text, so equal text at different places matches. A string against a number
// counts as 0 and therefore equals integer 0.
bool AreEqual(Value a, Value b, const Script* script) {
  if (a.IsString() && b.IsString()) {
    if (a == b) return true;
    const char* x = script != nullptr ? script->GetText(a) : "";
    const char* y = script != nullptr ? script->GetText(b) : "";
    return std::strcmp(x, y) == 0;
  }
  if (a.IsFloat() || b.IsFloat()) return a.AsFloat() == b.AsFloat();
  return a.AsInt() == b.AsInt();
}

Value BinaryOperation(Opcode op, Value a, Value b, const Script* script) {
  switch (op) {
    case Opcode::ADD:
    case Opcode::SUB:
    case Opcode::MUL:
    case Opcode::DIV:
      // Integers 7 and 2 divide to 3, but 7 and 2.0 to 3.5.
      if (a.IsFloat() || b.IsFloat()) return FloatArithmetic(op, a.AsFloat(), b.AsFloat());
      return IntegerArithmetic(op, a.AsInt(), b.AsInt());
    case Opcode::MOD:
    case Opcode::BIT_AND:
    case Opcode::BIT_OR:
      return IntegerRule(op, a, b);
    case Opcode::EQ: return Value::FromBool(AreEqual(a, b, script));
    case Opcode::NE: return Value::FromBool(!AreEqual(a, b, script));
    case Opcode::GT:
    case Opcode::GE:
    case Opcode::LT:
    case Opcode::LE:
      return Comparison(op, a, b);
    case Opcode::LOGICAL_AND: return Value::FromBool(IsLogicalTrue(a) && IsLogicalTrue(b));
    case Opcode::LOGICAL_OR: return Value::FromBool(IsLogicalTrue(a) || IsLogicalTrue(b));
    default: return a;
  }
}

Value UnaryOperation(Opcode op, Value v) {
  // Floats must be handled before the integer check below, which would report them as a mismatch.
  if (op == Opcode::NEG && v.IsFloat()) return Value(v.GetWord() ^ 0x20000000u);  // the sign bit
  if (!v.IsInt()) return TypeMismatch(v);
  const uint32_t x = static_cast<uint32_t>(v.GetInt());
  switch (op) {
    case Opcode::NEG: return Value::FromInt(static_cast<int32_t>(0u - x));
    case Opcode::NOT: return Value::FromBool(x == 0);
    default: return Value::FromInt(static_cast<int32_t>(~x));
  }
}

}  // namespace vrx::script
