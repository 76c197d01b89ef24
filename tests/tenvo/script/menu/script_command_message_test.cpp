// The message commands run from scripts: the text assembly and its codes, the option bits each
// window's callback sets, the message log, voices with and without a speaker, the subtitle that
// makes its missing speaker, the popup look-ahead that sizes a balloon for a later line, waits,
// closing, placement and colours.
#include "script/menu/script_command_message.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/audio/engine/audio.h"
#include "core/ui/ui_manager.h"
#include "datatable/items/datatable_item.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/world/datatable_sound.h"
#include "event/event_manager.h"
#include "tenvo/support/item_fixture.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/ui/message_layout.h"
#include "script/manager/script_command_groups.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace script_command_message_test {
namespace {

using item_test::Row;
using tenvo::script::Thread;
using tenvo::ui::MessageBase;
using tenvo::ui::Popup;
using tenvo::ui::WindowState;
using vrx::script::ThreadState;

// The tests also write this id as a plain "5" in script arguments and call records, so changing
// the constant alone would leave those lines without a speaker.
constexpr uint32_t kSpeakerId = 5;
constexpr int32_t kVoiceId = 77;
// The expected texts spell this out as <I42>, so the two must change together.
constexpr uint32_t kItemIcon = 42;

// Command indices of group 5.
enum : uint32_t {
  kPopup = 0, kWait = 1, kWaitPopup = 2, kClose = 3, kSetPopupPos = 4, kResetPopupPos = 5, kSubtitle = 6,
  kWaitSubtitle = 7, kMes = 8, kWaitMessage = 9, kSetPos = 10, kResetPos = 11, kEffect = 13, kEffectSetPos = 14,
  kEffectWait = 15, kLockInput = 16, kSetTextColor = 17, kSetTextColorRGB = 18,
};

class MessageCommandTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    scripts_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(scripts_.get());
    tenvo::ui::Manager::SetInstance(&gameUi_);
    vrx::ui::Manager::SetInstance(&ui_);
    // The raw pointer is kept for reading the queued commands. The fixture never deletes it
    // itself; it is handed to audio_ here and given up through DestroyImpl in TearDown.
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    events_ = std::make_unique<tenvo::event::Manager>();
    // The other entries of groups_ stay null, so Main may execute commands of group 5 alone.
    // Records that name groups 1 or 6 are fine, because they are looked at and not run.
    groups_[5] = &mes_;

