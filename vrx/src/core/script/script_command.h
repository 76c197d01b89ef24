// The interface of a command group: the native operations byte code reaches with opcode COMMAND
// by group id and command index. The virtual machine asks a group for a command's flag word and
// has it execute the command on the running thread. Command<T, ThreadT, N> is the table-driven
// group every game group derives from, and the ten templates below it declare groups whose first
// commands are virtual, for a subclass to replace.
#pragma once

#include <cstdint>

namespace vrx::script {
class Thread;
}  // namespace vrx::script

namespace vrx::script::command {

// A command's flag word: it runs when the word shares a bit with the thread's command mask,
// which is 0xFFFFFFFF normally and kAsync while the thread runs on the loading thread.
struct CommandFlag {
  static constexpr uint32_t kNormal = 1u;  // normal runs only
  static constexpr uint32_t kAsync = 2u;   // normal runs and asynchronous runs
};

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

// N entries, each a member function of the group class T taking the game's thread type, a virtual
// command slot, or empty, and N flag words. Handlers run on whichever thread runs the script; the
// group keeps no per-call state.
template <typename T, typename ThreadT, uint32_t N>
class Command : public CommandBase {
 public:
  using Handler = void (T::*)(ThreadT*);
  static constexpr uint32_t kCount = N;
  // Virtual command slots start after the five slots of CommandBase's layout.
  static constexpr uint32_t kFirstVirtualSlot = 5;

  bool Execute(Thread* thread, uint32_t index) override {
    if (index >= N) return false;
    const Entry& entry = entries_[index];
    // Only game threads are given the game's groups, so the thread is of the handlers' type.
    ThreadT* gameThread = static_cast<ThreadT*>(thread);
    if (entry.handler != nullptr) {
      (static_cast<T*>(this)->*entry.handler)(gameThread);
      return true;
    }
    if (entry.slot == 0) return false;
    VirtualCommand(entry.slot, gameThread);
    return true;
  }
  uint32_t FindUnusedIndex() override {
    for (uint32_t i = 0; i < N; ++i) {
      if (entries_[i].handler == nullptr && entries_[i].slot == 0) return i;
    }
    return 0xFFFFFFFFu;
  }
  uint32_t GetFlags(uint32_t index) override { return index < N ? entries_[index].flags : 0u; }
  uint32_t AddFlags(uint32_t index, uint32_t bits) override {
    if (index < N) entries_[index].flags |= bits;
    return index;
  }

 protected:
  void SetHandler(uint32_t index, Handler handler, uint32_t flags) {
    if (index >= N) return;
    entries_[index].handler = handler;
    entries_[index].flags = flags;
  }
  // Entry `index` is a registered command that does nothing (the thread goes on, the entry is
  // not free for FindUnusedIndex).
  void SetEmptyHandler(uint32_t index, uint32_t flags) { SetHandler(index, &Command::DoNothing, flags); }
  // Entry `index` calls virtual command slot `slot` (5 or above).
  void SetVirtualSlot(uint32_t index, uint32_t slot) {
    if (index < N && slot >= kFirstVirtualSlot) entries_[index].slot = slot;
  }
  // The virtual commands of the templates; a slot the group class does not take does nothing.
  virtual void VirtualCommand(uint32_t /*slot*/, ThreadT* /*thread*/) {}

 private:
  void DoNothing(ThreadT* /*thread*/) {}

  struct Entry {
    Handler handler = nullptr;
    uint32_t slot = 0;
    uint32_t flags = 0;
  };
  Entry entries_[N] = {};
};

// A group whose first K entries call virtual command slots 5 .. 4 + K, entry i slot 5 + i.
template <typename T, typename ThreadT, uint32_t N, uint32_t K>
class VirtualCommands : public Command<T, ThreadT, N> {
  static_assert(K <= N);

 public:
  static constexpr uint32_t kVirtualCount = K;

 protected:
  VirtualCommands() {
    for (uint32_t i = 0; i < K; ++i) this->SetVirtualSlot(i, this->kFirstVirtualSlot + i);
  }
};

template <typename T, typename ThreadT, uint32_t N>
class Sys : public VirtualCommands<T, ThreadT, N, 12> {};
template <typename T, typename ThreadT, uint32_t N>
class Chr : public VirtualCommands<T, ThreadT, N, 28> {};
template <typename T, typename ThreadT, uint32_t N>
class Camera : public VirtualCommands<T, ThreadT, N, 10> {};
template <typename T, typename ThreadT, uint32_t N>
class Fade : public VirtualCommands<T, ThreadT, N, 2> {};
template <typename T, typename ThreadT, uint32_t N>
class Mes : public VirtualCommands<T, ThreadT, N, 4> {};
template <typename T, typename ThreadT, uint32_t N>
class Sound : public VirtualCommands<T, ThreadT, N, 27> {};
template <typename T, typename ThreadT, uint32_t N>
class Movie : public VirtualCommands<T, ThreadT, N, 3> {};
template <typename T, typename ThreadT, uint32_t N>
class Pad : public VirtualCommands<T, ThreadT, N, 1> {};
template <typename T, typename ThreadT, uint32_t N>
class Trophy : public VirtualCommands<T, ThreadT, N, 1> {};

// Twenty virtual commands in slots 5-24: entries 0-8 call slots 5-13, entries 9-18 slots 15-24
// and entry 19 slot 14.
template <typename T, typename ThreadT, uint32_t N>
class Event : public Command<T, ThreadT, N> {
  static_assert(N >= 20);

 public:
  static constexpr uint32_t kVirtualCount = 20;

 protected:
  Event() {
    for (uint32_t i = 0; i < 9; ++i) this->SetVirtualSlot(i, 5 + i);
    for (uint32_t i = 9; i < 19; ++i) this->SetVirtualSlot(i, 6 + i);
    this->SetVirtualSlot(19, 14);
  }
};

}  // namespace vrx::script::command
