// Materials: how a mesh part is shaded. A material names a shader family whose variants it loads
// per pass (each variant named by a define string built from the pass, the skinning and the
// material's switches), binds textures with samplers, places its parameter values in the
// material constant buffer (register b5) and carries its render states. It is read from the
// materials chunk of a model file and shared by every instance of the model; a material instance
// is the per-user copy that mesh parts draw with.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx {

class ConstantBuffer;
class IOStream;
class Renderer;
struct ShaderConstantBufferInfo;
struct ShaderVariableInfo;

// The render-state block of a material, as the file stores it.
struct MaterialRenderState {
  // Render flags.
  static constexpr uint32_t kCastsShadows = 0x1;
  static constexpr uint32_t kDepthTest = 0x2;
  static constexpr uint32_t kDepthWrite = 0x4;
  static constexpr uint32_t kShadowTextures = 0x8;  // textures are bound in shadow draws too
  static constexpr uint32_t kSecondShadowSubPass = 0x10;
  static constexpr uint32_t kTessellation = 0x20;

  uint32_t blendMode = 0;  // 0 opaque, 1 alpha, 2 additive, 3 multiply, 4 subtractive, 5 screen
  uint32_t cullMode = 0;   // the device's codes: 0 none, 1 back faces, 2 front faces
  uint32_t renderFlags = 0;
};

struct MaterialTexture {
  String fileName;
  uint32_t slot = 0;  // pixel-shader resource and sampler register
  int32_t valueA = -1;  // kept from version-2 files
  uint32_t addressU = 0;
  uint32_t addressV = 0;
  uint32_t filter = 1;
  uint32_t anisotropy = 0;
  uint32_t valueB = 0;  // kept from version-2 files
  uint32_t samplerState = 3;
  Texture* texture = nullptr;  // one reference from the resource cache
  bool ready = false;
};

struct MaterialParam {
  // Types 0, 1 and 4 hold 4 bytes, 2 and 5 hold 8, 3 and 6 hold 12, 7 holds 16 and 8 (a 4x4
  // matrix) 64; any other type holds nothing.
  static uint32_t ValueSize(int32_t type);

  String name;
  int32_t type = -1;
  uint8_t value[64] = {};
};

struct MaterialSwitch {
  String name;
  uint32_t nameHash = 0xFFFFFFFFu;
  int32_t value = -1;  // -1: on without a value
};

// Where one variable of the material constant buffer takes its bytes from.
struct MaterialConstantBinding {
  const ShaderVariableInfo* variable = nullptr;  // inside the shader's reflection
  int32_t parameter = -1;  // index into the parameters; -1 zero-fills
};

// Define strings of shader variants, and the key that names a variant: a CRC-32 of the string
// (reflected polynomial 0xEDB88320) seeded with its byte length, without final inversion.
using ShaderDefines = StaticString<1024>;
uint32_t ComputeShaderVariantKey(const ShaderDefines& defines);

class Material : public GraphicsResource {
 public:
  static constexpr uint32_t kShaderEntries = 7;
  // Shader entries; 3 to 6 belong to derived materials.
  static constexpr uint32_t kEntryOpaque = 0;
  static constexpr uint32_t kEntryTransparent = 1;
  static constexpr uint32_t kEntryShadow = 2;
  // Vertex-shader sets.
  static constexpr uint32_t kSetUnskinned = 0;
  static constexpr uint32_t kSetSkinned = 1;
  // Flags 2; higher bits belong to derived materials.
  static constexpr uint32_t kFlagSkinned = 0x1;  // only the skinned vertex shaders
  static constexpr uint32_t kFlagBothSkins = 0x4;  // skinned and unskinned vertex shaders
  static constexpr uint32_t kFlagNoShaders = 0x10;  // a derived material supplies them
  static constexpr uint32_t kFlagNoShadowPixelShader = 0x20;  // none in sub-passes 2 and 3
  // The register of the material constant buffer.
  static constexpr uint32_t kConstantRegister = 5;

