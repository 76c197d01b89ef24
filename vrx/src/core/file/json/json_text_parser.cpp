#include "core/file/json/json_text_parser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/file/json/json_impl.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// Significant digits whose mantissa a 64-bit integer always holds.
constexpr uint32_t kMantissaDigits = 19;
// A mantissa up to 2^53 is an exact double, and so are the powers of ten up to 1e22: their
// product is the text's value correctly rounded. Their reciprocals are not exact, but the
// product with one is within two units in the last place of the double.
constexpr uint64_t kExactDoubleMantissa = uint64_t{1} << 53;
constexpr int32_t kExactPowerOfTen = 22;
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kReciprocalPowersOfTen[] = {
    1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
    1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
// A double whose bits below the float's precision lie this close to the pattern of a value
// halfway between two floats (1000...0) may round to either of them.
constexpr uint64_t kBelowFloat = (uint64_t{1} << 29) - 1;
constexpr uint64_t kHalfwayBits = uint64_t{1} << 28;
constexpr uint64_t kHalfwayMargin = 8;
// Integer texts longer than this may overflow a double, which the reader refuses.
constexpr uint32_t kDoubleSafeDigits = 308;
constexpr int32_t kExponentLimit = 100000;

// The first chunk of a document's arena, per byte of text. A tree takes two to six times its
// text (more with many short values): the first chunk covers the low end, later ones the rest.
constexpr std::size_t kArenaBytesPerTextByte = 2;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// What the C runtime's space test accepts.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The high bit of each byte of `word` that ends a run of plain string bytes (a double quote, a
// backslash or a byte below 0x20); the lowest one is exact, higher ones may be false.
uint64_t StringStops(uint64_t word) {
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t backslash = word ^ (kOnes * '\\');
  const uint64_t stops = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                         (word - kOnes * 0x20);
  return stops & ~word & kHighBits;
}

// True when the eight bytes of `word` are all decimal digits.
bool EightDigits(uint64_t word) {
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull;
  return ((word & kHighNibbles) | (((word + kOnes * 6) & kHighNibbles) >> 4)) == kOnes * 0x33;
}

// The value of eight decimal digits, the first in the lowest byte.
uint64_t EightDigitValue(uint64_t word) {
  word -= kOnes * '0';
  word = word * 10 + (word >> 8);  // pairs of digits in every other byte
  constexpr uint64_t kPairs = 0x000000FF000000FFull;
  return (((word & kPairs) * 0x000F424000000064ull) +
          (((word >> 16) & kPairs) * 0x0000271000000001ull)) >> 32;
}

// Growable scratch storage for strings that hold escapes and for the entries of open containers.
class ScratchStack {
 public:
  ScratchStack() = default;
  ScratchStack(const ScratchStack&) = delete;
  ScratchStack& operator=(const ScratchStack&) = delete;
  ~ScratchStack() { FreeMemory(data_); }

  uint32_t GetSize() const { return size_; }
  const char* At(uint32_t offset) const { return data_ + offset; }
  void Truncate(uint32_t size) { size_ = size; }

  bool Push(const char* bytes, uint32_t count) {
    if (count == 0) return true;
    if (count > capacity_ - size_ && !Reserve(count)) return false;
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
    return true;
  }

  bool PushEntry(JSONTextValue* entry) {
    if (sizeof(entry) > capacity_ - size_ && !Reserve(sizeof(entry))) return false;
    std::memcpy(data_ + size_, &entry, sizeof(entry));
    size_ += sizeof(entry);
    return true;
  }

 private:
  bool Reserve(uint32_t extra) {
    uint64_t capacity = capacity_ < 256 ? 256 : capacity_ * 2ull;
    while (capacity < static_cast<uint64_t>(size_) + extra) capacity *= 2;
    if (capacity > UINT32_MAX) return false;
    auto* data = static_cast<char*>(AllocateMemory(static_cast<std::size_t>(capacity)));
    if (data == nullptr) return false;
    if (size_ > 0) std::memcpy(data, data_, size_);
    FreeMemory(data_);
    data_ = data;
    capacity_ = static_cast<uint32_t>(capacity);
    return true;
  }

  char* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// Decoded text: in the document's text when it had no escape, else in the scratch bytes (by
// offset, since they may move while later values are read).
struct TextRef {
  const char* source = nullptr;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// A number as its text was scanned. Its value is mantissa x 10^scale when the text had at most
// kMantissaDigits digits.
struct ScannedNumber {
  const char* start;
  const char* end;
  const char* integer;  // the digits before any '.'
  uint32_t integerDigits;
  bool negative;
  bool isFloat;  // with a '.' or an exponent
  bool exactMantissa;
  uint64_t mantissa;
  int32_t scale;
};

// Reads a tree into an arena: values are never freed one by one, so a failure simply stops.
class Parser {
 public:
  Parser(const char* text, std::size_t length, const JSONTextParseOptions& options,
         JSONTextArena* arena)
      : p_(text), end_(text + length), options_(options), arena_(arena) {}

  JSONTextValue* ParseDocument() {
    SkipSpace();
    return ParseValue(0, nullptr);
  }

 private:
  const char* Resolve(const TextRef& ref) const {
    return ref.source != nullptr ? ref.source : bytes_.At(ref.offset);
  }

  // Whitespace and comments.
  void SkipSpace() {
    // Most tokens follow no space or a single one.
    if (*p_ == ' ') ++p_;
    if (static_cast<uint8_t>(*p_) > ' ' && *p_ != '/') return;
    SkipMoreSpace();
  }

  // A comment without its end counts as its opening mark only, and no later comment is
  // recognised, exactly as if the comments had been blanked beforehand.
  void SkipMoreSpace() {
    for (;;) {
      while (IsSpace(*p_)) ++p_;
      if (*p_ != '/' || !comments_) return;
      if (p_[1] == '*') {
        const char* end = std::strstr(p_ + 2, "*/");
        if (end != nullptr) {
          p_ = end + 2;
          continue;
        }
      } else if (p_[1] == '/') {
        const char* end = std::strchr(p_ + 2, '\n');
        if (end != nullptr) {
          p_ = end + 1;
          continue;
        }
      } else {
        return;
      }
      p_ += 2;
      comments_ = false;
    }
  }

  // A new value in the arena; the parser attaches it when its container ends.
  JSONTextValue* Create(uint8_t type, const TextRef* name, const char* string = nullptr,
                        uint32_t stringLength = 0) {
    const char* nameBytes = name != nullptr ? Resolve(*name) : nullptr;
    const uint32_t nameLength = name != nullptr ? name->length : 0;
    const uint64_t bytes =
        JSONTextBlockSize(name != nullptr, nameLength, type == kJSONTypeString, stringLength);
    if (bytes > SIZE_MAX) return nullptr;
    void* block = arena_->Allocate(static_cast<std::size_t>(bytes));
    if (block == nullptr) return nullptr;
    return PlaceJSONTextValue(block, type, kJSONTextInArena, nameBytes, nameLength, string,
                              stringLength);
  }

  JSONTextValue* ParseValue(uint32_t depth, const TextRef* name) {
    if (depth >= kJSONMaxNesting) return nullptr;
    switch (*p_) {
      case '{': return ParseContainer(depth, name, kJSONTypeObject);
      case '[': return ParseContainer(depth, name, kJSONTypeArray);
      case '"': return ParseStringValue(name);
      case 't':
        if (p_[1] != 'r' || p_[2] != 'u' || p_[3] != 'e') return nullptr;
        p_ += 4;
        return CreateBool(name, 1);
      case 'f':
        if (p_[1] != 'a' || p_[2] != 'l' || p_[3] != 's' || p_[4] != 'e') return nullptr;
        p_ += 5;
        return CreateBool(name, 0);
      case 'n':
        if (p_[1] != 'u' || p_[2] != 'l' || p_[3] != 'l') return nullptr;
        p_ += 4;
        return Create(kJSONTypeNull, name);
      default:
        if (*p_ == '-' || IsDigit(*p_)) return ParseNumber(name);
        return nullptr;
    }
  }

  JSONTextValue* CreateBool(const TextRef* name, int32_t value) {
    JSONTextValue* result = Create(kJSONTypeBool, name);
    if (result != nullptr) result->boolean = value;
    return result;
  }

  JSONTextValue* ParseStringValue(const TextRef* name) {
    const uint32_t mark = bytes_.GetSize();
    TextRef text;
    JSONTextValue* result = nullptr;
    if (ParseString(&text)) result = Create(kJSONTypeString, name, Resolve(text), text.length);
    bytes_.Truncate(mark);
    return result;
  }

  // Moves q past plain string bytes, eight at a time while the text lasts.
  const char* SkipPlain(const char* q) const {
    while (end_ - q >= 8) {
      uint64_t word;
      std::memcpy(&word, q, sizeof(word));
      const uint64_t stops = StringStops(word);
      if (stops != 0) return q + (__builtin_ctzll(stops) >> 3);
      q += 8;
    }
    while (*q != '"' && *q != '\\' && static_cast<uint8_t>(*q) >= 0x20) ++q;
    return q;
  }

  // Reads a quoted string at p_; the decoded bytes are described by `out`.
  bool ParseString(TextRef* out) {
    const char* start = ++p_;
    const char* q = SkipPlain(start);
    if (*q == '"') {
      out->source = start;
      out->length = static_cast<uint32_t>(q - start);
      p_ = q + 1;
      return true;
    }
    return ParseEscapedString(start, q, out);
  }

  // The rest of a string from `q`, where SkipPlain stopped.
  __attribute__((noinline)) bool ParseEscapedString(const char* start, const char* q,
                                                    TextRef* out) {
    if (*q != '\\') return false;  // a control byte, or the end of the text
    out->offset = bytes_.GetSize();
    if (!bytes_.Push(start, static_cast<uint32_t>(q - start))) return false;
    for (;;) {
      const char c = *q;
      if (c == '"') break;
      if (static_cast<uint8_t>(c) < 0x20) return false;
      if (c != '\\') {
        const char* run = q;
        q = SkipPlain(q);
        if (!bytes_.Push(run, static_cast<uint32_t>(q - run))) return false;
        continue;
      }
      char decoded[4];
      uint32_t count = 1;
      if (q[1] == 'u') {
        if (!ParseUnicodeEscape(&q, decoded, &count)) return false;
      } else {
        switch (q[1]) {
          case '"': decoded[0] = '"'; break;
          case '\\': decoded[0] = '\\'; break;
          case '/': decoded[0] = '/'; break;
          case 'b': decoded[0] = '\b'; break;
          case 'f': decoded[0] = '\f'; break;
          case 'n': decoded[0] = '\n'; break;
          case 'r': decoded[0] = '\r'; break;
          case 't': decoded[0] = '\t'; break;
          default: return false;
        }
        q += 2;
      }
      if (!bytes_.Push(decoded, count)) return false;
    }
    out->source = nullptr;
    out->length = bytes_.GetSize() - out->offset;
    p_ = q + 1;
    return true;
  }

  static bool ReadHex4(const char* text, uint32_t* value) {
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
      const int32_t digit = HexValue(text[i]);
      if (digit < 0) return false;
      result = result * 16 + static_cast<uint32_t>(digit);
    }
    *value = result;
    return true;
  }

  // *q is at the backslash of "\uXXXX"; moves it past the escape (and past the low half of a
  // surrogate pair) and writes the UTF-8 bytes.
  static bool ParseUnicodeEscape(const char** q, char* out, uint32_t* count) {
    uint32_t code;
    if (!ReadHex4(*q + 2, &code)) return false;
    *q += 6;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low;
      if ((*q)[0] != '\\' || (*q)[1] != 'u' || !ReadHex4(*q + 2, &low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      *q += 6;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      out[0] = static_cast<char>(code);
      *count = 1;
    } else if (code < 0x800) {
      out[0] = static_cast<char>(0xC0 | (code >> 6));
      out[1] = static_cast<char>(0x80 | (code & 0x3F));
      *count = 2;
    } else if (code < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (code >> 12));
      out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (code & 0x3F));
      *count = 3;
    } else {
      out[0] = static_cast<char>(0xF0 | (code >> 18));
      out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (code & 0x3F));
      *count = 4;
    }
    return true;
  }

  JSONTextValue* ParseContainer(uint32_t depth, const TextRef* name, uint8_t type) {
    JSONTextValue* container = Create(type, name);
    if (container == nullptr) return nullptr;
    const bool object = type == kJSONTypeObject;
    const char close = object ? '}' : ']';
    const uint32_t mark = entries_.GetSize();
    // A bit per member's hash: names that share none differ.
    uint64_t hashBits = 0;
    bool distinctNames = true;
    ++p_;
    SkipSpace();
    while (*p_ != close) {
      JSONTextValue* entry = object ? ParseMember(depth) : ParseValue(depth + 1, nullptr);
      if (entry == nullptr || !entries_.PushEntry(entry)) return nullptr;
      if (object) {
        const uint64_t bit = uint64_t{1} << (entry->nameHash & 63);
        distinctNames = distinctNames && (hashBits & bit) == 0;
        hashBits |= bit;
      }
      SkipSpace();
      if (*p_ == ',') {
        ++p_;
        SkipSpace();
      } else if (*p_ != close) {
        return nullptr;
      }
    }
    ++p_;
    const uint32_t count = (entries_.GetSize() - mark) / sizeof(JSONTextValue*);
    const auto* entries = reinterpret_cast<JSONTextValue* const*>(entries_.At(mark));
    if (!AdoptJSONTextEntries(container, entries, count, arena_, distinctNames)) return nullptr;
    entries_.Truncate(mark);
    return container;
  }

  JSONTextValue* ParseMember(uint32_t depth) {
    if (*p_ != '"') return nullptr;
    const uint32_t mark = bytes_.GetSize();
    TextRef name;
    JSONTextValue* member = nullptr;
    // Only an escape can put a NUL into a name.
    if (ParseString(&name) &&
        (name.source != nullptr || std::memchr(Resolve(name), '\0', name.length) == nullptr)) {
      SkipSpace();
      if (*p_ == ':') {
        ++p_;
        SkipSpace();
        member = ParseValue(depth + 1, &name);
      }
    }
    bytes_.Truncate(mark);
    return member;
  }

  // Scans the number at p_ as far as the C conversion would read it, building its mantissa;
  // false when the reader refuses the text.
  bool ScanNumber(const char* q, ScannedNumber* number) const {
    number->start = q;
    number->negative = *q == '-';
    if (number->negative) ++q;
    const char* integer = q;
    uint64_t mantissa = 0;  // wraps beyond kMantissaDigits digits, where it is not used
    for (; IsDigit(*q); ++q) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
    const auto integerDigits = static_cast<uint32_t>(q - integer);
    uint32_t fractionDigits = 0;
    const bool point = *q == '.';
    if (point) {
      const char* fraction = ++q;
      // Long fractions go eight digits at a time (a glance at the eighth byte spares short
      // ones the full test).
      while (end_ - q >= 8 && IsDigit(q[7])) {
        uint64_t word;
        std::memcpy(&word, q, sizeof(word));
        if (!EightDigits(word)) break;
        mantissa = mantissa * 100000000 + EightDigitValue(word);
        q += 8;
      }
      for (; IsDigit(*q); ++q) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
      fractionDigits = static_cast<uint32_t>(q - fraction);
    }
    // Without a digit the C conversion reads nothing (this also refuses "-inf" and "-nan").
    if (integerDigits == 0 && fractionDigits == 0) return false;
    int32_t exponent = 0;
    bool hasExponent = false;
    if (*q == 'e' || *q == 'E') {
      const char* e = q + 1;
      const bool negativeExponent = *e == '-';
      if (*e == '+' || *e == '-') ++e;
      if (IsDigit(*e)) {
        hasExponent = true;
        for (; IsDigit(*e); ++e) {
          if (exponent < kExponentLimit) exponent = exponent * 10 + (*e - '0');
        }
        if (negativeExponent) exponent = -exponent;
        q = e;
      }
    }
    const char* start = number->start;
    const auto length = static_cast<std::size_t>(q - start);
    if (length > 1 && start[0] == '0' && start[1] != '.') return false;
    if (length >= 3 && start[0] == '-' && start[1] == '0' && start[2] != '.') return false;
    // "0x..." is hexadecimal to the C conversion, which would have read it whole.
    if ((*q == 'x' || *q == 'X') && integerDigits == 1 && *integer == '0' && !point) return false;
    number->end = q;
    number->integer = integer;
    number->integerDigits = integerDigits;
    number->isFloat = point || hasExponent;
    number->exactMantissa =
        static_cast<uint64_t>(integerDigits) + fractionDigits <= kMantissaDigits;
    number->mantissa = mantissa;
    number->scale = number->exactMantissa ? exponent - static_cast<int32_t>(fractionDigits) : 0;
    return true;
  }

  JSONTextValue* ParseNumber(const TextRef* name) {
    ScannedNumber number;
    if (!ScanNumber(p_, &number)) return nullptr;
    p_ = number.end;
    if (number.isFloat) return ParseFloat(name, number);
    if (number.integerDigits > kDoubleSafeDigits &&
        std::isinf(std::strtod(number.start, nullptr))) {
      return nullptr;
    }
    // Beyond the 32-bit range the value is clamped.
    const uint64_t magnitude = number.exactMantissa && number.mantissa <= 0x80000000ull
                                   ? number.mantissa
                                   : 0x80000000ull;
    int32_t value;
    if (number.negative) {
      value = magnitude == 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(magnitude);
    } else {
      value = magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(magnitude);
    }
    JSONTextValue* result = Create(kJSONTypeInt, name);
    if (result != nullptr) result->intValue = value;
    return result;
  }

  JSONTextValue* ParseFloat(const TextRef* name, const ScannedNumber& number) {
    if (options_.keepDoubles) {
      const double value = std::strtod(number.start, nullptr);
      if (!std::isfinite(value)) return nullptr;
      JSONTextValue* result = Create(kJSONTypeNumber, name);
      if (result != nullptr) result->doubleValue = value;
      return result;
    }
    float value;
    if (!FastFloat(number, &value)) {
      // Exact too; it leaves results beyond the float range to the C conversion, which gives
      // the infinity the reader refuses, or the zero or tiny value it accepts.
      const std::from_chars_result read = std::from_chars(number.start, number.end, value);
      if (read.ec != std::errc() || read.ptr != number.end) {
        value = std::strtof(number.start, nullptr);
      }
      if (!std::isfinite(value)) return nullptr;
    }
    JSONTextValue* result = Create(kJSONTypeFloat, name);
    if (result != nullptr) result->floatValue = value;
    return result;
  }

  // The correctly rounded float of the number when one double multiplication gives it; false
  // otherwise.
  static bool FastFloat(const ScannedNumber& number, float* out) {
    if (!number.exactMantissa || number.mantissa > kExactDoubleMantissa ||
        number.scale < -kExactPowerOfTen || number.scale > kExactPowerOfTen) {
      return false;
    }
    double value = static_cast<double>(number.mantissa);
    value *= number.scale >= 0 ? kPowersOfTen[number.scale]
                               : kReciprocalPowersOfTen[-number.scale];
    // The double lies within two units in its last place of the text's value, and in the
    // float's normal range (1e-22 to 9e37). Rounding it to float therefore rounds the text's
    // value the same way unless a value halfway between two floats may lie between the two:
    // then its bits below the float's precision are close to 1000...0.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    if ((bits & kBelowFloat) - (kHalfwayBits - kHalfwayMargin) <= 2 * kHalfwayMargin) {
      return false;
    }
    *out = static_cast<float>(number.negative ? -value : value);
    return true;
  }

  const char* p_;
  const char* end_;
  const JSONTextParseOptions& options_;
  JSONTextArena* arena_;
  bool comments_ = true;
  ScratchStack bytes_;
  ScratchStack entries_;
};

}  // namespace

JSONTextValue* ParseJSONText(const char* text, const JSONTextParseOptions& options,
                             JSONTextArena* arena) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  JSONTextArena scratch;
  JSONTextArena* target = arena != nullptr ? arena : &scratch;
  // A failure here only costs more chunks later.
  if (length <= SIZE_MAX / kArenaBytesPerTextByte) target->Reserve(length * kArenaBytesPerTextByte);
  Parser parser(text, length, options, target);
  JSONTextValue* root = parser.ParseDocument();
  // Without the caller's arena every value gets a block of its own, freed one by one.
  if (arena == nullptr && root != nullptr) root = CopyJSONTextValue(root, nullptr, 0);
  return root;
}

}  // namespace vrx
