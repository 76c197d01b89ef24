#include "core/script/script_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script_test_support.h"

namespace script_value_test {

namespace {

using namespace script_test;

TEST(ScriptValue, EncodingsWrapAndDropTheLowMantissaBits) {
  EXPECT_EQ(Value::FromInt(0x1FFFFFFF + 1).GetInt(), -0x20000000);
  EXPECT_EQ(Value::FromInt(-0x20000000 - 1).GetInt(), 0x1FFFFFFF);
  EXPECT_EQ(Value::FromInt(-1).GetWord(), 0x7FFFFFFFu);
  EXPECT_EQ(Value::FromFloat(1.0f).GetWord(), 0x8FE00000u);
  EXPECT_EQ(Value::FromFloat(0.1f).GetFloat(), 0.099999994f);
  EXPECT_NE(Value::FromFloat(0.1f).GetFloat(), 0.1f);
  EXPECT_EQ(Value::FromString(12).GetWord(), 0xC000000Cu);
  EXPECT_TRUE(Value(0x3FFFFFFFu).IsNone());
  // Conversions: floats truncate toward zero, strings and none read as 0.
  EXPECT_EQ(Value::FromFloat(-2.75f).AsInt(), -2);
  EXPECT_EQ(Value::FromString(12).AsInt(), 0);
  EXPECT_EQ(Value().AsFloat(), 0.0f);
  EXPECT_EQ(Value::FromInt(-3).AsFloat(), -3.0f);
  // What does not fit 32 bits reads as the processor's truncation does.
  EXPECT_EQ(Value::FromFloat(3e9f).AsInt(), INT32_MIN);
  EXPECT_EQ(Value::FromFloat(std::numeric_limits<float>::quiet_NaN()).AsInt(), INT32_MIN);
}

struct OperationCase {
  Opcode op;
  Value a;
  Value b;
  Value expected;
};

TEST(ScriptValue, OperationsFollowTheTypeRules) {
  const Value s = Value::FromString(0);  // a string operand; its text plays no part here
  const OperationCase cases[] = {
      {Opcode::ADD, Value::FromInt(0x1FFFFFFF), Value::FromInt(1), Value::FromInt(-0x20000000)},
      {Opcode::SUB, Value::FromInt(-0x20000000), Value::FromInt(1), Value::FromInt(0x1FFFFFFF)},
      {Opcode::DIV, Value::FromInt(7), Value::FromInt(2), Value::FromInt(3)},
      {Opcode::DIV, Value::FromInt(-7), Value::FromInt(2), Value::FromInt(-3)},
      {Opcode::MOD, Value::FromInt(-7), Value::FromInt(2), Value::FromInt(-1)},
      {Opcode::MOD, Value::FromFloat(7.5f), Value::FromInt(2), Value::FromInt(1)},
      {Opcode::ADD, Value::FromInt(1), Value::FromFloat(2.5f), Value::FromFloat(3.5f)},
      {Opcode::ADD, s, Value::FromInt(1), Value::FromInt(1)},
      {Opcode::MUL, s, Value::FromInt(5), Value::FromInt(0)},
      {Opcode::MUL, Value::FromInt(0x10000), Value::FromInt(0x10000), Value::FromInt(0)},
      {Opcode::DIV, Value::FromFloat(1.0f), Value::FromInt(4), Value::FromFloat(0.25f)},
      // A zero divisor gives integer 0, a string or none divisor counting as 0.
      {Opcode::DIV, Value::FromInt(7), Value::FromInt(0), Value::FromInt(0)},
      {Opcode::MOD, Value::FromInt(7), Value::FromInt(0), Value::FromInt(0)},
      {Opcode::DIV, Value::FromInt(7), s, Value::FromInt(0)},
      {Opcode::MOD, Value::FromInt(7), Value(), Value::FromInt(0)},
      {Opcode::BIT_AND, Value::FromInt(6), Value::FromInt(3), Value::FromInt(2)},
      {Opcode::BIT_OR, Value::FromInt(6), Value::FromFloat(1.9f), Value::FromInt(7)},
      {Opcode::EQ, s, Value::FromInt(0), Value::FromInt(1)},
      {Opcode::EQ, Value::FromInt(1), Value::FromFloat(1.0f), Value::FromInt(1)},
      {Opcode::NE, Value::FromInt(1), Value::FromFloat(1.0f), Value::FromInt(0)},
      {Opcode::GT, Value::FromFloat(2.5f), Value::FromInt(2), Value::FromInt(1)},
      {Opcode::LT, Value::FromInt(-1), Value::FromInt(0), Value::FromInt(1)},
      {Opcode::GE, Value::FromInt(2), Value::FromInt(2), Value::FromInt(1)},
      {Opcode::LE, Value::FromInt(3), Value::FromInt(2), Value::FromInt(0)},
      {Opcode::LT, Value::FromFloat(std::numeric_limits<float>::quiet_NaN()), Value::FromInt(1), Value::FromInt(0)},
      {Opcode::GE, Value::FromFloat(std::numeric_limits<float>::quiet_NaN()), Value::FromInt(1), Value::FromInt(0)},
      {Opcode::LOGICAL_AND, Value::FromFloat(0.5f), Value::FromInt(1), Value::FromInt(1)},
      {Opcode::LOGICAL_OR, s, Value(), Value::FromInt(0)},
      {Opcode::LOGICAL_OR, Value::FromFloat(std::numeric_limits<float>::quiet_NaN()), Value(), Value::FromInt(1)},
  };
  for (const OperationCase& c : cases) {
    EXPECT_EQ(vrx::script::BinaryOperation(c.op, c.a, c.b, nullptr).GetWord(), c.expected.GetWord())
        << "opcode " << static_cast<int>(c.op) << " on " << std::hex << c.a.GetWord() << ", " << c.b.GetWord();
  }
}

TEST(ScriptValue, JumpTruthTruncatesWhileLogicalTruthDoesNot) {
  EXPECT_FALSE(vrx::script::IsJumpTrue(Value::FromFloat(0.5f)));
  EXPECT_TRUE(vrx::script::IsJumpTrue(Value::FromFloat(-1.5f)));
  EXPECT_FALSE(vrx::script::IsJumpTrue(Value::FromString(8)));
  EXPECT_TRUE(vrx::script::IsLogicalTrue(Value::FromFloat(0.5f)));
  EXPECT_FALSE(vrx::script::IsLogicalTrue(Value()));
}

TEST(ScriptValue, IntegerOnlyOperationsRefuseOtherTypesWithTheMessage) {
  test::OutputCapture capture;
  const Value half = Value::FromFloat(0.5f);
  EXPECT_EQ(vrx::script::UnaryOperation(Opcode::NOT, half), half);
  EXPECT_EQ(vrx::script::BinaryOperation(Opcode::MOD, Value::FromFloat(7.5f), half, nullptr), Value::FromFloat(7.5f));
  EXPECT_EQ(vrx::script::UnaryOperation(Opcode::BIT_NOT, Value::FromString(4)), Value::FromString(4));
  const std::string line = Logged("%s", vrx::script::message::kTypeMismatch);
  EXPECT_EQ(capture.StandardOutput(), line + line + line);

  capture.Clear();
  EXPECT_EQ(vrx::script::UnaryOperation(Opcode::NEG, half), Value::FromFloat(-0.5f));
  EXPECT_EQ(vrx::script::UnaryOperation(Opcode::NEG, Value::FromInt(-0x20000000)), Value::FromInt(-0x20000000));
  EXPECT_EQ(vrx::script::UnaryOperation(Opcode::NOT, Value::FromInt(0)), Value::FromInt(1));
  EXPECT_EQ(vrx::script::UnaryOperation(Opcode::NOT, Value::FromInt(-4)), Value::FromInt(0));
  EXPECT_EQ(vrx::script::UnaryOperation(Opcode::BIT_NOT, Value::FromInt(0)), Value::FromInt(-1));
  EXPECT_EQ(capture.StandardOutput(), "");
}

// Strings at different offsets with the same text are equal: the text is compared, not the offset.
TEST(ScriptValue, StringsCompareByTheirText) {
  asm_::ScriptAssembler assembler;
  assembler.AddGlobal("abc");
  assembler.AddGlobal("xabc");
  assembler.AddGlobal("abd");
  auto loaded = Load(assembler);
  const vrx::script::Script& script = loaded->script;
  vrx::script::GlobalInfo g;
  ASSERT_TRUE(script.GetGlobal(0, &g));
  const Value abc(g.name);
  ASSERT_TRUE(script.GetGlobal(1, &g));
  const Value tail = Value::FromString(Value(g.name).GetStringOffset() + 1);
  ASSERT_TRUE(script.GetGlobal(2, &g));
  const Value abd(g.name);
  ASSERT_NE(abc, tail);
  EXPECT_EQ(vrx::script::BinaryOperation(Opcode::EQ, abc, tail, &script), Value::FromInt(1));
  EXPECT_EQ(vrx::script::BinaryOperation(Opcode::NE, abc, tail, &script), Value::FromInt(0));
  EXPECT_EQ(vrx::script::BinaryOperation(Opcode::EQ, abc, abd, &script), Value::FromInt(0));
  // Strings are never ordered by text.
  EXPECT_EQ(vrx::script::BinaryOperation(Opcode::LT, abc, abd, &script), Value::FromInt(0));
}

TEST(ScriptValue, AppendValueTextWritesEachType) {
  asm_::ScriptAssembler assembler;
  assembler.BeginFunction("Main");
  assembler.Return();
  auto loaded = Load(assembler);
  TestThread thread;
  thread.Call(&loaded->script, 0, nullptr, 0);
  vrx::StaticString<4096> text;
  thread.AppendValueText(Value::FromFloat(1.5f), text);
  text += "|";
  thread.AppendValueText(Value(0), text);
  text += "|";
  thread.AppendValueText(Value::FromInt(-42), text);
  text += "|";
  vrx::script::FunctionInfo main;
  ASSERT_TRUE(loaded->script.GetFunction(0, &main));
  thread.AppendValueText(Value(main.name), text);
  EXPECT_STREQ(text.CStr(), "1.500000||-42|Main");
}

}  // namespace

}  // namespace script_value_test
