/*
 * Turns a context's recorded log into indented text, walking the entries once in order. Begin and
 * end markers move only the indentation, while each draw or dispatch gives a heading line followed
 * by lines taken from the snapshot stored with that entry. Helpers build each line's content
 * without indentation or newline, and one lambda in the main function adds both. An empty string
 * is the helpers' signal for nothing to print, so callers test for it before adding a line or a
 * separator.
 */
#include "platform/d3d11/d3d11_frame_trace.h"

#include "platform/d3d11/d3d11_resource.h"

namespace plat::d3d11 {
namespace {

struct NamedFormat {
  Format format;
  const char* name;
};

// Searched from the front by FormatName. A format without a row here still prints, but as its
// number.
constexpr NamedFormat kFormatNames[] = {
    {FORMAT_R32G32B32A32_FLOAT, "R32G32B32A32_FLOAT"}, {FORMAT_R32G32B32A32_UINT, "R32G32B32A32_UINT"},
    {FORMAT_R16G16B16A16_FLOAT, "R16G16B16A16_FLOAT"}, {FORMAT_R16G16B16A16_UNORM, "R16G16B16A16_UNORM"},
    {FORMAT_R16G16B16A16_UINT, "R16G16B16A16_UINT"},   {FORMAT_R32G32_FLOAT, "R32G32_FLOAT"},
    {FORMAT_R32G32_UINT, "R32G32_UINT"},               {FORMAT_R11G11B10_FLOAT, "R11G11B10_FLOAT"},
    {FORMAT_R10G10B10A2_UNORM, "R10G10B10A2_UNORM"},   {FORMAT_R8G8B8A8_UNORM, "R8G8B8A8_UNORM"},
    {FORMAT_R8G8B8A8_UNORM_SRGB, "R8G8B8A8_UNORM_SRGB"}, {FORMAT_R8G8B8A8_UINT, "R8G8B8A8_UINT"},
    {FORMAT_B8G8R8A8_UNORM, "B8G8R8A8_UNORM"},         {FORMAT_R16G16_FLOAT, "R16G16_FLOAT"},
    {FORMAT_R16G16_UINT, "R16G16_UINT"},               {FORMAT_D32_FLOAT, "D32_FLOAT"},
    {FORMAT_R32_FLOAT, "R32_FLOAT"},                   {FORMAT_R32_UINT, "R32_UINT"},
    {FORMAT_D24_UNORM_S8_UINT, "D24_UNORM_S8_UINT"},   {FORMAT_R8G8_UNORM, "R8G8_UNORM"},
    {FORMAT_R16_FLOAT, "R16_FLOAT"},                   {FORMAT_D16_UNORM, "D16_UNORM"},
    {FORMAT_R16_UNORM, "R16_UNORM"},                   {FORMAT_R8_UNORM, "R8_UNORM"},
};

// "FORMAT WxH" of the level a view writes.
std::string ViewText(Format format, const View* view) {
  // The format comes from the view's description, which can differ from the format its resource
  // was created with.
  std::string text = FormatName(format);
  const Resource* resource = view->PeekResource();
  const uint32_t mip = view->GetRange().firstMip;
  // GetSubresourceLayout does not check its index, so the mip is tested first; when it fails, the
  // format stands alone. The mip serves directly as the subresource index because slice 0 comes
  // first and all slices share the same level sizes: a 1920x1080 texture viewed from mip 1 gives
  // "960x540".
  if (resource != nullptr && mip < resource->GetSubresourceCount()) {
    const SubresourceLayout& level = resource->GetSubresourceLayout(mip);
    // Appended piece by piece: GCC 12 at -O3 misreads `" " + std::string&&` (an insert at the
    // front) as an overlapping copy and warns.
    text += ' ';
    text += std::to_string(level.width);
    text += 'x';
    text += std::to_string(level.height);
  }
  return text;
}

std::string TargetsText(const BoundState& state) {
  std::string text = "targets:";
  bool any = false;
  for (uint32_t i = 0; i < state.renderTargetCount && i < kRenderTargetSlots; ++i) {
    const RenderTargetView* view = state.renderTargets[i];
    // Empty slots are skipped without a trace, so the position in the list is not the slot number.
    if (view == nullptr) continue;
    RenderTargetViewDesc desc;
    view->GetDesc(&desc);
    text += (any ? ", " : " ") + ViewText(desc.format, view);
    any = true;
  }
  // Refers to colour targets only: a depth-only pass reads "targets: none; depth D32_FLOAT
  // 2048x2048".
  if (!any) text += " none";
  if (state.depthStencil != nullptr) {
    DepthStencilViewDesc desc;
    state.depthStencil->GetDesc(&desc);
    text += "; depth " + ViewText(desc.format, state.depthStencil);
  }
  return text;
}

std::string ShaderText(const char* stage, const StageBindings& bindings) {
  if (bindings.shader == nullptr) return std::string();
  const std::string& name = bindings.shader->GetDebugName();
  // The placeholder keeps a bound shader without a name distinct from an unbound stage, which
  // returns empty.
  return std::string(stage) + " " + (name.empty() ? "(unnamed)" : name);
}

std::string ShadersText(const StateSnapshot& snapshot, bool compute) {
  std::string text = "shaders:";
  bool any = false;
  auto add = [&](const char* stage, ShaderStage which) {
    const std::string shader = ShaderText(stage, snapshot.Stage(which));
    if (shader.empty()) return;
    text += (any ? ", " : " ") + shader;
    any = true;
  };
  // A snapshot can hold shaders for both pipelines, so only the stages the call runs are listed.
  if (compute) {
    add("cs", ShaderStage::Compute);
  } else {
    add("vs", ShaderStage::Vertex);
    add("hs", ShaderStage::Hull);
    add("ds", ShaderStage::Domain);
    add("ps", ShaderStage::Pixel);
  }
  if (!any) text += " none";
  return text;
}

// The first line of a draw or dispatch; empty for every other call.
std::string WorkText(const LogEntry& entry) {
  // Reads an argument only when a case asks for it, so other commands' arguments are never
  // touched.
  const auto n = [&entry](uint32_t i) { return std::to_string(entry.args[i]); };
  switch (entry.command) {
    case Command::Draw: return "draw " + n(0) + " vertices";
    case Command::DrawIndexed: return "draw " + n(0) + " indices";
    case Command::DrawIndexedInstanced: return "draw " + n(0) + " indices x " + n(1) + " instances";
    // An indirect call takes its counts from a GPU buffer, so no numbers are printed.
    case Command::DrawIndexedInstancedIndirect: return "draw indexed instanced indirect";
    case Command::Dispatch: return "dispatch " + n(0) + " x " + n(1) + " x " + n(2) + " groups";
    case Command::DispatchIndirect: return "dispatch indirect";
    default: return std::string();
  }
}

}  // namespace

std::string FormatName(Format format) {
  for (const NamedFormat& entry : kFormatNames) {
    if (entry.format == format) return entry.name;
  }
  return "format " + std::to_string(static_cast<uint32_t>(format));
}

std::string FormatFrameTrace(const std::deque<LogEntry>& log) {
  std::string text;
  uint32_t depth = 0;
  const auto line = [&text, &depth](uint32_t extra, const std::string& content) {
    // With one marker open, a heading gets 2 spaces and its detail lines, with extra 1, get 4.
    text.append(2 * (depth + extra), ' ');
    text += content;
    text += '\n';
  };
  for (const LogEntry& entry : log) {
    if (entry.command == Command::BeginEvent) {
      // Printed before the depth grows, so the label lines up with its siblings and only its
      // contents move in.
      line(0, "[" + entry.name + "]");
      ++depth;
      continue;
    }
    if (entry.command == Command::EndEvent) {
      // The depth is unsigned; without the test an unmatched end would wrap it to a huge
      // indentation.
      if (depth > 0) --depth;
      continue;
    }
    const std::string work = WorkText(entry);
    if (work.empty()) continue;
    line(0, entry.rejected ? work + " (refused)" : work);
    // Without a snapshot the heading stands alone.
    if (entry.snapshot == nullptr) continue;
    const bool compute = entry.command == Command::Dispatch || entry.command == Command::DispatchIndirect;
    if (!compute) line(1, TargetsText(entry.snapshot->state));
    line(1, ShadersText(*entry.snapshot, compute));
  }
  return text;
}

}  // namespace plat::d3d11
