// The Android log of off-device builds: priorities, formatting and the sink.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/jni/AndroidLog.h"

namespace {

// One call of the sink. The tag and text are copied into strings because the sink is handed plain
// pointers, and the defaulted comparison lets a test check all three parts at once.
struct Line {
  int priority;
  std::string tag;
  std::string text;
  bool operator==(const Line&) const = default;
};

// Records log lines for the length of one test. The sink is process-wide and the lambda captures
// this fixture, so the destructor must put the previous sink back before the object goes away.
class AndroidLog : public ::testing::Test {
 protected:
  AndroidLog() {
    previous =
        engine::jni::setAndroidLogSink([this](int priority, const char* tag, const char* text) {
          lines.push_back({priority, tag, text});
        });
  }
  ~AndroidLog() override { engine::jni::setAndroidLogSink(previous); }

  engine::jni::AndroidLogSink previous;
  std::vector<Line> lines;
};

TEST_F(AndroidLog, WritePrintAndVprintReachTheSinkWithPriorityAndTag) {
  __android_log_write(ANDROID_LOG_DEBUG, "main", "host_app_init");
  __android_log_print(ANDROID_LOG_WARN, "audio", "%s at %.1f s (%d%%)", "MainSound.mp3", 2.5, 40);
  std::string long_text(5000, 'x');
  __android_log_print(ANDROID_LOG_INFO, "big", "%s!", long_text.c_str());
  __android_log_write(ANDROID_LOG_ERROR, nullptr, nullptr);
  // It is the real liblog: as on a device, a formatted line is cut to its 1024-byte buffer, and
  // a line without a tag is tagged with the program's name.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (Line{ANDROID_LOG_DEBUG, "main", "host_app_init"}));
  EXPECT_EQ(lines[1], (Line{ANDROID_LOG_WARN, "audio", "MainSound.mp3 at 2.5 s (40%)"}));
  EXPECT_EQ(lines[2].priority, ANDROID_LOG_INFO);
  EXPECT_EQ(lines[2].tag, "big");
  // The 1024 bytes include the terminating zero, which leaves 1023 characters, so the '!' at the
  // end of the format is lost too.
  EXPECT_EQ(lines[2].text, long_text.substr(0, 1023));
  EXPECT_EQ(lines[3].priority, ANDROID_LOG_ERROR);
  EXPECT_FALSE(lines[3].tag.empty());
  // A null text arrives as the words "(null)", so the sink still gets a string it can copy.
  EXPECT_EQ(lines[3].text, "(null)");
}

TEST_F(AndroidLog, ReplacingTheSinkHandsBackThePreviousOne) {
  // Installing an empty sink is allowed, and the call hands back the fixture's recorder.
  auto mine = engine::jni::setAndroidLogSink({});
  ASSERT_TRUE(static_cast<bool>(mine));
  // This swap returns the empty sink just installed and puts the recorder back, so the write below
  // is recorded exactly once.
  EXPECT_FALSE(static_cast<bool>(engine::jni::setAndroidLogSink(mine)));
  __android_log_write(ANDROID_LOG_INFO, "t", "back");
  EXPECT_EQ(lines.size(), 1u);
}

TEST(AndroidLogPriority, NamesAndLetters) {
  // Unknown, silent and out-of-range priorities share one fallback, so a caller gets a printable
  // name and letter for these too.
  const std::vector<std::tuple<int, const char*, char>> table = {
      {ANDROID_LOG_VERBOSE, "verbose", 'V'},
      {ANDROID_LOG_DEBUG, "debug", 'D'},
      {ANDROID_LOG_INFO, "info", 'I'},
      {ANDROID_LOG_WARN, "warn", 'W'},
      {ANDROID_LOG_ERROR, "error", 'E'},
      {ANDROID_LOG_FATAL, "fatal", 'F'},
      {ANDROID_LOG_UNKNOWN, "unknown", '?'},
      {ANDROID_LOG_SILENT, "unknown", '?'},
      {42, "unknown", '?'}};
  for (const auto& [priority, name, letter] : table) {
    EXPECT_STREQ(engine::jni::androidLogPriorityName(priority), name) << priority;
    EXPECT_EQ(engine::jni::androidLogPriorityLetter(priority), letter) << priority;
  }
}

}  // namespace
