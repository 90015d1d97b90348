#pragma once

// Puts a block up as the status check or the country check does: its alert over everything.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/KVApplicationBlock.h"
#include "Source/uikit/Alert.h"

inline std::shared_ptr<Alert> raiseBlock(KVApplicationBlock::Kind kind) {
  auto block = Alert::initWithTitle(std::string("Blocked"), std::string("This application cannot be used."),
                                    std::nullopt, {}, std::vector<std::string>{"Open the store"}, {});
  EXPECT_TRUE(KVApplicationBlock::show(kind, block));
  return block;
}
