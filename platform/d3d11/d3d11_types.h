// Descriptions, enumerations and flags of the Direct3D 11 stand-in: what resources, views, state
// objects, queries and context calls are made from. Values are the real ones.
#pragma once

#include <cstdint>

#include "platform/d3d11/d3d11_base.h"
#include "platform/d3d11/d3d11_format.h"

namespace plat::d3d11 {

// Consecutive numbers, not bits: a resource has exactly one usage, so compare it with == and do
// not mask it as the flag sets below are masked.
enum Usage : uint32_t {
  USAGE_DEFAULT = 0,
  USAGE_IMMUTABLE = 1,
  USAGE_DYNAMIC = 2,
  USAGE_STAGING = 3,
};

// Single bits, combined with OR in a description's bindFlags: a texture that is drawn to and then
// sampled carries 0x20 | 0x8 = 0x28.
enum BindFlag : uint32_t {
  BIND_VERTEX_BUFFER = 0x1,
  BIND_INDEX_BUFFER = 0x2,
  BIND_CONSTANT_BUFFER = 0x4,
  BIND_SHADER_RESOURCE = 0x8,
  BIND_RENDER_TARGET = 0x20,
  BIND_DEPTH_STENCIL = 0x40,
  BIND_UNORDERED_ACCESS = 0x80,
};

enum CpuAccessFlag : uint32_t {
  CPU_ACCESS_WRITE = 0x10000,
  CPU_ACCESS_READ = 0x20000,
};

enum ResourceMiscFlag : uint32_t {
  RESOURCE_MISC_TEXTURECUBE = 0x4,
  RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10,
  RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20,
  RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};

struct SampleDesc {
  uint32_t count = 1;
  uint32_t quality = 0;
};

// The defaults describe no usable texture: width, height, arraySize and format must be filled in.
// Full chain by example: 1920x1080 halves down to 1x1 in 11 levels.
struct Texture2DDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipLevels = 0;  // 0: the full chain
  uint32_t arraySize = 0;
  Format format = FORMAT_UNKNOWN;
  SampleDesc sampleDesc;
  Usage usage = USAGE_DEFAULT;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
  uint32_t miscFlags = 0;
};

// Has no array size and no sample description, since volume textures are neither arrays nor
// multisampled. Depth halves from level to level as width and height do, where the slices of an
// array keep their number.
struct Texture3DDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t mipLevels = 0;
  Format format = FORMAT_UNKNOWN;
  Usage usage = USAGE_DEFAULT;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
  uint32_t miscFlags = 0;
};

struct BufferDesc {
  uint32_t byteWidth = 0;
  Usage usage = USAGE_DEFAULT;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
  uint32_t miscFlags = 0;
  // Size of one element of a structured buffer, so 4096 bytes with a stride of 16 hold 256
  // elements.
  uint32_t structureByteStride = 0;
};

// Initial contents of one subresource.
struct SubresourceData {
  const void* sysMem = nullptr;
  // Bytes from the start of one row to the next, which may be more than the row's own data. For
  // block-compressed formats a row is a row of blocks.
  uint32_t sysMemPitch = 0;
  uint32_t sysMemSlicePitch = 0;
};

// The views' dimensions: each view kind numbers them its own way, as the real one does.
enum SrvDimension : uint32_t {
  SRV_DIMENSION_UNKNOWN = 0,
  SRV_DIMENSION_BUFFER = 1,
  SRV_DIMENSION_TEXTURE2D = 4,
  SRV_DIMENSION_TEXTURE2DARRAY = 5,
  SRV_DIMENSION_TEXTURE3D = 8,
  SRV_DIMENSION_TEXTURECUBE = 9,
  SRV_DIMENSION_BUFFEREX = 11,
};

enum UavDimension : uint32_t {
  UAV_DIMENSION_UNKNOWN = 0,
  UAV_DIMENSION_BUFFER = 1,
  UAV_DIMENSION_TEXTURE2D = 4,
  UAV_DIMENSION_TEXTURE2DARRAY = 5,
  UAV_DIMENSION_TEXTURE3D = 8,
};

enum RtvDimension : uint32_t {
  RTV_DIMENSION_UNKNOWN = 0,
  RTV_DIMENSION_TEXTURE2D = 4,
  RTV_DIMENSION_TEXTURE2DARRAY = 5,
};

// Not interchangeable with the enumerations above: 4 means a 2D array here but a plain 2D texture
// in the other three, so a cast from one to another changes the meaning.
enum DsvDimension : uint32_t {
  DSV_DIMENSION_UNKNOWN = 0,
  DSV_DIMENSION_TEXTURE2D = 3,
  DSV_DIMENSION_TEXTURE2DARRAY = 4,
};

