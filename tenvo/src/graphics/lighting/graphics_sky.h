// The sky of the scene renderer: a physically based atmosphere (Rayleigh and Mie scattering over
// a planet of the Earth's radius) computed into small look-up volumes by compute programs, a sky
// dome drawn behind the scene into the G-buffer colour, and a field of point stars made on the CPU
// from a seed. Its parameters are the environment's sky block; the dome is computed again only
// when the inputs it depends on change, the atmosphere volumes every frame.
#pragma once

#include <cstdint>

namespace vrx {
class Camera;
class ConstantBuffer;
class IndexBuffer;
class RenderTarget;
class Renderer;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

// The environment's sky block as the sky keeps it (80 bytes): a colour, eleven scalars s0 to s10,
// the sun's rotation angles (radians), a reserved word and the stars' random seed.
struct SkyParams {
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float s[11] = {4.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.76f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
  float sunAngles[3] = {0.0f, 0.0f, 0.0f};
  uint32_t reserved = 0;
  int32_t starSeed = 123;
};
static_assert(sizeof(SkyParams) == 80);

// What the field hands the scene renderer for the sky each frame.
struct SkyEnvironment {
  SkyParams params;
  bool enabled = false;
  int32_t starCount = 0;
  float starDistance = 1000.0f;
};

// One star as the vertex program reads it: position and colour.
struct StarVertex {
  float position[4];
  float color[4];
};
static_assert(sizeof(StarVertex) == 32);

class Sky {
 public:
  static constexpr uint32_t kConstantFloats = 36;
  static constexpr uint32_t kConstantBytes = kConstantFloats * sizeof(float);
  static constexpr uint32_t kViewConstantBytes = 64;
  static constexpr uint32_t kDensitySize = 1024;
  static constexpr uint32_t kAtmosphereSize = 8;
  static constexpr uint32_t kAtmosphereDepth = 64;
  static constexpr uint32_t kDomeWidth = 32;
  static constexpr uint32_t kDomeHeight = 128;
  static constexpr uint32_t kDomeDepth = 32;
  // 16-bit indices address this many stars.
  static constexpr uint32_t kMaxStars = 65536;
  static constexpr float kFarDistance = 10000.0f;
  static constexpr const char* kStarCountMessage = "sky: too many stars, 65536 are made";

  Sky() = default;
  ~Sky() { Finalize(); }
  Sky(const Sky&) = delete;
  Sky& operator=(const Sky&) = delete;

  // The constant buffers, the star blend state, the density target, the atmosphere and dome
  // volumes and a quad of its own; `quad` is the renderer's full-screen quad (not owned). False
  // when a resource could not be made (the steps that need it are skipped).
  bool Initialize(vrx::VertexBuffer* quad);
  void Finalize();

  // Takes the environment's block. Turning the sky off restores the defaults; a block that
  // differs marks the constants for writing and, when s2, s4, s8 or s9 moved, the dome for
  // computing again; turning it on or off marks both.
  void SetEnvironment(const SkyParams& params, bool enabled, int32_t starCount, float starDistance);
  // Writes the sky constants when marked (and makes the stars again when their count, seed or
  // distance changed); writes the view constants every frame.
  void UpdateConstants(vrx::Renderer* renderer, const vrx::Camera* camera);
  // The density target once per lifetime, the atmosphere volumes every frame, the dome when
  // marked; nothing before the first constants are written.
  void UpdateLookups(vrx::Renderer* renderer);
  // The dome, then the stars, into the bound targets.
  void Draw(vrx::Renderer* renderer);

  // The 36 floats of the sky constants for a block, a sun direction and a camera near distance.
  static void WriteConstants(const SkyParams& params, const float sunDirection[3], float nearClip, float* out);
  // The stars of a seed: `count` vertices (at most kMaxStars) on the upper half of a sphere of
  // radius `distance`.
  static void BuildStars(uint32_t seed, uint32_t count, float distance, StarVertex* out);

  bool IsEnabled() const { return enabled_; }
  const SkyParams& GetParams() const { return params_; }
  int32_t GetStarCount() const { return starCount_; }
  float GetStarDistance() const { return starDistance_; }
  uint32_t GetBuiltStarCount() const { return builtStars_; }
  bool IsDomeBuilt() const { return domeBuilt_; }
  bool IsDensityBuilt() const { return densityBuilt_; }
  bool AreConstantsDirty() const { return dirty_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  vrx::ConstantBuffer* GetViewConstants() const { return viewConstants_; }
  vrx::RenderTarget* GetDensityTarget() const { return density_; }
  vrx::Texture* GetAtmosphereVolume(uint32_t index) const { return index < 2 ? atmosphere_[index] : nullptr; }
  vrx::Texture* GetDomeVolume(uint32_t index) const { return index < 2 ? dome_[index] : nullptr; }
  vrx::VertexBuffer* GetStarVertices() const { return starVertices_; }
  vrx::IndexBuffer* GetStarIndices() const { return starIndices_; }
  uint32_t GetStarBlendState() const { return starBlend_; }

 private:
  void RestoreDefaults();
  void BuildStarBuffers();
  void ReleaseStars();
  void BindLookupInputs(vrx::Renderer* renderer);

  vrx::VertexBuffer* quad_ = nullptr;  // the renderer's
  vrx::VertexBuffer* ownQuad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::ConstantBuffer* viewConstants_ = nullptr;
  uint32_t starBlend_ = 0xFFFFFFFFu;
  vrx::RenderTarget* density_ = nullptr;
  vrx::Texture* atmosphere_[2] = {};
  vrx::Texture* dome_[2] = {};
  vrx::VertexBuffer* starVertices_ = nullptr;
  vrx::IndexBuffer* starIndices_ = nullptr;
  uint32_t builtStars_ = 0;
  int32_t builtSeed_ = 0;
  float builtDistance_ = 0.0f;
  SkyParams params_;
  int32_t starCount_ = 0;
  float starDistance_ = 1000.0f;
  bool enabled_ = false;
  bool dirty_ = true;
  bool densityBuilt_ = false;
  bool domeBuilt_ = false;
};

}  // namespace tenvo::graphics
