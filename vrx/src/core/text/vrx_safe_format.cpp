#include "core/text/vrx_safe_format.h"

#include <cstdio>
#include <cstring>

namespace vrx {
namespace {

int32_t AddDigit(int32_t value, char digit) {
  const int32_t next = (value < 0 ? 0 : value) * 10 + (digit - '0');
  return next > kFormatFieldSaturation ? kFormatFieldSaturation : next;
}

// The output buffer: whatever does not fit is dropped and remembered as a cut.
class Output {
 public:
  Output(char* out, uint32_t size) : out_(out), limit_(size - 1) {}

  void Put(const char* text, uint32_t count) {
    count = Fit(count);
    std::memcpy(out_ + used_, text, count);
    used_ += count;
  }
  void Repeat(char c, uint32_t count) {
    count = Fit(count);
    std::memset(out_ + used_, c, count);
    used_ += count;
  }
  int Finish() {
    out_[used_] = '\0';
    return cut_ ? -1 : static_cast<int>(used_);
  }

 private:
  // How much of `count` bytes still fits.
  uint32_t Fit(uint32_t count) {
    const uint32_t room = limit_ - used_;
    if (count <= room) return count;
    cut_ = true;
    return room;
  }

  char* out_;
  uint32_t limit_;
  uint32_t used_ = 0;
  bool cut_ = false;
};

bool IsNumberLetter(char c) { return c == 'd' || c == 'i' || c == 'u' || c == 'f' || c == 'g'; }

// The conversions SafeFormat interprets; everything else prints literally.
bool IsInterpreted(const FormatConversion& c) {
  if (c.letter == '%' || c.letter == 's') return c.length == 1;
  if (!IsNumberLetter(c.letter) || !c.regular || c.leftAlign || c.showSign || c.longCount != 0) {
    return false;
  }
  if (c.width > kSafeFormatFieldLimit || c.precision > kSafeFormatFieldLimit) return false;
  return c.precision < 0 || c.letter == 'f' || c.letter == 'g';
}

// The magnitude of an integer argument and its sign, as the conversion letter reads it: "%u"
// shows a negative value in 32-bit range as the unsigned int it would be in C.
void IntegerParts(const FormatArg& arg, char letter, uint64_t& magnitude, bool& negative) {
  negative = false;
  if (arg.kind == FormatArg::Kind::kUInt) {
    magnitude = arg.u;
  } else if (arg.i >= 0) {
    magnitude = static_cast<uint64_t>(arg.i);
  } else if (letter == 'u') {
    magnitude = arg.i >= INT32_MIN ? static_cast<uint32_t>(static_cast<int32_t>(arg.i))
                                   : static_cast<uint64_t>(arg.i);
  } else {
    negative = true;
    magnitude = 0 - static_cast<uint64_t>(arg.i);
  }
}

void PutInteger(Output& output, const FormatConversion& c, const FormatArg& arg) {
  uint64_t magnitude = 0;
  bool negative = false;
  IntegerParts(arg, c.letter, magnitude, negative);
  char digits[24];
  uint32_t count = 0;
  do {
    digits[sizeof(digits) - 1 - count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const uint32_t printed = count + (negative ? 1 : 0);
  const uint32_t pad = c.width > 0 && static_cast<uint32_t>(c.width) > printed ? c.width - printed : 0;
  if (!c.zeroPad) output.Repeat(' ', pad);
  if (negative) output.Put("-", 1);
  if (c.zeroPad) output.Repeat('0', pad);
  output.Put(digits + sizeof(digits) - count, count);
}

void PutFloating(Output& output, const FormatConversion& c, const FormatArg& arg) {
  double value = arg.d;
  if (arg.kind == FormatArg::Kind::kInt) value = static_cast<double>(arg.i);
  if (arg.kind == FormatArg::Kind::kUInt) value = static_cast<double>(arg.u);
  // The format below is built here, never taken from the text; with width and precision capped
  // at kSafeFormatFieldLimit the longest result ("-" and 309 digits of 1e308, '.', 256 decimals)
  // fits the buffer.
  const char* pattern = c.zeroPad ? (c.letter == 'f' ? "%0*.*f" : "%0*.*g")
                                  : (c.letter == 'f' ? "%*.*f" : "%*.*g");
  char text[1024];
  const int written = std::snprintf(text, sizeof(text), pattern, c.width < 0 ? 0 : c.width,
                                    c.precision < 0 ? 6 : c.precision, value);
  if (written < 0) return;
  const auto count = static_cast<uint32_t>(written);
  output.Put(text, count < sizeof(text) ? count : sizeof(text) - 1);
}

}  // namespace

FormatConversion ScanFormatConversion(const char* afterPercent) {
  FormatConversion c;
  const char* p = afterPercent;
  // Where the next byte may stand in the order flags, width, '.', precision.
  enum class Part { kFlags, kWidth, kPrecision } part = Part::kFlags;
  for (;; ++p) {
    const char ch = *p;
    if (ch == '-' || ch == '+' || (ch == '0' && part == Part::kFlags)) {
      if (part != Part::kFlags) c.regular = false;
      c.leftAlign = c.leftAlign || ch == '-';
      c.showSign = c.showSign || ch == '+';
      c.zeroPad = c.zeroPad || ch == '0';
    } else if (ch == '.') {
      if (part == Part::kPrecision) c.regular = false;
      part = Part::kPrecision;
      c.precision = 0;
    } else if (ch >= '0' && ch <= '9') {
      if (part == Part::kPrecision) {
        c.precision = AddDigit(c.precision, ch);
      } else {
        part = Part::kWidth;
        c.width = AddDigit(c.width, ch);
      }
    } else {
      break;
    }
  }
  while (c.longCount < 2 && *p == 'l') {
    ++c.longCount;
    ++p;
  }
  c.letter = *p;
  c.length = static_cast<uint32_t>(p - afterPercent) + (c.letter != '\0' ? 1 : 0);
  return c;
}

int SafeFormat(char* out, uint32_t size, const char* format, const FormatArg* args,
               uint32_t count) {
  if (out == nullptr || size == 0) return -1;
  Output output(out, size);
  uint32_t next = 0;  // the argument the next conversion takes
  const char* p = format != nullptr ? format : "";
  while (*p != '\0') {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) percent = p + std::strlen(p);
    output.Put(p, static_cast<uint32_t>(percent - p));
    p = percent;
    if (*p == '\0') break;

    const FormatConversion c = ScanFormatConversion(p + 1);
    const FormatArg* arg = nullptr;
    bool printed = false;
    if (IsInterpreted(c)) {
      if (c.letter != '%' && next < count) arg = &args[next++];
      const FormatArg::Kind kind = arg != nullptr ? arg->kind : FormatArg::Kind::kString;
      const bool integer = kind == FormatArg::Kind::kInt || kind == FormatArg::Kind::kUInt;
      if (c.letter == '%') {
        output.Put("%", 1);
        printed = true;
      } else if (c.letter == 's') {
        // A missing argument prints as a null string would.
        if (arg == nullptr || kind == FormatArg::Kind::kString) {
          const char* text = arg != nullptr && arg->s != nullptr ? arg->s : "";
          output.Put(text, static_cast<uint32_t>(std::strlen(text)));
          printed = true;
        }
      } else if (arg != nullptr && integer && c.letter != 'f' && c.letter != 'g') {
        PutInteger(output, c, *arg);
        printed = true;
      } else if (arg != nullptr && (integer || kind == FormatArg::Kind::kDouble) &&
                 (c.letter == 'f' || c.letter == 'g')) {
        PutFloating(output, c, *arg);
        printed = true;
      }
    }
    if (printed) {
      p += 1 + c.length;
    } else {
      // Only the percent sign is taken as text; what follows it is read again as text.
      output.Put("%", 1);
      ++p;
    }
  }
  return output.Finish();
}

}  // namespace vrx
