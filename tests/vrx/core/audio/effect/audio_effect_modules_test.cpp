#include "core/audio/effect/audio_effect_modules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/voice/audio_voice.h"
#include "core/audio/effect/audio_voice_efx_delay.h"
#include "core/audio/effect/audio_voice_efx_reverb.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "support/output_capture.h"

namespace audio_effect_modules_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

// The mixer stand-in with manual passes and recording, its mastering voice, and a context as the
// back end would fill it.
class AudioModules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is shared between tests, so it is reset on entry as well as on exit. Reset
    // comes first so that it cannot undo the two modes set after it.
    xa::Environment::Get().Reset();
    xa::Environment::Get().SetManualPasses(true);
    xa::Environment::Get().SetRecording(true);
    const xa::ModuleHandle module = xa::LoadModule(xa::kLibraryName, xa::kLoadFromSystemFolder);
    const auto create = xa::EntryAs<xa::CreateWithVersionInfoProc>(xa::FindEntry(module, xa::kEntryCreateWithVersionInfo));
    ASSERT_EQ(create(&engine_, 0, xa::kDefaultProcessor, xa::kSystemVersionWin10), xa::kOk);
    ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000, 0, nullptr, nullptr, xa::kCategoryGameEffects), xa::kOk);
    context_.device = engine_;
    context_.masteringVoice = master_;
    context_.sampleRate = 48000;
    context_.channelCount = 2;
  }
  void TearDown() override {
    // SetUp stops at its first failed assertion, which can leave engine_ null while TearDown still
    // runs.
    if (engine_ != nullptr) engine_->Release();
    xa::Environment::Get().Reset();
  }
  // A submix with `effect` as its one effect (disabled at first), feeding the mastering voice.
  xa::SubmixVoice* Submix(xa::Xapo* effect, uint32_t flags = 0) {
    xa::SubmixVoice* voice = nullptr;
    // The effect starts disabled so that an EnableEffect record can only come from the module
    // under test. The 2 matches the submix's two channels.
    const xa::EffectDescriptor descriptor{effect, false, 2};
    const xa::EffectChain chain{1, &descriptor};
    // A null effect passes no chain at all rather than a chain with an empty entry; the filter
    // test uses this for a plain voice.
    EXPECT_EQ(engine_->CreateSubmixVoice(&voice, 2, 48000, flags, 0, nullptr, effect != nullptr ? &chain : nullptr),
              xa::kOk);
    return voice;
  }
  // Returns the matching records in the order they were made, so size() counts calls since the
  // last clear and back() is the newest one.
  static std::vector<xa::CallRecord> Calls(const char* name) {
    std::vector<xa::CallRecord> found;
    for (const xa::CallRecord& call : xa::Environment::Get().GetCalls()) {
      if (std::string(call.call) == name) found.push_back(call);
    }
    return found;
  }
  static NameRecord Name(const char* text) {
    NameRecord name;
    SetNameRecord(&name, text);
    return name;
  }

  xa::Engine* engine_ = nullptr;
  xa::MasteringVoice* master_ = nullptr;
  VoiceContext context_;
};

