/*
 * Gathers a view's meshes, lights and occluders and turns them into two forward passes each frame.
 * The lists are filled after ClearElements. Prepare then culls the batch against the camera,
 * writes the visible lights into the mapped light buffer and sets up the directional shadow, and
 * Render draws the shadow maps before the main targets. Initialize has to run before Prepare,
 * because the light lists are dereferenced there without a check. Both steps read the same lists,
 * so the lists and the lights they point to must stay unchanged from Prepare until Render returns.
 */
#include "core/graphics/render_flow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"

namespace vrx {

namespace {

constexpr uint32_t kSamplerLinear = 1;
constexpr uint32_t kSamplerComparisonLinear = 4;
constexpr int32_t kAddressWrap = 0;
constexpr int32_t kAddressClamp = 2;
constexpr int32_t kCompareLessEqual = 3;
constexpr uint32_t kSamplerSlots = 16;
// Covers slots 0 to 17, the last being kEnvironmentSlot. A higher texture slot needs a larger
// count, or DrawPass would leave it bound.
constexpr uint32_t kTextureSlots = 18;

uint32_t MakeSampler(RenderDevice* device, int32_t filter, int32_t address, int32_t compare) {
  SamplerDesc desc;
  desc.filter = filter;
  desc.addressU = desc.addressV = desc.addressW = address;
  desc.compareFunc = compare;
  return device->CreateSamplerState(desc);
}

float Luma(const vmath::Vector4& color) { return 0.299f * color.x + 0.587f * color.y + 0.114f * color.z; }

void Store3(float* out, const vmath::Vector3& value) {
  out[0] = value.x;
  out[1] = value.y;
  out[2] = value.z;
}

// What point and spot records share: colours by the weight s, specular, scattering, translucency.
void PackCommon(const FadingLight& light, float s, float charaScale, PackedLight* out) {
  const vmath::Vector3 color = light.color.GetXYZ();
  Store3(out->color, color * (light.intensity * s));
  // A negative charaIntensity means "use the main intensity": with intensity 2 and charaIntensity
  // -1 the character colour is scaled by 2, while a charaIntensity of 0 turns it black.
  const float chara = light.charaIntensity >= 0.0f ? light.charaIntensity : light.intensity;
  Store3(out->charaColor, color * (s * chara * charaScale));
  out->specularIntensity = light.specularIntensity * s;
  out->glossiness = light.glossiness;
  out->scatterAnisotropy = std::min(light.scatterAnisotropy, 0.99f);
  Store3(out->scatterColor, color * (light.scatterIntensity * s));
  out->scatterDensity = light.scatterDensity;
  out->translucency = light.translucency;
  out->shadowIndex = -1;
}

}  // namespace

RenderFlow::~RenderFlow() { occluders_.Clear(); }

// Overwrites the pointers it holds, so a second call needs Finalize in between. Without a device
// the batch, light lists and shadow renderer still exist, but the sampler indices keep their
// previous values and no light buffer is made.
void RenderFlow::Initialize(const InitParam& param) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (param.instanceCapacity != 0) {
    meshBatch_ = new MeshBatch();
    meshBatch_->Initialize(param.instanceCapacity, param.boneCapacity, 128);
    meshBatch_->SetBatchLimit(param.batchLimit);
  }
  lights_ = new LightList();
  shadow_ = new ShadowMapRenderer();
  shadow_->Initialize(param.shadow);
  if (device == nullptr) return;
  defaultSampler_ = MakeSampler(device, kSamplerLinear, kAddressClamp, 0);
  clampSampler_ = MakeSampler(device, kSamplerLinear, kAddressClamp, 0);
  wrapSampler_ = MakeSampler(device, kSamplerLinear, kAddressWrap, 0);
  shadowSampler_ = MakeSampler(device, kSamplerComparisonLinear, kAddressClamp, kCompareLessEqual);
  lightCapacity_ = 0;
  if (param.lightCapacity > 0) {
    GPUBufferDesc desc;
    // A capacity of 64 lights takes 64 * 112 = 7168 bytes.
    desc.size = static_cast<uint32_t>(param.lightCapacity) * kLightRecordBytes;
    desc.stride = kLightRecordBytes;
    desc.shaderResource = 1;
    desc.structured = 1;
    desc.dynamic = 1;
    lightBuffer_ = device->CreateGPUBuffer(desc, nullptr, nullptr);
    // Set only once the buffer exists, so the capacity is never larger than what PackLights can
    // write.
    if (lightBuffer_ != nullptr) lightCapacity_ = static_cast<uint32_t>(param.lightCapacity);
  }
}

// Each pointer is nulled after its release, which makes a repeated call harmless to the members.
// The shadow renderer is finalized before it is deleted.
void RenderFlow::Finalize() {
  if (lightBuffer_ != nullptr) ReleaseGraphicsResource(lightBuffer_);
  lightBuffer_ = nullptr;
  if (meshBatch_ != nullptr) ReleaseGraphicsResource(meshBatch_);
  meshBatch_ = nullptr;
  delete lights_;
  lights_ = nullptr;
  if (shadow_ != nullptr) shadow_->Finalize();
  delete shadow_;
  shadow_ = nullptr;
  lightCapacity_ = 0;
}

