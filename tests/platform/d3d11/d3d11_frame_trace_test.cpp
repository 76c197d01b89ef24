// GPU markers of the stand-in, the text form of a frame's log and the one-frame trace the
// environment writes.
#include "platform/d3d11/d3d11_frame_trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d3d11_test_fixture.h"
#include "platform/d3d11/d3d11_dxgi.h"
#include "support/temp_dir.h"
#include "tools/dxbc_writer/dxbc_writer.h"

namespace d3d11_frame_trace_test {
namespace {

namespace d3d = plat::d3d11;

// Adds textures, shader code and file reading to the shared device fixture, for tests that compare
// a frame's log with its text.
class FrameTraceTest : public test::StandInDeviceTest {
 protected:
  void TearDown() override {
    // The trace setting lives in the environment, not in the fixture, so it is put back here
    // before the base class releases the context and device.
    d3d::Environment::Get().SetFrameTrace("", 0);
    StandInDeviceTest::TearDown();
  }

  // Makes a texture with one mip and one slice and hands its reference to the caller. The check is
  // an EXPECT because the fatal ASSERT forms cannot be used in a function that returns a value.
  d3d::Texture2D* MakeTexture(d3d::Format format, uint32_t width, uint32_t height, uint32_t bind) {
    d3d::Texture2DDesc desc = TextureDesc(format, width, height, 1, 1, bind);
    d3d::Texture2D* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, &texture), d3d::kOk);
    return texture;
  }

  // A description with nothing but its stage set gives a container that shader creation accepts,
  // which is enough where no shader logic is looked at.
  static std::vector<uint8_t> Code(tools::dxbc::Stage stage) {
    tools::dxbc::ShaderDescription description;
    description.stage = stage;
    return tools::dxbc::WriteContainer(description);
  }

  // A file that cannot be opened reads as empty text, so a missing trace shows up as a failed
  // comparison.
  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(FrameTraceTest, MarkersReachTheLogWithTheirNamesOnlyWhileRecordingAndChangeNothing) {
  // Held by value, so nothing the markers do to the context afterwards can alter the state
  // compared with.
  const d3d::BoundState before = context_->GetBoundState();
  context_->BeginEvent("SceneRenderer::Render");
  context_->EndEvent();
  const std::deque<d3d::LogEntry>& log = context_->GetLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].command, d3d::Command::BeginEvent);
  EXPECT_EQ(log[0].name, "SceneRenderer::Render");
  EXPECT_EQ(log[1].command, d3d::Command::EndEvent);
  EXPECT_EQ(context_->GetBoundState().renderTargetCount, before.renderTargetCount);
  EXPECT_EQ(context_->GetBoundState().depthStencilState, before.depthStencilState);

  // Off the record nothing is kept, not even the bytes of a name.
  context_->ClearLog();
  d3d::Environment::Get().SetRecordCapacity(d3d::kRecordNothing);
  context_->BeginEvent("A marker with a name long enough to leave the string's own buffer");
  context_->EndEvent();
  EXPECT_TRUE(context_->GetLog().empty());
  EXPECT_EQ(d3d::Environment::Get().GetRecordedBytes(), 0);

  // A deferred context's markers are replayed by name.
  d3d::Environment::Get().SetRecordCapacity(d3d::kRecordEverything);
  d3d::DeviceContext* deferred = nullptr;
  ASSERT_EQ(device_->CreateDeferredContext(0, &deferred), d3d::kOk);
  deferred->BeginEvent("Deferred pass");
  deferred->EndEvent();
  d3d::CommandList* list = nullptr;
  ASSERT_EQ(deferred->FinishCommandList(0, &list), d3d::kOk);
  // The markers were issued on the deferred context, so finding their name in the immediate
  // context's log proves that it travelled through the command list.
  context_->ExecuteCommandList(list, 0);
  std::vector<std::string> names;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    // Filtering by command keeps the check independent of other entries that running the list may
    // log.
    if (entry.command == d3d::Command::BeginEvent) names.push_back(entry.name);
  }
  EXPECT_EQ(names, std::vector<std::string>{"Deferred pass"});
  list->Release();
  deferred->Release();
}

