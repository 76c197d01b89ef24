/*
 * Turns a material record from a model file into shaders, textures, samplers, render states and
 * constant-buffer bytes, and makes the per-user copies that mesh parts draw with. Data moves in a
 * fixed order: Read fills the tables and makes the states, Setup fetches shader variants and
 * textures from the resource cache, and SetupParameters then matches parameters to the layout in a
 * shader's reflection. A MaterialInstance copies the results when it is constructed, so it needs a
 * material that has been through those steps or through SetupInCode. Both classes lay out their
 * constants with LayConstants, using the bindings kept in the material.
 */
#include "core/graphics/mesh/material.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/resource/vrx_model_block_reader.h"
#include "core/graphics/render_device.h"
#include "core/graphics/shader_reflection.h"
#include "core/resource/resource_cache.h"
#include "core/text/vrx_hash.h"

namespace vrx {
namespace {

// Holds a plain pointer: installing another factory, or null, replaces it without deleting the
// previous one.
std::atomic<ModelMaterialFactory*> g_materialFactory{nullptr};

// Smallest records of the material record's lists: a texture (empty name) of version 0/1 and of
// version 2, a parameter and a switch (empty name, type or value).
constexpr uint64_t kTextureRecordBytes = 1 + 12;
// Version 2 adds valueA and valueB to the slot and the two address codes, so the smallest record
// is 1 + 5 * 4 = 21 bytes instead of 1 + 3 * 4 = 13.
constexpr uint64_t kTextureRecordBytesV2 = 1 + 20;
// The bytes of a parameter's value are not counted, because a type above 8 has none; a larger
// minimum would turn away lists that are valid.
constexpr uint64_t kNamedWordBytes = 1 + 4;

// The device's comparison code of greater-or-equal (reversed depth).
constexpr int32_t kDepthGreaterEqual = 6;

// Blend factors and operations as the device numbers them.
constexpr int32_t kBlendZero = 0;
constexpr int32_t kBlendOne = 1;
constexpr int32_t kBlendSrcColor = 2;
constexpr int32_t kBlendSrcAlpha = 4;
constexpr int32_t kBlendInvSrcAlpha = 5;
constexpr int32_t kBlendInvDestColor = 9;
constexpr int32_t kBlendOpAdd = 0;
constexpr int32_t kBlendOpRevSubtract = 2;

// The cache reference of a shader or texture goes back through the cache (deleted when there is
// no cache, as shared owners do).
template <typename T>
void ReleaseReference(T*& resource) {
  if (resource != nullptr) ResourceCache::ResourceDeleter<ResourceBase>{}(resource);
  resource = nullptr;
}

template <typename T>
void Replace(T*& slot, T* resource) {
  // The new resource was already fetched as the argument of this call, so when Setup runs again
  // for the same name the old reference is dropped only after the new one is held. Passing null
  // just empties the slot.
  ReleaseReference(slot);
  slot = resource;
}

uint32_t SamplerFor(uint32_t addressU, uint32_t addressV, uint32_t filter, uint32_t anisotropy, uint32_t current) {
  RenderDevice* device = RenderDevice::GetInstance();
  // Without a device the caller's present handle comes back, so a sampler entry keeps the state it
  // had.
  if (device == nullptr) return current;
  SamplerDesc desc;
  desc.filter = static_cast<int32_t>(filter);
  desc.addressU = static_cast<int32_t>(addressU);
  desc.addressV = static_cast<int32_t>(addressV);
  desc.anisotropy = static_cast<int32_t>(anisotropy);
  return device->CreateSamplerState(desc);
}

// The constant buffer at the material register in a shader's reflection, or null.
const ShaderConstantBufferInfo* FindMaterialConstants(const ShaderBase* shader) {
  const ShaderReflection* reflection = shader != nullptr ? shader->GetReflection() : nullptr;
  if (reflection == nullptr) return nullptr;
  for (const ShaderConstantBufferInfo& buffer : reflection->GetConstantBuffers()) {
    // The result points into the shader's reflection, so constantLayout_ and the bindings made
    // from it are valid only while that shader is held.
    if (buffer.bindPoint == Material::kConstantRegister) return &buffer;
  }
  return nullptr;
}

// Every byte zero, then each bound variable's bytes from its parameter's value: at most the 64
// value bytes, never past `size`. `valueOf(i)` gives parameter i's value; `count` parameters.
template <typename ValueOf>
void LayConstants(const Array<MaterialConstantBinding>& bindings, uint64_t count, ValueOf valueOf, uint8_t* bytes,
                  uint32_t size) {
  // Clearing first is what makes unbound variables and padding read as zero, since the loop below
  // skips them.
  std::memset(bytes, 0, size);
  for (const MaterialConstantBinding& binding : bindings) {
    if (binding.variable == nullptr || binding.parameter < 0 || static_cast<uint64_t>(binding.parameter) >= count) {
      continue;
    }
    const ShaderVariableInfo& variable = *binding.variable;
    // This check also keeps size - variable.offset below from wrapping around.
    if (variable.offset >= size) continue;
    uint32_t length = variable.size < sizeof(MaterialParam::value) ? variable.size : sizeof(MaterialParam::value);
    // With a size of 32, a 64-byte variable at offset 16 is first limited to 64 bytes and then cut
    // to 32 - 16 = 16.
    if (length > size - variable.offset) length = size - variable.offset;
    std::memcpy(bytes + variable.offset, valueOf(static_cast<uint64_t>(binding.parameter)), length);
  }
}

// Gives the type among 4 to 8 whose ValueSize equals the size: 12 bytes give type 6, for instance.
// Any other size, such as 32, gives -1, a type that holds nothing.
int32_t ParamTypeOfSize(uint32_t size) {
  switch (size) {
    case 4: return 4;
    case 8: return 5;
    case 12: return 6;
    case 16: return 7;
    case 64: return 8;
    default: return -1;
  }
}

}  // namespace

uint32_t MaterialParam::ValueSize(int32_t type) {
  switch (type) {
    case 0: case 1: case 4: return 4;
    case 2: case 5: return 8;
    case 3: case 6: return 12;
    case 7: return 16;
    case 8: return 64;
    default: return 0;
  }
}

uint32_t ComputeShaderVariantKey(const ShaderDefines& defines) {
  return ComputeNameHash(defines.CStr(), defines.GetLength());
}

void ModelMaterialFactory::Install(ModelMaterialFactory* factory) { g_materialFactory.store(factory); }

ModelMaterialFactory* ModelMaterialFactory::GetInstalled() { return g_materialFactory.load(); }

// Material ---------------------------------------------------------------------------------------

Material::Material() = default;

Material::~Material() {
  // ReleaseResources clears each pointer it gives back, so an earlier explicit call does no harm
  // here.
  if (!keepResources_) ReleaseResources();
}

VertexShader* Material::GetVertexShader(uint32_t set, uint32_t entry) const {
  return set < 2 && entry < kShaderEntries ? vertexShaders_[set][entry] : nullptr;
}

// Fields are taken strictly in stream order, and any failure returns at once. A material whose
// Read returned 1 is therefore only partly filled, and its render states have not been made from
// the new record.
int32_t Material::Read(IOStream& stream, uint32_t version) {
  ModelBlockReader in(stream, UINT64_MAX);
  String technique;
  if (!in.ReadString(&name_) || !in.ReadString(&shaderName_) || !in.ReadString(&technique)) return 1;
  techniqueName_ = technique.CStr();
  // The hash is taken from the stored fixed-size copy and not from the string just read, so it
  // agrees with what GetTechniqueName returns.
  techniqueHash_ = ComputeNameHash(techniqueName_.CStr());

  uint32_t count = 0;
  textures_.RemoveAll();
  if (!in.ReadCount(&count, version < 2 ? kTextureRecordBytes : kTextureRecordBytesV2, "invalid mdl: image_count=%d") ||
      !textures_.Resize(count)) {
    return 1;
  }
  for (MaterialTexture& texture : textures_) {
    bool read = in.ReadString(&texture.fileName) && in.ReadU32(&texture.slot);
    // valueA lies between the slot and the address codes, and valueB after them. Reading them for
    // an older version, or skipping them for version 2, would shift every field that follows.
    if (version >= 2) read = read && in.ReadI32(&texture.valueA);
    read = read && in.ReadU32(&texture.addressU) && in.ReadU32(&texture.addressV);
    if (version >= 2) read = read && in.ReadU32(&texture.valueB);
    if (!read) return 1;
    // The record has no filter field in any version, so the sampler is made with the filter the
    // entry already holds and an anisotropy of 0.
    texture.samplerState = SamplerFor(texture.addressU, texture.addressV, texture.filter, 0, texture.samplerState);
  }

  params_.RemoveAll();
  if (!in.ReadCount(&count, kNamedWordBytes, "invalid mdl: param_count=%d") || !params_.Resize(count)) return 1;
  for (MaterialParam& param : params_) {
    uint32_t type = 0;
    if (!in.ReadString(&param.name) || !in.ReadU32(&type)) return 1;
    // The type is stored even when it is out of range; only the value is skipped, which leaves the
    // record readable.
    param.type = static_cast<int32_t>(type);
    // Types above 8, read unsigned, carry no value.
    if (type <= 8 && !in.Read(param.value, MaterialParam::ValueSize(param.type))) return 1;
  }

  switches_.RemoveAll();
  if (!in.ReadCount(&count, kNamedWordBytes, "invalid mdl: switch_count=%d") || !switches_.Resize(count)) return 1;
  for (MaterialSwitch& entry : switches_) {
    if (!in.ReadString(&entry.name) || !in.ReadI32(&entry.value)) return 1;
    // FindSwitch compares this hash before the name, so a switch whose hash is not set here would
    // not be found.
    entry.nameHash = ComputeNameHash(entry.name.CStr());
  }

  const struct {
    Array<uint8_t>* table;
    const char* message;
  } tables[] = {{&texcoordSets_, "invalid mdl: uv_count=%d"}, {&colorSets_, "invalid mdl: color_count=%d"}};
  // Both tables are stored as a count followed by one byte per entry, hence the minimum record
  // size of 1.
  for (const auto& table : tables) {
    if (!in.ReadCount(&count, 1, table.message) || !table.table->Resize(count) ||
        !in.Read(table.table->GetData(), count)) {
      return 1;
    }
  }

  if (!in.ReadU32(&renderState_.blendMode) || !in.ReadU32(&renderState_.cullMode) ||
      !in.ReadU32(&renderState_.renderFlags) || !in.ReadFloat(&sortBias_) || !in.ReadU32(&flags2_)) {
    return 1;
  }
  // The states come last because they are derived from the render-state block that has only now
  // been read in full.
  blendState_ = CreateBlendState(renderState_);
  rasterizerState_ = CreateRasterizerState(renderState_);
  depthStencilState_ = CreateDepthStencilState(renderState_);
  return 0;
}

// The order of the words is part of the variant's identity, because the key is a hash of the whole
// string. For a tessellated, skinned variant the shadow entry gives the stage, BUILD_SHADOW,
// BUILD_TESSELLATION, BUILD_SKIN, while the transparent entry gives the stage, BUILD_TESSELLATION,
// BUILD_SKIN, BUILD_TRANSPARENT. Reordering them, or the switches, would ask the cache for other
// names.
bool Material::BuildDefines(ShaderDefines* defines, const char* stage, uint32_t entry, bool skinned) const {
  const bool tessellated = IsTessellated();
  // Once an append fails, fits stays false and the later appends are skipped.
  bool fits = defines->Append(stage);
  if (entry == kEntryShadow) {
    fits = fits && defines->Append("BUILD_SHADOW");
    if (tessellated) fits = fits && defines->Append("BUILD_TESSELLATION");
    if (skinned) fits = fits && defines->Append("BUILD_SKIN");
  } else {
    if (tessellated) fits = fits && defines->Append("BUILD_TESSELLATION");
    if (skinned) fits = fits && defines->Append("BUILD_SKIN");
    if (entry == kEntryTransparent) fits = fits && defines->Append("BUILD_TRANSPARENT");
  }
  for (const MaterialSwitch& entrySwitch : switches_) {
    fits = fits && defines->Append(entrySwitch.name.CStr());
    // A switch with value 2 adds its name and then " 2"; one with -1 adds the name alone.
    if (entrySwitch.value != -1) {
      char value[16];
      std::snprintf(value, sizeof value, " %d", entrySwitch.value);
      fits = fits && defines->Append(value);
    }
  }
  // A cut string would name another variant: the entry is left out instead.
  if (!fits) VRX_LOG(3, "shader variant left out: the defines of %s (%s) do not fit", shaderName_.CStr(), stage);
  return fits;
}

bool Material::MakeVariantName(StaticString<160>* name, const char* stage, uint32_t entry, bool skinned) const {
  ShaderDefines defines;
  if (!BuildDefines(&defines, stage, entry, skinned)) return false;
  // Limiting the shader name to 127 characters leaves room for "#" and eight digits: 127 + 1 + 8 =
  // 136, which fits in 160, so a long name never cuts off the key.
  char base[128];
  std::snprintf(base, sizeof base, "%s", shaderName_.CStr());
  name->Format("%s#%08x", base, ComputeShaderVariantKey(defines));
  return true;
}

void Material::Setup(uint32_t loadFlags) {
  ResourceCache* cache = ResourceCache::GetInstance();
  const bool shaders = (flags2_ & kFlagNoShaders) == 0;
  const bool tessellated = IsTessellated();
  // Three entries take in the shadow entry (index 2), two stop after the transparent one. Entries
  // 3 to 6 are not loaded here.
  const uint32_t entries = (renderState_.renderFlags & MaterialRenderState::kCastsShadows) != 0 ? 3 : 2;
  StaticString<160> name;
  // Each call rewrites the one shared name buffer. The conditional expressions below run this
  // first and use the name only when it succeeds; a variant that does not fit leaves its slot
  // null.
  auto variant = [this, &name](const char* stage, uint32_t entry, bool skinned) {
    return MakeVariantName(&name, stage, entry, skinned);
  };

  if (shaders && cache != nullptr) {
    // Unskinned shaders read separate streams, with the second option for tessellation.
    const uint32_t unskinnedFlags = tessellated ? 0x101 : 0x1;
    // With neither flag only the unskinned set is loaded, with kFlagSkinned alone only the skinned
    // set, and with kFlagBothSkins both sets, whether or not kFlagSkinned is there too.
    const bool unskinned = (flags2_ & kFlagSkinned) == 0 || (flags2_ & kFlagBothSkins) != 0;
    const bool skinned = (flags2_ & (kFlagSkinned | kFlagBothSkins)) != 0;
    for (uint32_t entry = 0; entry < entries; ++entry) {
      if (unskinned) {
        Replace(vertexShaders_[kSetUnskinned][entry],
                variant("COMPILE_VS", entry, false) ? cache->GetVertexShader(name.CStr(), unskinnedFlags) : nullptr);
      }
      if (skinned) {
        Replace(vertexShaders_[kSetSkinned][entry],
                variant("COMPILE_VS", entry, true) ? cache->GetVertexShader(name.CStr(), 0x1) : nullptr);
      }
    }
    // Hull and domain shaders have no skinned set, so their names are built without the skinning
    // word.
    if (tessellated) {
      for (uint32_t entry = 0; entry < entries; ++entry) {
        Replace(hullShaders_[entry], variant("COMPILE_HS", entry, false) ? cache->GetHullShader(name.CStr()) : nullptr);
      }
      for (uint32_t entry = 0; entry < entries; ++entry) {
        Replace(domainShaders_[entry],
                variant("COMPILE_DS", entry, false) ? cache->GetDomainShader(name.CStr()) : nullptr);
      }
    }
    for (uint32_t entry = 0; entry < entries; ++entry) {
      Replace(pixelShaders_[entry], variant("COMPILE_PS", entry, false) ? cache->GetPixelShader(name.CStr()) : nullptr);
    }
    // Linking waits until the pixel shaders are loaded because Link takes the other stages of the
    // same entry. The loop runs over the whole table and skips entries without a hull shader.
    if (tessellated) {
      for (uint32_t entry = 0; entry < kShaderEntries; ++entry) {
        if (hullShaders_[entry] != nullptr) {
          hullShaders_[entry]->Link(vertexShaders_[kSetUnskinned][entry], domainShaders_[entry], pixelShaders_[entry]);
        }
      }
    }
  }

  for (MaterialTexture& texture : textures_) {
    // Without a cache the slot is emptied, and ready becomes false with it.
    Replace(texture.texture, cache != nullptr ? cache->LoadTexture(texture.fileName.CStr(), loadFlags) : nullptr);
    texture.ready = texture.texture != nullptr;
  }

  // This has to follow the shader loading, since the constant layout is found through the loaded
  // shaders. Under kFlagNoShaders none were loaded above, so it is skipped.
  if (shaders) SetupParameters(false);
}

void Material::SetupParameters(bool rebuild) {
  // Old bindings go first because they may point into a layout that is about to be replaced. Each
  // early return below thus leaves no bindings, and LayConstants then writes only zeros.
  constantBindings_.RemoveAll();
  if (rebuild) params_.RemoveAll();
  // The set chosen here matches what Setup loads: kFlagSkinned guarantees a request for the
  // skinned set, and without it the unskinned set is requested.
  const uint32_t set = (flags2_ & kFlagSkinned) != 0 ? kSetSkinned : kSetUnskinned;
  const VertexShader* vertexShader = vertexShaders_[set][kEntryOpaque];
  if (vertexShader == nullptr) {
    VRX_LOG(3, "vertex shader is null (%s)", techniqueName_.CStr());
    return;
  }
  const ShaderConstantBufferInfo* layout = FindMaterialConstants(vertexShader);
  // The pixel shader is consulted only when the vertex shader has no buffer at the material
  // register.
  if (layout == nullptr) layout = FindMaterialConstants(pixelShaders_[kEntryOpaque]);
  constantLayout_ = layout;
  if (layout == nullptr) return;

  for (const ShaderVariableInfo& variable : layout->variables) {
    MaterialConstantBinding binding;
    binding.variable = &variable;
    if (rebuild) {
      MaterialParam param;
      param.name = variable.name;
      param.type = ParamTypeOfSize(variable.size);
      const uint64_t before = params_.GetCount();
      // A result equal to the old count is taken as a failed add; the binding then keeps -1 and
      // its variable is zero-filled.
      if (params_.Add(param) != before) binding.parameter = static_cast<int32_t>(before);
    } else {
      for (uint64_t i = 0; i < params_.GetCount(); ++i) {
        // The match is by exact name and the first parameter wins when names repeat. A variable
        // without a match keeps -1 but still gets a binding.
        if (std::strcmp(params_[i].name.CStr(), variable.name.CStr()) == 0) {
          binding.parameter = static_cast<int32_t>(i);
          break;
        }
      }
    }
    constantBindings_.Add(binding);
  }
}

const MaterialParam* Material::FindParam(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const MaterialParam& param : params_) {
    if (std::strcmp(param.name.CStr(), name) == 0) return &param;
  }
  return nullptr;
}

