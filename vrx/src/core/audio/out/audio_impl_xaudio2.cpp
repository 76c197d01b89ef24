/*
 * Runs the audio system on XAudio2, from thread start to device shutdown. Initialize starts the
 * system thread, which creates the engine and the system voices, steps them until told to stop and
 * then takes them down on that same thread; the command, loading and streaming threads start after
 * the engine wait succeeds. The mixer's pass callback paces the system thread through an event,
 * and engineState_ tells the other threads whether the device is starting, running, lost, failed
 * or shut down. Sound and pad-speaker commands change voices under voiceLock_, the output ports
 * have portMutex_, and load figures reach readers through an atomic.
 */
#include "core/audio/out/audio_impl_xaudio2.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/audio/out/audio_out_xaudio2.h"
#include "core/audio/voice/audio_voice_mastermix.h"
#include "core/audio/out/audio_voice_sampler_xaudio2.h"
#include "core/debug/debug_print.h"
#include "core/templates/vrx_bounded_copy.h"
#include "core/thread/vrx_clock.h"
#include "platform/plat_thread.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_module.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {

namespace {

using BackEndVoiceLock = plat::ScopedLock<plat::RecursiveMutex>;

constexpr uint32_t kRootPortCount = 129;
// Number of system passes gathered into one peak before it goes into the peak ring; see
// UpdateEngineLoad.
constexpr uint32_t kEngineLoadWindow = 32;
// Ceiling of the reported load, where 1.0 means that audio took all the cycles counted since the
// last query.
constexpr float kMaxEngineLoad = 2.0f;
constexpr uint32_t kFirstOpenMasterPort = 0;
// Inclusive bound: the loop in CreateSystemVoices opens ports 0, 1, 2, 3 and 4.
constexpr uint32_t kLastOpenMasterPort = 4;

// The thread table: type, name, description, in the order Initialize starts them after the system
// thread.
struct BackEndThreadEntry {
  // Doubles as the index of the thread's slot in threads_, so two entries must not share a type.
  int32_t type;
  const char* name;
  const wchar_t* description;
};
constexpr BackEndThreadEntry kBackEndSystemThread = {kAudioThreadSystem, "AudioSystemThread", L"VRX AudioSystemThread"};
// The loop in Initialize stops at the first entry that fails to start, so the later ones are then
// not started.
constexpr BackEndThreadEntry kBackEndWorkerThreads[] = {
    {kAudioThreadSeCommand, "AudioSeCommandThread", L"VRX AudioSeCommandThread"},
    {kAudioThreadSeLoading, "AudioSeLoadingThread1", L"VRX AudioSeLoadingThread1"},
    {kAudioThreadBgmCommand, "AudioBgmCommandThread", L"VRX AudioBgmCommandThread"},
    {kAudioThreadStreaming, "AudioBgmStreamingThread", L"VRX AudioBgmStreamingThread"},
};
// Finalize stops the loaders and the streaming first, then the command threads, the system thread
// (which takes the device down) last.
constexpr int32_t kBackEndStopOrder[] = {kAudioThreadSeLoading, kAudioThreadSeLoading2, kAudioThreadStreaming,
                                         kAudioThreadSeCommand, kAudioThreadBgmCommand, kAudioThreadSystem};

// The thread priorities the system takes.
bool IsKnownThreadPriority(int32_t priority) {
  return priority == -15 || priority == 15 || (priority >= -2 && priority <= 2);
}

// Folds the numeric priority into three classes by its sign: 1 and 15 both give above normal, -2
// and -15 both give below normal, 0 gives normal.
int32_t ThreadPriorityCode(int32_t priority) {
  if (priority > 0) return plat::kThreadPriorityAboveNormal;
  return priority < 0 ? plat::kThreadPriorityBelowNormal : plat::kThreadPriorityNormal;
}

// The library's engine creation, looked up once; the module stays loaded.
struct BackEndLibrary {
  plat::xaudio2::CreateWithVersionInfoProc createWithVersion = nullptr;
  plat::xaudio2::CreateProc create = nullptr;
};

const BackEndLibrary& LoadBackEndLibrary() {
  // A function-local static is initialised once even when threads race here. A failed lookup is
  // kept too: later calls get the same null pointers and do not try the load again.
  static const BackEndLibrary library = [] {
    BackEndLibrary found;
    const plat::xaudio2::ModuleHandle module =
        plat::xaudio2::LoadModule(plat::xaudio2::kLibraryName, plat::xaudio2::kLoadFromSystemFolder);
    if (module == 0) return found;
    found.createWithVersion = plat::xaudio2::EntryAs<plat::xaudio2::CreateWithVersionInfoProc>(
        plat::xaudio2::FindEntry(module, plat::xaudio2::kEntryCreateWithVersionInfo));
    // The plain entry is looked up only as a fallback, so at most one of the two pointers is set.
    if (found.createWithVersion == nullptr) {
      found.create = plat::xaudio2::EntryAs<plat::xaudio2::CreateProc>(
          plat::xaudio2::FindEntry(module, plat::xaudio2::kEntryCreate));
    }
    return found;
  }();
  return library;
}

// Brings a slot back to its unused state. It neither joins nor frees the native part, so the
// caller must have dealt with that first or the pointer is lost.
void ResetThreadSlot(AudioThreadSlot* slot) {
  slot->owner = nullptr;
  slot->name[0] = '\0';
  slot->type = kAudioThreadFree;
  slot->native = nullptr;
  slot->stop.store(0);
}

}  // namespace