TEST_F(FrameTraceTest, TheTraceNestsDrawsAndDispatchesUnderTheirMarkersWithTargetsAndShaders) {
  d3d::Texture2D* color = MakeTexture(d3d::FORMAT_R16G16B16A16_FLOAT, 8, 4, d3d::BIND_RENDER_TARGET);
  d3d::Texture2D* depth = MakeTexture(d3d::FORMAT_D32_FLOAT, 8, 4, d3d::BIND_DEPTH_STENCIL);
  d3d::RenderTargetView* colorView = nullptr;
  d3d::DepthStencilView* depthView = nullptr;
  ASSERT_EQ(device_->CreateRenderTargetView(color, nullptr, &colorView), d3d::kOk);
  ASSERT_EQ(device_->CreateDepthStencilView(depth, nullptr, &depthView), d3d::kOk);
  const std::vector<uint8_t> vertexCode = Code(tools::dxbc::Stage::Vertex);
  const std::vector<uint8_t> pixelCode = Code(tools::dxbc::Stage::Pixel);
  const std::vector<uint8_t> computeCode = Code(tools::dxbc::Stage::Compute);
  d3d::VertexShader* vertex = nullptr;
  d3d::PixelShader* pixel = nullptr;
  d3d::ComputeShader* compute = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &vertex), d3d::kOk);
  ASSERT_EQ(device_->CreatePixelShader(pixelCode.data(), pixelCode.size(), nullptr, &pixel), d3d::kOk);
  ASSERT_EQ(device_->CreateComputeShader(computeCode.data(), computeCode.size(), nullptr, &compute), d3d::kOk);
  // The pixel shader gets no name on purpose: the trace must then print it as (unnamed).
  vertex->SetDebugName("post_fullscreen");
  compute->SetDebugName("light_cull");

  // Drops anything logged during the setup above, so the text starts with the Outer marker.
  context_->ClearLog();
  context_->BeginEvent("Outer");
  // Targets and shaders are bound before Inner opens, yet the draw inside it must list them:
  // bindings carry across markers.
  context_->OMSetRenderTargets(1, &colorView, depthView);
  context_->VSSetShader(vertex, nullptr, 0);
  context_->PSSetShader(pixel, nullptr, 0);
  context_->BeginEvent("Inner");
  context_->Draw(4, 0);
  context_->EndEvent();
  context_->CSSetShader(compute, nullptr, 0);
  // Inner is closed by now, so the dispatch belongs to Outer; its details name the compute shader
  // and leave out targets and the drawing shaders.
  context_->Dispatch(72, 1, 1);
  context_->EndEvent();
  // Only the targets are unbound. The last draw must print no targets but still the same vertex
  // and pixel shaders.
  context_->OMSetRenderTargets(0, nullptr, nullptr);
  context_->DrawIndexedInstanced(36, 2, 0, 0, 0);
  context_->EndEvent();  // an end without a begin closes nothing

  // Each open marker indents by two spaces and details go two deeper: the draw inside Outer and
  // Inner starts at four with its targets at six, the dispatch at two with its shader at four, and
  // the draw after both at zero.
  EXPECT_EQ(d3d::FormatFrameTrace(context_->GetLog()),
            "[Outer]\n"
            "  [Inner]\n"
            "    draw 4 vertices\n"
            "      targets: R16G16B16A16_FLOAT 8x4; depth D32_FLOAT 8x4\n"
            "      shaders: vs post_fullscreen, ps (unnamed)\n"
            "  dispatch 72 x 1 x 1 groups\n"
            "    shaders: cs light_cull\n"
            "draw 36 indices x 2 instances\n"
            "  targets: none\n"
            "  shaders: vs post_fullscreen, ps (unnamed)\n");
  for (d3d::Object* object : std::initializer_list<d3d::Object*>{vertex, pixel, compute, colorView, depthView,
                                                                  color, depth}) {
    object->Release();
  }
}

TEST_F(FrameTraceTest, TheEnvironmentTracesTheFrameItIsToldOnceAndRecordsNothingElse) {
  test::TempDir folder;
  const std::string path = folder.Join("frame.txt");
  d3d::Environment& environment = d3d::Environment::Get();
  // Recording is off to begin with, so that any entry must come from the trace switching it on,
  // and so that the earlier capacity can be seen to return.
  environment.SetRecordCapacity(d3d::kRecordNothing);
  // Frames count from 1 and each ends with a Present, so frame 3 lies between the second and third
  // Present.
  environment.SetFrameTrace(path, 3);
  d3d::Factory1* factory = nullptr;
  ASSERT_EQ(d3d::CreateFactory1(&factory), d3d::kOk);
  d3d::SwapChainDesc desc;
  desc.bufferDesc.width = 64;
  desc.bufferDesc.height = 36;
  desc.bufferDesc.format = d3d::FORMAT_R8G8B8A8_UNORM;
  desc.bufferUsage = d3d::USAGE_RENDER_TARGET_OUTPUT;
  desc.bufferCount = 2;
  desc.outputWindow = 1;
  desc.swapEffect = d3d::SWAP_EFFECT_FLIP_DISCARD;
  d3d::SwapChain* swapChain = nullptr;
  ASSERT_EQ(factory->CreateSwapChain(device_, &desc, &swapChain), d3d::kOk);

  // One marker around one dispatch, with the name telling the frames apart, closed by the Present
  // that moves the environment on to the next frame.
  const auto frame = [&](const char* name) {
    context_->BeginEvent(name);
    context_->Dispatch(1, 1, 1);
    context_->EndEvent();
    EXPECT_EQ(swapChain->Present(0, 0), d3d::kOk);
  };
  frame("one");
  EXPECT_EQ(environment.GetRecordCapacity(), d3d::kRecordNothing);
  // The Present ending frame 2 must already turn recording on; switching later would lose the
  // opening marker of frame 3.
  frame("two");
  // The traced frame records, and only it.
  EXPECT_EQ(environment.GetRecordCapacity(), d3d::kRecordEverything);
  EXPECT_FALSE(environment.IsFrameTraceWritten());
  // Its Present writes the file, puts the earlier capacity back and empties the context's log.
  frame("three");
  EXPECT_TRUE(environment.IsFrameTraceWritten());
  // No compute shader was ever bound here, hence the line with none.
  EXPECT_EQ(ReadFile(path), "frame 3\n[three]\n  dispatch 1 x 1 x 1 groups\n    shaders: none\n");
  EXPECT_EQ(environment.GetRecordCapacity(), d3d::kRecordNothing);
  EXPECT_TRUE(context_->GetLog().empty());

  // Later frames write nothing more, and the logs hold nothing once they move on.
  frame("four");
  // The exact comparison above has shown that the file exists, so this cannot pass merely because
  // nothing was read.
  EXPECT_EQ(ReadFile(path).find("four"), std::string::npos);
  EXPECT_EQ(environment.GetRecordedBytes(), 0);
  // The device and context belong to the fixture, which releases them in TearDown; only what this
  // test created is released here.
  swapChain->Release();
  factory->Release();
}

}  // namespace
}  // namespace d3d11_frame_trace_test
