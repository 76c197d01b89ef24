// The base of every object the resource cache shares (textures, shaders, models, raw files, data
// tables), and the type hashes the cache files them under. Kept apart from the cache so that the
// graphics objects can derive from it without pulling the cache in.
#pragma once

#include <cstdint>

#include "core/text/vrx_hash.h"

namespace vrx {

// A type is known to the cache by the name hash of its bare class name.
inline constexpr uint32_t kResourceTypeVertexShader = NameHash("VertexShader");
inline constexpr uint32_t kResourceTypePixelShader = NameHash("PixelShader");
inline constexpr uint32_t kResourceTypeHullShader = NameHash("HullShader");
inline constexpr uint32_t kResourceTypeDomainShader = NameHash("DomainShader");
inline constexpr uint32_t kResourceTypeComputeShader = NameHash("ComputeShader");
inline constexpr uint32_t kResourceTypeTexture = NameHash("Texture");
inline constexpr uint32_t kResourceTypeModel = NameHash("Model");
inline constexpr uint32_t kResourceTypeBinaryResource = NameHash("BinaryResource");

// Stored records and the game's tables carry these values.
static_assert(kResourceTypeVertexShader == 0x270D3154u);
static_assert(kResourceTypePixelShader == 0x17CF6FB3u);
static_assert(kResourceTypeHullShader == 0xA9E3FF9Fu);
static_assert(kResourceTypeDomainShader == 0x46D27B53u);
static_assert(kResourceTypeComputeShader == 0xC53EA9C9u);
static_assert(kResourceTypeTexture == 0xB224CB11u);
static_assert(kResourceTypeModel == 0xE9ABA222u);
static_assert(kResourceTypeBinaryResource == 0xD9B5FA3Eu);

struct ResourceInfo;

class ResourceBase {
 public:
  ResourceBase() = default;
  ResourceBase(const ResourceBase&) = delete;
  ResourceBase& operator=(const ResourceBase&) = delete;
  virtual ~ResourceBase() { info = nullptr; }

  // The cache's record of this object; null while the cache does not know it.
  ResourceInfo* info = nullptr;
};

}  // namespace vrx
