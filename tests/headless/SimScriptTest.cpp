/*
 * Checks the script language in two stages: parseLine, which turns one line into a Command, and
 * Runner, which decides whether a command may run at its place in a script. The parser tests tell
 * three outcomes apart: a command, success without a command, and failure with a message. The
 * runner test feeds whole scripts to a Performer that only records, first through checkText and
 * then through runText on the same runner, and expects both to give the same status and message.
 */
#include "engine/script/Runner.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using engine::script::Command;

TEST(SimScript, WellFormedLinesBecomeTheirCommands) {
  // Shared by all the lines below, so each group of checks reads the fields of the line parsed
  // just before it.
  std::optional<Command> c;
  std::string error;
  // True only when the line parsed and gave a command. A blank line parses too but leaves c empty,
  // so the ASSERT_TRUE around each call is what makes the c-> reads after it valid.
  const auto parse = [&](const std::string& line) {
    error.clear();
    const bool ok = engine::script::parseLine(line, 7, c, error);
    EXPECT_TRUE(ok) << line << ": " << error;
    return ok && c.has_value();
  };

  ASSERT_TRUE(parse("window 1024 768"));
  EXPECT_EQ(c->kind, Command::Kind::Window);
  EXPECT_EQ(c->window, (engine::Size{1024.0f, 768.0f}));
  // The 7 is the line number handed to parseLine above; the command carries it along.
  EXPECT_EQ(c->line, 7);

  // Leading blanks and the carriage return of a CRLF file are not part of any word: the value must
  // come out as false, not as an unknown word ending in \r.
  ASSERT_TRUE(parse("  preset SoundOn false\r"));
  EXPECT_EQ(c->kind, Command::Kind::Preset);
  EXPECT_EQ(c->text, "SoundOn");
  EXPECT_EQ(c->value, engine::StoreValue(false));
  // The parents' sound level is a number.
  ASSERT_TRUE(parse("preset Volume 0.5"));
  EXPECT_EQ(c->value, engine::StoreValue(0.5f));

  ASSERT_TRUE(parse("advance 1e-3"));
  EXPECT_DOUBLE_EQ(c->seconds, 0.001);
  // Zero is the lowest time accepted; -1 is among the malformed lines below.
  ASSERT_TRUE(parse("advance 0"));
  ASSERT_TRUE(parse("frames 216000"));
  EXPECT_EQ(c->frames, 216000u);
  // A frame count is a script number like any other, as long as it is whole.
  for (const auto& [line, frames] :
       {std::pair{"frames 1e3", 1000u}, std::pair{"frames 60.0", 60u}, std::pair{"frames 0", 0u}}) {
    ASSERT_TRUE(parse(line));
    EXPECT_EQ(c->frames, frames) << line;
  }

  // A tab separates numbers as well as a space does. The four numbers pair up in order, so
  // points[1] is (-3, 2.5).
  ASSERT_TRUE(parse("touch moved 10 20\t-3 2.5"));
  EXPECT_EQ(c->phase, engine::TouchPhase::Moved);
  ASSERT_EQ(c->points.size(), 2u);
  EXPECT_EQ(c->points[1], (engine::Vec2{-3.0f, 2.5f}));

  ASSERT_TRUE(parse("tap 568 320"));
  EXPECT_EQ(c->kind, Command::Kind::Tap);
  ASSERT_TRUE(parse("bridge-call-from-thread Share"));
  EXPECT_EQ(c->text, "Share");
  ASSERT_TRUE(parse("screenshot out.png"));
  EXPECT_EQ(c->text, "out.png");
  ASSERT_TRUE(parse("key back"));
  EXPECT_EQ(c->kind, Command::Kind::Key);
  ASSERT_TRUE(parse("pixels-per-point 2.625"));
  EXPECT_EQ(c->kind, Command::Kind::PixelsPerPoint);
  // 2.625 is 21/8, exact in binary, so a plain equality check is enough.
  EXPECT_EQ(c->pixelsPerPoint, 2.625);

  // Only the kind is compared for these, even for host-lacks, which does take an argument.
  const struct {
    const char* line;
    Command::Kind kind;
  } bare[] = {{"launch", Command::Kind::Launch},
              {"host-class-missing", Command::Kind::HostClassMissing},
              {"background", Command::Kind::Background},
              {"foreground", Command::Kind::Foreground},
              {"dump", Command::Kind::Dump},
              {"dump-store", Command::Kind::DumpStore},
              {"host-lacks RateGame", Command::Kind::HostLacks}};
  for (const auto& b : bare) {
    ASSERT_TRUE(parse(b.line));
    EXPECT_EQ(c->kind, b.kind) << b.line;
  }
}

// Success with an empty command means there is nothing to do, so a caller has to test has_value()
// before using the result. A lone \r is what an empty line of a CRLF file leaves.
TEST(SimScript, BlankLinesAndCommentsAreNoCommand) {
  for (const char* line : {"", "   ", "# launch", "  #comment", "\r"}) {
    std::optional<Command> c;
    std::string error;
    EXPECT_TRUE(engine::script::parseLine(line, 1, c, error)) << line;
    EXPECT_FALSE(c.has_value()) << line;
  }
}