// XAudio2 calls this on its own processing thread, where a delay would hold up the mix, so the
// work is left to the system thread and this signals at most one event.
void VRXXAudio2EngineCallback::OnProcessingPassEnd() {
  // Passes that the mixer runs back to back are one wake-up of the system thread, after the
  // last of them: a step between them would see no time pass, and the queues it feeds hold more
  // than the wake-up's passes.
  const plat::xaudio2::Engine* engine = owner_->GetEngine();
  if (engine != nullptr && engine->IsAnotherPassFollowing()) return;
  owner_->SignalSystemEvent();
}

void VRXXAudio2EngineCallback::OnCriticalError(plat::xaudio2::Result error) { owner_->OnDeviceLost(error); }

AudioImpl_XAudio2::AudioImpl_XAudio2() { ResetBackEnd(); }

AudioImpl_XAudio2::~AudioImpl_XAudio2() {
  // The thread bodies work on this object's members, so they are joined before the members are
  // destroyed. After Finalize the slots are already empty and this does nothing.
  for (int32_t type : kBackEndStopOrder) StopThread(&threads_[type]);
}

// Puts the back end's own state to its starting values. The native thread records are deleted
// without a join, so the threads must have been stopped before, as Initialize does.
void AudioImpl_XAudio2::ResetBackEnd() {
  for (AudioThreadSlot& slot : threads_) {
    delete slot.native;
    ResetThreadSlot(&slot);
  }
  engineState_.store(kEngineStateStarting);
  engine_ = nullptr;
  mastering_ = nullptr;
  masterLevel_ = 1.0f;
  // Stereo at 48000 Hz stands until CreateEngine learns the mastering voice's real format.
  deviceChannels_ = 2;
  deviceRate_ = 48000;
  currentLoad_ = 0.0f;
  windowPeak_ = 0.0f;
  windowPasses_ = 0;
  std::fill(std::begin(peakRing_), std::end(peakRing_), 0.0f);
  peakRingIndex_ = 0;
  mixerRunning_ = true;
}

// Threads -----------------------------------------------------------------------------------------

bool AudioImpl_XAudio2::Initialize(Audio::InitParam* configuration) {
  // Calling Initialize again is allowed: threads of an earlier run are joined before ResetBackEnd
  // deletes their records.
  for (int32_t type : kBackEndStopOrder) StopThread(&threads_[type]);
  ResetBackEnd();
  if (!AudioImpl::Initialize(configuration)) return false;
  const int32_t priority = configuration != nullptr ? configuration->threadPriority : 0;
  const uint32_t mask = configuration != nullptr ? configuration->threadAffinityMask : 0;
  // The same priority and affinity mask go to all the threads started here; a null configuration
  // gives 0 for both.
  auto start = [&](const BackEndThreadEntry& thread) {
    return StartThread(AudioThreadParam{thread.name, thread.description, thread.type, &AudioImpl_XAudio2::ThreadEntry, 0,
                                        priority, mask},
                       &threads_[thread.type]);
  };
  // On this and the later failures the threads already running are left as they are; Finalize, the
  // destructor or the next Initialize stops them.
  if (!start(kBackEndSystemThread)) return false;
  // No command thread exists before the device is up or has failed.
  if (!WaitForEngine()) return false;
  for (const BackEndThreadEntry& thread : kBackEndWorkerThreads) {
    if (!start(thread)) return false;
  }
  return true;
}

