#include "core/text/vrx_hash.h"

namespace vrx {

uint32_t ComputeNameHash(const char* text, uint32_t seed) { return NameHash(text, seed); }

}  // namespace vrx