const MaterialSwitch* Material::FindSwitch(const char* name) const {
  if (name == nullptr) return nullptr;
  const uint32_t hash = ComputeNameHash(name);
  for (const MaterialSwitch& entry : switches_) {
    // The hash rules out most switches cheaply, and the string comparison settles the case of two
    // names with the same hash.
    if (entry.nameHash == hash && std::strcmp(entry.name.CStr(), name) == 0) return &entry;
  }
  return nullptr;
}

void Material::WriteConstants(uint8_t* bytes, uint32_t size) const {
  // The lambda returns a pointer into params_, not a copy of the 64 bytes, so the values are read
  // directly from the live array.
  LayConstants(constantBindings_, params_.GetCount(), [this](uint64_t i) { return params_[i].value; }, bytes, size);
}

void Material::ReleaseResources() {
  for (auto& set : vertexShaders_) {
    for (VertexShader*& shader : set) ReleaseReference(shader);
  }
  for (HullShader*& shader : hullShaders_) ReleaseReference(shader);
  for (DomainShader*& shader : domainShaders_) ReleaseReference(shader);
  for (PixelShader*& shader : pixelShaders_) ReleaseReference(shader);
  for (MaterialTexture& texture : textures_) {
    ReleaseReference(texture.texture);
    texture.ready = false;
  }
  // The bindings point into the shaders' reflections.
  constantBindings_.RemoveAll();
  // The layout belongs to the same reflections as the bindings and must not outlive the shaders
  // released above.
  constantLayout_ = nullptr;
  ReleaseGraphicsResource(sharedConstants_);
  sharedConstants_ = nullptr;
}

