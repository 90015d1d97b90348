/*
 * Checks how format texts are filled with typed arguments, using tables of cases that run through
 * one shared test body. The suites cover plain and positional placeholders, missing arguments,
 * unknown placeholders and arguments of another kind, and two plain tests add locale and extreme
 * numbers. One rule runs through them: a placeholder that cannot be filled stays in the text as
 * written.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Source/shell/KVFormat.h"

namespace {

struct FormatCase {
  const char* format;
  std::vector<KVFormatArgument> arguments;
  const char* expected;
};

class KVFormatCases : public ::testing::TestWithParam<FormatCase> {};

// The case type has no printer of its own, so the format text is added to a failure to show which
// case it was.
TEST_P(KVFormatCases, FillsAsExpected) {
  const auto& c = GetParam();
  EXPECT_EQ(KVFormat::format(c.format, c.arguments), c.expected) << "format: " << c.format;
}

// 2.25 is exact in binary, so "%.1f" meets a tie and rounds to the even digit, "2.2". "%d" cuts
// -9.7 towards zero and gives -9.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, KVFormatCases,
    ::testing::Values(
        FormatCase{"Hello %@!", {"Anna"}, "Hello Anna!"},
        FormatCase{"%@ (%i)", {"Deals", 3}, "Deals (3)"},
        FormatCase{"%d%%", {42}, "42%"},
        FormatCase{"%@ %li", {"page", 7L}, "page 7"},
        FormatCase{"%lu items", {std::size_t{12}}, "12 items"},
        FormatCase{" (%lld %@)", {5LL, "left"}, " (5 left)"},
        FormatCase{"%.2f", {3.14159}, "3.14"},
        FormatCase{"%.1f", {2.25}, "2.2"},
        FormatCase{"%f", {1.5}, "1.500000"},
        FormatCase{"%05d|%-4d|%+d", {42, 7, 3}, "00042|7   |+3"},
        FormatCase{"%@", {-12}, "-12"},
        FormatCase{"%@", {0.5}, "0.5"},
        FormatCase{"%d", {-9.7}, "-9"},
        FormatCase{"%@", {std::optional<std::string>()}, "(null)"},
        FormatCase{"v%@-%@", {"3.4.1", "210"}, "v3.4.1-210"}));

// Positions count from 1 and may repeat. Position 3 with two arguments has no value, so "%3$@"
// stays.
INSTANTIATE_TEST_SUITE_P(
    Positional, KVFormatCases,
    ::testing::Values(
        FormatCase{"%2$@ before %1$@", {"first", "second"}, "second before first"},
        FormatCase{"%1$@, %1$@ and %2$d", {"again", 2}, "again, again and 2"},
        FormatCase{"%3$@", {"a", "b"}, "%3$@"},
        FormatCase{"%2$ld of %1$ld", {10, 3}, "3 of 10"}));

// A format text that asks for more than it was given never reads past the arguments.
INSTANTIATE_TEST_SUITE_P(
    TooFewArguments, KVFormatCases,
    ::testing::Values(
        FormatCase{"%@ and %@", {"one"}, "one and %@"},
        FormatCase{"%@ %d %s %f", {}, "%@ %d %s %f"},
        FormatCase{"%d of %lu", {1}, "1 of %lu"}));

// Anything that is not a known placeholder stays as written.
INSTANTIATE_TEST_SUITE_P(
    UnknownPlaceholders, KVFormatCases,
    ::testing::Values(
        FormatCase{"%n%p%c%x%e", {"x", "y", "z"}, "%n%p%c%x%e"},
        FormatCase{"100% free, 50% off %@", {"today"}, "100% free, 50% off today"},
        FormatCase{"%*d", {5, 6}, "%*d"},
        FormatCase{"100%", {}, "100%"},
        FormatCase{"50% off %@", {"today"}, "50% off today"},
        FormatCase{"%q", {1}, "%q"},
        FormatCase{"%99999999999d", {1}, "%99999999999d"},
        FormatCase{"%0$@", {"a"}, "%0$@"}));

// An argument of another kind than asked for prints in its own form.
INSTANTIATE_TEST_SUITE_P(
    MismatchedKinds, KVFormatCases,
    ::testing::Values(
        FormatCase{"%d", {"twelve"}, "twelve"},
        FormatCase{"%f", {3}, "3.000000"},
        FormatCase{"%@", {true}, "1"}));

TEST(KVFormat, LocaleNeverChangesNumbers) {
  // The formatter has no locale: the decimal point is always "." and nothing is grouped.
  EXPECT_EQ(KVFormat::format("%.3f %d", {1234.5, 1234567}), "1234.500 1234567");
}

TEST(KVFormat, ExtremeValues) {
  // This value has no positive counterpart in its type, so negating it before printing would
  // overflow.
  EXPECT_EQ(KVFormat::format("%lld", {std::numeric_limits<long long>::min()}), "-9223372036854775808");
  // Lies above the signed range; a detour through long long would print -1.
  EXPECT_EQ(KVFormat::format("%llu", {std::numeric_limits<unsigned long long>::max()}),
            "18446744073709551615");
  // 1e300 has 301 digits before the point, more than a small fixed buffer could hold.
  EXPECT_EQ(KVFormat::format("%.0f", {1e300}).size(), 301u);
}

}  // namespace