    Row potion;
    potion.U32(0, 7).Flags(8, "").Flags(16, "").U8(24, 1).U16(26, kItemIcon).Str(200, "Potion");
    Load(tenvo::datatable::kHolderSkill,
         {{"SkillParam", sizeof(tenvo::datatable::SkillParam),
           {Row().U16(0, 64).U16(2, 0xFFFF).U8(16, 1).Str(152, "Slash").Flags(8, "").Flags(24, "")}, {}}});
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), {potion}, {}}});
    Load(tenvo::datatable::kHolderVoice,
         {{"VoiceTableData", sizeof(tenvo::datatable::VoiceTableData), {Row().U32(0, kVoiceId).Str(8, "v077")}, {}}});

    speaker_.chrId = kSpeakerId;
    speaker_.displayName = "Rean";
    speaker_.messageColor = 0x112233;
    // The field's list holds a pointer to a member of the fixture, which is why TearDown empties
    // the list before it destroys the field.
    field_->charas.PushBack(&speaker_);
  }
  void TearDown() override {
    // The threads go first: they hold the command group table and scripts loaded by the script
    // manager, which is destroyed further down.
    threads_.clear();
    field_->charas.RemoveAll();
    events_.reset();
    // The charas the field made give their script threads back to the script manager: the field
    // goes first.
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
    vrx::ui::Manager::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    tenvo::script::Manager::SetInstance(nullptr);
    scripts_.reset();
    ItemFixture::TearDown();
  }

  // Runs `command 5 index` with the arguments (written as assembler values) from function Main of
  // a new script, with `records` as Main's call records and `extra` appended to the script, and
  // returns the thread.
  Thread* Run(uint32_t index, const std::vector<std::string>& arguments, const std::string& records = "",
              const std::string& extra = "") {
    // The counter runs on across the tests of the process, so each script gets a name of its own
    // (t/mes0, t/mes1 and so on) and no run can pick up the text of an earlier one.
    static int counter = 0;
    std::string body = "function Main\n" + records;
    // Arguments are pushed last to first, which leaves the first one on top of the stack. For
    // command 8 with {5, "x"} the body reads: push "x", push 5, command 5 8 2, drop_values 2,
    // return.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command 5 " + std::to_string(index) + " " + std::to_string(arguments.size()) + "\n";
    // The extra functions come after Main's return, so they take the indices from 1 upwards, which
    // is what a "record 0 INDEX" line refers to.
    body += "  drop_values " + std::to_string(arguments.size()) + "\n  return\n" + extra;
    const std::string name = "t/mes" + std::to_string(counter++);
    WriteText(name, body);
    vrx::script::Script* script = scripts_->LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    // threads_ owns the thread, so the returned pointer stays valid until TearDown, also for tests
    // that keep several waiting threads at once.
    threads_.push_back(std::make_unique<Thread>("test"));
    Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    // The call already runs Main up to its end or its first wait. Tests can therefore check
    // windows and Waiting straight after Run, and need thread->Run only to have a wait tested
    // again.
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }
  static bool Waiting(const Thread* thread) { return (thread->GetRunState() & ThreadState::kCommandWait) != 0; }
  // The text goes in as it is, without escaping. Line breaks in messages are written as code 10
  // between two strings instead.
  static std::string Quote(const std::string& text) { return "\"" + text + "\""; }

  // The text the message window shows after ScpMes(0xFFFF, arguments...).
  std::string MessageText(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"0xFFFF"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    Run(kMes, all);
    // The placeholder text makes a missing window show up as a failed comparison instead of a null
    // access, and keeps it apart from a window whose text is empty.
    return gameUi_.FindMessage() != nullptr ? gameUi_.FindMessage()->GetText() : "<no window>";
  }

  // The voice plays queued with the audio engine: file name and first tag.
  std::vector<std::pair<std::string, uint32_t>> VoicePlays() const {
    std::vector<std::pair<std::string, uint32_t>> plays;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code != vrx::audio::kCommandPlaySe) continue;
      const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command);
      // The first tag tells who plays the voice: the speaker's id when the character does, 0xFFFF
      // when the window does.
      plays.emplace_back(play->name, play->tags[0]);
    }
    return plays;
  }

  // The newest entry of the save data's message log; null while the log is empty.
  const tenvo::savedata::MessageLogEntry* LastLogLine() const {
    const int32_t newest = save_->FindNewestMessageLogEntry();
    return newest >= 0 ? &save_->messageLog[newest] : nullptr;
  }

  std::unique_ptr<tenvo::script::Manager> scripts_;
  tenvo::ui::Manager gameUi_;
  vrx::ui::Manager ui_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
  std::unique_ptr<tenvo::event::Manager> events_;
  tenvo::script::CommandMes mes_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<Thread>> threads_;
  tenvo::chara::Actor speaker_;
};

TEST_F(MessageCommandTest, TheAssemblyTurnsStringsAndCodesIntoTaggedText) {
  char skillText[64];
  // The icon number is read from the loaded row, so the expectation follows the table's own
  // mapping from skill to icon. Row 0 is the one skill loaded, with id 64.
  std::snprintf(skillText, sizeof(skillText), "<C0><I%u></C><C2>Slash</C>",
                tables_.GetSkillTable()->GetSkill(0).GetKindIconId());
  // Codes 17, 18, 21 and 23 take the next argument as their value: an item id, a number, a skill
  // id and a number in wide digits. Codes 26 and 28 act from their place onwards, so {26, 17, 7}
  // colours the item 6 while {17, 7, 26} leaves it at 5.
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{Quote("a"), "10", Quote("b")}, "a\nb"},
      {{Quote(""), "1.5", Quote("a")}, "a"},                        // the empty string and floats add nothing
      {{"18", "-42"}, "-42"},
      {{"23", "125"}, "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x95"},      // full-width digits
      {{"17", "7"}, "<C0><I42></C><C5>Potion</C>"},
      {{"26", "17", "7"}, "<C0><I42></C><C6>Potion</C>"},            // the switch turns later items to colour 6
      {{"17", "7", "26"}, "<C0><I42></C><C5>Potion</C>"},
      {{"28", "17", "7"}, "<C0><I42></C><C6>Potion</C>"},
      {{"21", "64"}, skillText},
      {{"17", "9999", Quote("x")}, "x"},                             // an id without a row adds nothing
      {{"21", "65"}, ""},
      {{Quote("a"), "18"}, "a"},                                     // a value code as last argument
      {{"18", Quote("x"), Quote("y")}, "y"},                         // a non-integer value is consumed
      {{"11", "5", Quote("x")}, "x"},                                // the voice id is consumed
  };
  // All cases go through the same message window, so they also show that a new line replaces the
  // previous text and that a colour switch does not outlast its own command.
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    EXPECT_EQ(MessageText(c.arguments), c.text) << joined;
  }
}

