#include "core/vfx/module/vfx_module_renderer.h"

namespace vrx::vfx::module {
namespace {

// Attribute types of the curves: one, two and four components.
constexpr int32_t kCurveOneComponent = 12;
constexpr int32_t kCurveTwoComponents = 13;
constexpr int32_t kCurveFourComponents = 15;

void ResetCurve(AnimationCurve& curve, const char* name, int32_t attribute, float x, float y, float z, float w) {
  curve = AnimationCurve();
  curve.name = name;
  curve.attr = attribute;
  AnimationCurve::Key key;
  key.value[0] = x;
  key.value[1] = y;
  key.value[2] = z;
  key.value[3] = w;
  curve.Keys.PushBack(key);
}

}  // namespace

Renderer::TextureSlot::TextureSlot() { ResetCurve(uvInfo, "uv_info", kCurveFourComponents, 0.0f, 0.0f, 1.0f, 1.0f); }

Renderer::Renderer() {
  ResetColorCurve();
  ResetSpecularCurve();
  ResetDissolveCurve();
  ResetDistortionCurve();
}

void Renderer::ResetColorCurve() { ResetCurve(color, "color", kCurveFourComponents, 1.0f, 1.0f, 1.0f, 1.0f); }
void Renderer::ResetSpecularCurve() { ResetCurve(specular, "specular", kCurveFourComponents, 0.0f, 0.0f, 0.0f, 1.0f); }
void Renderer::ResetDissolveCurve() { ResetCurve(dissolve, "dissolve", kCurveOneComponent, 0.0f, 0.0f, 0.0f, 0.0f); }
void Renderer::ResetDistortionCurve() {
  ResetCurve(distortion, "distortion", kCurveTwoComponents, 1.0f, 1.0f, 0.0f, 0.0f);
}

}  // namespace vrx::vfx::module