// These are plain integers, so the compiler does not notice a flag used with the wrong view kind:
// 0x1 asks for a raw view of a buffer but for read-only depth in a depth-stencil view.
constexpr uint32_t BUFFEREX_SRV_FLAG_RAW = 0x1;
constexpr uint32_t BUFFER_UAV_FLAG_RAW = 0x1;
constexpr uint32_t BUFFER_UAV_FLAG_APPEND = 0x2;
constexpr uint32_t BUFFER_UAV_FLAG_COUNTER = 0x4;
constexpr uint32_t DSV_READ_ONLY_DEPTH = 0x1;
constexpr uint32_t DSV_READ_ONLY_STENCIL = 0x2;
// "Every remaining level" or "every remaining slice" in a view description.
constexpr uint32_t kAllRemaining = 0xFFFFFFFFu;

// View descriptions are flat: each dimension reads the fields it has and ignores the others.
struct ShaderResourceViewDesc {
  Format format = FORMAT_UNKNOWN;
  SrvDimension viewDimension = SRV_DIMENSION_UNKNOWN;
  uint32_t mostDetailedMip = 0;
  // Counted from mostDetailedMip, so starting at level 2 of an 11-level texture leaves 9 levels.
  // The slices differ: arraySize defaults to 1, and a view of a whole array must say so.
  uint32_t mipLevels = kAllRemaining;
  uint32_t firstArraySlice = 0;
  uint32_t arraySize = 1;
  uint32_t firstElement = 0;  // buffers
  uint32_t numElements = 0;
  uint32_t flags = 0;  // BUFFEREX_SRV_FLAG_*
};

// Selects a single mip level, unlike a shader resource view, which covers a range of them.
struct UnorderedAccessViewDesc {
  Format format = FORMAT_UNKNOWN;
  UavDimension viewDimension = UAV_DIMENSION_UNKNOWN;
  uint32_t mipSlice = 0;
  uint32_t firstArraySlice = 0;
  uint32_t arraySize = 1;
  uint32_t firstWSlice = 0;  // 3D
  uint32_t wSize = kAllRemaining;
  uint32_t firstElement = 0;  // buffers
  uint32_t numElements = 0;
  uint32_t flags = 0;  // BUFFER_UAV_FLAG_*
};

struct RenderTargetViewDesc {
  Format format = FORMAT_UNKNOWN;
  RtvDimension viewDimension = RTV_DIMENSION_UNKNOWN;
  uint32_t mipSlice = 0;
  uint32_t firstArraySlice = 0;
  uint32_t arraySize = 1;
};

struct DepthStencilViewDesc {
  Format format = FORMAT_UNKNOWN;
  DsvDimension viewDimension = DSV_DIMENSION_UNKNOWN;
  uint32_t flags = 0;  // DSV_READ_ONLY_*
  uint32_t mipSlice = 0;
  uint32_t firstArraySlice = 0;
  uint32_t arraySize = 1;
};

// Fixed-function state.
enum Blend : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE = 2,
  BLEND_SRC_COLOR = 3,
  BLEND_INV_SRC_COLOR = 4,
  BLEND_SRC_ALPHA = 5,
  BLEND_INV_SRC_ALPHA = 6,
  BLEND_DEST_ALPHA = 7,
  BLEND_INV_DEST_ALPHA = 8,
  BLEND_DEST_COLOR = 9,
  BLEND_INV_DEST_COLOR = 10,
  BLEND_SRC_ALPHA_SAT = 11,
  // The numbering jumps from 11 to 14, so a table indexed directly by these values needs 20
  // entries, not one per name.
  BLEND_BLEND_FACTOR = 14,
  BLEND_INV_BLEND_FACTOR = 15,
  BLEND_SRC1_COLOR = 16,
  BLEND_INV_SRC1_COLOR = 17,
  BLEND_SRC1_ALPHA = 18,
  BLEND_INV_SRC1_ALPHA = 19,
};

enum BlendOp : uint32_t {
  BLEND_OP_ADD = 1,
  BLEND_OP_SUBTRACT = 2,
  BLEND_OP_REV_SUBTRACT = 3,
  BLEND_OP_MIN = 4,
  BLEND_OP_MAX = 5,
};

// The defaults amount to source * 1 + destination * 0, which is plain overwriting, so enabling
// blending without choosing factors leaves the picture unchanged.
struct RenderTargetBlendDesc {
  Bool32 blendEnable = 0;
  uint32_t srcBlend = BLEND_ONE;
  uint32_t destBlend = BLEND_ZERO;
  uint32_t blendOp = BLEND_OP_ADD;
  uint32_t srcBlendAlpha = BLEND_ONE;
  uint32_t destBlendAlpha = BLEND_ZERO;
  uint32_t blendOpAlpha = BLEND_OP_ADD;
  // One bit per channel with red lowest: 0x0F writes all four, 0x07 keeps the target's alpha.
  uint8_t renderTargetWriteMask = 0x0F;
};