  Material();
  // Releases the shaders and textures unless told to keep them.
  ~Material() override;
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Reads one material record and makes its three render states: 0, or 1 (logged) when the
  // record runs past the stream or a count cannot fit in it.
  int32_t Read(IOStream& stream, uint32_t version);
  // Loads the shader variants and textures through the resource cache and matches the
  // parameters to the constant buffer. Derived materials call it first.
  virtual void Setup(uint32_t loadFlags);
  // Binds the constant-buffer variables to parameters by name; with `rebuild`, the parameters
  // become one zero-valued parameter per variable.
  void SetupParameters(bool rebuild);
  // Lays the parameter values into `size` bytes of a constant buffer as the bindings place them:
  // each variable takes at most the 64 value bytes of its parameter and never writes past the
  // end; a binding without a parameter, and every byte no variable covers, is zero.
  void WriteConstants(uint8_t* bytes, uint32_t size) const;
  // Gives every shader and texture back to the resource cache and destroys the shared constant
  // buffer; the bindings into the shaders go with them.
  void ReleaseResources();
  // Makes a material in code rather than from a file: one vertex and pixel shader for the opaque
  // and transparent entries, the render state with its blend, rasterizer and depth-stencil states,
  // and one texture at pixel slot 0 sampled with `filter` and the two address codes. The shaders
  // and the texture stay their owners' (the material keeps its resources).
  void SetupInCode(VertexShader* vertexShader, PixelShader* pixelShader, const MaterialRenderState& state,
                   Texture* texture, uint32_t addressU, uint32_t addressV, uint32_t filter);

  // The render device's states for a render-state block; equal blocks share one state.
  static uint32_t CreateBlendState(const MaterialRenderState& state);
  static uint32_t CreateRasterizerState(const MaterialRenderState& state);
  static uint32_t CreateDepthStencilState(const MaterialRenderState& state);

  const char* GetName() const { return name_.CStr(); }
  const char* GetShaderName() const { return shaderName_.CStr(); }
  const char* GetTechniqueName() const { return techniqueName_.CStr(); }
  uint32_t GetTechniqueHash() const { return techniqueHash_; }
  Array<MaterialTexture>& GetTextures() { return textures_; }
  const Array<MaterialTexture>& GetTextures() const { return textures_; }
  Array<MaterialParam>& GetParams() { return params_; }
  const Array<MaterialParam>& GetParams() const { return params_; }
  const Array<MaterialSwitch>& GetSwitches() const { return switches_; }
  // The parameter of that exact name; null when there is none.
  const MaterialParam* FindParam(const char* name) const;
  // The switch of that name, matched by name hash and then by name; null when there is none.
  const MaterialSwitch* FindSwitch(const char* name) const;
  const Array<MaterialConstantBinding>& GetConstantBindings() const { return constantBindings_; }
  // Map a shader's TEXCOORD or COLOR set to a mesh stream set; empty maps every set to itself.
  const Array<uint8_t>& GetTexcoordSetTable() const { return texcoordSets_; }
  const Array<uint8_t>& GetColorSetTable() const { return colorSets_; }
  const MaterialRenderState& GetRenderState() const { return renderState_; }
  uint32_t GetBlendState() const { return blendState_; }
  uint32_t GetRasterizerState() const { return rasterizerState_; }
  uint32_t GetDepthStencilState() const { return depthStencilState_; }
  ConstantBuffer* GetSharedConstantBuffer() const { return sharedConstants_; }
  const ShaderConstantBufferInfo* GetConstantBufferLayout() const { return constantLayout_; }
  float GetSortBias() const { return sortBias_; }
  uint32_t GetFlags2() const { return flags2_; }
  bool IsTessellated() const { return (renderState_.renderFlags & MaterialRenderState::kTessellation) != 0; }
  void SetKeepResources(bool keep) { keepResources_ = keep; }
  bool KeepsResources() const { return keepResources_; }