// Fills the slot first and starts the thread last, because the new thread reads the slot at once.
// The native part is attached only after a successful start, so a slot that failed has nothing for
// StopThread to join.
bool AudioImpl_XAudio2::StartThread(const AudioThreadParam& param, AudioThreadSlot* slot) {
  if (slot == nullptr) return false;
  // Also clears the stop flag left by an earlier thread; with it still set the new thread's loop
  // would end immediately.
  ResetThreadSlot(slot);
  if (param.name != nullptr) CopyTerminated(slot->name, param.name);
  slot->type = param.type;
  // Must be set before the start: ThreadEntry returns at once for a slot without an owner.
  slot->owner = this;
  auto* native = new (std::nothrow) NativeThreadInfoXAudio2();
  if (native == nullptr) return false;
  native->description = param.description;
  native->stackSize = param.stackSize != 0 ? param.stackSize : kDefaultStackSize;
  native->priority = param.priority;
  native->affinityMask = param.affinityMask;
  ThreadStartParam start;
  // The thread keeps the slot's address, so the slot has to stay in place until StopThread has
  // joined the thread.
  start.body = [slot] { ThreadEntry(slot); };
  start.name = slot->name;
  start.affinityMask = param.affinityMask;
  start.stackSize = static_cast<uint32_t>(native->stackSize);
  start.priorityCode = ThreadPriorityCode(param.priority);
  if (!native->thread.Start(start)) {
    delete native;
    return false;
  }
  slot->native = native;
  // A warning and not a failure: the thread already runs in the class ThreadPriorityCode chose. A
  // priority of 5, for example, runs above normal and is logged.
  if (!IsKnownThreadPriority(param.priority)) {
    VRX_LOG(2, "オーディオスレッド(%s) の優先度を %d に設定できませんでした", slot->name,
            static_cast<int>(param.priority));
  }
  // Warns when the mask shares no bit with the default mask, for example 0x30 against 0x0f. A mask
  // of 0 is not checked.
  if (param.affinityMask != 0 && (param.affinityMask & GetDefaultThreadAffinityMask()) == 0) {
    VRX_LOG(2, "オーディオスレッド(%s) のアフィニティマスクを 0x%08x に設定できませんでした", slot->name,
            static_cast<unsigned>(param.affinityMask));
  }
  return true;
}

void AudioImpl_XAudio2::ThreadEntry(AudioThreadSlot* slot) {
  if (slot == nullptr || slot->owner == nullptr) return;
  // The multithreaded COM apartment of each audio thread has no counterpart on this platform.
  static_cast<AudioImpl_XAudio2*>(slot->owner)->RunThreadBody(slot);
}

// Runs the loop that belongs to the slot's type and returns when that loop ends, which ends the
// thread. An unknown type ends it straight away.
void AudioImpl_XAudio2::RunThreadBody(AudioThreadSlot* slot) {
  switch (slot->type) {
    case kAudioThreadSystem:
      RunSystemThread(slot);
      break;
    case kAudioThreadSeCommand:
      RunSeCommandThread(slot);
      break;
    case kAudioThreadSeLoading:
    case kAudioThreadSeLoading2:
      RunSeLoadingThread(slot);
      break;
    case kAudioThreadBgmCommand:
      RunBgmCommandThread(slot);
      break;
    case kAudioThreadStreaming:
      RunStreamingThread(slot);
      break;
    default:
      break;
  }
}

// Asks the thread to end, wakes it, waits for it and empties the slot. A slot without a running
// thread returns at once, so repeated stops do no harm, and kBackEndStopOrder may name a type that
// the worker table does not start.
void AudioImpl_XAudio2::StopThread(AudioThreadSlot* slot) {
  auto* native = static_cast<NativeThreadInfoXAudio2*>(slot->native);
  if (native == nullptr) return;
  // Set before the event: a thread woken first could still read 0 here and go back to its wait.
  slot->stop.store(1);
  // Every thread is woken so that none sits out its longest wait.
  const std::unique_ptr<plat::Event>* event = nullptr;
  switch (slot->type) {
    case kAudioThreadSystem:
      event = &systemEvent_;
      break;
    case kAudioThreadSeCommand:
      event = &seCommandEvent_;
      break;
    case kAudioThreadSeLoading:
    case kAudioThreadSeLoading2:
      event = &seLoadingEvent_;
      break;
    case kAudioThreadBgmCommand:
      event = &bgmCommandEvent_;
      break;
    case kAudioThreadStreaming:
      event = &streamingEvent_;
      break;
    default:
      break;
  }
  if (event != nullptr && *event != nullptr) (*event)->Set();
  // The thread uses the slot until it ends, so the record is deleted and the slot reset only after
  // the join.
  native->thread.Join();
  // Kept aside because ResetThreadSlot overwrites the type that OnThreadStopped is to be given.
  const int32_t type = slot->type;
  delete native;
  ResetThreadSlot(slot);
  OnThreadStopped(type);
}

// Called after the slot has been emptied, so the type is all that is left to tell which thread
// ended. Nothing to do here.
void AudioImpl_XAudio2::OnThreadStopped(int32_t) {}

void AudioImpl_XAudio2::Finalize() {
  // All threads in the stop order are joined before the base class finalizes, so none of them runs
  // during it.
  for (int32_t type : kBackEndStopOrder) StopThread(&threads_[type]);
  AudioImpl::Finalize();
}

// The device ----------------------------------------------------------------------------------------

