/*
 * Reads NUL-terminated JSON text into a value tree by recursive descent with a single forward
 * cursor. ParseValue chooses a reader by the first byte; containers call it again for their
 * entries and hand the finished list to AdoptJSONTextEntries. Two stacks are shared by all levels:
 * one for the decoded bytes of strings with escapes, one for values whose container is still open.
 * Each level notes the stack's size on entry and cuts back to it on exit, so levels never disturb
 * each other. Any error gives null, which passes up through every level and ends the parse.
 */
#include "core/file/json_text_parser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/file/json_impl.h"
#include "core/vrx_array.h"
#include "core/vrx_memory.h"

namespace vrx {
namespace {

// Digits that fit a float's mantissa exactly, and the powers of ten a float holds exactly: a
// number within both converts with one correctly rounded float operation.
constexpr uint32_t kFastFloatDigits = 7;
// Both limits follow from a float's 24-bit mantissa: 9999999 is below 2^24 = 16777216, and 10^10
// is 2^10 times 9765625, which fits as well. 5^11 = 48828125 would not.
constexpr int32_t kFastFloatExponent = 10;
constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// Integer texts longer than this may overflow a double, which the reader refuses.
constexpr uint32_t kDoubleSafeDigits = 308;
// Digits are added only while the exponent is below this, so it stays under 1000000 and cannot
// overflow an int32_t.
constexpr int32_t kExponentLimit = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the C runtime's space test accepts.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Covers the NUL too, so a reader that stops at the first negative result never runs past the
  // end of the text.
  return -1;
}

// Growable bytes for strings that hold escapes.
class ByteStack {
 public:
  ByteStack() = default;
  ByteStack(const ByteStack&) = delete;
  ByteStack& operator=(const ByteStack&) = delete;
  ~ByteStack() { FreeMemory(data_); }

  uint32_t GetSize() const { return size_; }
  // Valid only until the next Push, which may move the bytes.
  const char* At(uint32_t offset) const { return data_ + offset; }
  // Drops the bytes from `size` on but keeps the storage for later strings.
  void Truncate(uint32_t size) { size_ = size; }

  bool Push(const char* bytes, uint32_t count) {
    if (count == 0) return true;
    if (!Reserve(count)) return false;
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
    return true;
  }