void Material::SetupInCode(VertexShader* vertexShader, PixelShader* pixelShader, const MaterialRenderState& state,
                           Texture* texture, uint32_t addressU, uint32_t addressV, uint32_t filter) {
  // These shaders and the texture are borrowed. Without this flag the destructor would give back
  // references the material never took.
  keepResources_ = true;
  // Only the unskinned set and these two entries are filled, so looking up a skinned or shadow
  // shader gives null.
  for (uint32_t entry : {kEntryOpaque, kEntryTransparent}) {
    vertexShaders_[kSetUnskinned][entry] = vertexShader;
    pixelShaders_[entry] = pixelShader;
  }
  renderState_ = state;
  blendState_ = CreateBlendState(state);
  rasterizerState_ = CreateRasterizerState(state);
  depthStencilState_ = CreateDepthStencilState(state);
  textures_.RemoveAll();
  MaterialTexture binding;
  binding.slot = 0;
  binding.addressU = addressU;
  binding.addressV = addressV;
  binding.filter = filter;
  binding.samplerState = SamplerFor(addressU, addressV, filter, 0, binding.samplerState);
  binding.texture = texture;
  binding.ready = texture != nullptr;
  textures_.Add(binding);
}

uint32_t Material::CreateBlendState(const MaterialRenderState& state) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return kInvalidStateHandle;
  struct Factors {
    int32_t source;
    int32_t destination;
    int32_t operation;
  };
  // Modes 1 to 5; mode 0 and any other value do not blend.
  constexpr Factors kModes[] = {
      {kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},        {kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
      {kBlendZero, kBlendSrcColor, kBlendOpAdd},               {kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract},
      {kBlendInvDestColor, kBlendOne, kBlendOpAdd},
  };
  BlendDesc desc;
  // Blending set on target 0 below stays confined to it; the other targets keep the descriptor's
  // defaults.
  desc.independentBlend = 1;
  if (state.blendMode >= 1 && state.blendMode <= 5) {
    // Modes start at 1 and the table at 0. Mode 4 takes row 3 and subtracts the source times its
    // alpha from the destination: source 0.5 with alpha 0.5 over 1.0 gives 0.75. The alpha channel
    // uses the same factors in all five modes.
    const Factors& mode = kModes[state.blendMode - 1];
    BlendTargetDesc& target = desc.targets[0];
    target.blendEnable = 1;
    target.srcBlend = mode.source;
    target.destBlend = mode.destination;
    target.blendOp = mode.operation;
    target.srcBlendAlpha = kBlendSrcAlpha;
    target.destBlendAlpha = kBlendInvSrcAlpha;
    target.blendOpAlpha = kBlendOpAdd;
  }
  return device->CreateBlendState(desc);
}