bool AudioImpl_XAudio2::CreateEngine() {
  // Logs the specific message, if there is one, then the general one, and publishes the failed
  // state. The last steps pass null and get the general line alone.
  const auto fail = [this](const char* message) {
    if (message != nullptr) VRX_LOG(3, "%s", message);
    VRX_LOG(3, "オーディオシステムの初期化に失敗しました");
    engineState_.store(kEngineStateFailed);
    return false;
  };
  const BackEndLibrary& library = LoadBackEndLibrary();
  // Stays a failure when the library offers neither entry, so the check below covers that case
  // too.
  plat::xaudio2::Result result = plat::xaudio2::kErrorFail;
  if (library.createWithVersion != nullptr) {
    result = library.createWithVersion(&engine_, 0, plat::xaudio2::kDefaultProcessor,
                                       plat::xaudio2::kSystemVersionWin10);
  } else if (library.create != nullptr) {
    result = library.create(&engine_, 0, plat::xaudio2::kDefaultProcessor);
  }
  if (plat::xaudio2::Failed(result) || engine_ == nullptr) {
    engine_ = nullptr;
    return fail("XAudio2インターフェースの生成に失敗しました");
  }
  if (plat::xaudio2::Failed(engine_->RegisterForCallbacks(&callback_))) {
    return fail("XAudio2エンジンコールバックの登録に失敗しました");
  }
  result = engine_->CreateMasteringVoice(&mastering_, 2, 48000, 0, nullptr, nullptr,
                                         plat::xaudio2::kCategoryGameEffects);
  if (plat::xaudio2::Failed(result)) {
    // Cleared so that ShutdownEngine does not destroy a voice that was never made.
    mastering_ = nullptr;
    return fail(result == plat::xaudio2::kErrorNotFound ? "既定のオーディオデバイスが見つかりませんでした"
                                                        : "XAudio2マスターミックスボイスの生成に失敗しました");
  }
  plat::xaudio2::VoiceDetails details;
  mastering_->GetVoiceDetails(&details);
  // A rate of 0 means no usable details; the 48000 Hz and two channels from ResetBackEnd then
  // stay.
  if (details.inputSampleRate != 0) {
    deviceRate_ = details.inputSampleRate;
    deviceChannels_ = details.inputChannels;
  }
  mastering_->SetVolume(1.0f);
  mixerPlays_.store(true);
  // The order matters: CreateSystemVoices hands the master mix to the audioOut_ that
  // CreateAudioOut has just set. The first failure skips the rest.
  if (!CreateAudioOut() || !CreateSystemVoices() || !CreateStreamLines()) return fail(nullptr);
  // Published last, so whoever sees the running state finds the voices and stream lines in place.
  engineState_.store(kEngineStateRunning);
  return true;
}

// Undoes CreateEngine, users before what they use: stream lines, voices and ports go first, then
// the mastering voice, then the engine. Each step accepts a part that was not created, so this
// also follows a failed start.
void AudioImpl_XAudio2::ShutdownEngine() {
  mixerPlays_.store(false);
  // The music's source voices still hold the stream lines' buffers: the mixer stops reading them
  // before they go.
  if (engine_ != nullptr) engine_->StopEngine();
  mixerRunning_ = false;
  DestroyStreamLines();
  DestroySystemVoices();
  DestroyAudioOut();
  // XAudio2 does not destroy a voice that others still send to, so the mastering voice goes after
  // the voices and ports.
  if (mastering_ != nullptr) mastering_->DestroyVoice();
  mastering_ = nullptr;
  if (engine_ != nullptr) engine_->Release();
  engine_ = nullptr;
  engineState_.store(kEngineStateShutDown);
}

void AudioImpl_XAudio2::OnDeviceLost(plat::xaudio2::Result error) {
  uint32_t running = kEngineStateRunning;
  // Moves on only from the running state, so a second error, or one during shutdown, neither logs
  // again nor overwrites a later state.
  if (!engineState_.compare_exchange_strong(running, kEngineStateLost)) return;
  mixerPlays_.store(false);
  VRX_LOG(3, "オーディオデバイスでエラーが発生しました (result = 0x%08x)", static_cast<unsigned>(error));
  // Whoever waits for the next pass hears of it now; none will come.
  SignalSystemEvent();
  WakeSeCommandThread();
}

// Builds the fixed voices under voiceLock_. When an allocation fails, the voices that were made
// stay in their members until DestroySystemVoices deletes them.
bool AudioImpl_XAudio2::CreateSystemVoices() {
  BackEndVoiceLock lock(voiceLock_);
  // The voices and the output ports share this context by address, so it is filled before the
  // first voice is constructed.
  voiceContext_ = VoiceContext{engine_, mastering_, deviceRate_, deviceChannels_, false};
  const uint32_t lines = configuration_ != nullptr ? configuration_->streamLineCount : 0;
  rootVoice_ = new (std::nothrow) AudioVoice(&voiceContext_, kRootPortCount, "*sys_root*");
  seSampler_ = new (std::nothrow)
      AudioSamplerVoiceXAudio2(&voiceContext_, samplerTrackCount_, AudioSamplerVoice::kTypeSe, "sys_se_sampler");
  bgmSampler_ =
      new (std::nothrow) AudioSamplerVoiceXAudio2(&voiceContext_, lines, AudioSamplerVoice::kTypeBgm, "sys_bgm_sampler");
  auto* masterMix = new (std::nothrow) AudioMasterMixVoiceXAudio2(&voiceContext_, kMasterMixPortCount, "sys_mastermix");
  masterMix_ = masterMix;
  // Done before the null check below; a master mix that could not be allocated is passed on as
  // null.
  if (audioOut_ != nullptr) static_cast<AudioOutXAudio2*>(audioOut_)->SetMasterMix(masterMix_);
  if (rootVoice_ == nullptr || seSampler_ == nullptr || bgmSampler_ == nullptr || masterMix == nullptr) return false;
  // Marks the four voices made here as the system's own.
  for (AudioVoice* voice : {rootVoice_, static_cast<AudioVoice*>(seSampler_), static_cast<AudioVoice*>(bgmSampler_),
                            masterMix_}) {
    voice->system = true;
  }
  rootVoice_->Connect(-1, 1.0f, masterMix_, 0);
  for (uint32_t port = kFirstOpenMasterPort; port <= kLastOpenMasterPort; ++port) masterMix->EnablePort(port);
  BuildVoiceUpdateOrder(rootVoice_, true);
  seSampler_->CreateNativeVoice();
  bgmSampler_->CreateNativeVoice();
  UpdateVoices(rootVoice_, 0.0f, false, true, true);
  return true;
}

