// Set-up of the tests of the game UI's on-demand widgets (name visuals, map-name effect, time
// limit) over the game tests' set-up: a running loading thread with the async loader, so that
// layouts and images load as in the game, a frame that waits for the loads it queued, and the
// layout nodes the tests build their layouts from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/font.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/ui/popup_layout.h"

namespace staging_test {

// A layout node of a type (game_test's type hashes) with its name, members and children.
inline std::string Node(const char* type, const std::string& name, const std::string& members = "",
                        const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 0, "alpha": 1)";
  if (!members.empty()) node += ", " + members;
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}
// A layout of 1920 x 1080 with the root's children and the clips (name, length) given.
inline std::string Layout(const std::string& children, const std::string& clips) {
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [)" +
         children + R"(]}, "AnimationClips": [)" + clips + "]}";
}
inline std::string Clip(const std::string& name, float length) {
  return R"({"name": ")" + name + R"(", "end_time": )" + std::to_string(length) + "}";
}

class StagingWidgetFixture : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    loading_ = std::make_unique<tenvo::LoadingThread>();
    tenvo::LoadingThread::SetInstance(loading_.get());
    ASSERT_TRUE(loading_->Start());
    loader_ = std::make_unique<tenvo::ASyncLoader>();
    tenvo::ASyncLoader::SetInstance(loader_.get());
  }
  void DestroyGameObjects() override {
    gameUi_.DestroyStaging();
    loader_.reset();
    tenvo::ASyncLoader::SetInstance(nullptr);
    loading_.reset();
    tenvo::LoadingThread::SetInstance(nullptr);
    if (fontStarted_) {
      font_.Finalize();
      vrx::Font::SetInstance(nullptr);
    }
  }

  // The printable ASCII letters in font "main", so that text items lay their letters out.
  void UseFont() {
    popup_test::WritePopupFont();
    vrx::Font::SetInstance(&font_);
    ASSERT_EQ(font_.Initialize(), 0);
    fontStarted_ = true;
  }
  // One frame: the game UI's step, the loads it queued, then the framework's layouts and clips.
  void Frame(float dt) {
    gameUi_.Update(dt);
    test::LoadingThreadHarness::Drain(*loading_);
    ui_->Update(dt);
  }
  uint8_t* Settings() { return save_.GetSystemData().GetSettings(); }

  std::unique_ptr<tenvo::LoadingThread> loading_;
  std::unique_ptr<tenvo::ASyncLoader> loader_;
  vrx::Font font_;
  bool fontStarted_ = false;
};

}  // namespace staging_test
