#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/net/HTTPDate.h"
#include "platform/net/Response.h"

namespace {

// The preferred form only, read as UTC: anything else is no time at all, never a wrong one.
TEST(HTTPDateTest, OnlyTheIMFFixdateIsRead) {
  struct Case {
    const char* text;
    std::optional<double> unix;
  };
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Tue, 15 Dec 2026 11:04:48 GMT", 1797332688},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2028 23:59:59 GMT", 1835481599},
      // The obsolete forms.
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {"Sun Nov  6 08:49:37 1994", std::nullopt},
      // Not quite the form.
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
      {"sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {" Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:3x GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08-49-37 GMT", std::nullopt},
      {"", std::nullopt},
      // A weekday that is not the date's; days, hours and seconds the clock does not have.
      {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Fri, 29 Feb 2030 00:00:00 GMT", std::nullopt},
      {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 23:59:60 GMT", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = net::parseHTTPDate(c.text);
    ASSERT_EQ(date.has_value(), c.unix.has_value());
    if (date) {
      EXPECT_EQ(date->timeIntervalSince1970(), *c.unix);
    }
  }
}

// The response's Date field, found whatever the letter case of its name; nothing without one.
TEST(HTTPDateTest, AResponseSaysTheTimeItsDateFieldGives) {
  net::HeaderFields headers;
  headers.add("date", "Sun, 06 Nov 1994 08:49:37 GMT");
  const net::Response dated("https://127.0.0.1/", 504, headers);
  ASSERT_TRUE(dated.date());
  EXPECT_EQ(dated.date()->timeIntervalSince1970(), 784111777);
  EXPECT_FALSE(net::Response("https://127.0.0.1/", 200, net::HeaderFields()).date());
  net::HeaderFields malformed;
  malformed.add("Date", "yesterday");
  EXPECT_FALSE(net::Response("https://127.0.0.1/", 200, malformed).date());
}

}  // namespace
