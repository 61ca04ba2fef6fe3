// Number texts: split at single spaces only, each value converted exactly as the C run-time's
// atof / atoi conversions convert it (the import has its own fast path for plain numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/collada/ColladaDocument.h"
#include "platform/Numbers.h"

namespace {

// Compares the number conversion of the import with the C conversions, first on these hand-picked
// tokens and then on a large generated set. ConvertFloats and ConvertInts fill a buffer of given
// size from a position in the text, ForEachInt passes on one value at a time, and the ConvertAll
// functions ask a callback for a buffer once the count is known. The last two tests check
// separators, limits and texts long enough to be converted in parts.
const char* kTokens[] = {"1", "-1", "+1", "0", "-0", "0x1A", "-0x10", "0x", "1e3", "1.5e-3", ".5", "-.5", "5.", "1e",
                         "inf", "-inf", "infinity", "nan", "abc", "-", "--1", "-+1", "1e400", "-1e400", "1e-50", "\t7",
                         "3\n4", "12abc", "2147483647", "2147483648", "-2147483649", "99999999999", "000000000012",
                         "123456789", "1234567890", "1.0000000596", "0.1", "3.4028235e38", "-9.99e-39"};

TEST(ColladaNumbers, ValuesConvertLikeTheCRunTime) {
  for (const char* token : kTokens) {
    SCOPED_TRACE(token);
    std::string_view text(token);
    float f = 0;
    int32_t i = 0;
    std::size_t position = 0;
    ASSERT_EQ(collada::ConvertFloats(text, &position, &f, 1), 1u);
    // The position is updated through the pointer, so it must return to 0 before the same text is
    // read again as integers.
    position = 0;
    ASSERT_EQ(collada::ConvertInts(text, &position, &i, 1), 1u);
    float expected = CAtofFloat(text);
    // NaN has many bit patterns and never equals itself, so it needs its own check.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(f));
    } else {
      // Comparing bytes tells -0 from 0, which == would not.
      EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0) << f << " vs " << expected;
    }
    EXPECT_EQ(i, CAtoi(text));
  }
}

TEST(ColladaNumbers, ManyGeneratedTokensConvertLikeStrtodAndAtoi) {
  // Printed doubles of every precision and magnitude (the common case, which has a fast path of
  // its own), and runs of digits, signs, points, exponents and junk (which must leave it).
  std::mt19937_64 random(7);
  const char* pieces[] = {"-", "+", ".", "e", "E-", "e+", "x", "0", "9"};
  std::vector<std::string> tokens;
  for (int k = 0; k < 200000; ++k) {
    std::string token;
    if (k % 10 < 6) {
      char printed[64];
      // The scaled value lies between about -2.6e14 and 2.6e14, since 5e8 times 2^19 is the
      // largest case. With 20 decimals that takes at most 37 characters, which fits the buffer.
      double value = std::ldexp(static_cast<double>(random() % 1000000007) - 5e8, static_cast<int>(random() % 90) - 70);
      std::snprintf(printed, sizeof printed, k % 2 ? "%.*g" : "%.*f", static_cast<int>(random() % 21), value);
      token = printed;
    } else {
      // At least one piece is added and no piece holds white space, so each token counts as
      // exactly one value.
      for (int n = 1 + static_cast<int>(random() % 24); n > 0; --n) {
        int r = static_cast<int>(random() % 14);
        token += r < 10 ? std::string(1, static_cast<char>('0' + r)) : pieces[random() % std::size(pieces)];
      }
    }
    tokens.push_back(token);
  }
  std::string text;
  const char* separators[] = {" ", "\n", "\t", "\r\n  "};  // any XML white space separates
  for (std::size_t k = 0; k < tokens.size(); ++k) text += tokens[k] + separators[k % std::size(separators)];
  std::vector<float> floats(tokens.size());
  std::vector<int32_t> ints(tokens.size());
  std::size_t position = 0;
  // The full count must match first, because a lost or extra value would shift every later
  // comparison.
  ASSERT_EQ(collada::ConvertFloats(text, &position, floats.data(), floats.size()), tokens.size());
  position = 0;
  ASSERT_EQ(collada::ConvertInts(text, &position, ints.data(), ints.size()), tokens.size());
  // Stops after ten faults so that a broken conversion does not flood the log.
  int faults = 0;
  for (std::size_t k = 0; k < tokens.size() && faults < 10; ++k) {
    // Rounds to double and then to float, as a cast from atof does; strtof rounds once and may
    // differ in the last bit.
    float expected = static_cast<float>(std::strtod(tokens[k].c_str(), nullptr));
    bool same = std::isnan(expected) ? std::isnan(floats[k]) : std::memcmp(&floats[k], &expected, sizeof expected) == 0;
    if (!same || ints[k] != CAtoi(tokens[k])) {
      ++faults;
      ADD_FAILURE() << tokens[k] << ": " << floats[k] << " vs " << expected << ", " << ints[k] << " vs " << CAtoi(tokens[k]);
    }
  }
}

TEST(ColladaNumbers, XmlWhiteSpaceSeparatesAndLimitsHold) {
  struct Case {
    const char* text;
    int64_t limit;
    std::vector<int32_t> values;
  } cases[] = {
      {"  1   2 3 ", -1, {1, 2, 3}},
      {"1\t2 3\n4 5", -1, {1, 2, 3, 4, 5}},
      {"1\r\n2\n\n\t3", -1, {1, 2, 3}},
      {"7\v8 9", -1, {7, 9}},  // a vertical tab is not XML white space: "7\v8" reads as 7
      {"1 2 3 4", 2, {1, 2}},
      {"", -1, {}},
      {"     ", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int32_t> got;
    // A negative limit means no limit; a limit of 2 ends "1 2 3 4" after 1 and 2.
    collada::ForEachInt(c.text, c.limit, [&](int32_t v) { got.push_back(v); });
    EXPECT_EQ(got, c.values);
    std::vector<int32_t> all(16, -7);
    int64_t n = collada::ConvertAllInts(c.text, c.limit, [&](int64_t k) {
      all.resize(static_cast<std::size_t>(k));
      return all.data();
    });
    EXPECT_EQ(n, static_cast<int64_t>(c.values.size()));
    // With no values the buffer may still hold its 16 fillers, so the contents are compared only
    // when something was converted.
    if (n > 0) {
      EXPECT_EQ(all, c.values);
    }
  }
}

TEST(ColladaNumbers, SplitConversionOfLongTextsMatchesOnePass) {
  // Long enough to be split over threads; runs of spaces fall at the chunk bounds too.
  std::string text;
  std::vector<float> expected;
  for (int k = 0; k < 400000; ++k) {
    // Multiples of 0.125 from -3 to 119 print exactly with the six decimals of to_string.
    float value = static_cast<float>(k % 977) * 0.125f - 3.0f;
    text += std::to_string(value);
    text += (k % 13 == 0) ? "    " : " ";
    expected.push_back(CAtofFloat(std::to_string(value)));
  }
  // The second limit lies past the middle of the 400000 values, so the conversion has to stop
  // partway through the text.
  for (int64_t limit : {int64_t{-1}, int64_t{250001}}) {
    std::vector<float> got;
    int64_t n = collada::ConvertAllFloats(text, limit, [&](int64_t k) {
      got.resize(static_cast<std::size_t>(k));
      return got.data();
    });
    std::vector<float> want(expected.begin(), limit < 0 ? expected.end() : expected.begin() + limit);
    EXPECT_EQ(n, static_cast<int64_t>(want.size()));
    EXPECT_EQ(got, want);
  }
}

}  // namespace
