// The number lines of the text readers: every token converts as the C run-time's atof and atoi
// convert it on its own (glibc is the reference; the test runs in the "C" locale), whether it
// takes the one-pass path (plain decimals) or the whole-token conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/TextFileSupport.h"

namespace {

using textfile::ForEachNumber;

// Tokens as number lines may hold them (no spaces inside): plain decimals of every shape, and
// what only the C conversion takes or stops in.
const std::vector<std::string> kFloatTokens = {
    "0", "1", "-1", "+2.5", "\t3.25", "1e3", "1E-3", "1e", "1e+", "-.5", ".5", "5.", ".", "-",
    "+", "+-1", "--1", "abc", "12abc", "1.5.5", "0x10", "0x1.8p1", "-0x1p-2", "inf", "-INF",
    "nan", "-nan", "1e400", "-1e400", "1e-400", "0.1", "-615.385", "461.538", "3.14159",
    "123456789012345678901234567890", "1,5", "2.2250738585072014e-308", "4.9e-324", "00012",
    "1e0010", "-0", "-0.0", "0.000000000000000000000000001", "3.4028235e38", "1.5e+3", "7\v",
    "9\r", "-.", "-e", ".e1"};

TEST(TextFileSupport, FloatTokensConvertAsAtofConvertsEachToken) {
  std::string line;
  for (const std::string& token : kFloatTokens) line += token + "  ";
  line.pop_back();  // the last token ends the line after one space
  std::vector<double> values;
  ForEachNumber<double>(line, [&](double value) {
    values.push_back(value);
    return true;
  });
  ASSERT_EQ(values.size(), kFloatTokens.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const double expected = std::strtod(kFloatTokens[i].c_str(), nullptr);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(values[i])) << kFloatTokens[i];
    } else {
      EXPECT_EQ(values[i], expected) << kFloatTokens[i];
      EXPECT_EQ(std::signbit(values[i]), std::signbit(expected)) << kFloatTokens[i];
    }
  }
}

TEST(TextFileSupport, IntTokensConvertAsAtoiConvertsEachToken) {
  const std::vector<std::string> tokens = {
      "0", "42", "-42", "+7", "\t12", "12abc", "abc", "-", "+-3", "999999999", "-999999999",
      "2147483647", "2147483648", "-2147483649", "4294967297", "99999999999999999999999", "1.9",
      "0x10", "007", "-0", "5\r"};
  std::string line;
  for (const std::string& token : tokens) line += token + " ";
  std::vector<int> values;
  ForEachNumber<int>(line, [&](int value) {
    values.push_back(value);
    return true;
  });
  ASSERT_EQ(values.size(), tokens.size());
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(values[i], std::atoi(tokens[i].c_str())) << tokens[i];
}

TEST(TextFileSupport, NumberLineStopsAtItsNulAndWhenAsked) {
  const std::string line("1 2.5 3\0 4 5", 12);
  std::vector<double> values;
  ForEachNumber<double>(line, [&](double value) {
    values.push_back(value);
    return true;
  });
  EXPECT_EQ(values, (std::vector<double>{1, 2.5, 3}));
  values.clear();
  ForEachNumber<double>(line, [&](double value) {
    values.push_back(value);
    return values.size() < 2;
  });
  EXPECT_EQ(values, (std::vector<double>{1, 2.5}));
}

}  // namespace
