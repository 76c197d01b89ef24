// How the Direct3D 11 stand-in looks at shader bytecode: it accepts well-formed DXBC containers
// and reads the input signature to check input layouts against it, as the real runtime does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::d3d11 {

// "DXBC", a total size equal to `size`, and a chunk table whose chunks all lie inside.
bool IsWellFormedContainer(const void* code, uint64_t size);

struct SignatureElement {
  std::string semanticName;
  uint32_t semanticIndex = 0;
  uint32_t systemValue = 0;  // 0 for inputs the application supplies
  uint32_t componentType = 0;
  uint32_t reg = 0;
  uint8_t mask = 0;
};

// Reads the "ISGN" chunk of a well-formed container; false when it has none or it is broken.
bool ReadInputSignature(const void* code, uint64_t size, std::vector<SignatureElement>* elements);

}  // namespace plat::d3d11
