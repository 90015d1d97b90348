/*
 * Pins down which version texts parse, what their parts become and how versions are ordered.
 * Parsing a bad text still returns an object, so validity has to be asked for before the parts
 * mean anything. Comparison works on the parsed values, and an invalid one has no place in the
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/SemanticVersion.h"

using services::SemanticVersion;

namespace {

TEST(SemanticVersion, ReadsValidTexts) {
  const auto version = SemanticVersion::parse("12.0.345-rc.1+build.007");
  ASSERT_TRUE(version.isValid());
  // Numeric parts are handed out as text, which leaves room for the major number far beyond 64
  // bits accepted further down.
  EXPECT_EQ(version.major(), "12");
  EXPECT_EQ(version.minor(), "0");
  EXPECT_EQ(version.patch(), "345");
  EXPECT_EQ(version.preRelease(), (std::vector<std::string>{"rc", "1"}));
  // Build metadata keeps its leading zeros, whereas a pre-release part such as 01 is refused.
  EXPECT_EQ(version.buildMetadata(), (std::vector<std::string>{"build", "007"}));

  for (const char* text : {"0.0.0", "3.4.1", "1.0.0-alpha", "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0-x-y-z.--",
                           "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85", "99999999999999999999999.1.0"}) {
    EXPECT_TRUE(SemanticVersion::parse(text).isValid()) << text;
  }
}

TEST(SemanticVersion, RefusesTextsThatBreakTheRules) {
  for (const char* text : {"", "3", "3.4", "3.4.1.2", "v3.4.1", "03.4.1", "3.04.1", "3.4.01", "3.4.1-", "3.4.1+",
                           "3.4.1-01", "3.4.1-a..b", "3.4.1+a..b", "3.4.1-a_b", " 3.4.1", "3.4.1 ", "3.-4.1", "a.b.c",
                           "3.4.1-rc+", "3..1"}) {
    EXPECT_FALSE(SemanticVersion::parse(text).isValid()) << '"' << text << '"';
  }
  EXPECT_FALSE(SemanticVersion().isValid());
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each is lower than the next (the ordering example of Semantic Versioning, and numeric parts).
  const std::vector<std::string> ascending = {
      "0.9.9", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.2.0", "1.10.0", "2.0.0", "10.0.0",
      "100000000000000000000.0.0"};
  // Both directions of each pair and each version against itself are tried. 1.0.0-beta.2 must come
  // before 1.0.0-beta.11, which a comparison of the texts would reverse.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const auto a = SemanticVersion::parse(ascending[i]);
      const auto b = SemanticVersion::parse(ascending[j]);
      EXPECT_EQ(a < b, i < j) << ascending[i] << " vs " << ascending[j];
      EXPECT_EQ(a == b, i == j) << ascending[i] << " vs " << ascending[j];
    }
  }
}

TEST(SemanticVersion, BuildMetadataDoesNotCountAndInvalidVersionsAreUnordered) {
  EXPECT_TRUE(SemanticVersion::parse("1.0.0+a") == SemanticVersion::parse("1.0.0+b"));
  EXPECT_TRUE(SemanticVersion::parse("1.0.0+a").compare(SemanticVersion::parse("1.0.0")) == 0);

  const auto invalid = SemanticVersion::parse("2.4");
  const auto valid = SemanticVersion::parse("2.4.0");
  EXPECT_EQ(invalid.compare(valid), std::partial_ordering::unordered);
  EXPECT_EQ(valid.compare(invalid), std::partial_ordering::unordered);
  EXPECT_FALSE(invalid < valid);
  EXPECT_FALSE(valid < invalid);
  // An invalid version does not even equal itself, so a search by equality cannot find one.
  EXPECT_FALSE(invalid == invalid);
}

}  // namespace