LightList* RenderFlow::ClearElements() {
  if (meshBatch_ != nullptr) meshBatch_->Clear();
  if (lights_ != nullptr) lights_->Clear();
  occluders_.RemoveAll();
  return lights_;
}

// Sums the luma-weighted falloff of every other point light at this light's position. A white
// light of intensity 0.5, radius 10 and attenuation 1 at distance 5 gives 0.5 * (1 - 0.5) = 0.25,
// so a weight of 1 becomes 0.75. Neither the fade nor the visibility of the other lights is
// considered, and the result can be negative.
float RenderFlow::DimmedWeight(const PointLight& light, float weight) const {
  float dimming = 0.0f;
  for (const LightList::PointEntry& entry : lights_->pointLights) {
    const PointLight* other = entry.light;
    if (other == &light || !(other->animatedRadius > 0.0f)) continue;
    const float d = vmath::Length(light.position - other->position);
    const float w = Luma(other->color) * other->intensity *
                    std::max(0.0f, 1.0f - std::pow(std::fabs(d / other->animatedRadius), other->attenuation));
    if (w > 0.0f) dimming += w;
  }
  return weight * (1.0f - dimming);
}

// Points fill the buffer from index 0 and spots follow directly, so the first spot sits at index
// *points. Both share one capacity in list order: with room for 4, 3 visible points leave space
// for a single spot.
void RenderFlow::PackLights(PackedLight* records, uint32_t* points, int32_t* spots) {
  const bool fullStrength = (flags & kFlagIgnoreFades) != 0;
  uint32_t used = 0;
  for (const LightList::PointEntry& entry : lights_->pointLights) {
    if (used >= lightCapacity_) break;
    const PointLight& light = *entry.light;
    float s = fullStrength ? 1.0f : light.GetIntensityScale();
    if (s <= 0.0f || !(light.animatedRadius > 0.0f)) continue;
    // Culling precedes the dimming, which walks the whole point list for each light it is applied
    // to.
    if (!camera->IsSphereVisible(vmath::Vector4(light.position, light.animatedRadius))) continue;
    if (light.dimmedByOthers) s = DimmedWeight(light, s);
    // Tested again because the dimming can take the weight to zero or below.
    if (s <= 0.0f) continue;
    PackedLight record{};
    Store3(record.position, light.position);
    record.range = light.animatedRadius;
    record.inverseRange = 1.0f / light.animatedRadius;
    record.attenuation = light.attenuation;
    PackCommon(light, s, charaLightScale, &record);
    // The record is built locally and copied whole, so fields a point light lacks, such as
    // direction, are written as zero instead of keeping old buffer contents.
    records[used++] = record;
  }
  *points = used;
  int32_t spotCount = 0;
  for (const LightList::SpotEntry& entry : lights_->spotLights) {
    if (used >= lightCapacity_) break;
    SpotLight& light = *entry.light;
    const float s = fullStrength ? 1.0f : light.GetIntensityScale();
    if (s <= 0.0f || light.spotAngle <= 0.0f) continue;
    const vmath::Vector3 position = light.matrix.GetTranslation();
    const vmath::Vector3 axis = light.matrix.col[2].GetXYZ();
    const float axisLength = vmath::Length(axis);
    // The matrix's scale along its third axis stretches the reach: an axis of length 2 and a
    // distance of 5 give 10.
    const float range = axisLength * light.distance;
    // Also rejects a zero-length axis, which is divided by below.
    if (!(range > 0.0f)) continue;
    if (!camera->IsSphereVisible(vmath::Vector4(position, range))) continue;
    PackedLight record{};
    Store3(record.position, position);
    record.range = range;
    record.inverseRange = 1.0f / range;
    record.attenuation = std::max(light.attenuation, 0.01f);
    Store3(record.direction, -(axis / axisLength));
    const float cosine = std::cos(0.5f * light.spotAngle);
    // Maps the cone's edge to 0 and its centre to 1 once the edge cosine is subtracted. A full
    // angle of 120 degrees, held in radians, has a half-angle cosine of 0.5 and a scale of 2. An
    // angle so small that the cosine rounds to 1 uses 1 instead of dividing by zero.
    record.spotScale = cosine < 1.0f ? 1.0f / (1.0f - cosine) : 1.0f;
    record.spotAttenuation = std::max(light.attenuationSpotAngle, 0.01f);
    PackCommon(light, s, charaLightScale, &record);
    record.scatterOffset = light.scatterOffset;
    // Requested only for spots that passed culling and will be written, so skipped lights ask for
    // no slot.
    if (light.shadowMode != 0 && shadow_ != nullptr) record.shadowIndex = shadow_->AssignLocalSlot(&light);
    records[used++] = record;
    ++spotCount;
  }
  *spots = spotCount;
}

