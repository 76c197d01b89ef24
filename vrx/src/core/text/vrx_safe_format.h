// Formatting with a text that comes from data (table rows, text tables) as the format. Only "%s",
// "%d"/"%i"/"%u" (zero padding and width), "%f"/"%g" (zero padding, width and precision) and "%%"
// are interpreted, with typed arguments instead of varargs; every other percent sign prints as
// itself, so a stray "%n", "%s" or "25%" in a text can never read or write outside what was
// passed. The conversion scanner is shared with the log's format guard.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vrx {

// One conversion as written after a percent sign: flags from "-+0", width digits, a '.' with
// precision digits, at most two 'l', then the conversion letter. The scanner stops at the first
// byte that fits none of these and takes it as the letter.
struct FormatConversion {
  uint32_t length = 0;  // bytes after the percent sign, letter included ('\0' not counted)
  char letter = '\0';   // '\0' when the text ended first
  bool leftAlign = false;
  bool showSign = false;
  bool zeroPad = false;
  int32_t width = -1;      // -1 when absent; saturates at kFormatFieldSaturation
  int32_t precision = -1;  // -1 when absent; saturates at kFormatFieldSaturation
  uint8_t longCount = 0;
  // False when flags, width and precision are out of that order or repeated ("%1.2.3d", "%5-d"):
  // the log still lets those through; the safe formatter prints them literally.
  bool regular = true;
};

inline constexpr int32_t kFormatFieldSaturation = 1000000;

// Scans the conversion that starts at `afterPercent`, the byte after a percent sign.
FormatConversion ScanFormatConversion(const char* afterPercent);

// Widths and precisions above this print the conversion literally.
inline constexpr int32_t kSafeFormatFieldLimit = 256;

// A typed argument of SafeFormat. Integers of any width and sign, floating-point values and
// strings (null prints "") convert implicitly.
struct FormatArg {
  enum class Kind : uint8_t { kInt, kUInt, kDouble, kString };

  FormatArg(int value) : kind(Kind::kInt), i(value) {}
  FormatArg(long value) : kind(Kind::kInt), i(value) {}
  FormatArg(long long value) : kind(Kind::kInt), i(value) {}
  FormatArg(unsigned value) : kind(Kind::kUInt), u(value) {}
  FormatArg(unsigned long value) : kind(Kind::kUInt), u(value) {}
  FormatArg(unsigned long long value) : kind(Kind::kUInt), u(value) {}
  FormatArg(double value) : kind(Kind::kDouble), d(value) {}
  FormatArg(const char* value) : kind(Kind::kString), s(value) {}

  Kind kind;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const char* s;
  };
};

// Formats `format` (null reads as "") with the arguments in order into `out`, cut to size - 1
// bytes and always terminated when size > 0. Each conversion takes the next argument:
// - "%s" prints a string argument, and "" when the argument is missing or null;
// - "%d"/"%i"/"%u" print an integer argument, "%f"/"%g" an integer or floating-point one;
// - a conversion whose argument is missing or of another kind prints literally (a kind that
//   does not fit is still taken, so later arguments keep their places).
// Returns the byte count, or -1 when the text was cut (or out is null or size 0), as FormatText.
int SafeFormat(char* out, uint32_t size, const char* format, const FormatArg* args,
               uint32_t count);
inline int SafeFormat(char* out, uint32_t size, const char* format,
                      std::initializer_list<FormatArg> args) {
  return SafeFormat(out, size, format, args.begin(), static_cast<uint32_t>(args.size()));
}

}  // namespace vrx