TEST_F(AudioModules, CompressorRequestsAreClampedAndConvertedForTheEffect) {
  AudioCompressorModuleXAudio2 module(&context_, Name("bus"));
  ASSERT_TRUE(module.Create());
  xa::SubmixVoice* voice = Submix(module.GetEffect());
  const EffectSlot slot{voice, 0, nullptr, 0};
  CompressorParam request;
  // Every number here lies outside the range the effect accepts. The expectations below give the
  // limits: -120 dB goes out as 1e-5, which is -100 dB; ratio 0.5 as 1; attack 20 as 10; release
  // -1 as 0; and make-up 40 dB as 10^(30/20), which is 30 dB.
  request.threshold = -120.0f;
  request.ratio = 0.5f;
  request.attackTime = 20.0f;
  request.releaseTime = -1.0f;
  request.makeUpGain = 40.0f;
  request.detectionMode = 1;
  module.SetParam(request, 2.0f, 0);  // the first request jumps
  // The module keeps the request unclamped; limiting happens on the way to the effect, so later
  // fades start from -120 and not from -100.
  EXPECT_EQ(module.threshold.current, -120.0f);
  module.Update(slot, false);
  EXPECT_EQ(module.changed, 0);
  XapoCompressorParams sent;
  // Reads the block back from the effect itself, which shows the converted values arrived and not
  // just that a call was made.
  static_cast<XapoCompressor*>(module.GetEffect())->GetParameters(&sent, sizeof(sent));
  EXPECT_EQ(sent.enabled, 1);
  EXPECT_EQ(sent.rms, 1);
  EXPECT_NEAR(sent.threshold, 1e-5f, 1e-10f);
  EXPECT_EQ(sent.ratio, 1.0f);
  EXPECT_EQ(sent.attackTime, 10.0f);
  EXPECT_EQ(sent.releaseTime, 0.0f);
  EXPECT_NEAR(sent.makeUpGain, std::pow(10.0f, 1.5f), 1e-3f);
  EXPECT_EQ(Calls("EnableEffect").size(), 1u);

  request.threshold = -20.0f;
  module.SetParam(request, 2.0f, -1);  // an enabled module fades from where it is
  EXPECT_EQ(module.threshold.current, -120.0f);
  EXPECT_EQ(module.threshold.target, -20.0f);
  EXPECT_EQ(module.threshold.duration, 2.0f);

  // Bypassed, the effect is switched off; the next request jumps again.
  module.enabled = 0;
  // Writing enabled directly goes around SetParam, and the last Update left changed at 0, so the
  // flag is raised by hand for the next Update to act on.
  module.changed = 1;
  module.Update(slot, false);
  EXPECT_EQ(Calls("DisableEffect").size(), 1u);
  module.SetParam(request, 2.0f, 0);
  // The 2.0 fade time is ignored because the module was disabled: there is no audible value to
  // fade from, so the threshold lands on -20 at once.
  EXPECT_EQ(module.threshold.current, -20.0f);
  EXPECT_EQ(module.enabled, 1);

  // A side chain asked for without its voice: warned, and sent all the same.
  request.sideChain = 1;
  module.SetParam(request, 0.0f, 0);
  // The capture has to exist before Update runs, since the warning is written during that call.
  test::OutputCapture capture;
  module.Update(slot, false);
  EXPECT_NE(capture.Debugger().find("ボイス(bus) のサイドチェインが有効化されていません。"), std::string::npos)
      << capture.Debugger();
  // Update ran three times in this test: enabled, bypassed and with the missing side chain. The
  // total of three shows that the warning did not hold back the last block.
  EXPECT_EQ(Calls("SetEffectParameters").size(), 3u);
  voice->DestroyVoice();
}

TEST_F(AudioModules, TheVoiceReachesItsCompressorAndSideChain) {
  class CompressedVoice : public AudioVoice {
   public:
    // The base class is constructed first, so name is already filled in when the module is built
    // from it.
    CompressedVoice(VoiceContext* context) : AudioVoice(context, 1, "comp"), module(context, name) {}
    // This override is the link between the voice's compressor calls and the module. The plain
    // voice below lacks it, so its parameter query fails and it does not count as bypassed.
    AudioCompressorModule* GetCompressor() override { return &module; }
    AudioCompressorModuleXAudio2 module;
  };
  CompressedVoice voice(&context_);
  AudioVoice plain(&context_, 1, "plain");
  CompressorParam out;
  EXPECT_FALSE(plain.GetCompressorParam(&out));
  EXPECT_FALSE(plain.IsCompressorBypassed());
  EXPECT_TRUE(voice.IsCompressorBypassed());  // disabled until the first request
  CompressorParam request;
  request.threshold = -10.0f;
  request.ratio = 4.0f;
  voice.SetCompressorParam(request, 0.0f, 0);
  request.threshold = -20.0f;
  voice.SetCompressorParam(request, 1.0f, 0);
  // Cleared by hand so that the 1 checked below can only come from UpdateCompressor moving the
  // fade.
  voice.module.changed = 0;
  voice.UpdateCompressor(0.5f);
  EXPECT_EQ(voice.module.changed, 1);
  ASSERT_TRUE(voice.GetCompressorParam(&out));
  // Half of the one-second fade has passed: -10 + 0.5 * (-20 + 10) = -15. The getter reports the
  // value in mid-fade, not the target.
  EXPECT_FLOAT_EQ(out.threshold, -15.0f);
  EXPECT_EQ(out.ratio, 4.0f);
  voice.BypassCompressor();
  EXPECT_TRUE(voice.IsCompressorBypassed());
  CompressorMeter meter;
  EXPECT_FALSE(voice.GetCompressorLevel(&meter));  // no effect created
  ASSERT_TRUE(voice.module.Create());
  EXPECT_TRUE(voice.GetCompressorLevel(&meter));
  // No audio has been processed yet, so the meter shows a gain of 1, meaning no reduction.
  EXPECT_EQ(meter.gain, 1.0f);

  // Without the capability the side chain is not made; with it the module's voice exists.
  EXPECT_TRUE(plain.EnableSideChain(1, 0));
  // The call reported success although nothing was made: a missing capability is not an error, so
  // callers must check GetSideChainVoice for null.
  EXPECT_EQ(plain.GetSideChainVoice(), nullptr);
  plain.sideChainCapable = true;
  ASSERT_TRUE(plain.EnableSideChain(1, 0));
  ASSERT_NE(plain.GetSideChainVoice(), nullptr);
  plain.DisableSideChain();
  EXPECT_EQ(plain.GetSideChainVoice(), nullptr);

  // The side chain was disabled above, so the next enable has to build everything again and runs
  // into the injected fault.
  xa::Environment::Get().SetFailure(xa::Fault::CreateVolumeMeter, xa::kErrorFail);
  test::OutputCapture capture;
  EXPECT_FALSE(plain.EnableSideChain(1, 0));
  EXPECT_NE(capture.Debugger().find("サイドチェインモジュール(plain) ボリュームメーターの作成に失敗しました"),
            std::string::npos);
}

