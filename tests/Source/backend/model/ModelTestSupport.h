/*
 * Supplies the fixture for the model tests, which sets up clock, store and log capture before a
 * test and undoes them in reverse order afterwards.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/backend/model/generated/KVModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

// Each test starts with an empty store, a manual clock and captured log lines.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    // The sink holds a pointer to this fixture, so TearDown has to remove it before the object is
    // destroyed.
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override {
    foundation::Log::resetSink();
    KVModel::cleanUp();
    foundation::RunLoop::main().reset();
  }
  // Counts lines, not occurrences: a line that contains the text twice adds one.
  std::size_t linesContaining(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : lines) count += line.find(text) != std::string::npos;
    return count;
  }
  std::vector<std::string> lines;
};

inline const char* kWrongClass =
    "ERROR: Ignoring value to set. Trying to assing a object with different class to receiver property";