  // Null for an entry or set outside the tables.
  VertexShader* GetVertexShader(uint32_t set, uint32_t entry) const;
  HullShader* GetHullShader(uint32_t entry) const { return entry < kShaderEntries ? hullShaders_[entry] : nullptr; }
  DomainShader* GetDomainShader(uint32_t entry) const {
    return entry < kShaderEntries ? domainShaders_[entry] : nullptr;
  }
  PixelShader* GetPixelShader(uint32_t entry) const { return entry < kShaderEntries ? pixelShaders_[entry] : nullptr; }

 protected:
  // The define string of one variant of this material: the stage word ("COMPILE_VS", ...), the
  // words of the entry and skinning, then the switches. False (logged) when it does not fit.
  bool BuildDefines(ShaderDefines* defines, const char* stage, uint32_t entry, bool skinned) const;
  // The resource name of a variant: the shader name (127 characters at most), "#" and the key as
  // eight lower-case hexadecimal digits. False when the defines do not fit.
  bool MakeVariantName(StaticString<160>* name, const char* stage, uint32_t entry, bool skinned) const;

  String name_;
  String shaderName_;
  StaticString<32> techniqueName_;
  uint32_t techniqueHash_ = 0xFFFFFFFFu;
  Array<MaterialTexture> textures_;
  Array<MaterialParam> params_;
  Array<MaterialSwitch> switches_;
  Array<MaterialConstantBinding> constantBindings_;
  Array<uint8_t> texcoordSets_;
  Array<uint8_t> colorSets_;
  MaterialRenderState renderState_;
  uint32_t blendState_ = 0;
  uint32_t rasterizerState_ = 1;
  uint32_t depthStencilState_ = 1;
  ConstantBuffer* sharedConstants_ = nullptr;  // owned; filled by derived materials
  const ShaderConstantBufferInfo* constantLayout_ = nullptr;
  float sortBias_ = 0.0f;
  uint32_t flags2_ = 0;
  bool keepResources_ = false;
  VertexShader* vertexShaders_[2][kShaderEntries] = {};
  HullShader* hullShaders_[kShaderEntries] = {};
  DomainShader* domainShaders_[kShaderEntries] = {};
  PixelShader* pixelShaders_[kShaderEntries] = {};
};

class MaterialInstance : public GraphicsResource {
 public:
  // Sub-pass mask bits.
  static constexpr uint32_t kSubPassOpaque = 0x1;
  static constexpr uint32_t kSubPassTransparent = 0x2;
  static constexpr uint32_t kSubPassShadow = 0x4;
  static constexpr uint32_t kSubPassSecondShadow = 0x8;

  struct TextureEntry {
    uint32_t materialTexture = 0;  // index into the material's textures
    uint32_t slot = 0;
    uint32_t addressU = 0;
    uint32_t addressV = 0;
    uint32_t filter = 0;
    uint32_t anisotropy = 0;
    uint32_t samplerState = 0;
    Texture* texture = nullptr;  // the material's; not a reference of its own
  };
  struct ParamEntry {
    uint32_t parameter = 0;  // index into the material's parameters
    uint8_t value[64] = {};
  };

  // Copies the material's states and bindings. With `ownConstants` false and a material that
  // has a shared constant buffer, the instance uses that buffer and has no parameters of its
  // own; otherwise it copies the parameter values and, when the material has a constant-buffer
  // layout, makes its own buffer, to be written before it is first drawn.
  MaterialInstance(Material* material, bool ownConstants);
  // Destroys an owned constant buffer.
  ~MaterialInstance() override;
  MaterialInstance(const MaterialInstance&) = delete;
  MaterialInstance& operator=(const MaterialInstance&) = delete;

