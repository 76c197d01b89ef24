// One frame of the stand-in's work as text a person can read: the marker tree of a context's log
// with, under each marker, its draws and dispatches, the targets they write (format and size),
// their shaders by name and their vertex, index or thread-group counts. The environment writes
// such a trace for the frame VRX_D3D11_FRAME_TRACE_AT names (10 by default) into the file
// VRX_D3D11_FRAME_TRACE names, recording only for that frame. With VRX_D3D11_FRAME_TRACE_CLOSE set
// as well, a run whose window closes on a timer closes right after that frame is written, so the
// timer is only a cap for a slow machine.
#pragma once

#include <deque>
#include <string>

#include "platform/d3d11/d3d11_context.h"

namespace plat::d3d11 {

inline constexpr const char* kFrameTraceVariable = "VRX_D3D11_FRAME_TRACE";
inline constexpr const char* kFrameTraceAtVariable = "VRX_D3D11_FRAME_TRACE_AT";
inline constexpr const char* kFrameTraceCloseVariable = "VRX_D3D11_FRAME_TRACE_CLOSE";
inline constexpr uint64_t kDefaultFrameTraceFrame = 10;

// The log as indented text: a marker opens a block two spaces deeper; its end closes it (an end
// without a begin closes nothing).
std::string FormatFrameTrace(const std::deque<LogEntry>& log);

// The format's name as the trace prints it ("R16G16B16A16_FLOAT"), "format <n>" for one the
// trace does not name.
std::string FormatName(Format format);

}  // namespace plat::d3d11
