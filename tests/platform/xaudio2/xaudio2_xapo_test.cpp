/*
 * Tests the effect base class and the way voices run effect chains, with two small effects written
 * here: one scales samples by a gain and checks its parameter block, the other turns silence into
 * a constant. The tests of the base call LockForProcess or BeginProcess directly; the others hang
 * effects on voices, step passes and read the captured output together with what the effects
 * recorded. Parameters set on a voice reach the effect as a whole block in BeginProcess on a later
 * pass. Effects are reference counted, and both the creator and the chain hold a reference.
 */
#include "platform/xaudio2/xaudio2_xapo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/plat_thread.h"
#include "platform/xaudio2/xaudio2_effects.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_module.h"
#include "tests/platform/xaudio2/xaudio2_test_fixture.h"

namespace xaudio2_xapo_test {

namespace {

using namespace plat::xaudio2;
using test::MixerTest;

// A gain and a serial number written into every word: a block read half-written shows words
// that differ.
struct GainBlock {
  // The defaults leave samples unchanged, and serial 0 marks the starting block, since the tests
  // number their writes from 1. The block is 4 + 7 x 4 = 32 bytes.
  float gain = 1.0f;
  uint32_t serial[7] = {};
};

// The matching flags tie the output format to the input, which is why a lock with differing
// channel counts fails. The in-place flag lets the host pass one buffer as both input and output;
// GainEffect depends on that, as it scales the output buffer without copying the input.
XapoRegistration GainRegistration() {
  XapoRegistration registration;
  registration.flags = kXapoChannelsMustMatch | kXapoFrameRateMustMatch | kXapoBitsPerSampleMustMatch |
                       kXapoBufferCountMustMatch | kXapoInPlaceSupported;
  return registration;
}

// Starting block for the effects below. It has static storage, so the pointer given to the base
// class stays good for as long as the tests run.
const GainBlock kUnity{};

// Scales its buffer in place by the gain of the block it is handed.
class GainEffect final : public XapoParametersBase {
 public:
  GainEffect() : XapoParametersBase(GainRegistration(), sizeof(GainBlock), &kUnity) {}

  // Works on the block between BeginProcess and EndProcess, which bracket its use, and notes what
  // it saw for the test to read. The early return comes before any counting, so passes_ counts
  // only calls that were really processed.
  void Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount, ProcessBuffer* outputs,
               bool) override {
    if (inputCount != 1 || outputCount != 1 || !IsLocked()) return;
    inPlace_.store(inputs[0].buffer == outputs[0].buffer);
    const auto* block = static_cast<const GainBlock*>(BeginProcess());
    // Block() writes one serial into all seven words, so a word that differs from the first means
    // that parts of two writes were mixed.
    for (uint32_t word : block->serial) {
      if (word != block->serial[0]) torn_.fetch_add(1);
    }
    lastSerial_.store(block->serial[0]);
    if (ParametersChanged()) changes_.fetch_add(1);
    auto* samples = static_cast<float*>(outputs[0].buffer);
    // Samples are interleaved, so the count is frames times channels: 480 x 2 = 960 for a stereo
    // pass.
    const size_t count = static_cast<size_t>(outputs[0].validFrameCount) * GetLockedChannels();
    for (size_t i = 0; i < count; ++i) samples[i] *= block->gain;
    EndProcess();
    passes_.fetch_add(1);
  }