void AudioImpl_XAudio2::DestroySystemVoices() {
  BackEndVoiceLock lock(voiceLock_);
  // The ports send into the master mix: they close before it goes.
  if (audioOut_ != nullptr) {
    audioOut_->CloseAll();
    static_cast<AudioOutXAudio2*>(audioOut_)->SetMasterMix(nullptr);
  }
  delete seSampler_;
  seSampler_ = nullptr;
  delete bgmSampler_;
  bgmSampler_ = nullptr;
  DestroyChildVoices(rootVoice_, false, false);
  delete masterMix_;
  masterMix_ = nullptr;
  delete rootVoice_;
  rootVoice_ = nullptr;
  // Drops the engine and mastering pointers, which ShutdownEngine is about to invalidate.
  voiceContext_ = VoiceContext{};
}

bool AudioImpl_XAudio2::CreateAudioOut() {
  DestroyAudioOut();
  auto* out = new (std::nothrow) AudioOutXAudio2(&voiceContext_, &mixerPlays_);
  if (out == nullptr) return false;
  {
    // The pointer is published under portMutex_, the lock DestroyAudioOut takes to withdraw it. If
    // Initialize then fails, the object stays in audioOut_ for ShutdownEngine to delete.
    plat::ScopedLock<plat::RecursiveMutex> lock(portMutex_);
    audioOut_ = out;
  }
  // The last argument is a hundredth of a second in frames: 480 at 48000 Hz, 441 at 44100 Hz.
  return out->Initialize(deviceChannels_, deviceRate_, deviceRate_ / 100);
}

// Takes the pointer and clears the external port records in one locked step, so a holder of
// portMutex_ sees both or neither. Closing and deleting happen after the unlock, when the member
// no longer leads to the object.
void AudioImpl_XAudio2::DestroyAudioOut() {
  AudioOut* out = nullptr;
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(portMutex_);
    out = audioOut_;
    audioOut_ = nullptr;
    for (ExternalPortRecord& record : externalPorts_) record = ExternalPortRecord{};
  }
  if (out == nullptr) return;
  out->CloseAll();
  delete out;
}

// Voice changes made from here on are meant to take effect together at CommitDeferred. The flag
// does not count, so pairs must not nest. The lock is released on return: a caller that wants no
// other thread's changes in its group holds voiceLock_ around the whole pair, as StartStreamTrack
// does; the mutex is recursive.
void AudioImpl_XAudio2::BeginDeferred() {
  BackEndVoiceLock lock(voiceLock_);
  voiceContext_.deferred = true;
}

void AudioImpl_XAudio2::CommitDeferred() {
  BackEndVoiceLock lock(voiceLock_);
  voiceContext_.deferred = false;
  // Applies all pending operation sets at once, whichever voice they belong to.
  if (engine_ != nullptr) engine_->CommitChanges(plat::xaudio2::kCommitAll);
}

// The system thread -------------------------------------------------------------------------------

namespace {
// Shared by the whole process and atomic, since the system thread reads it while another may
// replace it.
std::atomic<AudibilityQuery> g_audibilityQuery{nullptr};
}  // namespace

void SetAudibilityQuery(AudibilityQuery query) { g_audibilityQuery.store(query); }

bool AudioImpl_XAudio2::IsApplicationAudible() const {
  const AudibilityQuery query = g_audibilityQuery.load();
  // Without a query the application counts as audible, so the sound is never faded out.
  return query == nullptr || query();
}

// The system thread's whole life. Creation and shutdown both happen here, and the shutdown also
// runs when the creation failed.
void AudioImpl_XAudio2::RunSystemThread(AudioThreadSlot* slot) {
  CreateEngine();
  if (engineState_.load() == kEngineStateRunning) {
    // Starts the clock after the device creation, so the first step does not count the time that
    // took.
    previousStepTime_ = GetTimeSeconds();
    mixerRunning_ = true;
    // The stop flag alone ends the loop; a lost device does not, and steps go on until StopThread
    // is called.
    while (slot != nullptr && slot->stop.load() == 0) {
      RunSystemStep();
      // Returns on the mixer's signal or after the time limit. The limit keeps the steps coming
      // while the mixer is stopped and sends no pass callbacks, which is how an application that
      // becomes audible again is noticed.
      if (systemEvent_ != nullptr) systemEvent_->WaitFor(kSystemWaitMilliseconds);
    }
  }
  ShutdownEngine();
}