uint32_t Material::CreateRasterizerState(const MaterialRenderState& state) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return kInvalidStateHandle;
  RasterizerDesc desc;
  desc.fillMode = 1;
  desc.cullMode = static_cast<int32_t>(state.cullMode);
  return device->CreateRasterizerState(desc);
}

uint32_t Material::CreateDepthStencilState(const MaterialRenderState& state) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return kInvalidStateHandle;
  DepthStencilDesc desc;
  desc.depthEnable = (state.renderFlags & MaterialRenderState::kDepthTest) != 0 ? 1 : 0;
  desc.depthWrite = (state.renderFlags & MaterialRenderState::kDepthWrite) != 0 ? 1 : 0;
  // With reversed depth the nearer surface has the greater value, and accepting equality lets a
  // surface be drawn again at the depth it already wrote.
  desc.depthFunc = kDepthGreaterEqual;
  return device->CreateDepthStencilState(desc);
}

// MaterialInstance -------------------------------------------------------------------------------

MaterialInstance::MaterialInstance(Material* material, bool ownConstants) : material_(material) {
  // With no material the instance keeps its defaults and owns no buffer, so UpdateConstantBuffer
  // and FindParam do nothing for it.
  if (material == nullptr) return;
  renderState_ = material->GetRenderState();
  blendState_ = material->GetBlendState();
  rasterizerState_ = material->GetRasterizerState();
  depthStencilState_ = material->GetDepthStencilState();
  flags2_ = material->GetFlags2();
  if ((flags2_ & 0x1) != 0) instanceFlags_ = (flags2_ & 0x10) != 0 ? 0x8 : 0x4;
  sortBias_ = material->GetSortBias();
  const Array<MaterialTexture>& textures = material->GetTextures();
  // If the reservation fails the list stays empty, and SetSampler and SetTexture then return false
  // for every slot.
  if (textures_.Reserve(textures.GetCount())) {
    for (uint64_t i = 0; i < textures.GetCount(); ++i) {
      const MaterialTexture& source = textures[i];
      TextureEntry entry;
      entry.materialTexture = static_cast<uint32_t>(i);
      entry.slot = source.slot;
      entry.addressU = source.addressU;
      entry.addressV = source.addressV;
      entry.filter = source.filter;
      entry.anisotropy = source.anisotropy;
      entry.samplerState = source.samplerState;
      entry.texture = source.texture;
      textures_.Add(entry);
    }
  }

  // An opaque shadow caster gets 0x1 | 0x4 = 0x5, or 0x9 with kSecondShadowSubPass. A blended
  // caster gets 0x6 or 0xA.
  subPassMask_ = renderState_.blendMode != 0 ? kSubPassTransparent : kSubPassOpaque;
  if ((renderState_.renderFlags & MaterialRenderState::kCastsShadows) != 0) {
    subPassMask_ |= (renderState_.renderFlags & MaterialRenderState::kSecondShadowSubPass) != 0 ? kSubPassSecondShadow
                                                                                                : kSubPassShadow;
  }

  // Sharing needs a buffer that already exists; without one the instance falls through and makes
  // its own. On the shared path params_ stays empty.
  if (!ownConstants && material->GetSharedConstantBuffer() != nullptr) {
    constants_ = material->GetSharedConstantBuffer();
    return;
  }
  const Array<MaterialParam>& params = material->GetParams();
  if (params_.Reserve(params.GetCount())) {
    for (uint64_t i = 0; i < params.GetCount(); ++i) {
      ParamEntry entry;
      // Entries keep the material's parameter order, which is what lets the material's binding
      // indices be used on this instance's own values.
      entry.parameter = static_cast<uint32_t>(i);
      std::memcpy(entry.value, params[i].value, sizeof entry.value);
      params_.Add(entry);
    }
  }
  constantLayout_ = material->GetConstantBufferLayout();
  RenderDevice* device = RenderDevice::GetInstance();
  if (constantLayout_ != nullptr && device != nullptr) {
    constants_ = device->CreateConstantBuffer(constantLayout_->size, 1, nullptr);
    ownsConstants_ = constants_ != nullptr;
    // The buffer is created without initial data, so the instance starts dirty to have the first
    // UpdateConstantBuffer fill it.
    dirty_ = true;
  }
}