  // Atomic, so that a test can read them whichever thread the passes run on.
  std::atomic<bool> inPlace_{false};
  std::atomic<uint64_t> torn_{0};
  std::atomic<uint64_t> passes_{0};
  std::atomic<uint64_t> changes_{0};
  std::atomic<uint32_t> lastSerial_{0};
};

// A stereo float voice at 48 kHz that sends only to `destination`; null when refused.
SourceVoice* StereoSourceInto(Engine* engine, Voice* destination) {
  const SendDescriptor send{0, destination};
  const VoiceSends sends{1, &send};
  const WaveFormat format = MixerTest::Float32(2, 48000);
  SourceVoice* voice = nullptr;
  return engine->CreateSourceVoice(&voice, &format, 0, 4.0f, nullptr, &sends, nullptr) == kOk ? voice : nullptr;
}

// Fills each serial word alike; the check for torn blocks in GainEffect relies on it.
GainBlock Block(float gain, uint32_t serial) {
  GainBlock block;
  block.gain = gain;
  for (uint32_t& word : block.serial) word = serial;
  return block;
}

TEST(XapoHost, LockForProcessTakesFloatInTheHostsRanges) {
  struct Case {
    const char* name;
    uint16_t tag;
    uint16_t bits;
    uint16_t channels;
    uint32_t rate;
    uint16_t outChannels;
    Result expected;
  };
  // The limits are inclusive: 1 to 64 channels and 1000 to 200000 Hz pass, while 0, 65, 999 and
  // 200001 fail. The last row is good on each side and fails only because the two sides differ.
  const Case cases[] = {
      {"stereo float", kFormatFloat, 32, 2, 48000, 2, kOk},
      {"64 channels at the limits", kFormatFloat, 32, 64, 200000, 64, kOk},
      {"lowest rate", kFormatFloat, 32, 1, 1000, 1, kOk},
      {"16-bit", kFormatPcm, 16, 2, 48000, 2, kErrorFormatUnsupported},
      {"no channels", kFormatFloat, 32, 0, 48000, 0, kErrorFormatUnsupported},
      {"65 channels", kFormatFloat, 32, 65, 48000, 65, kErrorFormatUnsupported},
      {"999 Hz", kFormatFloat, 32, 2, 999, 2, kErrorFormatUnsupported},
      {"200001 Hz", kFormatFloat, 32, 2, 200001, 2, kErrorFormatUnsupported},
      {"channels differ", kFormatFloat, 32, 2, 48000, 1, kErrorFormatUnsupported},
  };
  for (const Case& c : cases) {
    auto* effect = new GainEffect();
    WaveFormat in;
    in.formatTag = c.tag;
    in.bitsPerSample = c.bits;
    in.channels = c.channels;
    in.samplesPerSecond = c.rate;
    WaveFormat out = in;
    out.channels = c.outChannels;
    const LockParameters input{&in, 480};
    const LockParameters output{&out, 480};
    EXPECT_EQ(effect->LockForProcess(1, &input, 1, &output), c.expected) << c.name;
    EXPECT_EQ(effect->IsLocked(), c.expected == kOk) << c.name;
    if (c.expected == kOk) {
      EXPECT_EQ(effect->GetLockedChannels(), c.channels) << c.name;
      // A second lock is refused while the first holds, although its parameters are the ones just
      // accepted.
      EXPECT_EQ(effect->LockForProcess(1, &input, 1, &output), kErrorInvalidCall) << c.name;
      // Unlocks so that the check with two inputs below meets an unlocked effect in each row, and
      // its kErrorInvalidArg comes from the count and not from a lock still held.
      effect->UnlockForProcess();
    }
    // Two inputs for an effect registered for one.
    const LockParameters two[] = {input, input};
    EXPECT_EQ(effect->LockForProcess(2, two, 2, two), kErrorInvalidArg) << c.name;
    effect->Release();
  }
}

TEST(XapoHost, ParameterBlocksHandTheLastSetToTheProcessor) {
  // The using declarations make the processor's side of the base class public, so the test can
  // play both roles, writer and processor, without a voice or an engine.
  struct Probe final : XapoParametersBase {
    Probe() : XapoParametersBase(GainRegistration(), sizeof(GainBlock), &kUnity) {}
    void Process(uint32_t, const ProcessBuffer*, uint32_t, ProcessBuffer*, bool) override {}
    using XapoParametersBase::BeginProcess;
    using XapoParametersBase::EndProcess;
    using XapoParametersBase::ParametersChanged;
  };
  auto* probe = new Probe();
  // Before any write the processor gets the starting block, and that does not count as a change.
  EXPECT_EQ(static_cast<const GainBlock*>(probe->BeginProcess())->gain, 1.0f);
  EXPECT_FALSE(probe->ParametersChanged());
  probe->EndProcess();

  // Three writes between two passes: the processor sees the last.
  for (uint32_t serial = 1; serial <= 3; ++serial) {
    const GainBlock block = Block(static_cast<float>(serial), serial);
    probe->SetParameters(&block, sizeof(block));
  }
  // Writes do not queue up: serials 1 and 2 are overwritten before a pass begins. Reading the last
  // word shows that the block arrived to its end.
  const auto* seen = static_cast<const GainBlock*>(probe->BeginProcess());
  EXPECT_TRUE(probe->ParametersChanged());
  EXPECT_EQ(seen->serial[6], 3u);
  probe->EndProcess();
  // With no write in between, the next pass gets the same block again, but the changed mark is
  // gone.
  EXPECT_EQ(static_cast<const GainBlock*>(probe->BeginProcess())->serial[0], 3u);
  EXPECT_FALSE(probe->ParametersChanged());
  probe->EndProcess();

  // A block of another size is not taken; GetParameters reads the last one set.
  const GainBlock wrong = Block(9.0f, 9);
  // 32 - 4 = 28 bytes. The call reports nothing, so the refusal shows only in the read below,
  // which still finds serial 3.
  probe->SetParameters(&wrong, sizeof(wrong) - 4);
  GainBlock read;
  probe->GetParameters(&read, sizeof(read));
  EXPECT_EQ(read.serial[0], 3u);

  void* view = nullptr;
  ASSERT_EQ(probe->QueryInterface(XapoInterface::Parameters, &view), kOk);
  EXPECT_EQ(static_cast<XapoParameters*>(view), static_cast<XapoParameters*>(probe));
  // Gives back the reference that QueryInterface added; without this the final Release would not
  // return 0.
  static_cast<XapoParameters*>(view)->Release();
  // An unknown interface also sets the pointer to null, so the view from the query before does not
  // linger.
  EXPECT_EQ(probe->QueryInterface(static_cast<XapoInterface>(7), &view), kErrorNoInterface);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(probe->Release(), 0u);
}

TEST_F(MixerTest, HostRunsEachEffectInPlaceOncePerPass) {
  auto* gain = new GainEffect();
  SourceVoice* voice = FloatSource(2);
  ASSERT_EQ(SetOneEffect(voice, gain, 2), kOk);
  // One voice's chain at a time: the effect is locked.
  SourceVoice* other = FloatSource(2);
  // The effect is already locked by the first voice. Asking for 1 channel on a stereo voice is
  // refused as a bad argument instead, even though the effect is locked then too.
  EXPECT_EQ(SetOneEffect(other, gain, 2), kErrorInvalidCall);
  EXPECT_EQ(SetOneEffect(other, gain, 1), kErrorInvalidArg);

  const std::vector<float> samples(4800 * 2, 0.5f);
  Submit(voice, Whole(samples.data(), samples.size() * 4));
  voice->Start();
  // A gain of 0.5 on samples of 0.5 gives the 0.25 expected below.
  const GainBlock quarter = Block(0.5f, 1);
  ASSERT_EQ(voice->SetEffectParameters(0, &quarter, sizeof(quarter)), kOk);
  engine_->StepPasses(3);
  EXPECT_EQ(gain->passes_.load(), 3u);
  EXPECT_TRUE(gain->inPlace_.load());
  // Three passes but one write: only the first pass sees the block as changed.
  EXPECT_EQ(gain->changes_.load(), 1u);
  EXPECT_FLOAT_EQ(Environment::Get().GetOutput().back(), 0.25f);

  // Disabled, the effect still runs and is told so; a deferred enable waits for its commit.
  ASSERT_EQ(voice->DisableEffect(0), kOk);
  // The last argument names a set of deferred operations. This enable and the parameters below
  // share set 1, so neither takes effect until CommitChanges(1).
  ASSERT_EQ(voice->EnableEffect(0, 1), kOk);
  engine_->StepPasses(1);
  EXPECT_EQ(gain->passes_.load(), 4u);
  const GainBlock deferred = Block(2.0f, 2);
  ASSERT_EQ(voice->SetEffectParameters(0, &deferred, sizeof(deferred), 1), kOk);
  engine_->StepPasses(1);
  // The pass ran before the commit and so still used serial 1.
  EXPECT_EQ(gain->lastSerial_.load(), 1u);
  engine_->CommitChanges(1);
  engine_->StepPasses(1);
  EXPECT_EQ(gain->lastSerial_.load(), 2u);
  EXPECT_EQ(voice->SetEffectParameters(3, &deferred, sizeof(deferred)), kErrorInvalidArg);

  // Removing the chain unlocks and lets go of the effect: the creator's reference is the last.
  ASSERT_EQ(voice->SetEffectChain(nullptr), kOk);
  // Reading the effect after the chain is gone is possible because the creator's reference is
  // still held.
  EXPECT_FALSE(gain->IsLocked());
  EXPECT_EQ(gain->Release(), 0u);
}

TEST_F(MixerTest, ReverbAndEchoByOrdinalKeepTheirBlocksAndPassAudioThrough) {
  const ModuleHandle module = LoadModule(kLibraryName, kLoadFromSystemFolder);
  const auto createReverb = EntryAs<CreateReverbProc>(FindEntryByOrdinal(module, kOrdinalCreateReverb));
  const auto createEffect = EntryAs<CreateEffectProc>(FindEntryByOrdinal(module, kOrdinalCreateEffect));
  ASSERT_NE(createReverb, nullptr);
  ASSERT_NE(createEffect, nullptr);
  Xapo* reverb = nullptr;
  ASSERT_EQ(createReverb(&reverb), kOk);
  Xapo* echo = nullptr;
  const EchoInitData init{2000.0f};
  ASSERT_EQ(createEffect(kEchoClassId, &echo, &init, sizeof(init)), kOk);
  EXPECT_EQ(static_cast<Echo*>(echo)->GetMaxDelay(), 2000.0f);
  Xapo* refused = nullptr;
  const EchoInitData tooLong{2500.0f};
  EXPECT_EQ(createEffect(kEchoClassId, &refused, &tooLong, sizeof(tooLong)), kErrorInvalidArg);
  EXPECT_EQ(createEffect(Guid{}, &refused, nullptr, 0), kErrorXapoCreationFailed);

  SubmixVoice* submix = nullptr;
  // Both effects start disabled, and only the reverb is enabled below, so the two enabled flags
  // checked later have to differ.
  const EffectDescriptor effects[] = {{reverb, false, 2}, {echo, false, 2}};
  const EffectChain chain{2, effects};
  ASSERT_EQ(engine_->CreateSubmixVoice(&submix, 2, 48000, 0, 0, nullptr, &chain), kOk);
  SourceVoice* voice = StereoSourceInto(engine_, submix);
  ASSERT_NE(voice, nullptr);

  ReverbParameters parameters;
  parameters.reflectionsDelay = 299;
  parameters.reverbDelay = 84;
  ASSERT_EQ(submix->SetEffectParameters(0, &parameters, sizeof(parameters)), kOk);
  ASSERT_EQ(submix->EnableEffect(0), kOk);
  const EchoParameters echoParameters{1.0f, 0.9f, 1.0f};
  ASSERT_EQ(submix->SetEffectParameters(1, &echoParameters, sizeof(echoParameters)), kOk);
  // 480 frames fill the first pass only. The second has no signal left, yet both effects are
  // expected to have run twice.
  const std::vector<float> samples(480 * 2, 0.3f);
  Submit(voice, Whole(samples.data(), samples.size() * 4));
  voice->Start();
  engine_->StepPasses(2);

  auto* reverbEffect = static_cast<Reverb*>(reverb);
  auto* echoEffect = static_cast<Echo*>(echo);
  EXPECT_TRUE(reverbEffect->WasEnabledForTests());
  EXPECT_FALSE(echoEffect->WasEnabledForTests());
  EXPECT_EQ(reverbEffect->GetProcessCountForTests(), 2u);
  EXPECT_EQ(echoEffect->GetProcessCountForTests(), 2u);
  ReverbParameters read;
  ASSERT_EQ(submix->GetEffectParameters(0, &read, sizeof(read)), kOk);
  EXPECT_EQ(read.reflectionsDelay, 299u);
  EXPECT_EQ(read.reverbDelay, 84u);
  EchoParameters readEcho;
  ASSERT_EQ(submix->GetEffectParameters(1, &readEcho, sizeof(readEcho)), kOk);
  EXPECT_EQ(readEcho.feedback, 0.9f);
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), 1920u);
  // The enabled reverb leaves the signal as it was: 0.3 goes in and 0.3 comes out.
  EXPECT_FLOAT_EQ(output[0], 0.3f);
  // Drops the creator's references; the submix's chain still has its own.
  reverb->Release();
  echo->Release();
}

