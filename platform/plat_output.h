// The two text outputs of the process: the debugger channel (standard error here) and standard
// output. Tests install a hook that receives every write instead of the streams.
#pragma once

namespace plat {

enum class OutputChannel { Debugger, StandardOutput };

// Receives each write in order; `text` is NUL-terminated and only valid during the call.
using OutputHook = void (*)(OutputChannel channel, const char* text, void* user);

// Writes text to the debugger channel as it stands (no newline is added).
void WriteDebugOutput(const char* text);

// Writes text followed by a newline to standard output, as one line.
void WriteStandardOutputLine(const char* text);

// Redirects both channels to the hook; a null hook restores the streams.
void SetOutputHook(OutputHook hook, void* user);

}  // namespace plat