// One pass: decides whether the mixer should run, then advances voices, fade, ports and load by
// the time since the last pass.
void AudioImpl_XAudio2::RunSystemStep() {
  if (engine_ == nullptr) return;
  const bool audible = IsApplicationAudible();
  // A port with sound queued keeps the mixer running until it has played, so that its producer is
  // never left waiting on a stopped mixer.
  const bool portsBusy = audioOut_ != nullptr && audioOut_->HasQueuedBuffers();
  // The mixer stops only once the fade has reached 0, so going silent is not heard as a cut.
  if (!audible && masterLevel_ <= 0.0f && !portsBusy) {
    if (mixerRunning_) {
      // Withdrawn before the stop and given back after the start, so the flag does not claim a
      // playing mixer while it is stopped.
      mixerPlays_.store(false);
      engine_->StopEngine();
      mixerRunning_ = false;
    }
  } else if (!mixerRunning_) {
    engine_->StartEngine();
    mixerRunning_ = true;
    // OnDeviceLost has cleared the flag for good, so a restart of the mixer must not set it again.
    if (engineState_.load() == kEngineStateRunning) mixerPlays_.store(true);
  }
  const double now = GetTimeSeconds();
  // Bounded on both sides: a clock that went back gives 0, and a long stall gives kMaxSystemStep
  // instead of one large jump in the fades.
  const float dt = std::clamp(static_cast<float>(now - previousStepTime_), 0.0f, kMaxSystemStep);
  previousStepTime_ = now;
  if (rootVoice_ != nullptr) UpdateVoices(rootVoice_, dt, true, true, false);
  UpdateMasterFade(dt);
  if (audioOut_ != nullptr) UpdateExternalPorts(dt);
  UpdateEngineLoad();
  SetSystemPassTiming(dt, GetTimeSeconds() - now);
}

// The level moves linearly, taking kMasterFadeSeconds from end to end, and its square is the
// volume: a level of 0.5 gives a volume of 0.25. A fade that is turned round goes on from the
// level it had reached.
void AudioImpl_XAudio2::UpdateMasterFade(float dt) {
  if (!IsApplicationAudible()) {
    masterLevel_ = std::max(0.0f, masterLevel_ - dt / kMasterFadeSeconds);
  } else {
    masterLevel_ = std::min(1.0f, masterLevel_ + dt / kMasterFadeSeconds);
  }
  if (mastering_ != nullptr) mastering_->SetVolume(masterLevel_ * masterLevel_);
}

void AudioImpl_XAudio2::UpdateEngineLoad() {
  if (engine_ == nullptr) return;
  plat::xaudio2::PerformanceData data;
  engine_->GetPerformanceData(&data);
  double load = 0.0;
  // With no cycles counted the load is 0 and the division is skipped.
  if (data.totalCyclesSinceLastQuery != 0) {
    load = static_cast<double>(data.audioCyclesSinceLastQuery) / static_cast<double>(data.totalCyclesSinceLastQuery);
  }
  currentLoad_ = static_cast<float>(std::min(load, static_cast<double>(kMaxEngineLoad)));
  windowPeak_ = std::max(windowPeak_, currentLoad_);
  // After 32 passes the window's peak replaces the oldest of the four in the ring. The reported
  // peak is the largest of those and the unfinished window, so once the ring is full it covers the
  // last 128 to 159 passes.
  if (++windowPasses_ >= kEngineLoadWindow) {
    peakRing_[peakRingIndex_] = windowPeak_;
    peakRingIndex_ = (peakRingIndex_ + 1) % 4;
    windowPeak_ = 0.0f;
    windowPasses_ = 0;
  }
  float peak = windowPeak_;
  for (float ringPeak : peakRing_) peak = std::max(peak, ringPeak);
  uint32_t loadBits = 0;
  uint32_t peakBits = 0;
  std::memcpy(&loadBits, &currentLoad_, sizeof(loadBits));
  std::memcpy(&peakBits, &peak, sizeof(peakBits));
  // Both floats travel as bits in one 64-bit atomic, current load low and peak high, so that
  // GetStatistics never pairs a load with the peak of another pass.
  deviceLoad_.store(static_cast<uint64_t>(loadBits) | (static_cast<uint64_t>(peakBits) << 32));
}

