#include "engine/Numbers.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(Numbers, ShortestTextOfKnownValues) {
  EXPECT_EQ(engine::shortestText(1.0f / 60.0f), "0.016666668");
  // The argument's type decides the digits: the float above needs eight, while a product computed
  // in double needs seventeen to read back.
  EXPECT_EQ(engine::shortestText(150 * static_cast<double>(1.0f / 60.0f)), "2.5000001303851604");
  EXPECT_EQ(engine::shortestText(1136.0f), "1136");
  EXPECT_EQ(engine::shortestText(2.5), "2.5");
  EXPECT_EQ(engine::shortestText(1000.0), "1000");
  // The shorter notation wins: "1e-04" is one character less than "0.0001", whereas "1000" beats
  // "1e+03".
  EXPECT_EQ(engine::shortestText(0.0001), "1e-04");
  EXPECT_EQ(engine::shortestText(1e-5), "1e-05");
  EXPECT_EQ(engine::shortestText(1e300), "1e+300");
  EXPECT_EQ(engine::shortestText(-0.0), "-0");
  EXPECT_EQ(engine::shortestText(0.0f), "0");
  EXPECT_EQ(engine::shortestText(-3.25f), "-3.25");
  EXPECT_EQ(engine::shortestText(std::numeric_limits<double>::infinity()), "inf");
  for (const double d : {0.1, 2.5, 1000.0, 0.0001, 1e-5, 1e300, -0.0}) {
    EXPECT_EQ(engine::detail::portableShortestText(d), engine::shortestText(d)) << d;
  }
}

// The text made without std::to_chars reads back to the very value, for floats and doubles
// of every size, and is the standard library's own where it has one.
TEST(Numbers, ShortestTextReadsBackAndMatchesTheStandardLibrary) {
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(20261224);
  std::vector<double> doubles = {std::numeric_limits<double>::min(),
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::denorm_min(), 0.1, 1.0 / 3.0};
  for (int i = 0; i < 20000; ++i) {
    // Random bits taken as a double spread over the whole range of exponents. Infinities and NaNs
    // are dropped below, as a NaN never equals itself.
    std::uint64_t bits = random();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) doubles.push_back(d);
    // Adds everyday sizes, up to 99999 / 64 = 1562.484375, which are exact because 64 is a power
    // of two.
    doubles.push_back(static_cast<double>(random() % 100000) / 64.0);
  }
  for (const double d : doubles) {
    const std::string text = engine::detail::portableShortestText(d);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
    const float f = static_cast<float>(d);
    // A double too large for a float ends its round here, with only the strtod check done.
    if (!std::isfinite(f)) continue;
    const std::string ftext = engine::detail::portableShortestText(f);
    EXPECT_EQ(std::strtof(ftext.c_str(), nullptr), f) << ftext;
#if defined(__cpp_lib_to_chars)
    // Where the library has it, the very same text as std::to_chars.
    char buffer[64];
    // to_chars writes no terminating zero, so the text is built from the returned end pointer.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
    EXPECT_EQ(text, std::string(buffer, end));
    end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    EXPECT_EQ(ftext, std::string(buffer, end));
#endif
  }
}

// A digit is required, but it may stand on either side of the point. The whole text must be used
// up, so a space or a second point refuses it, and so do a leading plus and a value too large for
// a double.
TEST(Numbers, ParseDecimalTakesWhatScriptsWrite) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"2.5", true, 2.5},  {"-3", true, -3},    {"1e-3", true, 1e-3}, {".5", true, 0.5},
      {"5.", true, 5.0},   {"1E3", true, 1000}, {"1e+2", true, 100},  {"0", true, 0},
      {"+1", false, 0},    {"", false, 0},      {"-", false, 0},      {".", false, 0},
      {"1e", false, 0},    {"1e+", false, 0},   {"0x10", false, 0},   {"inf", false, 0},
      {"nan", false, 0},   {" 1", false, 0},    {"1 ", false, 0},     {"1,5", false, 0},
      {"1e400", false, 0}, {"--1", false, 0},   {"1.2.3", false, 0},  {"e5", false, 0},
  };
  for (const auto& c : cases) {
    // Compared only after a success: what a refused text leaves in value is not pinned.
    double value = -1;
    EXPECT_EQ(engine::parseDecimal(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// A host may set a locale that writes a half as "0,5" (a JVM on glibc in Germany does): the
// texts written and read stay the same, both with and without the standard library's own
// conversions. Floats read to the nearest float, so the largest one as written reads back.
TEST(Numbers, TheSameTextsInACommaDecimalLocale) {
  const pmp::test::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no comma-decimal locale could be had";
  EXPECT_EQ(engine::shortestText(0.7f), "0.7");
  EXPECT_EQ(engine::detail::portableShortestText(0.7f), "0.7");
  EXPECT_EQ(engine::detail::portableShortestText(1.0f / 60.0f), "0.016666668");
  EXPECT_EQ(engine::detail::portableShortestText(2.5e-7), "2.5e-07");
  const struct {
    const char* text;
    double value;
  } cases[] = {{"0.5", 0.5}, {"0.7", 0.7}, {"-3.25", -3.25}, {"1e-3", 1e-3}, {".5", 0.5}};
  for (const auto& c : cases) {
    double d = 0;
    EXPECT_TRUE(engine::parseDecimal(c.text, d)) << c.text;
    EXPECT_EQ(d, c.value) << c.text;
    float f = 0;
    EXPECT_TRUE(engine::parseDecimal(c.text, f)) << c.text;
    EXPECT_EQ(f, static_cast<float>(c.value)) << c.text;
  }
  double d = 0;
  EXPECT_FALSE(engine::parseDecimal("0,5", d));
  float f = 0;
  const float largest = std::numeric_limits<float>::max();
  ASSERT_TRUE(engine::parseDecimal(engine::shortestText(largest), f));
  EXPECT_EQ(f, largest);
  EXPECT_FALSE(engine::parseDecimal("3.5e+38", f));  // beyond a float
  EXPECT_TRUE(engine::parseDecimal("3.5e+38", d));   // not beyond a double
}

}  // namespace
