// A camp model window (the equipment page's or the costume page's) over the camp hub's chara cache,
// loaded on its loading thread, with a live off-screen renderer of a 1280 x 720 render size and a
// free-standing "chara_sprite".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/ui/ui_sprite.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tenvo/campmenu/campmenu_fixture.h"

namespace campmenu_test {

template <typename View>
class ModelViewFixture : public CampFixture {
 protected:
  using Renderer = tenvo::graphics::OffScreenRenderer;
  static constexpr float kStep = 1.0f / 30.0f;

  void SetUp() override {
    CampFixture::SetUp();
    graphics_.SetRenderSize(1280, 720);
    tenvo::graphics::Manager::SetInstance(&graphics_);
    Renderer::SetInstance(&renderer_);
  }
  // The hub and the window; after the tables the window reads are loaded.
  void MakeView() {
    camp_ = new tenvo::campmenu::CampMenu(1, nullptr, 0, false);
    view_ = std::make_unique<View>(camp_);
    view_->sprite = &sprite_;
    view_->spriteWidth = 1920.0f;
    view_->spriteHeight = 1080.0f;
  }
  void TearDown() override {
    view_.reset();
    delete camp_;
    camp_ = nullptr;
    RunLoadingJobs();
    Renderer::SetInstance(nullptr);
    tenvo::graphics::Manager::SetInstance(nullptr);
    CampFixture::TearDown();
  }
  // One frame as the page runs it: the window, the layout's fades, the screens' cameras and the
  // frame's drawing (which takes note of paused screens), then the hub's loading jobs. The states
  // the window was in after each frame are recorded once each.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      view_->Update(kStep, View::MouseTurn::kOff);
      sprite_.alpha.Update(kStep);
      renderer_.GetImpl().Update(kStep);
      renderer_.GetImpl().PrepareScreens(nullptr);
      RunLoadingJobs();
      const int32_t state = view_->machine.GetCurrentState();
      if (states_.empty() || states_.back() != state) states_.push_back(state);
    }
  }
  bool RunUntilControl() {
    for (int i = 0; i < 60 && view_->machine.GetCurrentState() != View::kStateControl; ++i) Run(1);
    return view_->machine.GetCurrentState() == View::kStateControl;
  }

  tenvo::graphics::Manager graphics_;
  Renderer renderer_;
  vrx::ui::Sprite sprite_;
  std::unique_ptr<View> view_;
  std::vector<int32_t> states_;
};

}  // namespace campmenu_test
