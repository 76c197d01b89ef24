/*
 * Decides in which draw passes a mesh part appears and lets the GPU drop part of its triangles
 * before drawing. Construction runs ChoosePasses, which writes a pass mask and draw flags into the
 * part's material instance. CullTriangles has a compute program fill the part's index and argument
 * buffers, and Draw swaps them in outside the shadow pass. The two share cullArguments: while it
 * is null, Draw passes the caller's arguments through. CullTriangles has to run before the draws
 * of a frame, otherwise they use what an earlier dispatch left. The factory at the end builds
 * these part instances for the framework.
 */
#include "graphics/visibility/graphics_mesh_instance.h"

#include <cstring>
#include <new>

#include "core/graphics/mesh/material.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/visibility/graphics_hiz.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/manager/graphics_material.h"

namespace tenvo::graphics {
namespace {

// Passes are numbered, masks hold bits: kDrawPassPostTransparent (7) becomes 0x80.
constexpr uint32_t PassBit(uint32_t pass) { return 1u << pass; }

// Where water binds the device's noise texture, and the sampler it reads it with (linear, wrap).
constexpr uint32_t kNoiseSlot = 8;
constexpr uint32_t kNoiseSampler = 3;

// True when the material has the parameter and its value is not zero.
bool IsParamSet(const vrx::Material& material, const char* name) {
  // The value is copied out as raw bytes and read as one float, which avoids any alignment demand
  // on the parameter storage. A missing parameter counts as zero.
  const vrx::MaterialParam* param = material.FindParam(name);
  if (param == nullptr) return false;
  float value = 0.0f;
  std::memcpy(&value, param->value, sizeof(value));
  return value != 0.0f;
}

bool IsCharaKind(uint32_t kind) {
  return kind == kMaterialKindCharaCloth || kind == kMaterialKindCharaHair || kind == kMaterialKindCharaEye ||
         kind == kMaterialKindCharaSkin;
}

}  // namespace

MeshPartInstance::MeshPartInstance(vrx::MeshInstance* meshInstance, vrx::MeshPart* part)
    : vrx::MeshPartInstance(meshInstance, part) {
  // Runs after the base constructor because it reads the material instance the base provides.
  ChoosePasses();
}

MeshPartInstance::~MeshPartInstance() {
  vrx::GraphicsResource* culling[] = {cullArguments, cullArgumentsReset, cullConstants, culledIndices};
  for (vrx::GraphicsResource* object : culling) {
    if (object != nullptr) vrx::ReleaseGraphicsResource(object);
  }
}

// A non-null cullArguments means all four objects exist, so later calls return at once. The
// function either creates the whole set or leaves all four pointers null.
bool MeshPartInstance::CreateCullState() {
  if (cullArguments != nullptr) return true;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  const vrx::IndexBuffer* indices = GetPart()->GetIndexBuffer();
  if (device == nullptr || indices == nullptr) return false;
  // Index count 0 and instance count 1: what the program counts surviving indices up from.
  const uint32_t initial[kCullArgumentBytes / sizeof(uint32_t)] = {0, 1, 0, 0, 0};
  // Raw and unordered access let the compute program write the arguments, and drawIndirectArgs
  // lets a draw read them. The 20 bytes are the five 32-bit words of an indexed indirect draw.
  vrx::GPUBufferDesc arguments;
  arguments.size = kCullArgumentBytes;
  arguments.raw = 1;
  arguments.unorderedAccess = 1;
  arguments.drawIndirectArgs = 1;
  vrx::GPUBufferDesc reset;
  reset.size = kCullArgumentBytes;
  // Starts from the source buffer's own description, so size and index width match and the result
  // fits even when no triangle is culled.
  vrx::BufferDesc culled = indices->GetDesc();
  culled.unorderedAccess = 1;
  culled.shaderResource = 1;
  cullArguments = device->CreateGPUBuffer(arguments, initial, nullptr);
  cullArgumentsReset = device->CreateGPUBuffer(reset, initial, nullptr);
  culledIndices = device->CreateIndexBuffer(culled, nullptr);
  cullConstants = device->CreateConstantBuffer(kCullConstantBytes, 1, nullptr);
  if (cullArguments == nullptr || cullArgumentsReset == nullptr || culledIndices == nullptr ||
      cullConstants == nullptr) {
    // A part half set up would draw from arguments nothing writes: it keeps its own draw.
    vrx::ReleaseAndClear(cullArguments);
    vrx::ReleaseAndClear(cullArgumentsReset);
    vrx::ReleaseAndClear(culledIndices);
    vrx::ReleaseAndClear(cullConstants);
    // With cullArguments null again, the next CullTriangles call tries the creation anew.
    return false;
  }
  // The culled indices and arguments belong to this part alone, so a draw merged with other parts
  // could not use them.
  if (vrx::MaterialInstance* instance = GetMaterialInstance()) {
    instance->SetFlags2(instance->GetFlags2() | kDrawFlagNoMerge);
  }
  return true;
}

// A negative index count means the part uses its whole index buffer, while a count of 0 is taken
// literally. A buffer of 1200 bytes with 2-byte indices holds 600 indices, so 200 triangles; the
// division drops an incomplete last triangle.
uint32_t MeshPartInstance::GetTriangleCount() const {
  const vrx::MeshPart* part = GetPart();
  if (part->GetIndexCount() >= 0) return static_cast<uint32_t>(part->GetIndexCount()) / 3;
  const vrx::IndexBuffer* indices = part->GetIndexBuffer();
  if (indices == nullptr) return 0;
  const uint32_t indexBytes = indices->GetDesc().stride == 2 ? 2 : 4;
  return indices->GetDesc().size / indexBytes / 3;
}

// Fills words 0-15 with the matrix, 16-17 with the pyramid's base size, 18 with its last level and
// 19 with the triangle count. The caller must provide room for all twenty words.
void MeshPartInstance::WriteCullConstants(const HiZRenderer* hiz, const vmath::Matrix4& viewProjection,
                                          uint32_t* words) const {
  // Without a world matrix the view-projection is used alone, which treats the vertices as already
  // in world space.
  const vmath::Matrix4* world = GetMeshInstance() != nullptr ? GetMeshInstance()->GetWorldMatrix() : nullptr;
  const vmath::Matrix4 objectToClip = world != nullptr ? viewProjection * *world : viewProjection;
  float matrix[16];
  StoreTransposed(objectToClip, matrix);
  std::memcpy(words, matrix, sizeof(matrix));
  words[16] = static_cast<uint32_t>(hiz != nullptr ? hiz->GetLevel0Width() : 0);
  words[17] = static_cast<uint32_t>(hiz != nullptr ? hiz->GetLevel0Height() : 0);
  // Stores the index of the last level, not the number of levels: 8 levels give 7. Without a
  // pyramid the word is -1, kept as 0xFFFFFFFF.
  words[18] = static_cast<uint32_t>(hiz != nullptr ? hiz->GetLevelsBuilt() - 1 : -1);
  words[19] = GetTriangleCount();
}

void MeshPartInstance::CullTriangles(vrx::Renderer* renderer, const HiZRenderer* hiz,
                                     const vmath::Matrix4& viewProjection) {
  // When the culling state can't be made nothing is dispatched, and Draw goes on with the part's
  // ordinary arguments.
  if (renderer == nullptr || !CreateCullState()) return;
  uint32_t words[kCullConstantBytes / sizeof(uint32_t)];
  WriteCullConstants(hiz, viewProjection, words);
  UploadConstants(renderer, cullConstants, words);
  // Must precede the dispatch: the program adds to the index count, so without the copy it would
  // continue from the previous frame's total.
  renderer->CopyResource(cullArguments, cullArgumentsReset);
  Manager* manager = Manager::GetInstance();
  constexpr uint32_t kGroupSize = 64;
  renderer->SetComputeShader(manager != nullptr ? manager->computeShaders[Manager::kComputePolygonCull] : nullptr);
  renderer->SetCSConstantBuffer(2, cullConstants);
  renderer->SetCSUnorderedAccess(0, culledIndices, nullptr);
  renderer->SetCSUnorderedAccess(1, cullArguments, nullptr);
  renderer->SetCSResource(2, GetPart()->GetStream(0));
  renderer->SetCSResource(3, GetPart()->GetIndexBuffer());
  renderer->SetCSResource(4, hiz != nullptr ? hiz->GetTexture() : static_cast<vrx::Texture*>(nullptr));
  // Rounds up so that a partly filled last group still runs: 130 triangles give (130 + 63) / 64 =
  // 3 groups. The count comes from the constants, so program and dispatch agree on it.
  renderer->Dispatch((words[19] + kGroupSize - 1) / kGroupSize, 1, 1);
  // The bindings are cleared because the following draws read the two output buffers as indices
  // and arguments, which conflicts with a binding for unordered access.
  renderer->SetCSConstantBuffer(2, nullptr);
  renderer->SetCSUnorderedAccess(0, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
  renderer->SetCSUnorderedAccess(1, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
  renderer->SetCSResource(2, static_cast<vrx::GPUBuffer*>(nullptr));
  renderer->SetCSResource(3, static_cast<vrx::GPUBuffer*>(nullptr));
  renderer->SetCSResource(4, static_cast<vrx::Texture*>(nullptr));
  renderer->SetComputeShader(nullptr);
}

// Works on local copies of the mask and flags and stores them at the end, so a part without a
// material keeps what its instance had. The shadow-only rule comes first, then the rules of the
// material kind, and the reflection rule last because it depends on the final opaque bit.
void MeshPartInstance::ChoosePasses() {
  vrx::MaterialInstance* instance = GetMaterialInstance();
  vrx::Material* material = instance != nullptr ? instance->GetMaterial() : nullptr;
  if (material == nullptr) return;
  uint32_t passes = instance->GetSubPassMask();
  uint32_t flags = instance->GetFlags2();
  const bool blended = instance->GetRenderState().blendMode != 0;
  const uint32_t opaqueAndTransparent = PassBit(kDrawPassOpaque) | PassBit(kDrawPassTransparent);
  // Moves the part from the transparent pass to the one after it, sorted as transparent.
  auto toPostTransparent = [&passes, &flags] {
    passes = (passes & ~PassBit(kDrawPassTransparent)) | PassBit(kDrawPassPostTransparent);
    flags |= kDrawFlagSortTransparent;
  };
  // The caller names the bits to clear, since map parts leave both ordinary passes but water may
  // keep its opaque bit. A mask of 0x7 becomes 0x44 when both are cleared and 0x45 when only
  // transparent is.
  auto toPreTransparent = [&passes, &flags](uint32_t cleared) {
    passes = (passes & ~cleared) | PassBit(kDrawPassPreTransparent);
    flags |= kDrawFlagSortTransparent;
  };

  // Other bits, such as the shadow pass, stay set. The branches below start from this reduced mask
  // and may add passes to it.
  if ((flags & kMaterialFlagShadowOnly) != 0) passes &= ~opaqueAndTransparent;
  const uint32_t kind = material->GetTechniqueHash();
  if (kind == kMaterialKindMap) {
    if (material->FindSwitch("SWITCH_NOLIGHT") == nullptr) {
      // A material of another class gives slot -1, and its materialID_g is then left alone.
      const auto* game = dynamic_cast<const ModelMaterial*>(material);
      const int32_t slot = game != nullptr ? game->GetDeferredSlot() : -1;
      vrx::MaterialInstance::ParamEntry* materialId = slot != -1 ? instance->FindParam("materialID_g") : nullptr;
      if (materialId != nullptr) {
        // The slot is stored as integer bits, not converted to a float.
        std::memcpy(materialId->value, &slot, sizeof(slot));
        instance->MarkDirty();
      }
      if (blended && IsParamSet(*material, "postTransparent_g")) toPostTransparent();
    }
    if (material->FindSwitch("SWITCH_PRE_TRANSPARENT") != nullptr) toPreTransparent(opaqueAndTransparent);
    // The pre-pass bit takes the place of the opaque bit, so the part isn't drawn in both.
    if ((flags & kMaterialFlagDepthPrePass) != 0) {
      passes = (passes & ~PassBit(kDrawPassOpaque)) | PassBit(kDrawPassDepthPrePass);
    }
    if ((flags & kMaterialFlagPlantGrowth) != 0) passes &= ~opaqueAndTransparent;
  } else if (kind == kMaterialKindWater) {
    // Refracting water leaves the opaque pass in either case; blending decides whether it goes to
    // the transparent or the pre-transparent pass.
    if (material->FindSwitch("SWITCH_REFRACTION") != nullptr) {
      passes &= ~PassBit(kDrawPassOpaque);
      if (blended) {
        passes |= PassBit(kDrawPassTransparent);
      } else {
        toPreTransparent(PassBit(kDrawPassTransparent));
      }
    } else if (blended) {
      // Whatever non-zero blend mode the material had is replaced by mode 1.
      instance->SetBlendMode(1);
      passes = (passes & ~PassBit(kDrawPassOpaque)) | PassBit(kDrawPassTransparent);
    } else {
      // Unlike refracting water, this case leaves the opaque bit as it was.
      toPreTransparent(PassBit(kDrawPassTransparent));
    }
  } else if (kind == kMaterialKindFur) {
    // Without the parameter shellCount stays 0, and Draw then multiplies the instances away.
    if (const vrx::MaterialParam* shells = material->FindParam("furShellCount_g")) {
      std::memcpy(&shellCount, shells->value, sizeof(shellCount));
    }
    // The shell count is kept per part, so merging with another part would lose it.
    flags |= kDrawFlagFurShells | kDrawFlagNoMerge;
  } else if (kind == kMaterialKindMonster) {
    // Unlike map parts, these move whether or not they are blended.
    if (IsParamSet(*material, "postTransparent_g")) toPostTransparent();
  } else if (IsCharaKind(kind)) {
    // The light direction (0.5, -0.5, 0.5) normalised, until the chara writes its own each frame.
    if (vrx::MeshInstance* mesh = GetMeshInstance()) mesh->addColor = vmath::Vector4(0.0f, 0.57735f, -0.57735f, 0.57735f);
  }
  // A part that leaves the opaque pass is drawn into the reflection pass's G-buffer copies.
  if (material->FindSwitch("SWITCH_SSR") != nullptr && (passes & PassBit(kDrawPassOpaque)) == 0) {
    passes |= PassBit(kDrawPassReflectionInput);
  }
  instance->SetSubPassMask(passes);
  instance->SetFlags2(flags);
}

int32_t MeshPartInstance::Draw(vrx::MeshDrawContext& context, uint32_t instanceCount,
                               vrx::MaterialInstance* materialInstance, vrx::GPUBuffer* indirectArguments,
                               uint32_t argumentsOffset, vrx::IndexBuffer* indexBuffer) {
  // The caller's instance wins, then the override, then the part's own. The choice serves only the
  // checks here; the base Draw receives the caller's argument unchanged.
  vrx::MaterialInstance* instance = materialInstance != nullptr           ? materialInstance
                                    : GetOverrideMaterialInstance() != nullptr ? GetOverrideMaterialInstance()
                                                                               : GetMaterialInstance();
  const vrx::Material* material = instance != nullptr ? instance->GetMaterial() : nullptr;
  if (material != nullptr && material->GetTechniqueHash() == kMaterialKindWater && context.renderer != nullptr) {
    vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
    context.renderer->SetPSResource(kNoiseSlot, device != nullptr ? device->GetNoiseTexture() : nullptr);
    context.renderer->SetPSSampler(kNoiseSlot, kNoiseSampler);
  }
  // Tested before culling because shells are extra instances: 2 instances with 16 shells draw 32.
  // The culled arguments carry an instance count of 1 and would lose them.
  if (instance != nullptr && (instance->GetFlags2() & kDrawFlagFurShells) != 0) {
    // A shell count the file leaves out (or gives below 0) draws no fur.
    instanceCount = shellCount > 0 ? instanceCount * static_cast<uint32_t>(shellCount) : 0;
    // An indirect draw takes its instance count from the argument buffer, so a zero here ends only
    // direct draws.
    if (instanceCount == 0 && indirectArguments == nullptr) return 0;
  } else if (context.subPass != kDrawPassShadow && cullArguments != nullptr) {
    // Replaces whatever arguments the caller passed. The shadow pass is left out because a
    // triangle culled for the view given to CullTriangles can still cast a shadow.
    indirectArguments = cullArguments;
    argumentsOffset = 0;
    indexBuffer = culledIndices;
  }
  return vrx::MeshPartInstance::Draw(context, instanceCount, materialInstance, indirectArguments, argumentsOffset,
                                     indexBuffer);
}

vrx::MeshInstance* MeshInstanceFactory::CreateMeshInstance(vrx::Mesh* mesh, vrx::ModelInstance* modelInstance,
                                                           uint32_t flags) {
  // The nothrow form returns null instead of throwing, hence the check before the shading vector
  // is written.
  auto* instance = new (std::nothrow) vrx::MeshInstance(mesh, this, modelInstance, flags);
  if (instance != nullptr) instance->shadingA = vmath::Vector4(-1.0f, 1.0f, 0.0f, 1.0f);
  return instance;
}

vrx::MeshPartInstance* MeshInstanceFactory::CreateMeshPartInstance(vrx::MeshInstance* meshInstance,
                                                                   vrx::MeshPart* part) {
  // The constructor has already chosen the passes, so the part comes back with its mask set.
  return new (std::nothrow) MeshPartInstance(meshInstance, part);
}

}  // namespace tenvo::graphics
