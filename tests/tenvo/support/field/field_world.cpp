#include "tenvo/support/field/field_world.h"

#include <unistd.h>

#include <new>
#include <system_error>

#include "application/application_action_input.h"
#include "application/application.h"
#include "application/application_actor_types.h"
#include "application/links/application_battle_links.h"
#include "application/links/application_effect_link.h"
#include "application/links/application_save_image_link.h"
#include "application/links/application_shop_menu_link.h"
#include "shop/shop_command_shop.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/actor/chara_links.h"
#include "chara/model/chara_effect_controller.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource_loader.h"
#include "core/input/input.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_file.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"
#include "event/event_script_command.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/player/fieldmap_player.h"
#include "item/item_manager.h"
#include "platform/pad/plat_pad.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "script/manager/script_thread.h"
#include "shell/shell_view_record.h"
#include "tenvo/support/sample_content.h"
#include "tools/script_assembler/script_assembler.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"

namespace field_world {
namespace {

// Every model read gets a plain material: the sample models' shader variants are not compiled
// for the stand-in device.
class PlainMaterials : public vrx::ModelMaterialFactory {
 public:
  vrx::Material* CreateMaterial() override { return new vrx::Material; }
  vrx::MaterialInstance* CreateMaterialInstance(vrx::Material*, int32_t) override { return nullptr; }
};

uint32_t gMainThread = 0;
bool OnMainThread(void*) { return plat::GetCurrentThreadId() == gMainThread; }

float WorldGameSpeed() { return 1.0f; }
float WorldLodDistanceScale() { return 1.0f; }
const tenvo::chara::GameLink kWorldGameLink = {&WorldGameSpeed, &WorldLodDistanceScale};

// The resident scripts a map change and the field's objects call into.
// The script manager's main named thread ("SCP_THREAD_0"), as a named thread's id.
constexpr uint32_t kMainThread = 0xF0;
// The map the sample new game starts on.
constexpr char kFirstMap[] = "sample01";

// The world whose key bindings the field, the menus and the UI read (the one that started its
// battle); the stand-in input answers for the keyboard and the pad. No cursor is shown.
World* g_actionWorld = nullptr;

uint8_t WorldActionBits(int32_t action) {
  return g_actionWorld != nullptr ? tenvo::ReadBoundAction(g_actionWorld->keys, action, 0, false) : 0;
}
uint8_t WorldExtActionBits(int32_t action, int32_t mode) {
  return g_actionWorld != nullptr ? tenvo::ReadBoundExtAction(g_actionWorld->keys, action, mode, false) : 0;
}
uint8_t WorldExtActionInput(int32_t action) { return WorldExtActionBits(action, 0); }
uint8_t WorldActionModeBits(int32_t action, int32_t mode) {
  return g_actionWorld != nullptr ? tenvo::ReadBoundAction(g_actionWorld->keys, action, mode, false) : 0;
}
uint8_t WorldExtActionKeys(int32_t action) { return WorldExtActionBits(action, 1); }

// The field action that starts a turn battle with the monsters engaging the party, and the
// sample world's beetle.
constexpr int32_t kActionEncount = 2;
constexpr int32_t kActionFieldAttack = 0;
constexpr uint32_t kSampleBeetle = 300;
constexpr float kSampleWalkTilt = 0.5f;
// The field attacks a walk up to the beetle tries at most.
constexpr int kStrikeTries = 8;
constexpr uint32_t kBattleSeed = 0x5EED;
// The effects a world plays at once, and the collision groups of the program's effects.
constexpr uint32_t kEffectInstances = 64;
struct EffectGroup {
  int32_t id;
  const char* label;
  uint32_t mask;
};
constexpr EffectGroup kEffectGroups[] = {{1, "キャラ", 0x40800000u}, {2, "マップ", 0x80500050u}, {3, "マップ＋キャラ", 0xC0D00050u}};

// The frame's layers of a world: the UI manager's, nothing else.
class UiLayers : public tenvo::FrameLayers {
 public:
  explicit UiLayers(vrx::Renderer* renderer) : renderer_(renderer) {}
  void DrawUi(int32_t layer) override {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->DrawRenderLayer(renderer_, layer);
  }
  void DrawEffects(int32_t) override {}
  void ComposeStage(int32_t) override {}
  void DrawFieldBlur() override {}
  void DrawFieldOverlay() override {}