// Collects the figures, false without an engine or a target. Each group is copied under its own
// lock, so the values within a group agree, while different groups may come from slightly
// different moments.
bool AudioImpl_XAudio2::GetStatistics(AudioStatistics* out) {
  if (engine_ == nullptr || out == nullptr) return false;
  *out = AudioStatistics{};
  const uint64_t pair = deviceLoad_.load();
  const uint32_t loadBits = static_cast<uint32_t>(pair);
  const uint32_t peakBits = static_cast<uint32_t>(pair >> 32);
  std::memcpy(&out->engineLoad, &loadBits, sizeof(loadBits));
  std::memcpy(&out->peakEngineLoad, &peakBits, sizeof(peakBits));
  {
    plat::ScopedLock<AudioSpinLock> lock(passTimingLock_);
    // A pass without a time step, such as one whose step was clamped to 0, leaves the load at its
    // default. Otherwise 2 ms of work in a 10 ms step gives 0.2, and the result is capped at 2.
    if (passTiming_.timeStep > 0.0 && passTiming_.duration >= 0.0) {
      out->systemPassLoad = static_cast<float>(std::min(passTiming_.duration / passTiming_.timeStep, 2.0));
    }
  }
  {
    plat::ScopedLock<AudioSpinLock> lock(seCommandRateLock_);
    out->seCommandsPerSecond = seCommandRate_.lastSecond;
  }
  {
    plat::ScopedLock<AudioSpinLock> lock(bgmCommandRateLock_);
    out->bgmCommandsPerSecond = bgmCommandRate_.lastSecond;
  }
  {
    plat::ScopedLock<AudioSpinLock> lock(cacheStatisticsLock_);
    out->cacheCapacity = cacheStatistics_.capacity;
    out->cacheUsed = cacheStatistics_.used;
    out->cacheEntryCount = cacheStatistics_.entryCount;
    out->cacheEntriesInUse = cacheStatistics_.entriesInUse;
  }
  out->sampleRate = deviceRate_;
  out->channelCount = deviceChannels_;
  out->maxSimultaneousSe = configuration_ != nullptr ? configuration_->maxSimultaneousSe : 0;
  out->streamLineCount = configuration_ != nullptr ? configuration_->streamLineCount : 0;
  return true;
}

// Commands ------------------------------------------------------------------------------------------

namespace {

// The pad-speaker port of the command's block; false (with the warning for a port that is not
// one) when there is nothing to do.
bool ReadPadSpeakerPort(const AudioCommand& command, const AudioVoice* masterMix, uint32_t* port) {
  if (command.block == nullptr || command.blockSize < sizeof(*port) || masterMix == nullptr) return false;
  // The block is raw bytes, so the port is copied out and not read through a cast pointer.
  std::memcpy(port, command.block, sizeof(*port));
  if (*port >= kMasterMixFirstPadPort && *port <= kMasterMixLastPadPort) return true;
  VRX_LOG(2, "指定されたマスターミックスボイスポート(%d)はパッドスピーカー用のポートではありません。",
          static_cast<int>(*port));
  return false;
}

}  // namespace

int32_t AudioImpl_XAudio2::SetPadSpeaker(AudioCommand& command) {
  uint32_t port = 0;
  if (!ReadPadSpeakerPort(command, masterMix_, &port)) return kCommandDone;
  BackEndVoiceLock lock(voiceLock_);
  static_cast<AudioMasterMixVoice*>(masterMix_)->EnablePort(port);
  return kCommandDone;
}

// Requests the mute and answers kCommandRetry until the port reports itself muted, so the command
// may run several times and asks again on each attempt.
int32_t AudioImpl_XAudio2::MutePadSpeaker(AudioCommand& command) {
  uint32_t port = 0;
  if (!ReadPadSpeakerPort(command, masterMix_, &port)) return kCommandDone;
  BackEndVoiceLock lock(voiceLock_);
  auto* masterMix = static_cast<AudioMasterMixVoice*>(masterMix_);
  masterMix->MutePort(port);
  // A lost device applies nothing any more: waiting for it would never end.
  if (masterMix->IsPortMuted(port) || engineState_.load() == kEngineStateLost) return kCommandDone;
  return kCommandRetry;
}

}  // namespace vrx::audio