TEST_F(MessageCommandTest, AnAppendThatDoesNotFitIsDroppedWholeAndTheRestIsKept) {
  // 2040 letters plus 10 would make 2050 and is refused as a whole, with no partial copy. The
  // single "z" that follows makes 2041 and still fits, so a refused piece does not end the
  // assembly.
  const std::string big(2040, 'x');
  EXPECT_EQ(MessageText({Quote(big), Quote("0123456789"), Quote("z")}), big + "z");
  EXPECT_NE(Log().find("StaticString length over!!"), std::string::npos);
}

TEST_F(MessageCommandTest, EachWindowsCallbackSetsItsOwnOptionBits) {
  // Expected option bits per code for the message window, the popup, the subtitle and the effect
  // message, besides what every line sets (0x20 for the first three).
  const struct {
    int32_t code;
    uint32_t message, popup, subtitle, effect;
  } cases[] = {
      {7, 0, 0, 0x10000, 0},          {8, 0x8, 0x8, 0, 0},
      {9, 0x2, 0x2, 0x2, 0x2},        {13, 0x4, 0, 0, 0},
      {14, 0, 0x180000, 0x4000, 0},   {15, 0, 0x100000, 0x8000, 0},
      {16, 0x1, 0x1, 0x1, 0},         {19, 0x10000, 0, 0, 0},
      {20, 0, 0x10000, 0x40000, 0},   {22, 0, 0, 0, 0},
      {24, 0x20000, 0, 0, 0},         {25, 0, 0x6000, 0, 0},
      {26, 0x40000, 0x200000, 0, 0},  {27, 0, 0x400000, 0, 0},
      {28, 0x80000, 0, 0, 0},         {99, 0, 0, 0, 0},
  };
  constexpr uint32_t kAdvance = MessageBase::kOptionHideable;
  // The comparisons are exact, not masked, so a bit left over from the previous code would fail
  // the next one. The first three commands have to start from fresh options each time.
  for (const auto& c : cases) {
    const std::string code = std::to_string(c.code);
    Run(kMes, {"0xFFFF", code, Quote("t")});
    // Code 28 keeps the player from advancing the message.
    EXPECT_EQ(gameUi_.FindMessage()->options, c.message | (c.code == 28 ? 0 : kAdvance)) << c.code;
    Run(kPopup, {"0xFFFF", code, Quote("t")});
    EXPECT_EQ(gameUi_.GetPopup(nullptr)->options, c.popup | kAdvance) << c.code;
    Run(kSubtitle, {"0xFFFF", code, Quote("t")});
    EXPECT_EQ(gameUi_.FindSubtitle()->options, c.subtitle | kAdvance | MessageBase::kOptionOpen) << c.code;
    tenvo::ui::EffectMessage* effect = gameUi_.GetEffectMessage();
    // An effect message that is still showing would drop the next one, so it is released first.
    // Its options are cleared by hand so that bits of the previous code cannot count for this one.
    effect->Release();
    effect->options = 0;
    Run(kEffect, {"0", code, Quote("t")});
    EXPECT_EQ(effect->options, c.effect) << c.code;
  }
}

TEST_F(MessageCommandTest, LinesAreLoggedWithTheirSpeakerUnlessCode22SaysNot) {
  for (uint32_t command : {kMes, kPopup, kSubtitle}) {
    // The three commands share one log, so each is measured from the entry that was newest before
    // it: the first line moves the index on by one, the second must leave it there.
    const int32_t before = save_->FindNewestMessageLogEntry();
    Run(command, {"5", Quote("hello")});
    ASSERT_EQ(save_->FindNewestMessageLogEntry(), before + 1) << command;
    const auto* line = LastLogLine();
    EXPECT_STREQ(line->text, "hello");
    EXPECT_STREQ(line->name, "Rean");
    EXPECT_EQ(line->color, 0x112233u);
    // Code 22 stands after the text here, so it has to hold for the whole line and not just for
    // what follows it.
    Run(command, {"5", Quote("unlogged"), "22"});
    EXPECT_EQ(save_->FindNewestMessageLogEntry(), before + 1) << command;
  }
  // The effect message never logs.
  const int32_t before = save_->FindNewestMessageLogEntry();
  // The first argument of this command is a speed, not a character id.
  Run(kEffect, {"0", Quote("effect")});
  EXPECT_EQ(save_->FindNewestMessageLogEntry(), before);
}

