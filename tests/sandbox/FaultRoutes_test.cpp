// Faults a running stand-in takes by request: answers without a Date, as a back end or a gateway
// that dates nothing.
#include <gtest/gtest.h>

#include "tests/sandbox/SandboxRouteTest.h"

namespace {

using foundation::Json;

using FaultRoutesTest = SandboxRouteTest;

TEST_F(FaultRoutesTest, ThePathsNextAnswersCarryTheStatusAndNoDate) {
  // No route answers this path, so once the two scripted 502s are used up a 404 shows that the
  // script has ended. The requests below add a query, which must not stop the path from matching.
  ASSERT_EQ(send("POST", "sandbox/undated", Json{{"path", "nowhere/at/all"}, {"status", 502}, {"times", 2}}).status, 200);
  for (int i = 0; i < 2; ++i) {
    const auto answer = send("GET", "nowhere/at/all?page=1");
    EXPECT_EQ(answer.status, 502);
    ASSERT_TRUE(answer.response);
    EXPECT_FALSE(answer.response->headerValue("Date")) << "answer " << i;
  }
  const auto after = send("GET", "nowhere/at/all");
  EXPECT_EQ(after.status, 404) << "the route again";
  ASSERT_TRUE(after.response);
  EXPECT_TRUE(after.response->date()) << "dated again";

  // Each body breaks one rule: not an object, no path, an empty path, no status, a status below
  // the range, a status given as text, and a count of zero.
  const Json refused[] = {Json::array(), Json{{"status", 502}}, Json{{"path", ""}, {"status", 502}},
                          Json{{"path", "x"}}, Json{{"path", "x"}, {"status", 99}}, Json{{"path", "x"}, {"status", "502"}},
                          Json{{"path", "x"}, {"status", 502}, {"times", 0}}};
  for (const auto& body : refused) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(send("POST", "sandbox/undated", body).status, 400);
  }
  EXPECT_EQ(send("GET", "nowhere/at/all").status, 404) << "a refused request scripted something";
}

}  // namespace