MaterialInstance::~MaterialInstance() {
  // A shared buffer belongs to the material and may serve other instances, so it is left alone.
  if (ownsConstants_) ReleaseGraphicsResource(constants_);
}

void MaterialInstance::UpdateConstantBuffer(Renderer* renderer) {
  // Owning a buffer implies a material that is not null, which is why material_ is used below
  // without a check of its own.
  if (!dirty_ || !ownsConstants_ || constants_ == nullptr || constantLayout_ == nullptr) return;
  auto* bytes = static_cast<uint8_t*>(constants_->Map(renderer));
  // A failed mapping leaves dirty_ set, so the next call tries again.
  if (bytes == nullptr) return;
  // The mapping discards the old contents: every byte no parameter fills is zero.
  LayConstants(material_->GetConstantBindings(), params_.GetCount(), [this](uint64_t i) { return params_[i].value; },
               bytes, constants_->GetSize());
  constants_->Unmap(renderer);
  dirty_ = false;
}

MaterialInstance::ParamEntry* MaterialInstance::FindParam(const char* name) {
  if (material_ == nullptr || name == nullptr) return nullptr;
  const Array<MaterialParam>& params = material_->GetParams();
  for (ParamEntry& entry : params_) {
    // Names live only in the material, so each entry is resolved through its index. The bound
    // check covers a material whose parameter list has become shorter since the copy was made.
    if (entry.parameter < params.GetCount() && std::strcmp(params[entry.parameter].name.CStr(), name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

// Only the blend state follows the mode. The sub-pass mask, which the constructor derived from the
// blend mode, stays as it is until SetSubPassMask is called.
void MaterialInstance::SetBlendMode(uint32_t mode) {
  renderState_.blendMode = mode;
  blendState_ = Material::CreateBlendState(renderState_);
}

bool MaterialInstance::SetSampler(uint32_t slot, uint32_t addressU, uint32_t addressV, uint32_t filter,
                                  uint32_t anisotropy) {
  for (TextureEntry& entry : textures_) {
    // Just the first entry with this slot is changed, even if the material lists the slot twice.
    if (entry.slot != slot) continue;
    entry.addressU = addressU;
    entry.addressV = addressV;
    entry.filter = filter;
    entry.anisotropy = anisotropy;
    entry.samplerState = SamplerFor(addressU, addressV, filter, anisotropy, entry.samplerState);
    return true;
  }
  return false;
}

bool MaterialInstance::SetTexture(uint32_t slot, Texture* texture) {
  for (TextureEntry& entry : textures_) {
    if (entry.slot != slot) continue;
    // The pointer is stored without taking a reference, so the caller keeps the texture alive
    // while the instance may draw it. The sampler of the slot is unchanged.
    entry.texture = texture;
    return true;
  }
  return false;
}

}  // namespace vrx