TEST_F(MessageCommandTest, WithoutASpeakerTheWindowPlaysTheVoiceAndTheLettersAreSilent) {
  // 0xFFFF names no speaker. That leaves the window to play the voice under that same value as
  // tag, and the log entry gets an empty name and colour 0 but still keeps the voice id.
  Run(kMes, {"0xFFFF", "11", std::to_string(kVoiceId), Quote("x")});
  const tenvo::ui::Message* message = gameUi_.FindMessage();
  EXPECT_NE(message->options & MessageBase::kOptionNoLetterSound, 0u);
  EXPECT_NE(message->GetVoiceHandle(), -1);
  ASSERT_EQ(VoicePlays().size(), 1u);
  EXPECT_EQ(VoicePlays()[0], std::make_pair(std::string("v077"), 0xFFFFu));
  const auto* line = LastLogLine();
  EXPECT_STREQ(line->name, "");
  EXPECT_EQ(line->color, 0u);
  EXPECT_EQ(line->voiceId, kVoiceId);
}

TEST_F(MessageCommandTest, ResettingTheFlagsStopsTheWindowsVoiceOnlyWhileItStillPlays) {
  // The engine's command list keeps growing, so this is a running total; the test compares it with
  // a count taken just before the reset.
  const auto stops = [this] {
    size_t count = 0;
    for (const vrx::audio::AudioCommand* command : engine_->commands) count += command->code == vrx::audio::kCommandStopSe;
    return count;
  };
  for (const bool stillPlaying : {true, false}) {
    Run(kMes, {"0xFFFF", "11", std::to_string(kVoiceId), Quote("x")});
    tenvo::ui::Message* message = gameUi_.GetMessage();
    const int32_t handle = message->GetVoiceHandle();
    ASSERT_NE(handle, -1);
    // Marking the play as ended leaves the window with a handle to a voice that is over. The reset
    // must then forget the handle without queuing a stop.
    if (!stillPlaying) engine_->endedPlays.insert(static_cast<vrx::audio::PlayId>(handle));
    // Counted after the line has started, so that stops queued by the start itself, such as one
    // for an earlier voice, are not taken for the reset's.
    const size_t before = stops();
    message->ResetFlags();
    EXPECT_EQ(message->GetVoiceHandle(), -1);
    EXPECT_EQ(stops(), before + (stillPlaying ? 1u : 0u)) << stillPlaying;
  }
}

TEST_F(MessageCommandTest, WithASpeakerTheSpeakersVoicePlaysUnlessItIsDisabled) {
  // Codes 11 and 12 differ for a disabled speaker: 11 stays silent, while 12 is still played.
  const struct {
    const char* code;
    uint32_t charaFlags;
    bool plays;
  } cases[] = {
      {"11", 0, true},
      {"11", tenvo::chara::Actor::kCharaFlagDisable, false},
      {"12", 0, true},  // the speaker plays it itself
      {"12", tenvo::chara::Actor::kCharaFlagDisable, true},
  };
  // A voice that plays moves the speaker's lips.
  speaker_.faceController = new tenvo::chara::FaceController(&speaker_, nullptr);
  for (const auto& c : cases) {
    speaker_.faceController->lipSync = false;
    // Each case must see its own plays only. The queued commands are given back one by one first,
    // since clearing the list merely drops the pointers.
    for (vrx::audio::AudioCommand* command : engine_->commands) vrx::audio::Audio::FreeCommand(command);
    engine_->commands.clear();
    speaker_.charaFlags = c.charaFlags;
    // With no handle stored beforehand, a handle found after the run can only come from this
    // line's voice.
    speaker_.voiceHandles[0] = -1;
    Run(kMes, {"5", c.code, std::to_string(kVoiceId), Quote("x")});
    const tenvo::ui::Message* message = gameUi_.FindMessage();
    // The voice id alone silences the letters; the window plays nothing itself.
    EXPECT_NE(message->options & MessageBase::kOptionNoLetterSound, 0u) << c.code;
    EXPECT_EQ(message->GetVoiceHandle(), -1) << c.code;
    EXPECT_EQ(speaker_.voiceHandles[0] != -1, c.plays) << c.code << " " << c.charaFlags;
    EXPECT_EQ(speaker_.faceController->lipSync, c.plays) << c.code << " " << c.charaFlags;
    std::vector<std::pair<std::string, uint32_t>> expected;
    if (c.plays) expected.emplace_back("v077", kSpeakerId);
    EXPECT_EQ(VoicePlays(), expected) << c.code << " " << c.charaFlags;
    // The log keeps the voice id even in the case where nothing was played.
    EXPECT_EQ(LastLogLine()->voiceId, kVoiceId);
  }
}

