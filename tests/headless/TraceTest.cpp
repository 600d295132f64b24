/*
 * Pins the text form of trace values and events, the way a trace is written, kept and searched,
 * and the verdicts of the matcher for scenario files. The JsonValue tests compare exact text, and
 * several read it back with std::stof or nlohmann::json to show that it still parses. The Trace
 * tests emit events into a fresh Trace, which stamps them with its clock, hands each to the writer
 * as one line and keeps it for queries unless told not to. The last test works from text alone:
 * trace lines and expectation lines are parsed separately, then checked against each other.
 */
#include "engine/trace/Trace.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using engine::trace::JsonValue;
using engine::trace::Trace;
using engine::trace::TraceEvent;

TEST(JsonValue, FloatsPrintAsTheShortestTextThatReadsBackToTheSameFloat) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{1.0f / 60.0f, "0.016666668"},
               {1.0f, "1"},
               {0.1f, "0.1"},
               {-2.5f, "-2.5"},
               {1136.0f, "1136"},
               {0.9f * 0.5f, "0.45"},
               {1e-7f, "1e-07"},
               {0.0f, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(JsonValue::of(c.value).json(), c.text);
    // Short text could have lost bits, so it is read back and compared exactly, without a
    // tolerance: "0.016666668" must give the very float that 1.0f / 60.0f gave.
    EXPECT_EQ(std::stof(JsonValue::of(c.value).json()), c.value);
  }
}

TEST(JsonValue, DoublesAndIntegersAndSpecialValues) {
  // Widening to double keeps the float's rounding error, and the shortest text for that double
  // needs more digits: 0.01666666753590107, against 0.016666668 for the float itself.
  EXPECT_EQ(JsonValue::of(static_cast<double>(1.0f / 60.0f)).json(), "0.01666666753590107");
  EXPECT_EQ(JsonValue::of(2.5).json(), "2.5");
  EXPECT_EQ(JsonValue::of(-3).json(), "-3");
  EXPECT_EQ(JsonValue::of(std::uint64_t{216000}).json(), "216000");
  EXPECT_EQ(JsonValue::of(true).json(), "true");
  EXPECT_EQ(JsonValue::null().json(), "null");
  // Raw text goes in as it stands, without the quotes that of() puts round a string.
  EXPECT_EQ(JsonValue::raw("[1,2]").json(), "[1,2]");
  // JSON cannot spell these; the line must still parse.
  EXPECT_EQ(JsonValue::of(std::numeric_limits<float>::quiet_NaN()).json(), "null");
  EXPECT_EQ(JsonValue::of(std::numeric_limits<double>::infinity()).json(), "null");
}

TEST(JsonValue, StringsAreEscapedAndReadBackUnchanged) {
  const struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"X=1.000000 ,Y=2.000000", "\"X=1.000000 ,Y=2.000000\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"two\nlines\ttab\r", "\"two\\nlines\\ttab\\r\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"jClass ", "\"jClass \""},
      {"\xc3\xbc"
       "ber \xe2\x99\xaa",
       "\"\xc3\xbc"
       "ber \xe2\x99\xaa\""},
  };
  for (const auto& c : cases) {
    const std::string json = JsonValue::of(c.text).json();
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), c.text);
  }
}

TEST(JsonValue, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  // One case for each way to break UTF-8: a byte that can never occur, a sequence cut short, an
  // overlong form of '/', an encoded surrogate, and a continuation byte with no lead byte.
  const std::string cases[] = {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\x80x"};
  for (const std::string& text : cases) {
    const std::string json = JsonValue::of(text).json();
    // The replacement must appear as the ASCII escape, not as raw bytes. How many replacements a
    // bad sequence yields is left open.
    EXPECT_NE(json.find("\\ufffd"), std::string::npos) << json;
    // Passing false turns off exceptions in the parser, so bad JSON comes back as a discarded
    // value and the failure can print the text.
    EXPECT_FALSE(nlohmann::json::parse(json, nullptr, false).is_discarded()) << json;
  }
}

TEST(Trace, LinesStartWithTimeFrameAndEventThenTheFieldsInOrder) {
  Trace trace;
  std::vector<std::string> lines;
  trace.setWriter([&](const std::string& line) { lines.push_back(line); });
  // The clock is set once and stamps both events below, so their lines carry the same t and frame.
  trace.setClock(0.5, 30);
  trace.emit("audio", {{"op", JsonValue::of("play-effect")},
                       {"file", JsonValue::of("Key_1.mp3")},
                       {"loop", JsonValue::of(false)},
                       {"pitch", JsonValue::of(1.0f)}});
  trace.emit("dump-end", {{"nodes", JsonValue::of(0)}});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      lines[0],
      "{\"t\":0.5,\"frame\":30,\"ev\":\"audio\",\"op\":\"play-effect\",\"file\":\"Key_1.mp3\","
      "\"loop\":false,\"pitch\":1}");
  EXPECT_EQ(lines[1], "{\"t\":0.5,\"frame\":30,\"ev\":\"dump-end\",\"nodes\":0}");
  ASSERT_EQ(trace.events().size(), 2u);
  // A kept event must render to the same text that the writer received, so a live stream and a
  // later dump agree.
  EXPECT_EQ(trace.events()[0].json(), lines[0]);
}