TEST(SimScript, MalformedLinesSayWhatIsWrong) {
  const struct {
    const char* line;
    const char* error;  // part of the message
  } cases[] = {
      {"jump 3", "unknown command \"jump\""},
      {"Launch", "unknown command"},
      {"launch now", "launch takes no arguments"},
      {"window 100", "window takes a width and a height"},
      {"window 0 640", "must be positive"},
      {"window -5 640", "must be positive"},
      {"window 1x 640", "bad number"},
      {"preset SoundOn", "preset takes a key"},
      {"preset SoundOn yes", "true, false or a number"},
      {"preset Volume nan", "true, false or a number"},
      {"advance", "advance takes"},
      {"advance -1", "0 or more"},
      {"advance 1,5", "bad number"},
      {"advance inf", "bad number"},
      {"advance nan", "bad number"},
      {"advance 0x10", "bad number"},
      {"frames 1.5", "not a whole number"},
      {"frames -2", "not a whole number"},
      {"frames 1e-3", "not a whole number"},
      {"frames 1e300", "not a whole number of 0 or more up to"},
      {"frames 99999999999999999999999", "not a whole number"},
      {"touch began", "one or more X Y pairs"},
      {"touch began 1 2 3", "one or more X Y pairs"},
      {"touch pressed 1 2", "began, moved or ended"},
      {"touch ended 1 y", "bad number \"y\""},
      {"tap 1", "tap takes one X Y pair"},
      {"tap 1 2 3 4", "tap takes one X Y pair"},
      {"host-lacks", "one method name"},
      {"bridge-call-from-thread", "one wrapper name"},
      {"screenshot", "one file name"},
      {"key", "the key's name"},
      {"key home", "must be back"},
      {"key back back", "the key's name"},
      {"pixels-per-point", "pixels a point"},
      {"pixels-per-point 0", "above 0 and at most 16"},
      {"pixels-per-point -2", "above 0 and at most 16"},
      {"pixels-per-point 2,5", "above 0 and at most 16"},
      // Beyond a float's range a coordinate would turn infinite on the way in.
      {"tap 1e39 -1e39", "bad number \"1e39\""},
      {"touch moved 5 -3.5e38", "bad number \"-3.5e38\""},
  };
  // A refused line must do all three: return false, give no command and explain itself. Only a
  // fragment of the message is matched, so the wording around it may change.
  for (const auto& c : cases) {
    std::optional<Command> command;
    std::string error;
    EXPECT_FALSE(engine::script::parseLine(c.line, 3, command, error)) << c.line;
    EXPECT_FALSE(command.has_value()) << c.line;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.line << " -> " << error;
  }
}

// One runner decides when a line may run, for every program that replays scripts: a program
// that launches the game itself differs only in that a script without a launch line counts as
// launched, so `tap` then `launch` is the same fault everywhere.
TEST(ScriptRunner, EveryProgramRefusesTheSameLinesWithTheSameWords) {
  // Performs nothing and reports success for every command, so a status other than 0 can only come
  // from the runner's own rules.
  struct Recorder : engine::script::Performer {
    bool player = false;
    std::vector<std::string> done;
    // The player stands for a program that cannot run preset, which is what the last case below
    // relies on.
    bool supports(Command::Kind kind) const override {
      return !player || kind != Command::Kind::Preset;
    }
    int perform(const Command& c, std::string&) override {
      done.push_back(c.name);
      return 0;
    }
  };
  const struct {
    const char* script;
    const char* message;  // "" when it runs whole
    bool player;
  } cases[] = {
      {"tap 5 5\nlaunch\n", "script:1: tap: needs a launch first", false},
      {"tap 5 5\nlaunch\n", "script:1: tap: needs a launch first", true},
      {"launch\nlaunch\n", "script:2: launch: launched already", true},
      {"launch\nwindow 800 600\n", "script:2: window: only before launch", false},
      {"window 800 600\nadvance 1\ntap 5 5\n", "", true},
      {"window 800 600\nadvance 1\n", "script:2: advance: needs a launch first", false},
      {"advance 1\nwindow 800 600\n", "script:2: window: only before launch", true},
      {"preset SoundOn true\nlaunch\n", "script:1: preset: not run by this program", true},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    recorder.player = c.player;
    engine::script::Runner runner(recorder);
    if (c.player) runner.launchImplicitlyUnlessScripted(c.script);
    std::string checked;
    const int check = runner.checkText(c.script, checked);
    EXPECT_TRUE(recorder.done.empty()) << "a check runs nothing";
    std::string message;
    const int status = runner.runText(c.script, message);
    EXPECT_EQ(status, check) << c.script;
    EXPECT_EQ(checked, message) << c.script;
    if (*c.message == '\0') {
      EXPECT_EQ(status, 0) << c.script << message;
    } else {
      // A line out of order and a command the program does not support end with the same status;
      // only the message tells them apart.
      EXPECT_EQ(status, engine::script::kExitMalformed) << c.script;
      EXPECT_EQ(message, c.message) << c.script;
    }
  }
}

}  // namespace