TEST_F(MessageCommandTest, AVoiceCodeAsLastArgumentPlaysNothing) {
  // Code 11 has no value after it, so there is no voice id: the letters keep their sound and the
  // log stores 0.
  Run(kMes, {"5", Quote("x"), "11"});
  EXPECT_EQ(gameUi_.FindMessage()->options & MessageBase::kOptionNoLetterSound, 0u);
  EXPECT_TRUE(VoicePlays().empty());
  EXPECT_EQ(LastLogLine()->voiceId, 0);
}

TEST_F(MessageCommandTest, TheSubtitleMakesAMissingSpeakerOnTheLoadingThreadFirst) {
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  test::LoadingThreadHarness harness;
  // Holding the thread fixes the order of events. The job that makes the character cannot finish
  // before the checks below, which would otherwise race with it.
  harness.Hold(loading);

  Thread* thread = Run(kSubtitle, {"300", Quote("who?")});
  EXPECT_TRUE(Waiting(thread));
  // A step of zero seconds is enough to have the wait tested again, as it depends on the job and
  // not on time.
  thread->Run(0.0f);  // the job has not run: still waiting
  EXPECT_TRUE(Waiting(thread));
  EXPECT_EQ(field_->FindChara(300), nullptr);

  harness.Release();
  test::LoadingThreadHarness::Drain(loading);
  // The finished job alone does not show the subtitle; the script thread has to run once more to
  // see the character and end its wait.
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
  tenvo::chara::Actor* made = field_->FindChara(300);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->charaFlags, 0x2u | 0x4u | 0x8u);
  ASSERT_EQ(events_->GetCreatedCount(), 1u);
  EXPECT_EQ(events_->GetCreatedChara(0), made);
  const tenvo::ui::Subtitle* subtitle = gameUi_.FindSubtitle();
  EXPECT_EQ(subtitle->GetSpeakerId(), 300u);
  EXPECT_STREQ(subtitle->GetText(), "who?");
  EXPECT_EQ(subtitle->GetState(), WindowState::kOpening);

  // With 64 made charas recorded, a new one is made but not recorded, and nothing is logged.
  std::vector<std::unique_ptr<tenvo::chara::Actor>> others;
  // Character 300 already takes one place, so the loop adds fillers for the remaining 63. They
  // need no field or ids, because only the count matters here.
  while (events_->GetCreatedCount() < tenvo::event::Manager::kMaxCreatedCharas) {
    others.push_back(std::make_unique<tenvo::chara::Actor>());
    events_->AddCreatedChara(others.back().get());
  }
  // Emptying the captured log makes the search below cover the second subtitle alone.
  capture_.Clear();
  thread = Run(kSubtitle, {"301", Quote("and you?")});
  test::LoadingThreadHarness::Drain(loading);
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
  EXPECT_NE(field_->FindChara(301), nullptr);
  EXPECT_EQ(events_->GetCreatedCount(), tenvo::event::Manager::kMaxCreatedCharas);
  EXPECT_EQ(Log().find("created charas"), std::string::npos);

  // The loading thread is a local object, so it is stopped and joined, and the instance pointer
  // cleared, before it goes out of scope.
  loading.RequestStop();
  loading.JoinAndFlush();
  tenvo::LoadingThread::SetInstance(nullptr);
}

