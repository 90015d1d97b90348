/*
 * Checks URL parsing, relative resolution and percent-encoding against literal expected strings,
 * then the layout and distinctness of random identifiers. The URL cases put text through parse or
 * resolve and compare single parts or the reassembled absolute string. The identifier cases draw
 * from Uuid::random() in one thread, across a fork and in several threads at once, and look for
 * repeats. No case needs state left by another.
 */
#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Uuid.h"
#include "tests/support/ChildProcess.h"

using foundation::PercentEncoding;
using foundation::QueryItem;
using foundation::Url;
using foundation::Uuid;

TEST(UrlTest, ParsesEveryPart) {
  auto url = Url::parse("HTTPS://user@api.example.test:8443/v2/deals/a%20b?x=1&flag&e=&q=%C3%A9+z#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->user(), "user");
  EXPECT_EQ(url->host(), "api.example.test");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/v2/deals/a%20b");
  // path() keeps the escape as written, while the components are decoded: "a%20b" becomes "a b".
  EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"v2", "deals", "a b"}));
  EXPECT_EQ(url->query(), "x=1&flag&e=&q=%C3%A9+z");
  EXPECT_EQ(url->fragment(), "frag");
  // A bare "flag" has no value and "e=" has an empty one, so the two stay distinct. "+" stays a
  // plus.
  EXPECT_EQ(url->queryItems(), (std::vector<QueryItem>{{"x", "1"}, {"flag", std::nullopt}, {"e", ""}, {"q", "é+z"}}));
  // Only the scheme's case changes on the way through; escapes and the empty value come back as
  // given.
  EXPECT_EQ(url->absoluteString(), "https://user@api.example.test:8443/v2/deals/a%20b?x=1&flag&e=&q=%C3%A9+z#frag");
  EXPECT_EQ(url->stringWithoutFragment(), "https://user@api.example.test:8443/v2/deals/a%20b?x=1&flag&e=&q=%C3%A9+z");

  auto noPort = Url::parse("https://127.0.0.1/path");
  EXPECT_FALSE(noPort->port());  // only an explicit port is reported
  EXPECT_EQ(Url::parse("kolvane://deal/1")->host(), "deal");
  // The brackets stay in the host, which keeps the address's own colons apart from the one before
  // the port.
  EXPECT_EQ(Url::parse("http://[::1]:80/")->host(), "[::1]");
  // Without "//" there is no authority, so "a@" belongs to the path and is not a user.
  EXPECT_EQ(Url::parse("mailto:a@b.c")->path(), "a@b.c");

  for (const char* bad : {"", "http://a b/", "http://host:99999/", "http://host:12x/", "http://h/%zz",
                          "http://h/<script>", "http://[::1/", "a#b#c", "http://h/\x01"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Url::parse(bad));
  }
}

TEST(UrlTest, ResolvesRelativeReferencesAsRfc3986) {
  // The examples of RFC 3986 section 5.4.
  const Url base = *Url::parse("http://a/b/c/d;p?q");
  // Against the base folder /b/c/, "../../../g" has only two levels to climb; the third ".." is
  // dropped, leaving "/g". "?y" keeps "d;p" but replaces the query, while "#s" keeps both.
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/../y", "http://a/b/c/y"},
  };
  for (const auto& [reference, expected] : cases) {
    SCOPED_TRACE(reference);
    auto resolved = Url::resolve(reference, base);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->absoluteString(), expected);
  }
  // A server URL without a trailing "/" loses its last segment.
  EXPECT_EQ(Url::resolve("deals", *Url::parse("https://h/api/v2"))->absoluteString(), "https://h/api/deals");
  EXPECT_EQ(Url::resolve("deals", *Url::parse("https://h/api/v2/"))->absoluteString(), "https://h/api/v2/deals");
  // The base has an empty path, so a "/" has to be put in, or the host would read "hx".
  EXPECT_EQ(Url::resolve("x", *Url::parse("https://h"))->absoluteString(), "https://h/x");
}

TEST(UrlTest, PercentEncodingOfComponents) {
  EXPECT_EQ(PercentEncoding::encodeComponent("AZaz09-_."), "AZaz09-_.");
  // "~" is escaped too, although RFC 3986 counts it as unreserved.
  EXPECT_EQ(PercentEncoding::encodeComponent("a b&c=d/e?f~g+h"), "a%20b%26c%3Dd%2Fe%3Ff%7Eg%2Bh");
  EXPECT_EQ(PercentEncoding::encodeComponent("é@x.fr"), "%C3%A9%40x.fr");
  EXPECT_EQ(PercentEncoding::decode("%C3%a9%20x+y"), "é x+y");
  // The second argument turns "+" into a space; by default it stays, as above.
  EXPECT_EQ(PercentEncoding::decode("x+y", true), "x y");
  EXPECT_FALSE(PercentEncoding::decode("%"));
  EXPECT_FALSE(PercentEncoding::decode("%4"));
  EXPECT_FALSE(PercentEncoding::decode("%G1"));
  const std::string all = "any text: ü/?#[]@!$&'()*+,;= \x01";
  EXPECT_EQ(PercentEncoding::decode(PercentEncoding::encodeComponent(all)), all);
}

TEST(UuidTest, RandomVersion4InCanonicalText) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const Uuid id = Uuid::random();
    const std::string text = id.string();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 (8+1+4+1) opens the third group and holds the version digit.
    EXPECT_EQ(text[14], '4');
    // Index 19 opens the fourth group; its top two bits are fixed at 10, which leaves 8, 9, A or
    // B.
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    for (std::size_t k : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[k], '-');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    std::string lower = id.lowercaseString();
    EXPECT_EQ(lower.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(Uuid::parse(lower), id);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_FALSE(Uuid::parse("E621E1F8C36C495A93FC0C247A3E6E5F"));
  EXPECT_FALSE(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
}

// Identifiers are drawn from a pool of random bytes: a forked child makes its own, not the ones
// its parent makes next, and other threads draw from their own.
TEST(UuidTest, ForkedChildrenAndOtherThreadsDrawTheirOwn) {
  (void)Uuid::random();  // the pool holds bytes from here on
  auto child = ChildProcess::start([](const ChildProcess::Parent& parent) {
    const auto bytes = Uuid::random().bytes();
    return parent.tell(bytes.data(), bytes.size()) ? 0 : 1;
  });
  ASSERT_TRUE(child.started());
  std::array<std::uint8_t, 16> fromChild{};
  ASSERT_TRUE(child.waitToHear(fromChild.data(), fromChild.size(), ChildProcess::kWaitSeconds, "the forked child's identifier"));
  ASSERT_TRUE(child.waitEnd(ChildProcess::kWaitSeconds, "the forked child"));
  EXPECT_EQ(child.exitCode(), 0);
  // The parent draws only now, after the fork: with a pool simply copied into the child, both
  // would get the same bytes.
  EXPECT_NE(Uuid::random().bytes(), fromChild);

  std::set<std::string> seen;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const std::string text = Uuid::random().string();
        // Locked after the draw, so the threads can still overlap inside Uuid::random(); only the
        // shared set is guarded.
        std::lock_guard lock(mutex);
        seen.insert(text);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads of 50 draws make 200, so one repeat would show as a smaller set. After the joins it
  // is read without the lock.
  EXPECT_EQ(seen.size(), 200u);
}