 private:
  bool Reserve(uint32_t extra) {
    if (static_cast<uint64_t>(size_) + extra <= capacity_) return true;
    // Computed in 64 bits so that doubling past the 32-bit range is noticed instead of wrapping to
    // a small size. Capacities are powers of two from 256, so 2^31 bytes is the largest one
    // granted.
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

// Decoded text: in the document's text when it had no escape, else in the byte stack (by
// offset, since the stack may move while later values are read).
struct TextRef {
  const char* source = nullptr;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// Each reader starts with p_ on the first byte of its value and, on success, leaves it just behind
// the last one. After a failure p_ has no meaning and is not read again.
class Parser {
 public:
  Parser(const char* text, const JSONTextParseOptions& options, JSONTextArena* arena)
      : p_(text), options_(options), arena_(arena) {}

  JSONTextValue* ParseDocument() {
    SkipSpace();
    return ParseValue(0, nullptr);
  }

 private:
  // The pointer may aim into bytes_, so take it only when no more bytes will be pushed before its
  // use.
  const char* Resolve(const TextRef& ref) const {
    return ref.source != nullptr ? ref.source : bytes_.At(ref.offset);
  }

  // Whitespace and comments. A comment without its end counts as its opening mark only, and
  // no later comment is recognised, exactly as if the comments had been blanked beforehand.
  void SkipSpace() {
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

  JSONTextValue* Create(int32_t type, const TextRef* name, const char* string = nullptr,
                        uint32_t stringLength = 0) {
    // A null `name` means no member name at all. An empty name, as in {"": 1}, is a TextRef of
    // length 0 with a real pointer, and the value is still named.
    return name == nullptr
               ? CreateJSONTextValue(type, nullptr, 0, string, stringLength, arena_)
               : CreateJSONTextValue(type, Resolve(*name), name->length, string, stringLength,
                                     arena_);
  }

  JSONTextValue* ParseValue(uint32_t depth, const TextRef* name) {
    // Bounds the recursion. The root has depth 0, and scalars count as a level too, so a container
    // at the deepest allowed level can only be empty.
    if (depth >= kJSONMaxNesting) return nullptr;
    switch (*p_) {
      case '{': return ParseContainer(depth, name, kJSONTypeObject);
      case '[': return ParseContainer(depth, name, kJSONTypeArray);
      case '"': return ParseStringValue(name);
      case 't': return ParseWord("true", name, kJSONTypeBool, 1);
      case 'f': return ParseWord("false", name, kJSONTypeBool, 0);
      case 'n': return ParseWord("null", name, kJSONTypeNull, 0);
      default:
        if (*p_ == '-' || IsDigit(*p_)) return ParseNumber(name);
        return nullptr;
    }
  }

  JSONTextValue* ParseWord(const char* word, const TextRef* name, int32_t type, int32_t value) {
    const size_t length = std::strlen(word);
    // Stops at the text's NUL, so a cut-off word is refused without reading on. Only the word
    // itself is compared; inside a container, "truex" fails later because 'x' is neither a comma
    // nor the closing bracket.
    if (std::strncmp(p_, word, length) != 0) return nullptr;
    p_ += length;
    JSONTextValue* result = Create(type, name);
    if (result != nullptr && type == kJSONTypeBool) result->boolean = value;
    return result;
  }

  JSONTextValue* ParseStringValue(const TextRef* name) {
    const uint32_t mark = bytes_.GetSize();
    TextRef text;
    JSONTextValue* result = nullptr;
    if (ParseString(&text)) result = Create(kJSONTypeString, name, Resolve(text), text.length);
    // The new value has its own copy of the bytes, so the decoded ones can go, on failure as well.
    // A member name lies below `mark` and stays.
    bytes_.Truncate(mark);
    return result;
  }

  // Reads a quoted string at p_; the decoded bytes are described by `out`.
  bool ParseString(TextRef* out) {
    // Steps over the opening quote. The scan for the closing one also stops at the text's NUL,
    // which counts as a control byte.
    const char* start = ++p_;
    const char* q = start;
    while (*q != '"' && *q != '\\' && static_cast<uint8_t>(*q) >= 0x20) ++q;
    if (*q == '"') {
      // No escape was met, so the text itself serves as the decoded string and nothing is copied
      // here.
      out->source = start;
      out->length = static_cast<uint32_t>(q - start);
      p_ = q + 1;
      return true;
    }
    if (*q != '\\') return false;  // a control byte, or the end of the text
    out->offset = bytes_.GetSize();
    // Everything before the first backslash goes in unchanged; the loop then alternates between
    // plain runs and escapes until the closing quote.
    if (!bytes_.Push(start, static_cast<uint32_t>(q - start))) return false;
    for (;;) {
      const char c = *q;
      if (c == '"') break;
      if (static_cast<uint8_t>(c) < 0x20) return false;
      if (c != '\\') {
        const char* run = q;
        while (*q != '"' && *q != '\\' && static_cast<uint8_t>(*q) >= 0x20) ++q;
        if (!bytes_.Push(run, static_cast<uint32_t>(q - run))) return false;
        continue;
      }
      // Four bytes is the longest UTF-8 form an escape can produce.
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
          // Includes a backslash as the last byte before the NUL, so q never steps over the end.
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
      // Digits are checked in order, so a text that ends within the four is refused at its NUL.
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
    // A low half may only follow a high one, where it is consumed below.
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low;
      // The order of the tests matters: each byte is looked at only when the one before it was not
      // the end of the text.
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
      // Six bits go in each following byte: 0x20AC gives E2 82 AC.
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

  JSONTextValue* ParseContainer(uint32_t depth, const TextRef* name, int32_t type) {
    // Created before its entries, while the name's bytes are still in place.
    JSONTextValue* container = Create(type, name);
    if (container == nullptr) return nullptr;
    const char close = type == kJSONTypeObject ? '}' : ']';
    // Entries of this container are pushed from here on. In [1,[2,3],4] the inner array starts at
    // 1, pushes 2 and 3 and cuts back to 1 before it is pushed itself, so the outer one finds its
    // three entries side by side.
    const uint64_t mark = entries_.GetCount();
    ++p_;
    SkipSpace();
    bool ok = true;
    // Tested again after each comma, so a trailing comma as in [1,] is accepted, while [,] fails
    // in ParseValue.
    while (*p_ != close) {
      JSONTextValue* entry = type == kJSONTypeObject ? ParseMember(depth) : ParseValue(depth + 1, nullptr);
      const uint64_t before = entries_.GetCount();
      // An unchanged count means that the entry was not stored. It is then missing from the list
      // freed below and has to be freed here.
      if (entry == nullptr || entries_.PushBack(entry) == before) {
        FreeJSONTextValue(entry);
        ok = false;
        break;
      }
      SkipSpace();
      if (*p_ == ',') {
        ++p_;
        SkipSpace();
      } else if (*p_ != close) {
        ok = false;
        break;
      }
    }
    const uint64_t count = entries_.GetCount() - mark;
    if (ok && count <= UINT32_MAX) {
      // Member names are compared only here, so a duplicate name fails the object after all of its
      // members have been read, and the whole document with it.
      ok = AdoptJSONTextEntries(container, entries_.GetData() + mark, static_cast<uint32_t>(count),
                                arena_);
    } else {
      ok = false;
    }
    if (!ok) {
      // A failed adoption has taken nothing, so the entries still belong to this level and are
      // freed once each. This has to come before the Resize that forgets them.
      for (uint64_t i = mark; i < entries_.GetCount(); ++i) FreeJSONTextValue(entries_[i]);
      FreeJSONTextValue(container);
      container = nullptr;
    }
    entries_.Resize(mark);
    // Steps over the closing bracket. After a failure the step has no effect, because callers see
    // the null and stop reading.
    ++p_;
    return container;
  }

  JSONTextValue* ParseMember(uint32_t depth) {
    if (*p_ != '"') return nullptr;
    const uint32_t mark = bytes_.GetSize();
    TextRef name;
    JSONTextValue* member = nullptr;
    // Names with a NUL inside are refused, although string values may hold one.
    if (ParseString(&name) && std::memchr(Resolve(name), '\0', name.length) == nullptr) {
      SkipSpace();
      if (*p_ == ':') {
        ++p_;
        SkipSpace();
        // The name travels as a reference rather than a pointer, because decoding the value may
        // move bytes_. Its bytes must therefore stay until the value exists, and the Truncate
        // comes last.
        member = ParseValue(depth + 1, &name);
      }
    }
    bytes_.Truncate(mark);
    return member;
  }

  JSONTextValue* ParseNumber(const TextRef* name) {
    // The text is first only measured and checked; p_ moves once the form is accepted, and the
    // conversion follows. Forms such as "5." and "-.5" pass.
    const char* start = p_;
    const char* q = p_;
    const bool negative = *q == '-';
    if (negative) ++q;
    const char* integer = q;
    while (IsDigit(*q)) ++q;
    const uint32_t integerDigits = static_cast<uint32_t>(q - integer);
    const char* fraction = nullptr;
    uint32_t fractionDigits = 0;
    if (*q == '.') {
      fraction = ++q;
      while (IsDigit(*q)) ++q;
      fractionDigits = static_cast<uint32_t>(q - fraction);
    }
    // Without a digit the C conversion reads nothing (this also refuses "-inf" and "-nan").
    if (integerDigits + fractionDigits == 0) return nullptr;
    int32_t exponent = 0;
    bool hasExponent = false;
    if (*q == 'e' || *q == 'E') {
      const char* e = q + 1;
      const bool negativeExponent = *e == '-';
      if (*e == '+' || *e == '-') ++e;
      // An 'e' without digits is not part of the number: "1e" ends after the 1, and the 'e' is
      // left for the caller to meet.
      if (IsDigit(*e)) {
        hasExponent = true;
        for (; IsDigit(*e); ++e) {
          if (exponent < kExponentLimit) exponent = exponent * 10 + (*e - '0');
        }
        if (negativeExponent) exponent = -exponent;
        q = e;
      }
    }
    const size_t length = static_cast<size_t>(q - start);
    // A leading zero may stand alone or before a point: "0" and "0.5" pass, "01" and "0e1" do not.
    // The next test does the same behind a minus sign, where "-0" is short enough to pass and
    // gives the integer 0.
    if (length > 1 && start[0] == '0' && start[1] != '.') return nullptr;
    if (length >= 3 && start[0] == '-' && start[1] == '0' && start[2] != '.') return nullptr;
    // "0x..." is hexadecimal to the C conversion, which would have read it whole.
    if ((*q == 'x' || *q == 'X') && integerDigits == 1 && *integer == '0' && fraction == nullptr) {
      return nullptr;
    }
    p_ = q;
    // The spelling decides the type: "1" is an integer, while "1.0" and "1e0" are floating-point.
    if (fraction != nullptr || hasExponent) {
      return ParseFloat(name, start, negative, integer, integerDigits, fraction, fractionDigits,
                        exponent);
    }
    // Up to 308 digits stay below 10^308, which a double holds, so only longer texts pay for the
    // conversion.
    if (integerDigits > kDoubleSafeDigits && std::isinf(std::strtod(start, nullptr))) return nullptr;
    uint64_t magnitude = 0;
    // Stops once the value is past 2^31, so that even the longest text cannot overflow the 64
    // bits.
    for (uint32_t i = 0; i < integerDigits && magnitude <= 0x80000000ull; ++i) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(integer[i] - '0');
    }
    int32_t value;
    if (negative) {
      // Values out of range are clamped, not refused: 3000000000 gives 2147483647. -2^31 is caught
      // here as well, because its magnitude has no positive int32_t to negate.
      value = magnitude >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(magnitude);
    } else {
      value = magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(magnitude);
    }
    JSONTextValue* result = Create(kJSONTypeInt, name);
    if (result != nullptr) result->intValue = value;
    return result;
  }

  JSONTextValue* ParseFloat(const TextRef* name, const char* start, bool negative,
                            const char* integer, uint32_t integerDigits, const char* fraction,
                            uint32_t fractionDigits, int32_t exponent) {
    if (options_.keepDoubles) {
      const double value = std::strtod(start, nullptr);
      // Numbers too large for the type, such as 1e400 here or 1e39 as a float below, are refused
      // rather than stored as infinity.
      if (!std::isfinite(value)) return nullptr;
      JSONTextValue* result = Create(kJSONTypeNumber, name);
      if (result != nullptr) result->doubleValue = value;
      return result;
    }
    float value;
    if (!FastFloat(negative, integer, integerDigits, fraction, fractionDigits, exponent, &value)) {
      value = std::strtof(start, nullptr);
      // Only the C conversion needs this check, as FastFloat's results stay below 10^17.
      if (!std::isfinite(value)) return nullptr;
    }
    JSONTextValue* result = Create(kJSONTypeFloat, name);
    if (result != nullptr) result->floatValue = value;
    return result;
  }

  // The correctly rounded float when the digits and the exponent allow it without the C
  // conversion; false otherwise.
  static bool FastFloat(bool negative, const char* integer, uint32_t integerDigits,
                        const char* fraction, uint32_t fractionDigits, int32_t exponent,
                        float* out) {
    uint32_t mantissa = 0;
    uint32_t significant = 0;
    auto take = [&](const char* digits, uint32_t count) {
      for (uint32_t i = 0; i < count; ++i) {
        // Leading zeros do not count as digits, so 0.00025 has just two. Zeros after the first
        // other digit do count.
        if (mantissa == 0 && digits[i] == '0') continue;
        if (++significant > kFastFloatDigits) return false;
        mantissa = mantissa * 10 + static_cast<uint32_t>(digits[i] - '0');
      }
      return true;
    };
    // `fraction` may be null, but its count is then 0 and it is never read.
    if (!take(integer, integerDigits) || !take(fraction, fractionDigits)) return false;
    // The point is dropped from the digits and made up for here: 1.5e3 is 15 with scale 3 - 1 = 2,
    // giving 1500, and 0.25 is 25 with scale -2.
    const int32_t scale = exponent - static_cast<int32_t>(fractionDigits);
    float value = static_cast<float>(mantissa);
    // Zero needs no scaling, so it is accepted with any exponent.
    if (mantissa != 0) {
      if (scale > kFastFloatExponent || scale < -kFastFloatExponent) return false;
      // Divides by an exact power instead of multiplying by an inexact one such as 0.01, which
      // would round twice.
      value = scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale];
    }
    *out = negative ? -value : value;
    return true;
  }

  // The next unread byte; the NUL at the end matches no value and no bracket, so it stops every
  // reader.
  const char* p_;
  // A reference, so the caller's options must outlive the parser.
  const JSONTextParseOptions& options_;
  JSONTextArena* arena_;
  bool comments_ = true;
  ByteStack bytes_;
  // Values read but not yet adopted, for all open containers, the innermost on top.
  Array<JSONTextValue*> entries_;
};

}  // namespace

// Null stands for every failure, with no position or reason given. Reading ends with the root
// value, and what follows it is not looked at. Names and strings are copied, so `text` is needed
// only during the call. With an arena, blocks taken before a failure stay in use until it is reset
// or released.
JSONTextValue* ParseJSONText(const char* text, const JSONTextParseOptions& options,
                             JSONTextArena* arena) {
  if (text == nullptr) return nullptr;
  Parser parser(text, options, arena);
  return parser.ParseDocument();
}

}  // namespace vrx