TEST_F(AudioModules, FilterFadesFromNeutralAndIsLimitedAtTheDeviceRate) {
  AudioFilterModuleXAudio2 filter(&context_);
  filter.SetParam(FilterParam{kFilterLowPass, 1000.0f, 2.0f}, 1.0f, 0);
  EXPECT_EQ(filter.enabled, 1);
  // A low-pass coming from the disabled state starts its fade at 10000 Hz with Q 1, so it closes
  // gradually instead of cutting in.
  EXPECT_EQ(filter.cutoff.current, 10000.0f);
  EXPECT_EQ(filter.cutoff.target, 1000.0f);
  EXPECT_EQ(filter.q.current, 1.0f);
  filter.SetParam(FilterParam{kFilterHighPass, 500.0f, 0.7f}, 1.0f, 0);  // a new kind is taken at once
  // Despite the one-second fade time the cutoff is already 500: a low-pass cutoff is no sensible
  // starting point for a high-pass.
  EXPECT_EQ(filter.cutoff.current, 500.0f);

  // The voice needs the filter flag at creation; without it XAudio2 rejects SetFilterParameters.
  xa::SubmixVoice* voice = Submix(nullptr, xa::kVoiceUseFilter);
  // Frequency is 2 sin(pi * cutoff / rate): 4000 Hz at 48000 gives 2 sin(pi / 12). The inverse Q
  // stays between 1 and 1.5, so Q 2 gives 1, Q 0.1 gives 1.5, and Q 0.8 gives 1 / 0.8 = 1.25. A
  // negative cutoff becomes 0 and the unknown kind 9 is sent as a low-pass.
  const struct {
    bool enabled;
    uint32_t kind;
    float cutoff, q;
    float type, frequency, oneOverQ;
  } cases[] = {
      {true, kFilterLowPass, 20000.0f, 2.0f, 0, 0.9999f, 1.0f},  // 8000 Hz at most: Frequency 1.0
      {true, kFilterHighPass, 4000.0f, 0.1f, 2, 2.0f * std::sin(3.14159265f / 12.0f), 1.5f},
      {true, kFilterBandPass, 1000.0f, 0.8f, 1, 2.0f * std::sin(3.14159265f / 48.0f), 1.25f},
      {true, kFilterNotch, -5.0f, 1.0f, 3, 0.0f, 1.0f},
      {true, 9, 1000.0f, 1.0f, 0, 2.0f * std::sin(3.14159265f / 48.0f), 1.0f},
      {false, kFilterHighPass, 1000.0f, 0.1f, 0, 1.0f, 1.0f},  // disabled: open
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.cutoff);
    filter.Apply(voice, c.enabled, c.kind, c.cutoff, c.q);
    // Fetched again for each case because the records pile up; back() belongs to the Apply just
    // made.
    const std::vector<xa::CallRecord> calls = Calls("SetFilterParameters");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().result, xa::kOk);
    EXPECT_EQ(calls.back().values[0], c.type);
    EXPECT_NEAR(calls.back().values[1], c.frequency, 1e-5f);
    EXPECT_NEAR(calls.back().values[2], c.oneOverQ, 1e-6f);
  }
  voice->DestroyVoice();
}