namespace vrx::audio {

// Turns the stored format description into the structure the source voices are created with.
plat::xaudio2::WaveFormatExtensible AudioImpl_XAudio2::MakeSourceFormat(const AudioFormatInfo& info) {
  plat::xaudio2::WaveFormatExtensible format;
  format.format.formatTag = info.formatTag;
  format.format.channels = info.channels;
  format.format.samplesPerSecond = info.sampleRate;
  // The description counts bits: 1411200 bits per second become 176400 bytes per second.
  format.format.averageBytesPerSecond = info.bitRate / 8;
  format.format.blockAlign = info.blockAlign;
  format.format.bitsPerSample = info.bitsPerSample;
  format.format.extraBytes = 0;
  // Valid bits, channel mask and sub-format belong to the extensible tag alone; with any other tag
  // the extra size stays 0 and they are not part of the format.
  if (info.formatTag == plat::xaudio2::kFormatExtensible) {
    format.format.extraBytes = 24;
    format.validBitsPerSample = info.wave.validBitsPerSample;
    format.channelMask = info.wave.channelMask;
    static_assert(sizeof(format.subFormat) == sizeof(info.wave.subFormat));
    std::memcpy(&format.subFormat, info.wave.subFormat, sizeof(format.subFormat));
  }
  return format;
}

// Plays one sound effect: waits for its data, works out the region to play, takes a track on the
// effect sampler, sets it up and starts it. Apart from the wait for data every outcome is
// kCommandDone, so a sound that cannot start is dropped and not retried.
int32_t AudioImpl_XAudio2::PlaySe(AudioCommand& command) {
  if (command.block == nullptr || command.blockSize < sizeof(PlayParam)) return kCommandDone;
  const PlayParam& request = *static_cast<const PlayParam*>(command.block);
  char path[kMaxPathLength + 1] = {};
  ResolvePath(path, FileReference{request.baseDirId, request.name}, sizeof(path));
  uint32_t index = kNoCacheEntry;
  SeCacheEntry* entry = nullptr;
  const int32_t data = AcquireSeData(&index, &entry, path);
  // The command is to be tried again later; nothing has been allocated on the sampler yet.
  if (data == kSeDataPending) return kCommandWaitData;
  if (data != kSeDataReady || entry == nullptr) return kCommandDone;
  // Checked once the data is there: with a limit of 0.5 s, a first attempt at 10.0 and this one at
  // 10.6, the sound comes too late and is dropped. A limit of 0 or less waits as long as it takes.
  if (request.loadTimeout > 0.0f && command.lastAttemptTime - command.firstAttemptTime >= request.loadTimeout) {
    return kCommandDone;
  }
  const plat::xaudio2::WaveFormatExtensible format = MakeSourceFormat(entry->info);
  const SePlayRegion region = ComputeSePlayRegion(entry->info, request.startPosition, request.loopMode,
                                                  entry->name.name);
  plat::xaudio2::Buffer buffer;
  // The whole sound goes in as a single buffer, so it is also the last one of its stream.
  buffer.flags = plat::xaudio2::kEndOfStream;
  buffer.audioData = static_cast<const uint8_t*>(entry->data);
  // Limited in 64 bits before the cast; a larger size would otherwise wrap to a small number.
  buffer.audioBytes = static_cast<uint32_t>(std::min<uint64_t>(entry->dataSize, plat::xaudio2::kMaxBufferBytes));
  buffer.playBegin = region.playBegin;
  buffer.playLength = region.playLength;
  buffer.loopBegin = region.loopBegin;
  buffer.loopLength = region.loopLength;
  buffer.loopCount = region.loopCount;
  NameRecord name;
  MakeSoundName(name.name, request.name);
  name.hash = SoundNameHash(name.name);
  // Defaults are looked up by id and by the bare sound name with its hash, not by the path in the
  // request.
  const SoundDefaults* defaults = soundParams_.Find(request.soundParamId, name);

  // Held to the end, so no other holder of the lock sees the track between its allocation and its
  // start.
  BackEndVoiceLock lock(voiceLock_);
  auto* sampler = static_cast<AudioSamplerVoiceXAudio2*>(seSampler_);
  if (sampler == nullptr) return kCommandDone;
  const uint32_t track = AllocateSeTrack(sampler, name, request.soundParamId, request.spatial, defaults);
  if (track == kNoTrack) return kCommandDone;
  AudioVoice* output = ResolveVoiceHandle(request.outputVoice);
  // The flags gathered from the output voice apply to this track too: kVoiceFlagNo3d there keeps
  // the 3D parameters off below, even if the request asks for them.
  const uint32_t routeFlags = output != nullptr ? output->CollectFlags() : 0;
  if (!sampler->SetupTrack(track, request.name, command.key, request.soundParamId, request.priority, request.tags,
                           request.tagCount, routeFlags, &format.format, &buffer)) {
    return kCommandDone;
  }
  sampler->Connect(static_cast<int32_t>(track), DecibelsToGain(request.volume), output, request.outputPort);
  sampler->ApplyTrackSends(track);
  sampler->trackStates[track].meterKind = request.meterMode;
  sampler->CreateTrackMeter(track);
  sampler->SetTrackPitch(track, request.pitch, 0.0f, 0);
  sampler->SetOutputPan(track, request.pan, 0.0f, 0);
  if (request.envelope.enabled != 0) sampler->SetTrackEnvelope(track, request.envelope);
  if (request.spatial.enabled != 0 && (routeFlags & kVoiceFlagNo3d) == 0) {
    sampler->SetTrack3DParams(track, request.spatial);
  }
  // Started last, with volume, pitch, pan, envelope and 3D already set, so the first samples are
  // heard with them. When the start fails the track is stopped again.
  if (!sampler->StartTrack(track, false)) {
    sampler->StopTrackImmediate(track);
    return kCommandDone;
  }
  // The entry may have moved while the lock was not held: it is found again by its index.
  if (SeCacheEntry* started = seCache_->GetEntry(index)) {
    started->playing = 1;
    // Marks endless loops only; a sound with a limited loop count is recorded as playing alone.
    if (region.loopCount == kSeLoopEndless) started->looping = 1;
  }
  return kCommandDone;
}

}  // namespace vrx::audio
