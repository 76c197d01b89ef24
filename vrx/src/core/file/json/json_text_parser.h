// Reading JSON text into a value tree. Beyond standard JSON the reader takes /* */ and // comments
// and a comma before a closing bracket, and tells integers from floats; it refuses duplicate
// member names, numbers with leading zeros or in hexadecimal, and nesting deeper than 2048.
#pragma once

#include <cstdint>

#include "core/file/json/json_text_value.h"

namespace vrx {

// Levels of nested values a document may have, the root counting as the first.
inline constexpr uint32_t kJSONMaxNesting = 2048;

struct JSONTextParseOptions {
  // Numbers with a fraction or an exponent become doubles instead of floats, for tools that
  // convert documents and must not lose precision.
  bool keepDoubles = false;
};

// Parses the value at the start of `text` (NUL-terminated); whatever follows it is ignored.
// Returns the root, or null when the text is not a document or no memory is left. With an
// arena, the tree's memory comes from it (an arena without chunks first takes one sized from
// the text) and lives until the arena is reset or released; after a failure the arena may hold
// the blocks of a part of the tree. Without one, every value is a block of its own.
JSONTextValue* ParseJSONText(const char* text, const JSONTextParseOptions& options = {},
                             JSONTextArena* arena = nullptr);

}  // namespace vrx
