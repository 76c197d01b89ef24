// The texts the script runtime logs, byte for byte, in one place for the code and its tests.
// Each is a printf format; the comment names its arguments.
#pragma once

namespace vrx::script::message {

// Script values: an operand of a type the operation does not take (no arguments).
inline constexpr char kTypeMismatch[] = "script: 演算できない型同士で演算しようとしています";

// Script files: an image that is refused and read as an empty script (script name, reason).
inline constexpr char kRefusedImage[] = "script: refused script image (%s): %s";

// Calls from native code and from scripts.
inline constexpr char kFunctionNotFound[] = "script: 関数が見つかりません (%s:%s)";  // script, function
inline constexpr char kBadFunctionIndex[] = "script: 関数のインデックスが不正です(%d)";  // index
inline constexpr char kOutParameter[] =
    "script: 出力引数（varout）を持つ関数はコールできません(%s)";  // function
inline constexpr char kTooFewArguments[] = "script: 関数の引数が足りません(%s:%s)";  // script, function
inline constexpr char kTooManyArguments[] = "script: 関数の引数が多すぎます(%s:%s)";  // script, function
inline constexpr char kNoStackForCall[] = "script: no stack room for the call (%s:%s)";  // script, function

// Opcode 40, at information level (the value).
inline constexpr char kDebugPrint[] = "debug : %d";

// Byte code that would reach outside the image or the stack; the thread stops
// (script, current function).
inline constexpr char kOperandPastEnd[] = "script: operand past the end of the image (%s:%s)";
inline constexpr char kStackAccessOutside[] = "script: stack access outside the stack (%s:%s)";
inline constexpr char kStackUnderflow[] = "script: pop below the bottom of the stack (%s:%s)";
inline constexpr char kPushBytesWidth[] = "script: PUSH_BYTES wider than a value (%s:%s)";
inline constexpr char kBadReturnFrame[] = "script: return frame names no loaded script (%s:%s)";
inline constexpr char kBadOutArgument[] = "script: out-argument outside the stack (%s:%s)";
// A run that reached the thread's instruction budget without yielding; the thread stops
// (script, function, instructions, byte offset).
inline constexpr char kRunawayScript[] =
    "script: %s:%s ran %u instructions without yielding and is stopped at offset 0x%X";

}  // namespace vrx::script::message