TEST_F(AudioModules, FilterReleaseDisablesAtOnceOrFadesBackFirst) {
  AudioFilterModuleXAudio2 filter(&context_);
  filter.Release(0.5f, 0);  // not enabled: nothing
  EXPECT_EQ(filter.changed, 0);
  filter.SetParam(FilterParam{kFilterHighPass, 800.0f, 0.7f}, 0.0f, 0);
  EXPECT_EQ(filter.cutoff.current, 800.0f);
  filter.Release(0.5f, 0);
  // The filter stays enabled while it fades out, and disabling marks what is to happen at the end
  // of the fade.
  EXPECT_EQ(filter.enabled, 1);
  EXPECT_EQ(filter.disabling, 1);
  // Only the two faders are stepped, not the module, so the pending switch-off is not carried out
  // here. A high-pass fades to 0 Hz, where it lets everything through.
  filter.cutoff.Update(0.5f);
  filter.q.Update(0.5f);
  EXPECT_EQ(filter.cutoff.current, 0.0f);
  EXPECT_EQ(filter.q.current, 1.0f);
  filter.SetParam(FilterParam{kFilterHighPass, 300.0f, 0.7f}, 0.0f, 0);
  // A new request during the fade-out cancels the pending switch-off; otherwise the filter would
  // drop out under the new setting.
  EXPECT_EQ(filter.disabling, 0);
  filter.Release(0.0f, 0);
  EXPECT_EQ(filter.enabled, 0);
  EXPECT_EQ(filter.disabling, 0);
  // The limit is a sixth of the rate after its fraction is cut off: 44100 / 6 = 7350, where
  // 44100.9 / 6 would give 7350.15.
  EXPECT_EQ(filter.GetMaxFrequency(44100.9f), 7350.0f);
}

TEST_F(AudioModules, ReverbParametersConvertToTheEffectsOwn) {
  ReverbParam param(1);
  param.reflectionsDelay = 0.5f;
  param.reverbDelay = 0.1f;
  param.decayHFRatio = 0.5f;
  param.room = -1234.9f;
  param.diffusion = 79.0f;
  xa::ReverbParameters out = AudioReverbModuleXAudio2::ConvertReverb(param);
  // Delays go from seconds to milliseconds and are capped: 500 becomes 299, and 100 becomes 84 on
  // the next line.
  EXPECT_EQ(out.reflectionsDelay, 299u);
  EXPECT_EQ(out.reverbDelay, 84);
  // A ratio below 1 lowers the high band: 4 log10 0.5 = -1.2, truncated to -1, and 8 - 1 = 7. The
  // decay time stays as given.
  EXPECT_EQ(out.highEqGain, 7);
  EXPECT_EQ(out.lowEqGain, 8);
  EXPECT_EQ(out.decayTime, 1.49f);
  // Hundredths of a decibel are truncated to whole numbers before the division: -1234.9 becomes
  // -1234, then -12.34.
  EXPECT_EQ(out.roomFilterMain, -12.34f);
  // Percent is scaled to 0..15 and truncated: 79 * 15 / 100 = 11.85 gives 11.
  EXPECT_EQ(out.earlyDiffusion, 11);
  EXPECT_EQ(out.lateDiffusion, 11);
  EXPECT_EQ(out.wetDryMix, 100.0f);
  EXPECT_EQ(out.rearDelay, 20);
  EXPECT_EQ(out.highEqCutoff, 6);
  EXPECT_EQ(out.roomFilterFreq, 5000.0f);
  EXPECT_EQ(out.reflectionsGain, -26.02f);
  EXPECT_EQ(out.reverbGain, 2.0f);

  const ReverbParam generic(1);
  out = AudioReverbModuleXAudio2::ConvertReverb(generic);
  EXPECT_EQ(out.reflectionsDelay, 7u);
  EXPECT_EQ(out.reverbDelay, 11);
  param = ReverbParam(21);  // DecayHFRatio 1.5: the low end is lowered, the decay lengthened
  out = AudioReverbModuleXAudio2::ConvertReverb(param);
  EXPECT_EQ(out.lowEqGain, 8);  // -4 log10 1.5 = -0.7, truncated to 0
  EXPECT_EQ(out.highEqGain, 8);
  EXPECT_FLOAT_EQ(out.decayTime, 1.65f * 1.5f);
  param.decayHFRatio = 2.0f;
  // -4 log10 2 = -1.2 is the first step that survives truncation, so the low band falls from 8 to
  // 7.
  EXPECT_EQ(AudioReverbModuleXAudio2::ConvertReverb(param).lowEqGain, 7);
}