// The popup's look-ahead: the first line of speaker 5 in a function whose call records hold the
// later calls. Native records are "record 3 - GROUP COMMAND ARGS...", calls of a function of the
// script "record 0 INDEX" (Main is function 0, the extra functions follow in order); the byte
// code runs only the first line, so what the balloon opens at comes from the records alone.
TEST_F(MessageCommandTest, ThePopupIsSizedForTheLongestLineItsSpeakerSaysNext) {
  // Read as group 5, command 0, speaker 5, text "Hi". The look-ahead finds the running line among
  // the records and goes on from there, so this record has to match the arguments given to Run.
  const std::string first = "  record 3 - 5 0 5 \"Hi\"\n";
  const std::string longer = "  record 3 - 5 0 5 \"A much longer line\" 10 \"on two lines\"\n";
  float ownWidth = 0.0f, ownHeight = 0.0f, longWidth = 0.0f, longHeight = 0.0f;
  Popup::MeasureText("Hi", &ownWidth, &ownHeight);
  // The sizes are measured with the popup's own function, so they follow its metrics. "Hi" is 2
  // columns on 1 line; the longer text is 18 columns on 2 lines, its first line being the wider.
  // Code 10 in the record is the line break here.
  Popup::MeasureText("A much longer line\non two lines", &longWidth, &longHeight);
  // Appended after Main, chrWalk becomes function 1 and talk function 2. Neither has call records,
  // so the name's start decides whether the look-ahead passes over the call.
  const std::string noRecordsFunction = "function chrWalk\n  return\nfunction talk\n  return\n";
  const std::string innerFunction = "function Inner\n" + longer + "  return\n";
  const struct {
    const char* what;
    std::string between;
    std::string extra;
    bool sizedForLater;
  } cases[] = {
      {"a later line", "", "", true},
      {"another speaker's line stops", "  record 3 - 5 0 6 \"x\"\n", "", false},
      {"another message command stops", "  record 3 - 5 8 5 \"x\"\n", "", false},
      {"a character command goes on", "  record 3 - 1 4 5\n", "", true},
      {"another group stops", "  record 3 - 6 0 1\n", "", false},
      {"a call by name stops", "  record 1 - \"file\"\n", "", false},
      {"a call of a chr function without calls goes on", "  record 0 1\n", noRecordsFunction, true},
      {"a call of another function without calls stops", "  record 0 2\n", noRecordsFunction, false},
  };
  for (const auto& c : cases) {
    // The balloon of the previous case is closed and the game UI stepped twice before the next one
    // opens, so that a size left from before cannot make a case pass.
    gameUi_.ClosePopups(0xFFFF);
    gameUi_.Update(0.0f);
    gameUi_.Update(0.0f);
    // The longer line is at the end of the records in each case, so whether the balloon gets its
    // size depends solely on what stands between.
    Run(kPopup, {"5", Quote("Hi")}, first + c.between + longer, c.extra);
    const Popup* popup = gameUi_.GetPopup(&speaker_);
    EXPECT_EQ(popup->width, c.sizedForLater ? longWidth : ownWidth) << c.what;
    EXPECT_EQ(popup->height, c.sizedForLater ? longHeight : ownHeight) << c.what;
  }
  // A call of a function of the same script is looked through.
  gameUi_.ClosePopups(0xFFFF);
  gameUi_.Update(0.0f);
  gameUi_.Update(0.0f);
  // The longer line exists only inside Inner, function 1. Reaching its size proves that the
  // look-ahead follows the call into that function's records.
  Run(kPopup, {"5", Quote("Hi")}, first + "  record 0 1\n", innerFunction);
  EXPECT_EQ(gameUi_.GetPopup(&speaker_)->width, longWidth);
}

TEST_F(MessageCommandTest, ARecursiveCallInTheLookAheadEnds) {
  // Loop is function 1 and its one record calls function 1 again. The byte code never calls it, so
  // the recursion exists for the look-ahead alone; the test would hang or overflow the stack if it
  // were followed without end.
  const std::string self = "function Loop\n  record 0 1\n  return\n";
  Run(kPopup, {"5", Quote("Hi")}, "  record 3 - 5 0 5 \"Hi\"\n  record 0 1\n", self);
  EXPECT_EQ(gameUi_.GetPopup(&speaker_)->GetState(), WindowState::kOpening);
}

TEST_F(MessageCommandTest, MeasuringCountsColumnsAndLinesButNotTags) {
  // The width is that of the widest line and the height counts lines. For "<C5>ab</C>\nabcd" the
  // tags count nothing, the lines are 2 and 4 columns, and the result is 4 columns by 2 lines.
  const struct {
    const char* text;
    float width, height;
  } cases[] = {
      {"", 0.0f, 0.0f},
      {"abc", 3 * Popup::kColumnWidth, Popup::kLineHeight},
      {"<C5>ab</C>\nabcd", 4 * Popup::kColumnWidth, 2 * Popup::kLineHeight},
      {"\xE3\x81\x82", 2 * Popup::kColumnWidth, Popup::kLineHeight},  // a full-width letter
      {"a<b", 3 * Popup::kColumnWidth, Popup::kLineHeight},           // an unclosed bracket is text
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that both results are written even for the empty text, which must
    // give 0 and not leave them untouched.
    float width = -1.0f, height = -1.0f;
    Popup::MeasureText(c.text, &width, &height);
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(height, c.height) << c.text;
  }
}