TEST(Trace, FindAndCountMatchStringsByTextAndOtherValuesByTheirJson) {
  Trace trace;
  trace.emit("store", {{"op", JsonValue::of("set-bool")},
                       {"key", JsonValue::of("SoundOn")},
                       {"value", JsonValue::of(true)}});
  trace.emit("frame-loop",
             {{"op", JsonValue::of("animation-interval")}, {"value", JsonValue::of(1.0f / 60.0f)}});
  trace.emit("store", {{"op", JsonValue::of("flush")}});
  EXPECT_EQ(trace.count("store"), 2u);
  // Every listed field must match. The key is compared as bare text without JSON quotes, while the
  // boolean is compared with its JSON spelling, "true".
  EXPECT_EQ(trace.count("store", {{"key", "SoundOn"}, {"value", "true"}}), 1u);
  EXPECT_EQ(trace.count("store", {{"value", "false"}}), 0u);
  // An absent field does not match an empty string, so asking for "" cannot pass by accident.
  EXPECT_EQ(trace.count("store", {{"missing", ""}}), 0u);
  EXPECT_EQ(trace.count("frame-loop", {{"value", "0.016666668"}}), 1u);
  const auto found = trace.find("store", {{"op", "flush"}});
  ASSERT_EQ(found.size(), 1u);
  // The result points into the trace's own events and holds no copies.
  EXPECT_EQ(found[0], &trace.events()[2]);

  const TraceEvent& set = trace.events()[0];
  EXPECT_EQ(set.str("key"), "SoundOn");
  EXPECT_TRUE(set.flag("value"));
  EXPECT_EQ(set.str("value"), "");  // not a string
  EXPECT_FLOAT_EQ(static_cast<float>(trace.events()[1].num("value")), 1.0f / 60.0f);
  // Since str() also answers "" for a field of another type, get() is what tells an absent field
  // apart: it gives a null pointer.
  EXPECT_EQ(set.get("nothing"), nullptr);
}

// Turning off the keeping must not silence the writer: three emits still give three lines while
// events() stays empty.
TEST(Trace, StreamingOnlyKeepsNothing) {
  Trace trace;
  int written = 0;
  trace.setWriter([&](const std::string&) { ++written; });
  trace.setKeepEvents(false);
  for (int i = 0; i < 3; ++i) trace.emit("log", {{"text", JsonValue::of("x")}});
  EXPECT_EQ(written, 3);
  EXPECT_TRUE(trace.events().empty());
}

// The matcher the scenario files rely on: a wrong verdict there would make every scenario
// meaningless, so its rules are pinned here.
TEST(ScenarioExpectations, OrderedSubsetAndForbiddenLines) {
  std::string error;
  const auto events = pmp::test::parseTraceLines(
      "{\"t\":0,\"frame\":0,\"ev\":\"scene\",\"op\":\"run\",\"layer\":\"LoadingScreen\"}\n"
      "{\"t\":0.5,\"frame\":30,\"ev\":\"store-dump\",\"values\":{\"SoundOn\":true}}\n"
      "{\"t\":2.5,\"frame\":150,\"ev\":\"scene-shown\",\"layer\":\"MainMenu\"}\n",
      &error);
  ASSERT_EQ(events.size(), 3u) << error;
  // Plain lines name only the fields they care about and must be met in order, with other events
  // allowed between: scene then scene-shown passes although a store-dump lies between them. A line
  // starting with '!' fails the check if an event matches it, and notes and blank lines are
  // skipped.
  const struct {
    const char* expect;
    bool passes;
  } cases[] = {
      {"{\"ev\":\"scene\",\"layer\":\"LoadingScreen\"}\n{\"ev\":\"scene-shown\"}", true},
      {"{\"ev\":\"scene-shown\"}\n{\"ev\":\"scene\"}", false},  // order matters
      {"{\"ev\":\"scene-shown\",\"t\":2.50}", true},            // numbers by value
      {"{\"ev\":\"scene-shown\",\"frame\":151}", false},
      {"{\"ev\":\"store-dump\",\"values\":{\"SoundOn\":true}}", true},
      {"{\"ev\":\"store-dump\",\"values\":{}}", false},  // objects compare whole
      {"# a note\n\n!{\"ev\":\"warning\"}", true},
      {"!{\"layer\":\"MainMenu\"}", false},
      {"{\"ev\":\"scene\"}\n{\"ev\":\"scene\"}", false},  // one event meets one line
  };
  for (const auto& c : cases) {
    // A fresh list for each case keeps the lines of one case out of the next.
    std::vector<pmp::test::Expectation> expectations;
    ASSERT_TRUE(pmp::test::parseExpectations(c.expect, expectations, &error)) << c.expect;
    // An empty result means that no expectation failed.
    EXPECT_EQ(pmp::test::checkExpectations(expectations, events).empty(), c.passes) << c.expect;
  }
  std::vector<pmp::test::Expectation> bad;
  // JSON that is cut off must be refused, or a damaged scenario line could drop out of the check
  // unnoticed.
  EXPECT_FALSE(pmp::test::parseExpectations("{\"ev\":", bad, &error));
}

}  // namespace