  // Writes the parameter values into the own constant buffer when they changed: each variable
  // takes its parameter's value (at most the 64 value bytes, never past the buffer), and every
  // other byte of the buffer is zero.
  void UpdateConstantBuffer(Renderer* renderer);
  // The sampler of the texture at `slot`: false, nothing changed, when no texture has that slot.
  bool SetSampler(uint32_t slot, uint32_t addressU, uint32_t addressV, uint32_t filter, uint32_t anisotropy);
  // The texture drawn at `slot` (not a reference of the instance's own): false, nothing changed,
  // when no texture has that slot.
  bool SetTexture(uint32_t slot, Texture* texture);

  Material* GetMaterial() const { return material_; }
  const Array<TextureEntry>& GetTextures() const { return textures_; }
  // Change values through here and mark the instance dirty.
  Array<ParamEntry>& GetParams() { return params_; }
  // The entry of the material parameter of that name; null when the instance has none (it uses
  // the material's shared constant buffer, or the material lacks the parameter).
  ParamEntry* FindParam(const char* name);
  void MarkDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }
  const MaterialRenderState& GetRenderState() const { return renderState_; }
  uint32_t GetBlendState() const { return blendState_; }
  uint32_t GetRasterizerState() const { return rasterizerState_; }
  uint32_t GetDepthStencilState() const { return depthStencilState_; }
  ConstantBuffer* GetConstantBuffer() const { return constants_; }
  bool OwnsConstantBuffer() const { return ownsConstants_; }
  uint32_t GetSubPassMask() const { return subPassMask_; }
  void SetSubPassMask(uint32_t mask) { subPassMask_ = mask; }
  uint32_t GetFlags2() const { return flags2_; }
  void SetFlags2(uint32_t flags) { flags2_ = flags; }
  // Changes the blend mode and makes the blend state for it.
  void SetBlendMode(uint32_t mode);
  float GetSortBias() const { return sortBias_; }
  // The instance flag word: 0x4 and 0x8 give the material-animation state (a new instance of a
  // material whose flag word has 0x1 starts with 0x8 when it also has 0x10, else 0x4); 0x40 marks
  // an instance whose parameters a model animation clip drives.
  uint32_t GetInstanceFlags() const { return instanceFlags_; }
  void SetInstanceFlags(uint32_t flags) { instanceFlags_ = flags; }
  // How the owner's fading reaches the instance: kFadeFollowsAlpha lets the owner switch it to
  // translucent drawing while it fades; kFadeAlwaysTranslucent keeps it translucent. 0 by default.
  static constexpr uint8_t kFadeFollowsAlpha = 0x1;
  static constexpr uint8_t kFadeAlwaysTranslucent = 0x8;
  uint8_t GetFadeFlags() const { return fadeFlags_; }
  void SetFadeFlags(uint8_t flags) { fadeFlags_ = flags; }

 private:
  Material* material_;
  Array<TextureEntry> textures_;
  Array<ParamEntry> params_;
  MaterialRenderState renderState_;
  uint32_t blendState_ = 0;
  uint32_t rasterizerState_ = 0;
  uint32_t depthStencilState_ = 0;
  ConstantBuffer* constants_ = nullptr;
  const ShaderConstantBufferInfo* constantLayout_ = nullptr;
  uint32_t subPassMask_ = 0;
  uint32_t flags2_ = 0;
  uint32_t instanceFlags_ = 0;
  float sortBias_ = 0.0f;
  uint8_t fadeFlags_ = 0;
  bool dirty_ = false;
  bool ownsConstants_ = false;
};

// The game's hook into material creation during model loading: one process-wide factory, none
// until the game installs one.
class ModelMaterialFactory {
 public:
  virtual ~ModelMaterialFactory() = default;
  virtual Material* CreateMaterial() = 0;
  // `option`: the own-constants flag of the new instance.
  virtual MaterialInstance* CreateMaterialInstance(Material* material, int32_t option) = 0;

  static void Install(ModelMaterialFactory* factory);
  static ModelMaterialFactory* GetInstalled();
};

}  // namespace vrx
