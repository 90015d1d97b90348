/*
 * Exercises the solver through its public calls: variables are created, constraints are added as a
 * list of terms plus a constant compared with zero, and values are read straight back with no
 * separate solve step. Because of that form a wish for x = 10 is written with the constant -10,
 * and setConstant uses the same sign. The add call returns a pair of an optional id and an error;
 * the id is what later changes and removals need. Each test uses its own solver, so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/LinearSolver.h"

namespace ui::testing {
namespace {

using R = LinearSolver::Relation;

TEST(LinearSolverTest, RequiredEqualitiesAndInequalitiesHold) {
  LinearSolver s;
  const auto x = s.newVariable(), y = s.newVariable(), w = s.newVariable();
  // x = 10, w = 50, y = x + w + 8, y ≤ 100
  EXPECT_TRUE(s.add({{x, 1}}, -10, R::Equal, Strength::Required).first);
  EXPECT_TRUE(s.add({{w, 1}}, -50, R::Equal, Strength::Required).first);
  // Reads y - x - w - 8 = 0, so y = 10 + 50 + 8 = 68, which also keeps within the limit of 100
  // added next.
  EXPECT_TRUE(s.add({{y, 1}, {x, -1}, {w, -1}}, -8, R::Equal, Strength::Required).first);
  EXPECT_TRUE(s.add({{y, 1}}, -100, R::LessOrEqual, Strength::Required).first);
  EXPECT_DOUBLE_EQ(s.value(x), 10);
  EXPECT_DOUBLE_EQ(s.value(w), 50);
  EXPECT_DOUBLE_EQ(s.value(y), 68);
}

TEST(LinearSolverTest, AConflictingRequiredConstraintIsRefusedAndTheRestStands) {
  LinearSolver s;
  const auto x = s.newVariable(), w = s.newVariable();
  // leading 20, trailing 20 in 320, then a width of 100: the width cannot hold.
  ASSERT_TRUE(s.add({{x, 1}}, -20, R::Equal, Strength::Required).first);
  ASSERT_TRUE(s.add({{x, 1}, {w, 1}}, -300, R::Equal, Strength::Required).first);
  // The two constraints above already give w = 300 - 20 = 280, so 100 contradicts them. The
  // refused constraint must leave no trace in the values.
  auto [id, error] = s.add({{w, 1}}, -100, R::Equal, Strength::Required);
  EXPECT_FALSE(id);
  EXPECT_EQ(error, LinearSolver::Error::Unsatisfiable);
  EXPECT_DOUBLE_EQ(s.value(x), 20);
  EXPECT_DOUBLE_EQ(s.value(w), 280);
  // A required inequality that the others already break is refused too.
  EXPECT_FALSE(s.add({{w, 1}}, -300, R::GreaterOrEqual, Strength::Required).first);
  EXPECT_DOUBLE_EQ(s.value(w), 280);
}

TEST(LinearSolverTest, StrengthsDecideBetweenWishes) {
  struct Case {
    const char* name;
    double p1;  // wants w = 100
    double p2;  // wants w = 200
    double expected;
  };
  // Each row gives two priorities for rival widths and the winner. The 999 and 998 row shows that
  // a single step of priority is enough to decide.
  const Case cases[] = {
      {"strong beats medium", 750, 749, 100},
      {"medium beats weak", 250, 249, 100},
      {"higher within a band", 999, 998, 100},
      {"hugging gives way to compression", 250, 750, 200},
      {"fitting gives way to hugging", 50, 250, 200},
      {"required wins", 1000, 999, 100},
  };
  for (const auto& c : cases) {
    LinearSolver s;
    const auto w = s.newVariable();
    ASSERT_TRUE(s.add({{w, 1}}, -100, R::Equal, Strength::fromPriority(c.p1)).first) << c.name;
    // Adding the losing wish still succeeds: a constraint below required may go unmet, and only
    // conflicting required ones are refused.
    ASSERT_TRUE(s.add({{w, 1}}, -200, R::Equal, Strength::fromPriority(c.p2)).first) << c.name;
    EXPECT_NEAR(s.value(w), c.expected, 1e-9) << c.name;
  }
}

TEST(LinearSolverTest, ChangedConstantsAreResolvedFromTheCurrentSolution) {
  LinearSolver s;
  const auto a = s.newVariable(), h = s.newVariable(), b = s.newVariable();
  const auto top = s.add({{a, 1}}, -10, R::Equal, Strength::Required).first;
  const auto minHeight = s.add({{h, 1}}, -50, R::GreaterOrEqual, Strength::Required).first;
  s.add({{h, 1}}, -20, R::Equal, Strength::fromPriority(250));  // content wants 20
  s.add({{b, 1}, {a, -1}, {h, -1}}, -8, R::Equal, Strength::Required);
  // The minimum of 50 overrides the weaker wish for 20, so b = 10 + 50 + 8 = 68.
  EXPECT_DOUBLE_EQ(s.value(b), 68);
  ASSERT_TRUE(s.setConstant(*top, -30));
  EXPECT_DOUBLE_EQ(s.value(a), 30);
  EXPECT_DOUBLE_EQ(s.value(b), 88);
  // Lowering the minimum lets the content size through.
  ASSERT_TRUE(s.setConstant(*minHeight, -5));
  EXPECT_DOUBLE_EQ(s.value(h), 20);
  // With the minimum at 5 the height falls back to 20, so b = 30 + 20 + 8 = 58.
  EXPECT_DOUBLE_EQ(s.value(b), 58);
  ASSERT_TRUE(s.setConstant(*minHeight, -60));
  EXPECT_DOUBLE_EQ(s.value(h), 60);
  // A required constant that cannot hold is reported.
  LinearSolver t;
  const auto x = t.newVariable();
  t.add({{x, 1}}, -10, R::GreaterOrEqual, Strength::Required);
  const auto cap = t.add({{x, 1}}, -20, R::LessOrEqual, Strength::Required).first;
  EXPECT_TRUE(t.setConstant(*cap, -15));
  // The cap would drop to 5 while x must be at least 10. The cap of 15 before it still left room.
  EXPECT_FALSE(t.setConstant(*cap, -5));
}

TEST(LinearSolverTest, EditVariablesFollowSuggestionsWithinTheRequiredOnes) {
  LinearSolver s;
  const auto left = s.newVariable(), width = s.newVariable();
  s.add({{left, 1}}, 0, R::GreaterOrEqual, Strength::Required);
  s.add({{left, 1}, {width, 1}}, -320, R::LessOrEqual, Strength::Required);
  s.add({{width, 1}}, -100, R::Equal, Strength::Required);
  ASSERT_TRUE(s.addEditVariable(left, Strength::Strong));
  // The width of 100 inside 320 leaves left a range of 0 to 220. The values go inside, beyond the
  // top, below zero and back inside, so a clamped suggestion must not stick.
  for (double want : {50.0, 200.0, 260.0, -40.0, 120.0}) {
    ASSERT_TRUE(s.suggestValue(left, want));
    EXPECT_DOUBLE_EQ(s.value(left), std::clamp(want, 0.0, 220.0)) << want;
  }
  s.removeEditVariable(left);
  EXPECT_FALSE(s.hasEditVariable(left));
}

TEST(LinearSolverTest, RemovingAConstraintFreesWhatItHeld) {
  LinearSolver s;
  const auto x = s.newVariable();
  // This wish stays in the solver while the required pin overrides it, which is why x returns to 5
  // once the pin is removed.
  s.add({{x, 1}}, -5, R::Equal, Strength::Weak);
  const auto pin = s.add({{x, 1}}, -40, R::Equal, Strength::Required).first;
  EXPECT_DOUBLE_EQ(s.value(x), 40);
  s.remove(*pin);
  EXPECT_FALSE(s.contains(*pin));
  EXPECT_DOUBLE_EQ(s.value(x), 5);
  // Rows do not pile up over many edits.
  const std::size_t rows = s.rowCount();
  for (int i = 0; i < 100; ++i) {
    // The bound runs from 0 to 99, so it starts below the resting value of 5 and later pushes x
    // upwards. Both kinds must leave the row count as it was.
    const auto c = s.add({{x, 1}}, -i, R::GreaterOrEqual, Strength::Required).first;
    s.remove(*c);
  }
  EXPECT_EQ(s.rowCount(), rows);
}

}  // namespace
}  // namespace ui::testing
