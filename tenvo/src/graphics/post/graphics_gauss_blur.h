// The separable Gaussian blur the screen passes share: two full-screen passes, along a direction
// and along its perpendicular, with 15, 7 or 3 taps whose offsets and weights are computed on the
// CPU into one constant buffer per pass. Its owner sets the parameters, marks it dirty and updates
// the constants before drawing.
#pragma once

#include <cstdint>

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class GaussBlurRenderer {
 public:
  // The kinds: fifteen, seven and three taps.
  static constexpr int32_t kKindFifteen = 0;
  static constexpr int32_t kKindSeven = 1;
  static constexpr int32_t kKindThree = 2;
  static constexpr int32_t kKindCount = 3;
  static constexpr uint32_t kMaxTaps = 15;
  static constexpr uint32_t kMaxConstantFloats = 64;
  static constexpr float kMinSigma = 0.01f;

  // The taps on one side of the centre and the constant buffer size of a kind; 0 for another.
  static uint32_t SideTaps(int32_t kind);
  static uint32_t ConstantBytes(int32_t kind);
  // The weights of taps 0 to `side` of a kernel of `sigma` (at least 0.01), normalised so that tap
  // 0 and both sides of the others sum to 1.
  static void Weights(float sigma, uint32_t side, float* out);
  // Writes the constants of one pass along (dirX, dirY): the taps (u, v, weight, 0) in the order
  // 0, +1 .. +n, -1 .. -n, then the limits in u and v. `out` holds ConstantBytes(kind) bytes.
  static void WriteTaps(int32_t kind, float dirX, float dirY, float scaleX, float scaleY, float width, float height,
                        float sigma, float* out);
  // The last texture coordinate a blur of `size` pixels at `scale` may read:
  // floor(size x scale) / size - 1 / floor(size x scale); 0 when nothing is drawn.
  static float Limit(float size, float scale);

  GaussBlurRenderer() = default;
  ~GaussBlurRenderer();
  GaussBlurRenderer(const GaussBlurRenderer&) = delete;
  GaussBlurRenderer& operator=(const GaussBlurRenderer&) = delete;

  // Keeps the quad (not owned) and the kind, makes the two constant buffers of the kind's size and
  // sets the defaults and the dirty flag. A kind outside 0 to 2 is refused with a message: the blur
  // then has no constants and draws nothing. False when refused or the buffers could not be made.
  bool Initialize(vrx::VertexBuffer* quad, int32_t kind);
  void Finalize();
  // When dirty, computes both passes' taps and writes them, unless the buffers already hold the
  // taps of the same parameters; clears the dirty flag.
  void UpdateConstants(vrx::Renderer* renderer);
  // Source -> intermediate along the first direction, intermediate -> output along the second, over
  // the output target's size times the scale.
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* intermediate, vrx::RenderTarget* output,
              vrx::Texture* source, float renderScaleX, float renderScaleY);
  bool IsReady() const { return constants_[0] != nullptr && constants_[1] != nullptr; }
  int32_t GetKind() const { return kind_; }
  vrx::ConstantBuffer* GetConstants(uint32_t pass) const { return pass < 2 ? constants_[pass] : nullptr; }

  // The parameters; set dirty after changing them.
  float scaleX = 1.0f;  // the fraction of the target in use
  float scaleY = 1.0f;
  float rotation = 0.0f;  // radians
  float width = 1920.0f;  // the blurred image in pixels
  float height = 1080.0f;
  float sigma = 1.0f;
  bool dirty = true;

 private:
  static constexpr uint32_t kParameterCount = 6;

  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_[2] = {};
  int32_t kind_ = kKindFifteen;
  // The parameters (rotation, sigma, width, height, scale) whose taps the buffers hold, once any.
  bool uploaded_ = false;
  float uploadedParameters_[kParameterCount] = {};
};

}  // namespace tenvo::graphics
