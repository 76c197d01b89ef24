// The set-up the screen-pass tests share: the graphics manager with the post programs loaded, a
// full-screen quad, targets kept until the test ends, and readers of the draws, clears and
// constant-buffer writes the passes leave in the stand-in context's log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/render_state_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace graphics_test {

class ScreenPassFixture : public GraphicsFixture {
 protected:
  using RenderDataFormat = vrx::RenderDataFormat;

  void SetUp() override {
    GraphicsFixture::SetUp();
    // The base set-up initialised the manager with no program on disk, so its tables are empty. It
    // is finalised here and initialised again once the files below exist; a program written after
    // that second call would not be picked up by it.
    Graphics().Finalize();
    WritePrograms(dxbc::Stage::Vertex, {"post_fullscreen", "post_smaa_edge_detect_v", "post_smaa_blend_weight_v",
                                        "post_smaa_final_v"});
    WritePrograms(dxbc::Stage::Pixel,
                  {"post_gaussblur", "post_gaussblur_low", "post_glowhighpass", "post_glowcombine", "post_godraymask",
                   "post_godrayblur", "post_godraycombine", "post_tonemap_lum", "post_tonemap", "post_outline_ex_source",
                   "post_outline_ex", "post_ssao", "post_ssao_intensity", "post_ssaoblur", "post_ssaocombine",
                   "post_popup_face_shadow", "post_ssr", "post_depthcopy", "post_depthcopy_downsample", "post_copy",
                   "post_copy_blend", "post_dof_coc", "post_dof_bokeh", "post_motion_blur_camera",
                   "post_motion_blur_radial", "post_motion_blur_line", "post_fxaa_opaque", "post_fxaa_transparent",
                   "post_fxaa_prepare", "post_deferred_shadow", "post_deferred_shadow_disk_blur", "post_monotone",
                   "post_colorcorrect", "post_map_mask", "post_taa", "post_taa_camera_velocity",
                   "post_smaa_edge_detect_p", "post_smaa_blend_weight_p", "post_smaa_final_p"});
    WritePrograms(dxbc::Stage::Compute, {"post_tonemap_clear", "post_tonemap_histogram", "post_tonemap_update"});
    Graphics().Initialize();
    Graphics().SetRenderSize(1920, 1080);
    quad_ = KeepQuad();
    // Drops what the set-up logged, so the readers below count only what the test itself causes.
    context_->ClearLog();
  }

  vrx::RenderTarget* Target(RenderDataFormat format, uint32_t width, uint32_t height, bool depth = false) {
    vrx::RenderTargetDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.depth = depth ? 1 : 0;
    // Ties the target to the kept objects: the wrapper's destructor gives the target back when the
    // fixture destroys them, which is before the device goes. Tests must not release it
    // themselves.
    struct Held {
      ~Held() { vrx::ReleaseAndClear(target); }
      vrx::RenderTarget* target;
    };
    return Keep(new Held{device_->CreateRenderTarget(desc)})->target;
  }

  // The snapshots belong to the log's entries, so read them before clearing the log.
  std::vector<const plat::d3d11::StateSnapshot*> DrawsWith(const std::string& program) const {
    return graphics_test::DrawsWith(*context_, program);
  }
  // Forwarded because the member overload below hides the namespace function of the same name
  // inside this class.
  static const plat::d3d11::Resource* ResourceOf(const plat::d3d11::View* view) { return graphics_test::ResourceOf(view); }
  // Reaches the native resource behind a target, so that it can be compared by pointer with the
  // one behind a view bound in a draw.
  static const plat::d3d11::Resource* ResourceOf(vrx::RenderTarget* target) {
    return static_cast<vrx::TextureDX11*>(target->GetTexture())->GetResource();
  }
  static const std::vector<uint8_t>& Constants(const plat::d3d11::StateSnapshot* draw, uint32_t slot = 2) {
    return draw->Constants(plat::d3d11::ShaderStage::Pixel, slot);
  }
  // Copies the bytes the buffer holds at the time of the call, whichever draw wrote them last;
  // `size` must not exceed the buffer.
  static std::vector<uint8_t> Contents(vrx::ConstantBuffer* buffer, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer()->GetSubresourceData(0));
    return std::vector<uint8_t>(bytes, bytes + size);
  }
  // The clears of the target's resource in the log, as RGBA.
  std::vector<std::vector<float>> ClearsOf(vrx::RenderTarget* target) const {
    std::vector<std::vector<float>> clears;
    for (const plat::d3d11::LogEntry& entry : context_->GetLog()) {
      // The command is tested first because only then is the first object known to be a view.
      // Resources are compared, not views, so a clear through another view of the same texture
      // counts too.
      if (entry.command == plat::d3d11::Command::ClearRenderTargetView &&
          ResourceOf(static_cast<const plat::d3d11::View*>(entry.objects[0])) == ResourceOf(target)) {
        clears.push_back({entry.values[0], entry.values[1], entry.values[2], entry.values[3]});
      }
    }
    return clears;
  }
  // Counts maps and updates together since the log was last cleared: two maps and one update give
  // 3.
  uint32_t Writes(vrx::ConstantBuffer* buffer) const {
    return graphics_test::WritesOf(*context_, static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer());
  }
  // The reference is given back before returning, so the caller only borrows the state and must
  // not release it.
  const plat::d3d11::DepthStencilState* DepthState(uint32_t handle) {
    plat::d3d11::DepthStencilState* state = device_->GetStates().AcquireDepthStencilState(handle);
    state->Release();
    return state;
  }

  Quad* quad_ = nullptr;
};

}  // namespace graphics_test