// Sounds on silence: every sample of a buffer handed over as silent becomes `level`; a buffer
// with signal passes as it is.
class TailEffect final : public XapoParametersBase {
 public:
  explicit TailEffect(float level) : XapoParametersBase(GainRegistration(), sizeof(GainBlock), &kUnity), level_(level) {}

  void Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount, ProcessBuffer* outputs,
               bool) override {
    // A buffer that is not marked silent is left alone, samples and flag both.
    if (inputCount != 1 || outputCount != 1 || !IsLocked() || inputs[0].flags != BufferFlags::Silent) return;
    auto* samples = static_cast<float*>(outputs[0].buffer);
    const size_t count = static_cast<size_t>(outputs[0].validFrameCount) * GetLockedChannels();
    for (size_t i = 0; i < count; ++i) samples[i] = level_;
    // The flag has to change along with the samples: the meter behind this effect would otherwise
    // be handed a buffer still marked silent and read 0 in place of the level.
    outputs[0].flags = BufferFlags::Valid;
  }

 private:
  const float level_;
};

// Reads the left channel's peak from the meter at the given place in the voice's chain. The arrays
// hold two channels, which fits the stereo voices used here.
float MeterPeak(Voice* voice, uint32_t index) {
  float peaks[2] = {};
  float rms[2] = {};
  VolumeMeterLevels levels{peaks, rms, 2};
  EXPECT_EQ(voice->GetEffectParameters(index, &levels, sizeof(levels)), kOk);
  return peaks[0];
}

