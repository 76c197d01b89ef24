// The interface of a command group: the native operations byte code reaches with opcode COMMAND
// by group id and command index. The virtual machine asks a group for a command's flag word and
// has it execute the command on the running thread.
#pragma once

#include <cstdint>

namespace vrx::script {
class Thread;
}  // namespace vrx::script

namespace vrx::script::command {

class CommandBase {
 public:
  virtual ~CommandBase() = default;
  // Runs command `index` on `thread`; false when the group has no such command. True says that a
  // handler ran, not that the command finished (it may have set the thread's CommandWait bit).
  virtual bool Execute(Thread* thread, uint32_t index) = 0;
  // The first index without a command, 0xFFFFFFFF when every entry is filled.
  virtual uint32_t FindUnusedIndex() = 0;
  // The command's flag word: it runs when the word shares a bit with the thread's command mask.
  // An index without a command answers 0.
  virtual uint32_t GetFlags(uint32_t index) = 0;
  // ORs bits into the command's flag word; returns index.
  virtual uint32_t AddFlags(uint32_t index, uint32_t bits) = 0;
};

}  // namespace vrx::script::command
