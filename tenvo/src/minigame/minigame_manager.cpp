#include "minigame/minigame_manager.h"

#include <new>

#include "core/debug/debug_print.h"
#include "minigame/cards/minigame_blackjack.h"
#include "minigame/cards/minigame_poker.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/minigame_base.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::minigame {
namespace {

// The loading thread's group and priority of a game's load.
constexpr uint32_t kLoadGroupMask = 1;
constexpr float kLoadPriority = 10000.0f;

}  // namespace

Manager::Manager() {
  stateMachine.user = this;
  stateMachine.states[kStateLoad] = &Manager::StateLoad;
  stateMachine.states[kStateRun] = &Manager::StateRun;
  stateMachine.states[kStateEnd] = &Manager::StateEnd;
  // Idle from the start: state none is current, not only asked for.
  stateMachine.stack[0].current = kStateNone;
  stateMachine.stack[0].requested = kStateNone;
}

Manager::~Manager() { ReleaseGame(); }

void Manager::ReleaseGame() {
  if (game_ == nullptr) return;
  WaitForLoad();
  game_->Release();
  DeleteGame();
}

void Manager::CreateGame(int32_t type, const vrx::Array<uint32_t>& arguments) {
  if (type != kFishing && type != kPoker && type != kBlackJack) return;
  if (game_ != nullptr) {
    VRX_LOG(3, "minigame: a game runs already; the game of type %d is not started", type);
    return;
  }
  Base* game = nullptr;
  if (type == kFishing) game = new (std::nothrow) Fishing(arguments);
  if (type == kPoker) game = new (std::nothrow) Poker(arguments);
  if (type == kBlackJack) game = new (std::nothrow) BlackJack(arguments);
  AdoptGame(game);
}

bool Manager::AdoptGame(Base* game) {
  if (game == nullptr) return false;
  if (game_ != nullptr) {
    VRX_LOG(3, "minigame: a game runs already; the new game is not started");
    delete game;
    return false;
  }
  game_ = game;
  stateMachine.ChangeState(kStateLoad);
  return true;
}

bool Manager::IsBusy() const {
  const auto& entry = stateMachine.stack[stateMachine.depth];
  const bool active = entry.current != kStateNone && stateMachine.IsState(entry.current);
  return active || entry.requested == kStateLoad;
}

void Manager::StateLoad(Manager* manager, float) {
  if (manager->game_ == nullptr) {
    manager->stateMachine.ChangeState(kStateEnd);
    return;
  }
  if (manager->stateMachine.GetFramesInState() == 0) {
    manager->load_ = std::make_shared<LoadFlag>();
    std::shared_ptr<LoadFlag> flag = manager->load_;
    Base* game = manager->game_;
    // Only the job touches the game until the flag is seen set; it is called once, also when
    // cancelled (at shut-down), and then sets the flag without loading.
    LoadingThread::Job job = [flag, game](bool cancelled) {
      if (!cancelled && game != nullptr) flag->succeeded.store(game->Load());
      flag->loaded.exchange(1);
      flag->loaded.notify_all();
    };
    if (LoadingThread* loading = LoadingThread::GetRunning()) {
      loading->AddJob(std::move(job), kLoadGroupMask, kLoadPriority);
    } else {
      // Without a running loading thread a queued job would wait for ever: load here.
      VRX_LOG(2, "minigame: no loading thread runs; the game loads on the update thread");
      job(false);
    }
    return;
  }
  if (manager->load_ == nullptr || manager->load_->loaded.load() == 0) return;
  if (!manager->load_->succeeded.load()) {
    VRX_LOG(3, "minigame: the game could not be loaded; it ends without being played");
    manager->stateMachine.ChangeState(kStateEnd);
    return;
  }
  manager->game_->Setup();
  manager->stateMachine.ChangeState(kStateRun);
}

void Manager::StateRun(Manager* manager, float dt) {
  if (manager->game_ == nullptr) {
    manager->stateMachine.ChangeState(kStateEnd);
    return;
  }
  manager->game_->Update(dt);
  if (manager->game_->IsFinished()) manager->stateMachine.ChangeState(kStateEnd);
}

void Manager::StateEnd(Manager* manager, float) {
  if (manager->game_ != nullptr) {
    manager->WaitForLoad();
    manager->game_->Release();
    manager->DeleteGame();
  }
  manager->stateMachine.ChangeState(kStateNone);
}

void Manager::WaitForLoad() {
  // A flag already set returns at once; without one no load was queued.
  if (load_ != nullptr) load_->loaded.wait(0);
}

void Manager::DeleteGame() {
  delete game_;
  game_ = nullptr;
  load_.reset();
}

}  // namespace tenvo::minigame