// While independentBlendEnable is 0, renderTarget[0] governs all eight targets and the other
// entries are ignored.
struct BlendStateDesc {
  Bool32 alphaToCoverageEnable = 0;
  Bool32 independentBlendEnable = 0;
  RenderTargetBlendDesc renderTarget[8];
};

// Neither of these two enumerations has a name for 0, so a description cleared with memset is not
// a valid one; start from the default member values.
enum FillMode : uint32_t { FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum CullMode : uint32_t { CULL_NONE = 1, CULL_FRONT = 2, CULL_BACK = 3 };

struct RasterizerStateDesc {
  uint32_t fillMode = FILL_SOLID;
  uint32_t cullMode = CULL_BACK;
  Bool32 frontCounterClockwise = 0;
  int32_t depthBias = 0;
  float depthBiasClamp = 0.0f;
  float slopeScaledDepthBias = 0.0f;
  Bool32 depthClipEnable = 1;
  Bool32 scissorEnable = 0;
  Bool32 multisampleEnable = 0;
  Bool32 antialiasedLineEnable = 0;
};

// The incoming value stands on the left: LESS passes when the new depth is below the stored one.
// Each value less one is a mask of less (1), equal (2) and greater (4), so LESS_EQUAL is (1 | 2) +
// 1 = 4.
enum ComparisonFunc : uint32_t {
  COMPARISON_NEVER = 1,
  COMPARISON_LESS = 2,
  COMPARISON_EQUAL = 3,
  COMPARISON_LESS_EQUAL = 4,
  COMPARISON_GREATER = 5,
  COMPARISON_NOT_EQUAL = 6,
  COMPARISON_GREATER_EQUAL = 7,
  COMPARISON_ALWAYS = 8,
};

enum DepthWriteMask : uint32_t { DEPTH_WRITE_MASK_ZERO = 0, DEPTH_WRITE_MASK_ALL = 1 };
enum StencilOp : uint32_t { STENCIL_OP_KEEP = 1, STENCIL_OP_ZERO = 2, STENCIL_OP_REPLACE = 3 };

struct DepthStencilOpDesc {
  uint32_t stencilFailOp = STENCIL_OP_KEEP;
  uint32_t stencilDepthFailOp = STENCIL_OP_KEEP;
  uint32_t stencilPassOp = STENCIL_OP_KEEP;
  uint32_t stencilFunc = COMPARISON_ALWAYS;
};

struct DepthStencilStateDesc {
  Bool32 depthEnable = 1;
  uint32_t depthWriteMask = DEPTH_WRITE_MASK_ALL;
  uint32_t depthFunc = COMPARISON_LESS;
  Bool32 stencilEnable = 0;
  uint8_t stencilReadMask = 0xFF;
  uint8_t stencilWriteMask = 0xFF;
  DepthStencilOpDesc frontFace;
  DepthStencilOpDesc backFace;
};

// Built from bits: 0x1, 0x4 and 0x10 make mip, mag and min linear, 0x40 adds anisotropy and 0x80
// comparison. FILTER_COMPARISON_ANISOTROPIC is thus 0x80 | 0x40 | 0x15 = 0xD5.
enum Filter : uint32_t {
  FILTER_MIN_MAG_MIP_POINT = 0,
  FILTER_MIN_MAG_MIP_LINEAR = 0x15,
  FILTER_ANISOTROPIC = 0x55,
  FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
  FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
  FILTER_COMPARISON_ANISOTROPIC = 0xD5,
};

enum TextureAddressMode : uint32_t {
  TEXTURE_ADDRESS_WRAP = 1,
  TEXTURE_ADDRESS_MIRROR = 2,
  TEXTURE_ADDRESS_CLAMP = 3,
  TEXTURE_ADDRESS_BORDER = 4,
  TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

struct SamplerStateDesc {
  uint32_t filter = FILTER_MIN_MAG_MIP_LINEAR;
  uint32_t addressU = TEXTURE_ADDRESS_CLAMP;
  uint32_t addressV = TEXTURE_ADDRESS_CLAMP;
  uint32_t addressW = TEXTURE_ADDRESS_CLAMP;
  float mipLODBias = 0.0f;
  uint32_t maxAnisotropy = 1;
  // Matters only with the comparison filters; others return the filtered texel itself.
  uint32_t comparisonFunc = COMPARISON_NEVER;
  float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The lowest and highest finite floats, so by default the level of detail is not clamped beyond
  // the levels the view has.
  float minLOD = -3.402823466e+38f;
  float maxLOD = 3.402823466e+38f;
};

// Input layouts.
constexpr uint32_t kAppendAligned = 0xFFFFFFFFu;
enum InputClassification : uint32_t { INPUT_PER_VERTEX_DATA = 0, INPUT_PER_INSTANCE_DATA = 1 };

struct InputElementDesc {
  // Not owned: the string must stay alive as long as this description is read.
  const char* semanticName = nullptr;
  uint32_t semanticIndex = 0;
  Format format = FORMAT_UNKNOWN;
  uint32_t inputSlot = 0;
  // The default is a real offset, the start of the vertex, not kAppendAligned. After a 12-byte
  // position at 0, kAppendAligned places a 4-byte-aligned element at 12.
  uint32_t alignedByteOffset = 0;
  InputClassification inputSlotClass = INPUT_PER_VERTEX_DATA;
  uint32_t instanceDataStepRate = 0;
};

// Queries and fences.
enum QueryType : uint32_t {
  QUERY_EVENT = 0,
  QUERY_OCCLUSION = 1,
  QUERY_TIMESTAMP = 2,
  QUERY_TIMESTAMP_DISJOINT = 3,
};

struct QueryDesc {
  QueryType query = QUERY_EVENT;
  uint32_t miscFlags = 0;
};

// Turns timestamp differences into time: 50,000 ticks at a frequency of 25,000,000 are 2 ms. When
// disjoint is nonzero, the timestamps of that span must be thrown away.
struct QueryDataTimestampDisjoint {
  uint64_t frequency = 0;
  Bool32 disjoint = 0;
};

// A loop that polls with this flag must flush by other means, or it may wait for commands that
// were never submitted.
constexpr uint32_t ASYNC_GETDATA_DONOTFLUSH = 0x1;

enum FenceFlag : uint32_t { FENCE_FLAG_NONE = 0, FENCE_FLAG_SHARED = 0x2 };

// Context calls.
enum MapType : uint32_t {
  MAP_READ = 1,
  MAP_WRITE = 2,
  MAP_READ_WRITE = 3,
  MAP_WRITE_DISCARD = 4,
  MAP_WRITE_NO_OVERWRITE = 5,
};
// Makes a map that would have to wait fail at once, so the caller needs a path for that result.
constexpr uint32_t MAP_FLAG_DO_NOT_WAIT = 0x100000;

// rowPitch may exceed the bytes of a row's texels, so copy row by row and step by the pitch.
struct MappedSubresource {
  void* data = nullptr;
  uint32_t rowPitch = 0;
  uint32_t depthPitch = 0;
};

enum ClearFlag : uint32_t { CLEAR_DEPTH = 0x1, CLEAR_STENCIL = 0x2 };

enum PrimitiveTopology : uint32_t {
  PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  PRIMITIVE_TOPOLOGY_POINTLIST = 1,
  PRIMITIVE_TOPOLOGY_LINELIST = 2,
  PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
  PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
  PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
  // Patch lists are numbered 32 plus their control points, hence 3 + 32 = 35.
  PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST = 35,
};

// maxDepth defaults to 0, which would flatten all depth to 0; set it to 1 for the usual range.
struct Viewport {
  float topLeftX = 0.0f;
  float topLeftY = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float minDepth = 0.0f;
  float maxDepth = 0.0f;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// right, bottom and back are exclusive, so a default box is empty. For a buffer, left and right
// count bytes: 256 bytes from offset 64 are left 64, right 320, with bottom and back 1.
struct Box {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t front = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
  uint32_t back = 0;
};

// Device creation.
enum DriverType : uint32_t { DRIVER_TYPE_UNKNOWN = 0, DRIVER_TYPE_HARDWARE = 1 };
// Major version in the top hex digit, minor in the next, so a higher level is also the larger
// number and >= works as a test.
enum FeatureLevel : uint32_t { FEATURE_LEVEL_11_0 = 0xB000, FEATURE_LEVEL_11_1 = 0xB100 };
constexpr uint32_t kSdkVersion = 7;

// Binding limits of the pipeline.
constexpr uint32_t kRenderTargetSlots = 8;
constexpr uint32_t kVertexBufferSlots = 32;
constexpr uint32_t kConstantBufferSlots = 14;
constexpr uint32_t kShaderResourceSlots = 128;
constexpr uint32_t kSamplerSlots = 16;
constexpr uint32_t kUnorderedAccessSlots = 64;
constexpr uint32_t kInputElementLimit = 32;

// Numbered from 0 without gaps so that a stage can index an array of kShaderStageCount entries; a
// new stage must raise that count too.
enum class ShaderStage : uint32_t { Vertex, Hull, Domain, Pixel, Compute };
constexpr uint32_t kShaderStageCount = 5;

}  // namespace plat::d3d11