TEST_F(MessageCommandTest, WaitsHoldWhileTheirWindowIsBusyAndCloseEndsThem) {
  message_test::RegisterMessageLayout(ui_);
  // With no window open there is nothing to hold the script, so the command ends at once and the
  // waiting mark stays 0.
  Thread* wait = Run(kWait, {});
  EXPECT_FALSE(Waiting(wait));
  EXPECT_EQ(gameUi_.scriptWaiting, 0);

  Run(kMes, {"5", Quote("a")});
  Run(kPopup, {"5", Quote("b")});
  Run(kSubtitle, {"5", Quote("c")});
  for (uint32_t command : {kWait, kWaitMessage, kWaitPopup, kWaitSubtitle}) {
    EXPECT_TRUE(Waiting(Run(command, {"5"}))) << command;
  }
  // The value is 1 with several threads waiting, so it is a mark and not a count of them.
  EXPECT_EQ(gameUi_.scriptWaiting, 1);
  // A character that does not exist is not waited for; 0xFFFF waits for any.
  EXPECT_FALSE(Waiting(Run(kWaitMessage, {"999"})));
  EXPECT_TRUE(Waiting(Run(kWaitMessage, {"0xFFFF"})));
  EXPECT_FALSE(Waiting(Run(kWaitMessage, {"0"})));  // chr 0 names no character

  // Fading out: the windows are no longer busy, but they are closing until the next update.
  Run(kClose, {"5", "0"});
  EXPECT_EQ(gameUi_.FindMessage()->GetState(), WindowState::kClosing);
  EXPECT_NE(gameUi_.FindSubtitle()->options & tenvo::ui::Subtitle::kOptionCloseRequested, 0u);
  EXPECT_TRUE(Waiting(Run(kWaitMessage, {"5"})));
  EXPECT_TRUE(Waiting(Run(kWaitPopup, {"5"})));
  // The message window fades out over 0.2 s.
  for (int i = 0; i < 4; ++i) {
    // The framework's manager steps the fade and the game's manager then reacts to it, hence this
    // order. Four steps of 0.1 s cover the 0.2 s fade and leave updates over for the change to
    // closed and the deletion.
    ui_.Update(0.1f);
    gameUi_.Update(0.1f);
  }
  EXPECT_TRUE(gameUi_.GetPopups().IsEmpty());  // deleted once closed
  for (uint32_t command : {kWait, kWaitMessage, kWaitPopup, kWaitSubtitle}) {
    EXPECT_FALSE(Waiting(Run(command, {"5"}))) << command;
  }
  EXPECT_EQ(gameUi_.scriptWaiting, 0);

  // Mode bit 0 closes at once; a close for another speaker leaves the window.
  Run(kMes, {"5", Quote("a")});
  Run(kClose, {"6", "1"});
  EXPECT_EQ(gameUi_.FindMessage()->GetState(), WindowState::kOpening);
  Run(kClose, {"5", "1"});
  // No update has run since the close command, so the state must have changed inside the command
  // itself.
  EXPECT_EQ(gameUi_.FindMessage()->GetState(), WindowState::kClosed);
}

TEST_F(MessageCommandTest, TheEffectMessageStartsWithItsSpeedAndIsDroppedWhileShowing) {
  EXPECT_EQ(gameUi_.GetEffectMessage()->GetState(), tenvo::ui::EffectMessage::kStateDone);
  Run(kEffect, {"-5", Quote("Chapter"), "9"});
  const tenvo::ui::EffectMessage* effect = gameUi_.FindEffectMessage();
  // The speed becomes the W tag: the negative -5 turns into 1000, while 20 further down is used as
  // it is. Code 9 sets an option and leaves no trace in the text.
  EXPECT_STREQ(effect->GetText(), "<s36><W1000>Chapter");
  EXPECT_EQ(effect->GetState(), tenvo::ui::EffectMessage::kStateLoad);
  EXPECT_TRUE(Waiting(Run(kEffectWait, {})));

  // The command is dropped without an error or a wait, so a script has to use the wait command
  // first if it wants both messages shown.
  Run(kEffect, {"20", Quote("dropped")});
  EXPECT_STREQ(effect->GetText(), "<s36><W1000>Chapter");

  for (int i = 0; i < 4; ++i) gameUi_.Update(1.0f);
  EXPECT_TRUE(effect->IsIdle());
  EXPECT_FALSE(Waiting(Run(kEffectWait, {})));
  Run(kEffect, {"20", Quote("next")});
  EXPECT_STREQ(effect->GetText(), "<s36><W20>next");
}

