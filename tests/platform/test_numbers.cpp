/*
 * Checks the text-to-number conversions against the C library instead of against written-out
 * results. Each table entry goes through strtod or atoi and then through the narrow and the wide
 * overload, and all must agree, odd input included. A separate test covers what the C functions
 * cannot show: input that ends where its view ends, with no terminator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Numbers.h"

namespace {

// Copies each char into one char16_t, which is right only for ASCII such as the tables hold.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// glibc's own conversions (the test runs in the "C" locale) are the reference.
const char* kFloatCases[] = {
    "0", "1", "-1", "+2.5", "  \t\n3.25", "1e3", "1E-3", "1e", "1e+", "-.5", ".5", "5.", ".", "-",
    "+", "+-1", "abc", "", "12abc", "1.5.5", "0x10", "0x1.8p1", "0x", "-0x1p-2", "inf", "-INF",
    "infinity", "infinit", "nan", "1e400", "-1e400", "1e-400", "0.1", "3.14159",
    "123456789012345678901234567890", "1,5", " 7 8", "\v\f\r9", "0.000000000000000000000000001",
    "2.2250738585072014e-308", "4.9e-324", "00012", "1e0010", "0x-1", "0x+1", "-0x-1", "0X1P-2",
    "0x1e5", "0xg", "0x.8", "0x1p", "nan(12)", "-nan", "-e", "-x8", "-.", "-0", "-0x"};

TEST(Numbers, CAtofMatchesTheCRunTime) {
  for (const char* text : kFloatCases) {
    double expected = std::strtod(text, nullptr);
    double got = CAtof(std::string_view(text));
    double gotWide = CAtof(std::u16string_view(Widen(text)));
    // NaN never compares equal, not even to itself, so it needs its own check.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << text;
      EXPECT_TRUE(std::isnan(gotWide)) << text;
    } else {
      EXPECT_EQ(expected, got) << text;
      EXPECT_EQ(expected, gotWide) << text;
      // A sign that converts nothing leaves +0; "-0" keeps its sign.
      EXPECT_EQ(std::signbit(expected), std::signbit(got)) << text;
      EXPECT_EQ(std::signbit(expected), std::signbit(gotWide)) << text;
    }
  }
}

// More digits follow the two-character view in memory, so reading on to the terminator would give
// 12345 instead of 12. A non-ASCII character ends a number, or gives 0 when it comes first.
TEST(Numbers, CAtofStopsAtTheEndOfTheView) {
  std::string text = "12345";
  EXPECT_EQ(12.0, CAtof(std::string_view(text).substr(0, 2)));
  EXPECT_EQ(1.5f, CAtofFloat(std::u16string_view(u"1.5\u3042")));
  EXPECT_EQ(0.0, CAtof(std::u16string_view(u"\u30421")));
}

// Values outside int follow glibc, which converts through a 64-bit long and keeps the low 32 bits:
// 2147483648 gives -2147483648 and 4294967297 gives 1. Beyond long the value is clamped first, so
// 9223372036854775808 gives -1.
const char* kIntCases[] = {"0",          "42",          "-42",          "+7",
                           "  \t12",     "12abc",       "abc",          "",
                           "-",          "+-3",         "2147483647",   "2147483648",
                           "-2147483648", "-2147483649", "4294967297",  "9223372036854775807",
                           "9223372036854775808", "-9223372036854775809",
                           "99999999999999999999999", "1.9", "0x10", "007"};

TEST(Numbers, CAtoiMatchesGlibc) {
  for (const char* text : kIntCases) {
    int expected = std::atoi(text);
    EXPECT_EQ(expected, CAtoi(std::string_view(text))) << text;
    EXPECT_EQ(expected, CAtoi(std::u16string_view(Widen(text)))) << text;
  }
}

}  // namespace