// A silent buffer is not read back after an effect that keeps silence, but an effect that sounds
// on silence later in the chain is heard and measured, and a voice that becomes audible again is
// heard from its first sample through a chain that kept its silence.
TEST_F(MixerTest, SilenceSkipsOnlyEffectsThatKeepIt) {
  const ModuleHandle module = LoadModule(kLibraryName, kLoadFromSystemFolder);
  const auto createMeter = EntryAs<CreateVolumeMeterProc>(FindEntryByOrdinal(module, kOrdinalCreateVolumeMeter));
  ASSERT_NE(createMeter, nullptr);
  Xapo* meters[4] = {};
  for (Xapo*& meter : meters) ASSERT_EQ(createMeter(&meter), kOk);
  auto* tail = new TailEffect(0.125f);
  EXPECT_TRUE(meters[0]->KeepsSilence());
  EXPECT_FALSE(tail->KeepsSilence());

  // Meter, tail, meter on one submix with nothing sent to it.
  SubmixVoice* tailed = nullptr;
  // One meter stands on each side of the tail, so index 0 measures what enters it and index 2 what
  // leaves it.
  const EffectDescriptor tailChain[] = {{meters[0], true, 2}, {tail, true, 2}, {meters[1], true, 2}};
  const EffectChain chain{3, tailChain};
  ASSERT_EQ(engine_->CreateSubmixVoice(&tailed, 2, 48000, 0, 0, nullptr, &chain), kOk);
  // Two meters on another, fed by a voice that starts late.
  SubmixVoice* metered = nullptr;
  const EffectDescriptor meterChain[] = {{meters[2], true, 2}, {meters[3], true, 2}};
  const EffectChain twoMeters{2, meterChain};
  ASSERT_EQ(engine_->CreateSubmixVoice(&metered, 2, 48000, 0, 0, nullptr, &twoMeters), kOk);
  SourceVoice* voice = StereoSourceInto(engine_, metered);
  ASSERT_NE(voice, nullptr);
  std::vector<float> ramp(480 * 2);
  // Steps of 1/2048 are exact in a float, and so is their sum with 0.125, which allows plain
  // equality below. Starting from i + 1 keeps the first sample nonzero, so a lost first sample
  // would show.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1) / 2048.0f;
  ASSERT_EQ(Submit(voice, Whole(ramp.data(), ramp.size() * 4)), kOk);

  // The voice has a buffer queued but is not started, so the second submix stays silent and the
  // tail alone makes up the output.
  engine_->StepPasses(2);
  std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), 1920u);
  for (float sample : output) ASSERT_EQ(sample, 0.125f);
  EXPECT_EQ(MeterPeak(tailed, 0), 0.0f);
  EXPECT_EQ(MeterPeak(tailed, 2), 0.125f);
  EXPECT_EQ(MeterPeak(metered, 1), 0.0f);

  ASSERT_EQ(voice->Start(), kOk);
  engine_->StepPasses(1);
  output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), 2880u);
  // Two passes of 960 samples came before, so the third begins at index 1920. The mastering voice
  // adds the tail's constant to the ramp.
  for (size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(output[1920 + i], 0.125f + ramp[i]) << i;
  // The meters read the left channel: its last sample is the ramp's last but one.
  EXPECT_EQ(MeterPeak(metered, 0), ramp[ramp.size() - 2]);
  EXPECT_EQ(MeterPeak(metered, 1), ramp[ramp.size() - 2]);

  // Silent again: the meters read silence and only the tail is heard.
  engine_->StepPasses(1);
  output = Environment::Get().GetOutput();
  for (size_t i = 2880; i < output.size(); ++i) ASSERT_EQ(output[i], 0.125f) << i;
  EXPECT_EQ(MeterPeak(metered, 1), 0.0f);
  for (Xapo* meter : meters) meter->Release();
  tail->Release();
}