void RenderFlow::Prepare(Renderer* renderer) {
  // PrepareView runs before the renderer is tested, so the batch is culled even with a null
  // renderer; light packing and sampler binding are then left out.
  if (!PrepareView(renderer) || renderer == nullptr) return;
  for (uint32_t slot = 0; slot < kSamplerSlots; ++slot) renderer->SetPSSampler(slot, defaultSampler_);
}

bool RenderFlow::PrepareView(Renderer* renderer) {
  // Reset before any early exit, so a missing camera, empty lists or a failed map report zero
  // lights rather than last frame's counts.
  pointLightsPacked_ = 0;
  spotLightsPacked_ = 0;
  if (camera == nullptr) return false;
  if (meshBatch_ != nullptr) {
    meshBatch_->SetUploadWithJobs((flags & kFlagBatch) != 0);
    meshBatch_->BuildDrawListForCamera(*camera, occluders_.GetData(), static_cast<uint32_t>(occluders_.GetCount()),
                                       (flags & kFlagNoInstanceCulling) == 0);
    meshBatch_->UpdateGPUBuffer(renderer);
  }
  if (lightBuffer_ != nullptr && renderer != nullptr &&
      (!lights_->pointLights.IsEmpty() || !lights_->spotLights.IsEmpty())) {
    // A buffer that cannot be mapped this frame packs nothing.
    if (auto* records = static_cast<PackedLight*>(lightBuffer_->Map(renderer, false, true))) {
      uint32_t points = 0;
      int32_t spots = 0;
      PackLights(records, &points, &spots);
      // Direct3D 11 needs the buffer unmapped before a draw reads it.
      lightBuffer_->Unmap(renderer);
      pointLightsPacked_ = points;
      spotLightsPacked_ = spots;
    }
  }
  // Only the first directional light in the list is given to the shadow renderer.
  if (!lights_->directionalLights.IsEmpty() && meshBatch_ != nullptr && shadow_ != nullptr) {
    shadow_->Prepare(renderer, this, lights_->directionalLights[0]->direction, camera->view, camera->projection,
                     camera->nearClip, vmath::Vector3(0.0f, 1.0f, 0.0f));
  }
  return true;
}

// Binds everything itself on each call, since the previous pass ended by emptying the texture
// slots. The three samplers replace the default one that Prepare put in slots 13 to 15.
void RenderFlow::DrawPass(Renderer* renderer, uint32_t pass) {
  renderer->SetPSResource(kLightBufferSlot, lightBuffer_);
  renderer->SetPSSampler(kWrapSamplerSlot, wrapSampler_);
  renderer->SetPSResource(kEnvironmentSlot, environmentTexture);
  RenderTarget* cascade = shadow_ != nullptr ? shadow_->GetCascadeMap() : nullptr;
  renderer->SetPSResource(kCascadeMapSlot, cascade != nullptr ? cascade->GetTexture() : nullptr);
  renderer->SetPSSampler(kShadowSamplerSlot, shadowSampler_);
  renderer->SetPSSampler(kClampSamplerSlot, clampSampler_);
  if (meshBatch_ != nullptr) {
    MeshDrawContext context;
    context.renderer = renderer;
    context.pass = pass;
    context.subPass = pass;
    context.rasterizerOverride = -1;
    context.depthStencilOverride = 0;
    meshBatch_->Draw(context, 0, 15, 1);
  }
  // Direct3D 11 cannot have a texture bound for reading and as a render target at once, so the
  // cascade map must be released before shadows are drawn into it again. The cast selects the
  // texture overload; this also unbinds the light buffer from its slot.
  for (uint32_t slot = 0; slot < kTextureSlots; ++slot) renderer->SetPSResource(slot, static_cast<Texture*>(nullptr));
}

void RenderFlow::Render(Renderer* renderer) {
  if (renderer == nullptr) return;
  // Shadows come first because the passes below sample the cascade map, and the main targets and
  // viewport are set only afterwards.
  if (lights_ != nullptr && !lights_->directionalLights.IsEmpty() && shadow_ != nullptr) {
    shadow_->Render(renderer, meshBatch_);
  }
  renderer->SetRasterizerState(0);
  renderer->SetDepthStencilState(0);
  renderer->SetPrimitiveTopology(3);
  RenderDevice* device = RenderDevice::GetInstance();
  RenderTarget* color = device != nullptr ? device->GetMainColorTarget() : nullptr;
  RenderTarget* depth = device != nullptr ? device->GetMainDepthTarget() : nullptr;
  if (color != nullptr) renderer->ClearRenderTarget(color, vmath::Vector4(0.5f, 0.5f, 0.5f, 1.0f), 0);
  if (depth != nullptr) renderer->ClearDepthStencil(depth, 0.0f, 0, 3, 0);
  RenderTarget* targets[1] = {color};
  // Without a colour target the count is 0, so the null entry in the array is not used and the
  // depth target is bound alone.
  renderer->SetRenderTargets(color != nullptr ? 1 : 0, targets, depth, false, nullptr, 0);
  uint32_t width = 0, height = 0;
  if (device != nullptr) device->GetMainTargetSize(&width, &height);
  renderer->SetViewport(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
  DrawPass(renderer, 0);
  DrawPass(renderer, 1);
}

}  // namespace vrx
