#pragma once

// The application's command-line steps in a test: parsed from their text, and run on the manual
// clock until they end.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/UISteps.h"

inline std::vector<UIStep> parsedSteps(const std::vector<std::string>& given) {
  std::vector<UIStep> steps;
  for (const auto& text : given) {
    std::string error;
    auto step = UIStep::parse(text, error);
    EXPECT_TRUE(step) << error;
    if (step) steps.push_back(*step);
  }
  return steps;
}

// "ok", the failure the runner gave, or nothing when `seconds` passed first; `advance` moves the
// clock by a tenth of a second.
inline std::optional<std::string> runSteps(UIStepRunner& runner, double seconds, const std::function<void()>& advance) {
  // Shared with the completion, which a runner that outlives the wait may still call.
  auto outcome = std::make_shared<std::optional<std::string>>();
  runner.start([outcome](bool ok, const std::string& failure) { *outcome = ok ? "ok" : failure; });
  for (double t = 0; t < seconds && !*outcome; t += 0.1) advance();
  return *outcome;
}