TEST_F(AudioModules, ADisabledReverbVoiceIsSilent) {
  AudioReverbModuleXAudio2 reverb;
  ASSERT_TRUE(reverb.Create());
  xa::SubmixVoice* voice = Submix(reverb.GetEffect());
  const xa::WaveFormat format{xa::kFormatFloat, 2, 48000, 48000 * 8, 8, 32, 0};
  xa::SourceVoice* source = nullptr;
  xa::SendDescriptor send{0, voice};
  const xa::VoiceSends sends{1, &send};
  ASSERT_EQ(engine_->CreateSourceVoice(&source, &format, 0, 2.0f, nullptr, &sends, nullptr), xa::kOk);
  // One second of stereo. XAudio2 reads submitted audio in place, so the vector must outlive the
  // source voice, which is destroyed at the end of the test.
  std::vector<float> tone(48000 * 2, 0.25f);
  xa::Buffer buffer;
  buffer.audioData = reinterpret_cast<const uint8_t*>(tone.data());
  buffer.audioBytes = static_cast<uint32_t>(tone.size() * sizeof(float));
  ASSERT_EQ(source->SubmitSourceBuffer(&buffer), xa::kOk);
  ASSERT_EQ(source->Start(), xa::kOk);
  const EffectSlot slot{voice, 0, nullptr, 0};

  const auto loudest = [] {
    float peak = 0.0f;
    for (float sample : xa::Environment::Get().GetOutput()) peak = std::max(peak, std::fabs(sample));
    return peak;
  };
  reverb.Apply(context_, slot, true, ReverbParam(3));
  engine_->StepPasses(3);
  EXPECT_GT(loudest(), 0.2f);
  // One reset for the whole run, not one for each of the three passes.
  EXPECT_EQ(static_cast<xa::RecordingEffect*>(reverb.GetEffect())->GetResetCountForTests(), 1u);

  // The loudest sample is taken over all recorded output, so the audible part has to be dropped
  // before silence can be measured.
  xa::Environment::Get().ClearRecords();
  reverb.Apply(context_, slot, false, ReverbParam(3));
  engine_->StepPasses(3);
  EXPECT_EQ(loudest(), 0.0f);
  ASSERT_EQ(Calls("SetVolume").size(), 1u);
  // Switching the effect off alone would let the dry tone pass through the submix; volume 0 is
  // what silences it.
  EXPECT_EQ(Calls("SetVolume")[0].values[0], 0.0f);
  EXPECT_EQ(Calls("DisableEffect").size(), 1u);
  // The source goes first, because XAudio2 will not destroy a voice that another voice still sends
  // to.
  source->DestroyVoice();
  voice->DestroyVoice();
}

TEST_F(AudioModules, DelayValuesAreKeptWithinTheEchosRange) {
  AudioDelayModuleXAudio2 delay;
  ASSERT_TRUE(delay.Create());
  EXPECT_EQ(static_cast<xa::Echo*>(delay.GetEffect())->GetMaxDelay(), 2000.0f);
  xa::SubmixVoice* voice = Submix(delay.GetEffect());
  // Feedback is held to 0..0.9 and the delay to 1..2000 ms, the upper end being the maximum the
  // effect was created with. The last row is in range and passes unchanged.
  const struct {
    DelayParam request;
    float feedback, delayMs;
  } cases[] = {{{1.0f, 0.0f}, 0.9f, 1.0f}, {{-0.5f, 5000.0f}, 0.0f, 2000.0f}, {{0.3f, 250.0f}, 0.3f, 250.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.feedback);
    delay.Apply(context_, EffectSlot{voice, 0, nullptr, 0}, true, c.request);
    xa::EchoParameters sent;
    static_cast<xa::Echo*>(delay.GetEffect())->GetParameters(&sent, sizeof(sent));
    EXPECT_EQ(sent.wetDryMix, 1.0f);
    EXPECT_EQ(sent.feedback, c.feedback);
    EXPECT_EQ(sent.delay, c.delayMs);
  }
  // An enabled module leaves its voice at full volume, the counterpart of the 0 a disabled reverb
  // sets.
  EXPECT_EQ(Calls("SetVolume").back().values[0], 1.0f);
  voice->DestroyVoice();
}

TEST_F(AudioModules, FactoriesThatCannotBeHadAreReported) {
  // Set before any Create call; TearDown's reset keeps it from reaching other tests.
  xa::Environment::Get().SetLibraryPresent(false);
  test::OutputCapture capture;
  AudioReverbModuleXAudio2 reverb;
  AudioDelayModuleXAudio2 delay;
  EXPECT_FALSE(reverb.Create());
  EXPECT_FALSE(delay.Create());
  EXPECT_NE(capture.Debugger().find("EFXリバーブモジュール XAPOの作成に失敗しました"), std::string::npos);
  EXPECT_NE(capture.Debugger().find("EFXディレイモジュール XAPOの作成に失敗しました"), std::string::npos);
  AudioCompressorModuleXAudio2 compressor(nullptr, Name("x"));
  EXPECT_FALSE(compressor.Create());  // no context
}

}  // namespace
}  // namespace audio_effect_modules_test