TEST_F(MessageCommandTest, PlacementAndInputLockAreStoredForTheWindows) {
  Run(kSetPopupPos, {"100", "200"});
  Run(kPopup, {"5", Quote("a")});
  const Popup* popup = gameUi_.GetPopup(&speaker_);
  EXPECT_EQ(std::vector<float>(popup->position, popup->position + 3), (std::vector<float>{100.0f, 200.0f, 0.0f}));
  // After the reset x and y are -1, which marks that no position is set. The third component stays
  // 0.
  Run(kResetPopupPos, {});
  EXPECT_EQ(std::vector<float>(gameUi_.popupPosition, gameUi_.popupPosition + 3),
            (std::vector<float>{-1.0f, -1.0f, 0.0f}));

  Run(kSetPos, {"10", "-1", "300", "120", "0.5", "2"});
  const tenvo::ui::Message* message = gameUi_.FindMessage();
  EXPECT_EQ(message->positionX, 10.0f);
  EXPECT_EQ(message->positionY, -1.0f);
  EXPECT_EQ(message->minimumWidth, 300.0f);
  EXPECT_EQ(message->minimumHeight, 120.0f);
  EXPECT_EQ(message->moveTime, 0.5f);
  EXPECT_EQ(message->easing, 2);
  Run(kResetPos, {});
  EXPECT_EQ(message->positionX, -1.0f);
  EXPECT_EQ(message->minimumHeight, -1.0f);
  EXPECT_EQ(message->moveTime, 0.0f);

  Run(kEffectSetPos, {"30", "40", "3.0"});
  EXPECT_EQ(gameUi_.FindEffectMessage()->position[0], 30.0f);
  EXPECT_EQ(gameUi_.FindEffectMessage()->displayTime, 3.0f);
  // Leaving out the time gives 2 seconds again; the 3.0 of the call before is not kept.
  Run(kEffectSetPos, {"30", "40"});
  EXPECT_EQ(gameUi_.FindEffectMessage()->displayTime, 2.0f);

  Run(kLockInput, {"1"});
  EXPECT_EQ(gameUi_.messageInputLock, 1);
  // Without an argument the lock is taken off.
  Run(kLockInput, {});
  EXPECT_EQ(gameUi_.messageInputLock, 0);
}

TEST_F(MessageCommandTest, TextColoursComeFromPresetsOrChannelsHeldToAByte) {
  ui_.textColorPresets[0].letter[0] = 1.0f;
  ui_.textColorPresets[0].letter[1] = ui_.textColorPresets[0].letter[2] = 0.0f;
  ui_.textColorPresets[3].letter[0] = 0.5f;
  ui_.textColorPresets[3].letter[1] = 1.0f;
  ui_.textColorPresets[3].letter[2] = 0.25f;
  // Preset channels are scaled to 255 and cut off, not rounded: 0.5 gives 127.5 and so 0x7F, 0.25
  // gives 63.75 and so 0x3F. Direct channels are clamped, so 300, -1, 16 becomes FF, 00, 10.
  // Preset -1 gives colour 0.
  const struct {
    uint32_t command;
    std::vector<std::string> arguments;
    uint32_t color;
  } cases[] = {
      {kSetTextColor, {"5", "3"}, 0x7FFF3F},
      {kSetTextColor, {"5", "-1"}, 0},
      {kSetTextColor, {"5", "32"}, 0xFF0000},  // beyond the presets: preset 0
      {kSetTextColorRGB, {"5", "255", "128", "0"}, 0xFF8000},
      {kSetTextColorRGB, {"5", "300", "-1", "16"}, 0xFF0010},
  };
  for (const auto& c : cases) {
    // No case expects this colour, so a command that changes nothing is noticed.
    speaker_.messageColor = 0xABCDEF;
    Run(c.command, c.arguments);
    EXPECT_EQ(speaker_.messageColor, c.color) << c.arguments[1];
  }
  EXPECT_EQ(Count(Log(), "文字色番号がプリセットの最大数を超えています (32)"), 1u);
  // A character that does not exist is left alone.
  Run(kSetTextColorRGB, {"999", "1", "2", "3"});
  EXPECT_EQ(speaker_.messageColor, 0xFF0010u);
}

}  // namespace
}  // namespace script_command_message_test
