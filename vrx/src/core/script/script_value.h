// Script values: every datum a script handles is one 32-bit word whose two top bits are its type
// (01 integer, 10 float, 11 string, 00 none). This module fixes the encoding, the conversions and
// the operations the virtual machine's arithmetic, comparison and logical opcodes perform.
#pragma once

#include <bit>
#include <cstdint>

#include "core/script/script_opcode.h"

namespace vrx::script {

class Script;

class Value {
 public:
  enum class Tag : uint32_t { kNone = 0, kInt = 1, kFloat = 2, kString = 3 };

  static constexpr uint32_t kPayloadMask = 0x3FFFFFFFu;
  static constexpr uint32_t kIntTag = 0x40000000u;
  static constexpr uint32_t kFloatTag = 0x80000000u;
  static constexpr uint32_t kStringTag = 0xC0000000u;

  constexpr Value() = default;
  constexpr explicit Value(uint32_t word) : word_(word) {}

  // Integers keep their low 30 bits, so arithmetic wraps modulo 2^30.
  static constexpr Value FromInt(int32_t v) { return Value((static_cast<uint32_t>(v) & kPayloadMask) | kIntTag); }
  // Floats lose their two lowest mantissa bits.
  static constexpr Value FromFloat(float v) { return Value((std::bit_cast<uint32_t>(v) >> 2) | kFloatTag); }
  // A text at `offset` in the image of the script that reads it; offset 0 is the empty text.
  static constexpr Value FromString(uint32_t offset) { return Value((offset & kPayloadMask) | kStringTag); }
  static constexpr Value FromBool(bool v) { return FromInt(v ? 1 : 0); }

  constexpr uint32_t GetWord() const { return word_; }
  constexpr Tag GetTag() const { return static_cast<Tag>(word_ >> 30); }
  constexpr bool IsInt() const { return GetTag() == Tag::kInt; }
  constexpr bool IsFloat() const { return GetTag() == Tag::kFloat; }
  constexpr bool IsString() const { return GetTag() == Tag::kString; }
  constexpr bool IsNone() const { return GetTag() == Tag::kNone; }

  // The payload read as its own type: the low 30 bits sign-extended, the float shifted back, the
  // string's offset. Meaningful only for a value of that type.
  constexpr int32_t GetInt() const { return static_cast<int32_t>(word_ << 2) >> 2; }
  constexpr float GetFloat() const { return std::bit_cast<float>(word_ << 2); }
  constexpr uint32_t GetStringOffset() const { return word_ & kPayloadMask; }

  // The conversions every consumer uses: a float truncates toward zero (a NaN or a value beyond
  // the 32-bit range gives INT32_MIN, as the processor's truncating conversion does); strings and
  // none read as 0.
  int32_t AsInt() const;
  float AsFloat() const;

  constexpr bool operator==(const Value& other) const = default;

 private:
  uint32_t word_ = 0;
};

// Truncation toward zero with the processor's answer for what does not fit.
int32_t TruncateToInt(float value);

// The result of a two-operand opcode (ADD .. LOGICAL_OR); a is the deeper operand. String
// operands of EQ and NE are read as text of `script`. MOD, BIT_AND and BIT_OR log the type
// message when neither operand is an integer and give a unchanged; DIV and MOD by zero give 0.
Value BinaryOperation(Opcode op, Value a, Value b, const Script* script);

// The one-operand opcodes NEG, NOT and BIT_NOT; a value of a type they do not take is logged and
// given back unchanged.
Value UnaryOperation(Opcode op, Value v);

// The truth of JUMP_IF_TRUE: an integer or float whose integer conversion is not 0.
bool IsJumpTrue(Value v);
// The truth of LOGICAL_AND and LOGICAL_OR: a non-zero integer or float (NaN included).
bool IsLogicalTrue(Value v);

// Two values compared as EQ does: two strings by their text in `script`, else as floats when
// either is a float, else as integers.
bool AreEqual(Value a, Value b, const Script* script);

}  // namespace vrx::script