// Parameters written from another thread while passes run: every pass sees a whole block, and
// the last one written is in force at the next pass. Run under the thread sanitizer too.
TEST_F(MixerTest, ParametersWrittenWhilePassesRunAreNeverTorn) {
  auto* gain = new GainEffect();
  SourceVoice* voice = FloatSource(1);
  ASSERT_EQ(SetOneEffect(voice, gain, 1), kOk);
  // The chain keeps the effect alive from here on, so the counters can still be read through this
  // pointer while the voice holds the chain.
  gain->Release();
  std::vector<float> samples(480, 1.0f);
  Buffer endless = Whole(samples.data(), samples.size() * 4);
  // Looping without end keeps the voice supplied for however many passes the writer's run takes.
  endless.loopCount = kLoopInfinite;
  Submit(voice, endless);
  voice->Start();
  // The number of passes is not known ahead, and recording would pile up the output of each one.
  Environment::Get().SetRecording(false);

  constexpr uint32_t kWrites = 4000;
  std::atomic<bool> done{false};
  plat::Thread writer;
  ASSERT_TRUE(writer.Start([&] {
    for (uint32_t serial = 1; serial <= kWrites; ++serial) {
      // The gain cycles through 0.25, 0.5, 0.75 and 0 while the serial tells the writes apart.
      const GainBlock block = Block(static_cast<float>(serial % 4) * 0.25f, serial);
      voice->SetEffectParameters(0, &block, sizeof(block));
    }
    done.store(true);
  }));
  uint32_t passes = 0;
  // Goes on until the writer is done and at least 50 passes have run, so a writer that finishes
  // early does not cut the test down to a few passes.
  while (!done.load() || passes < 50) {
    engine_->StepPasses(1);
    ++passes;
  }
  // The writer's lambda refers to locals of this test, so it has to be joined before they go;
  // after that no more writes can arrive.
  ASSERT_TRUE(writer.Join());
  EXPECT_EQ(gain->torn_.load(), 0u);

  Environment::Get().SetRecording(true);
  // The last write is complete before this pass begins, so the pass has to see serial 4000.
  // Recording is on again by now, which gives the final check an output to read.
  engine_->StepPasses(1);
  EXPECT_EQ(gain->lastSerial_.load(), kWrites);
  EXPECT_FLOAT_EQ(Environment::Get().GetOutput().back(), 0.0f);  // 4000 % 4 = 0: gain 0
}

}  // namespace

}  // namespace xaudio2_xapo_test