 private:
  vrx::Renderer* renderer_;
};

bool Fail(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

}  // namespace

// ---- Environment ----

Environment::Environment() = default;

Environment::~Environment() { Stop(); }

bool Environment::Start(bool rendering, std::string* error) {
  started_ = true;
  std::error_code failed;
  previous_ = std::filesystem::current_path(failed);
  folder_ = std::filesystem::temp_directory_path(failed) /
            ("vrx_field_world_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder_, failed);
  if (!std::filesystem::create_directories(folder_, failed)) return Fail(error, "cannot make " + folder_.string());
  std::filesystem::current_path(folder_, failed);
  if (failed) return Fail(error, "cannot enter " + folder_.string());
  vrx::FileCacheManager::SetInstance(&fileCache_);
  vrx::PackFileManager::SetInstance(&packs_);
  device_ = std::make_unique<resource_test::TestDevice>();
  if (device_->Initialize() != 0) return Fail(error, "the render device does not start");
  if (rendering) device_->StartImmediateRenderer();
  cache_ = new vrx::ResourceCache;
  vrx::ResourceCache::SetInstance(cache_);
  if (cache_->Initialize() != 0) return Fail(error, "the resource cache does not start");
  vrx::RegisterGraphicsResourceTypes(*cache_);
  gMainThread = plat::GetCurrentThreadId();
  cache_->SetThreadTests(&OnMainThread, &OnMainThread, nullptr);
  materials_ = std::make_unique<PlainMaterials>();
  vrx::ModelMaterialFactory::Install(materials_.get());
  scripts = std::make_unique<tenvo::script::Manager>();
  tenvo::script::Manager::SetInstance(scripts.get());
  scripts->Initialize();
  tables.CreateHolders();
  tenvo::datatable::Manager::SetInstance(&tables);
  save = std::make_unique<tenvo::savedata::Manager>();
  tenvo::savedata::Manager::SetInstance(save.get());
  return true;
}

void Environment::Stop() {
  if (!started_) return;
  started_ = false;
  tenvo::savedata::Manager::SetInstance(nullptr);
  save.reset();
  tenvo::datatable::Manager::SetInstance(nullptr);
  tenvo::chara::InstallFieldLink(nullptr);
  tenvo::chara::InstallGameLink(nullptr);
  tenvo::script::Manager::SetInstance(nullptr);
  scripts.reset();
  if (cache_ != nullptr) {
    cache_->Finalize();
    delete cache_;
    cache_ = nullptr;
    vrx::ResourceCache::SetInstance(nullptr);
  }
  vrx::ModelMaterialFactory::Install(nullptr);
  materials_.reset();
  device_.reset();
  vrx::PackFileManager::SetInstance(nullptr);
  vrx::FileCacheManager::SetInstance(nullptr);
  std::error_code ignored;
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
}

// ---- World ----

World::World() {
  frame = [this] {
    Step();
    RunLoadingJobs();
    RenderFrame();
  };
}

World::~World() { Stop(); }

void World::RegisterActorType(const char* name, vrx::ActorTypeInfo::Creator creator, uint32_t id) {
  if (vrx::Actor::FindType(vrx::NameHash(name)) != nullptr) return;
  vrx::Actor::RegisterType(new (std::nothrow) vrx::ActorTypeInfo{name, "", vrx::NameHash(name), creator, 0, id});
}

bool World::Start(bool rendering, std::string* error) {
  using namespace tenvo::fieldmap;
  started_ = true;
  rendering_ = rendering;
  vrx::Actor::RegisterBuiltinTypes();
  // The game's scene actor types, as the application registers them.
  for (const tenvo::FieldActorType& type : tenvo::GetFieldActorTypes()) {
    if (!tenvo::RegisterFieldActorType(type)) return Fail(error, "an actor type is not registered");
  }
  tenvo::chara::InstallGameLink(&kWorldGameLink);
  engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  vrx::audio::Audio::SetInstance(&audio);
  tenvo::sound::Manager::SetInstance(&sounds);
  vrx::Input::SetInstance(&input);
  tenvo::camera::Manager::SetInstance(&cameras);
  tenvo::battle::Manager::SetInstance(&battles);
  // The battle flow sits above the field: its per-frame entry does nothing here, so that no
  // frame logs the missing entry, and a start only hands the monsters over and enters the
  // encounter, which is what the field reads of it (a test that needs the flow installs its own
  // link).
  static const tenvo::battle::FlowLink kWorldFlowLink = [] {
    tenvo::battle::FlowLink link;
    link.update = [](tenvo::battle::Manager&, float) {};
    link.turnBattleStart = [](tenvo::battle::Manager& battles, tenvo::chara::Actor* contact, uint32_t flags,
                              const char*, const vmath::Vector3*, const char*) {
      battles.turnBattleActive = 1;
      battles.startFlags = flags;
      // The touched monster and those the field battle watch lists take part; the others wait.
      const tenvo::battle::FieldMonsterLink* monsters = tenvo::battle::GetFieldMonsterLink();
      if (monsters == nullptr || monsters->enterTurnBattle == nullptr || monsters->monsterChara == nullptr) return true;
      for (tenvo::battle::MonsterAreaRecord& group : battles.monsterAreas) {
        for (tenvo::fieldmap::monster::Monster* monster : group.monsters) {
          bool joins = contact != nullptr && monsters->monsterChara(monster) == contact;
          if (battles.fieldBattle != nullptr) {
            for (const auto& slot : battles.fieldBattle->combatants) joins |= slot.monster == monster;
          }
          monsters->enterTurnBattle(monster, joins);
        }
      }
      battles.stateMachine.ChangeState(tenvo::battle::Manager::kStateEncounter);
      return true;
    };
    return link;
  }();
  tenvo::battle::InstallFlowLink(&kWorldFlowLink);
  // The shop screen sits above the field, which makes it through the application's link, and the
  // shop commands drive it, as the application registers them.
  tenvo::InstallShopMenuLink();
  if (tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance()) {
    scripts->SetCommandGroup(tenvo::script::CommandShop::kGroupId, new (std::nothrow) tenvo::script::CommandShop);
  }
  jobs.SetRunInline(true);
  vrx::JobManager::SetInstance(&jobs);
  tenvo::LoadingThread::SetInstance(&loading);
  if (!loading.Start()) return Fail(error, "the loading thread does not start");
  field = std::make_unique<Manager>();
  Manager::SetInstance(field.get());
  tenvo::graphics::SceneRenderer::InitParam renderer;
  renderer.renderWidth = kRenderWidth;
  renderer.renderHeight = kRenderHeight;
  field->Initialize(renderer);
  field->random.seed(1);
  vrx::SetHashRandomCounter(0);
  return true;
}

void World::Stop() {
  if (!started_) return;
  started_ = false;
  // The jobs still queued reach the field: they end, cancelled, before it goes.
  if (held_) ReleaseLoading();
  loading.RequestStop();
  loading.JoinAndFlush();
  tenvo::LoadingThread::SetInstance(nullptr);
  StopBattle();
  // The field's charas give their script threads back to the script manager: the field goes
  // first.
  tenvo::fieldmap::Manager::SetInstance(nullptr);
  field.reset();
  tenvo::RemoveShopMenuLink();
  vrx::JobManager::SetInstance(nullptr);
  tenvo::battle::Manager::SetInstance(nullptr);
  tenvo::battle::InstallFlowLink(nullptr);
  tenvo::camera::Manager::SetInstance(nullptr);
  plat::pad::ResetPadsForTests();
  vrx::Input::SetInstance(nullptr);
  tenvo::sound::Manager::SetInstance(nullptr);
  vrx::audio::Audio::SetInstance(nullptr);
  audio.DestroyImpl();
  engine = nullptr;
  vrx::Actor::ReleaseTypes();
  scriptObjects_.clear();
  images_.clear();
}

bool World::LoadSampleContent(std::string* error) {
  if (!tenvo_test::WriteSampleModels(nullptr, error) || !tenvo_test::WriteSampleContent(error)) return false;
  tenvo::datatable::Manager* tables = tenvo::datatable::Manager::GetInstance();
  if (tables == nullptr || !tables->Initialize()) return Fail(error, "the start-up tables do not load");
  // The resident scripts, as the script manager's start-up loads them once the content is there.
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  if (scripts == nullptr) return Fail(error, "no script manager");
  scripts->LoadResidentScripts();
  for (uint32_t slot = 0; slot < tenvo::script::kResidentScriptCount; ++slot) {
    if (scripts->GetResidentScript(slot) == nullptr) {
      return Fail(error, std::string("the script ") + tenvo::script::Manager::kResidentScriptNames[slot] + " does not load");
    }
  }
  return true;
}

bool World::RunCommand(uint32_t group, uint32_t index, const std::vector<std::string>& arguments, std::string* error) {
  std::string body;
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
  body += "  command " + std::to_string(group) + " " + std::to_string(index) + " " + std::to_string(arguments.size()) +
          "\n  drop_values " + std::to_string(arguments.size()) + "\n  return\n";
  tools::script::ScriptAssembler assembler;
  tools::script::ScriptImage image;
  if (!tools::script::AssembleText("function Main\n" + body, &assembler, error) || !assembler.Build(&image, error)) {
    return false;
  }
  // The thread's script keeps pointing into its image: both live as long as the world.
  images_.push_back(std::make_unique<std::vector<uint8_t>>(image.bytes));
  scriptObjects_.push_back(std::make_unique<vrx::script::Script>());
  vrx::script::Script* script = scriptObjects_.back().get();
  if (!script->Setup(images_.back()->data(), static_cast<uint32_t>(images_.back()->size()), "command")) {
    return Fail(error, "the command's script does not set up");
  }
  tenvo::script::Thread thread("command", nullptr);
  thread.Call(script, 0, nullptr, 0);
  return true;
}

bool World::SetUpParty(const std::vector<uint32_t>& charas, std::string* error) {
  // The party commands (group 12): 0 clears the list, 1 joins a chara, 3 makes one the leader.
  if (charas.empty() || !RunCommand(12, 0, {"-1"}, error)) return false;
  for (uint32_t id : charas) {
    if (!RunCommand(12, 1, {std::to_string(id), "-1", "0"}, error)) return false;
  }
  return RunCommand(12, 3, {std::to_string(charas[0]), "-1"}, error);
}

bool World::NewGame(std::string* error) {
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  if (scripts == nullptr || !scripts->RunFunctionOnThread(kMainThread, "system.NewGame", nullptr, nullptr, nullptr, 0)) {
    return Fail(error, "system.NewGame does not run");
  }
  // The new game ends on the first map: its load ends before the tests go where they want.
  for (int i = 0; i < 600 && !(std::string(field->currentMapName.CStr()) == kFirstMap && field->busy == 0 &&
                               PushedStates().empty());
       ++i) {
    frame();
  }
  if (std::string(field->currentMapName.CStr()) != kFirstMap) return Fail(error, "the new game's first map did not load");
  return true;
}

bool World::StartBattle(std::string* error) {
  if (battleStarted_) return true;
  g_actionWorld = this;
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  if (scripts == nullptr) return Fail(error, "no script manager");
  // As the application makes them: the items over the save data, the battle commands take group
  // 13, the game UI stands over the framework's, and the battle's links let the battle manager make
  // its flow parts.
  if (tenvo::item::Manager::GetInstance() == nullptr) {
    items = std::make_unique<tenvo::item::Manager>();
    tenvo::item::Manager::SetInstance(items.get());
  }
  if (tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance()) {
    tenvo::item::Manager::ConnectSaveData(*save);
    // The options of a first start, as the program writes them without a system save: the pad
    // buttons of the field's actions among them.
    save->GetSystemData().Reset();
  }
  scripts->SetCommandGroup(tenvo::script::CommandBtl::kGroupId, new (std::nothrow) tenvo::script::CommandBtl);
  // The event commands, as the application registers them; they act once a test makes the event
  // manager.
  scripts->SetCommandGroup(tenvo::event::CommandEvent::kGroupId, new (std::nothrow) tenvo::event::CommandEvent);
  ui = std::make_unique<vrx::ui::Manager>();
  vrx::ui::Manager::SetInstance(ui.get());
  gameUi = std::make_unique<tenvo::ui::Manager>();
  tenvo::ui::Manager::SetInstance(gameUi.get());
  // The framework's UI as the program's load state sets it up (its render layers among it).
  gameUi->ConfigureFramework();
  gameUi->LoadResources();
  keys.ResetKeyConfig();
  gameUi->actionInput = &WorldActionBits;
  // The scripts' and the HUD's reads of the actions, as the application installs them.
  scripts->application.actionInput = &WorldActionModeBits;
  scripts->application.extActionInput = &WorldExtActionInput;
  static const tenvo::fieldmap::CameraInputLink kInput = {&WorldActionBits, &WorldExtActionInput, nullptr,
                                                          &WorldExtActionKeys};
  tenvo::fieldmap::InstallCameraInputLink(&kInput);
  // The menus read the same bindings, as the application's list input does.
  static const tenvo::ui::ListInputLink kListInput = {&WorldActionBits, &WorldExtActionBits, &tenvo::BoundPadButton};
  tenvo::ui::InstallListInputLink(&kListInput);
  field->shellLink.resetGameUi = [] {
    if (tenvo::ui::Manager* game = tenvo::ui::Manager::GetInstance()) game->Reset();
  };
  field->shellLink.resetSystemLog = [] {
    if (tenvo::ui::Manager* game = tenvo::ui::Manager::GetInstance()) game->ClearSystemLog();
  };
  // The program seeds the battle's draws from the clock; a world seeds them alike every run so two
  // runs play the same battle.
  battles.random.seed(kBattleSeed);
  field->random.seed(kBattleSeed);
  vrx::SetHashRandomCounter(0);
  battleStarted_ = true;
  tenvo::InstallBattleLinks();
  tenvo::InstallSaveImageLink();
  if (!battles.Initialize()) return Fail(error, "the battle manager's flow parts are not made");
  return StartEffects(error);
}

bool World::StartEffects(std::string* error) {
  if (vfx != nullptr) return true;
  // The effects, as the program starts them: the shader and collision groups the sample effects
  // name, room for the field attack's record, and the field's common effects loaded.
  vfx = std::make_unique<vrx::vfx::Manager>();
  static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
  vrx::vfx::InitParam effects;
  effects.shaders = kShaders;
  effects.shaderCount = 1;
  effects.capacities[vrx::vfx::Manager::kCapacityInstances] = kEffectInstances;
  effects.capacities[vrx::vfx::Manager::kCapacityUserDataSize] = sizeof(tenvo::chara::FieldAttack);
  if (!vfx->Initialize(effects)) return Fail(error, "the effects do not start");
  vrx::vfx::Manager::SetInstance(vfx.get());
  static const uint32_t kOwnSpeed = 1;
  tenvo::EffectLink effectLink = tenvo::MakeEffectLink();
  effectLink.speedFlags = &kOwnSpeed;
  tenvo::EffectController::InstallLink(&effectLink);
  for (const EffectGroup& group : kEffectGroups) vfx->RegisterCollisionGroup(group.id, group.label, group.mask);
  field->LoadCommonEffects();
  return true;
}

void World::StopBattle() {
  if (!battleStarted_) return;
  battleStarted_ = false;
  if (tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance()) {
    scripts->application.actionInput = nullptr;
    scripts->application.extActionInput = nullptr;
  }
  tenvo::fieldmap::InstallCameraInputLink(nullptr);
  tenvo::ui::InstallListInputLink(nullptr);
  if (g_actionWorld == this) g_actionWorld = nullptr;
  if (gameUi != nullptr) gameUi->Reset();
  battles.Finalize();
  // The field's charas hold UI markers and battle charas: the field goes before the UIs.
  tenvo::fieldmap::Manager::SetInstance(nullptr);
  field.reset();
  tenvo::RemoveBattleLinks();
  tenvo::RemoveSaveImageLink();
  if (gameUi != nullptr) gameUi->Finalize();
  tenvo::ui::Manager::SetInstance(nullptr);
  gameUi.reset();
  vrx::ui::Manager::SetInstance(nullptr);
  ui.reset();
  if (items != nullptr) {
    tenvo::item::Manager::SetInstance(nullptr);
    items.reset();
  }
  if (vfx != nullptr) {
    tenvo::EffectController::InstallLink(nullptr);
    vrx::vfx::Manager::SetInstance(nullptr);
    vfx.reset();
  }
}

World::Button World::Key(int32_t keyIndex) { return Button{tenvo::KeyConfig::KeyIndexToKeyCode(keyIndex), true}; }

World::Button World::PadOf(int32_t action) { return Pad(tenvo::BoundPadButton(action)); }

void World::Press(Button button) {
  input.states[{button.code, button.keyboard}] = vrx::kKeyStatePressed | vrx::kKeyStateHeld;
  frame();
  input.states.erase({button.code, button.keyboard});
}

void World::Hold(Button button, bool down) {
  if (!down) {
    input.states.erase({button.code, button.keyboard});
  } else {
    input.states[{button.code, button.keyboard}] = vrx::kKeyStatePressed | vrx::kKeyStateHeld;
    frame();
    input.states[{button.code, button.keyboard}] = vrx::kKeyStateHeld;
  }
}

bool World::MeetSampleBeetle(const std::vector<uint32_t>& lineup, std::string* error, bool strikeFirst) {
  if (!NewGame(error) || (!lineup.empty() && !SetUpParty(lineup, error))) return false;
  EnterField();
  field->MapJump("sample01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  for (int i = 0; i < 600 && (field->busy != 0 || !PushedStates().empty()); ++i) frame();
  if (std::string(field->currentMapName.CStr()) != "sample01") return Fail(error, "sample01 did not load");
  cameras.flags &= ~tenvo::camera::Manager::kFlagExternalCamera;
  tenvo::chara::Actor* beetle = field->FindChara(kSampleBeetle);
  if (beetle == nullptr) return Fail(error, "no beetle on sample01");
  // Up the path east of the house, then toward the beetle's area north-east of it.
  WalkTo(vmath::Vector3(3.0f, 0.0f, -1.0f), 0.3f, 600, kSampleWalkTilt);
  WalkTo(beetle->GetTransform()->position, 2.5f, 900, kSampleWalkTilt);
  for (int i = 0; i < 600 && battles.CanStartTurnBattle() != 0; ++i) frame();
  if (battles.CanStartTurnBattle() != 0) return Fail(error, "the beetle never engaged the party");
  if (strikeFirst) {
    // Up to the beetle, which may wander off, and blows with the field attack until it is stunned
    // (or a battle has started).
    for (int tries = 0; tries < kStrikeTries && battles.turnBattleActive == 0 && !SampleBeetleStunned(); ++tries) {
      WalkTo(beetle->GetTransform()->position, 1.0f, 120, kSampleWalkTilt);
      Press(PadOf(kActionFieldAttack));
      for (int i = 0; i < 30 && battles.turnBattleActive == 0; ++i) frame();
    }
    // The encounter button is read once the last swing has ended and the beetle engages again.
    for (int i = 0; i < 600 && battles.turnBattleActive == 0 && (LeaderSwinging() || battles.CanStartTurnBattle() != 0);
         ++i) {
      frame();
    }
  }
  if (battles.turnBattleActive == 0) Press(PadOf(kActionEncount));
  if (battles.turnBattleActive == 0) return Fail(error, "the encounter button started no battle");
  return true;
}

int32_t World::SampleBeetleFieldState() {
  tenvo::chara::Actor* beetle = field != nullptr ? field->FindChara(kSampleBeetle) : nullptr;
  tenvo::fieldmap::monster::Monster* monster = beetle != nullptr ? battles.FindMonster(beetle) : nullptr;
  const tenvo::battle::FieldMonsterLink* link = tenvo::battle::GetFieldMonsterLink();
  if (monster == nullptr || link == nullptr || link->monsterFacts == nullptr) return -1;
  return link->monsterFacts(monster).state;
}

bool World::LeaderSwinging() const {
  const tenvo::fieldmap::Player& player = field->player;
  return player.states.GetCurrentState() == tenvo::fieldmap::Player::kStateFieldAttack ||
         player.states.GetRequestedState() == tenvo::fieldmap::Player::kStateFieldAttack;
}

bool World::SampleBeetleStunned() {
  return SampleBeetleFieldState() == tenvo::battle::FieldMonsterFacts::kStateStunned;
}

World::BattleRun World::RunTurnBattle(int limit) {
  BattleRun run;
  // These runs give no command input: the party fights by its AI.
  battles.flags |= tenvo::battle::Manager::kFlagPlayerSideByAi;
  const tenvo::battle::Chara* acting = nullptr;
  for (; run.frames < limit; ++run.frames) {
    const int32_t state = battles.stateMachine.GetCurrentState();
    if (run.states.empty() || run.states.back() != state) run.states.push_back(state);
    if ((battles.turnBattleActive == 0 && state == tenvo::battle::Manager::kStateField) ||
        state == tenvo::battle::Manager::kStateGameOver) {
      break;
    }
    const tenvo::battle::Chara* now = battles.turnState != nullptr ? battles.turnState->chara : nullptr;
    if (now != acting && now != nullptr && now->actor != nullptr) {
      BattleTurn turn;
      turn.chrId = now->actor->chrId;
      turn.soonest = true;
      const float delay = tenvo::battle::FlowCharaInfo(now).atDelay;
      for (const tenvo::battle::Chara* other : battles.charas) {
        const tenvo::battle::Object* entity = other->GetObject();
        turn.hp.push_back(entity != nullptr && entity->GetStatus() != nullptr ? entity->GetStatus()->hp : -1);
        if (other != now && entity != nullptr && !entity->IsDead() && tenvo::battle::FlowCharaInfo(other).atDelay < delay) {
          turn.soonest = false;
        }
      }
      run.turns.push_back(turn);
    }
    acting = now;
    if (now != nullptr && now->actor != nullptr && now->currentSkill != nullptr) {
      std::vector<uint16_t>& used = run.skills[now->actor->chrId];
      if (used.empty() || used.back() != now->currentSkill->id) used.push_back(now->currentSkill->id);
    }
    run.popupShown |= battles.popups != nullptr && !battles.popups->active.IsEmpty();
    frame();
  }
  return run;
}

void World::EnterField() {
  field->stateMachine.ChangeState(tenvo::fieldmap::Manager::kStateField);
  Step();
}

std::vector<int32_t> World::PushedStates() const {
  std::vector<int32_t> states;
  for (int32_t level = 1; level <= field->stateMachine.depth; ++level) {
    states.push_back(field->stateMachine.stack[level].requested);
  }
  return states;
}

void World::SetCamera(const vmath::Vector3& eye, const vmath::Vector3& target) {
  // Driven from outside, as a cutscene does: the slots leave the camera alone.
  cameras.flags |= tenvo::camera::Manager::kFlagExternalCamera;
  cameras.camera.eye = eye;
  cameras.camera.target = target;
  cameras.camera.Update();
}

void World::Step(int frames) {
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  for (int i = 0; i < frames; ++i) {
    tenvo::UpdateContext context;
    for (float& step : context.steps) step = kFrame;
    if (scripts != nullptr) scripts->UpdateNamedThreads(kFrame);
    field->Update(context);
    if (vfx != nullptr) {
      plat::ScopedLock<plat::RecursiveMutex> lock(vfx->GetMutex());
      vfx->UpdateInstances(kFrame, &cameras.camera);
    }
    cameras.Update(kFrame, cameras.currentSlot);
    // While a map change runs on the loading thread the battle HUD and the UIs stand still: the
    // HUD's panels read the player's record, which the change's party set-up writes there.
    if (battleStarted_ && field->busy == 0) {
      battles.UpdateClock(kFrame);
      battles.UpdateUi(kFrame);
      gameUi->Update(kFrame);
      ui->Update(kFrame);
    }
  }
}

void World::RenderFrame() {
  vrx::Renderer* renderer = vrx::RenderDevice::GetInstance()->GetImmediateRenderer();
  if (!rendering_ || renderer == nullptr) return;
  tenvo::ViewRecord view;
  view.renderWidth = view.viewWidth = view.displayWidth = kRenderWidth;
  view.renderHeight = view.viewHeight = view.displayHeight = kRenderHeight;
  field->RenderField(renderer, view);
  field->sceneRenderer.Render(renderer);
  field->EndSceneDraw();
  // The UI over it, its layers in the order the program composes its frame (once the battle's UI
  // is made); the world has no effect layers or composed stages to draw.
  if (ui == nullptr) return;
  ui->PrepareRender(renderer);
  UiLayers layers(renderer);
  tenvo::Application::ComposeLayers(layers);
}

void World::HoldLoading() {
  harness_.Hold(loading);
  held_ = true;
}

void World::ReleaseLoading() {
  harness_.Release();
  held_ = false;
}

void World::RunLoadingJobs() { test::LoadingThreadHarness::Drain(loading); }

void World::RunMapChange(int limit) {
  for (int i = 0; i < limit && (field->busy != 0 || !PushedStates().empty()); ++i) {
    Step();
    RunLoadingJobs();
  }
}

tenvo::chara::Actor* World::Leader() const { return field != nullptr ? field->player.chara : nullptr; }

vmath::Vector3 World::LeaderAt() const { return Leader()->GetTransform()->position; }

void World::Walk(float x, float y, int frames) {
  input.leftStick = vrx::InputVector{x, y};
  for (int i = 0; i < frames; ++i) frame();
  input.leftStick = vrx::InputVector{};
}

bool World::WalkTo(const vmath::Vector3& target, float near, int frames, float tilt) {
  for (int i = 0; i < frames && Leader() != nullptr; ++i) {
    vmath::Vector3 to = target - LeaderAt();
    to.y = 0.0f;
    if (vmath::Length(to) <= near) {
      input.leftStick = vrx::InputVector{};
      frame();
      return true;
    }
    vmath::Vector3 forward = cameras.camera.target - cameras.camera.eye;
    forward.y = 0.0f;
    forward = vmath::Normalize(forward);
    const vmath::Vector3 right = vmath::Cross(forward, vmath::Vector3(0.0f, 1.0f, 0.0f));
    const vmath::Vector3 d = vmath::Normalize(to);
    input.leftStick = vrx::InputVector{tilt * vmath::Dot(d, right), -tilt * vmath::Dot(d, forward)};
    frame();
  }
  input.leftStick = vrx::InputVector{};
  return false;
}

}  // namespace field_world
