#pragma once

// Puts a block up as the status check or the country check does: its alert over everything; or
// keeps the required update as the status check keeps it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVRequestDoor.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Json.h"

inline std::shared_ptr<Alert> raiseBlock(KVApplicationBlock::Kind kind) {
  auto block = Alert::initWithTitle(std::string("Blocked"), std::string("This application cannot be used."),
                                    std::nullopt, {}, std::vector<std::string>{"Open the store"}, {});
  EXPECT_TRUE(KVApplicationBlock::show(kind, block));
  return block;
}

// The required update to a version far above this one kept in the settings, as the status check
// keeps it (it holds before its alert is up); or forgotten and lifted, as an answer that no longer
// retires this version does.
inline void keepRequiredUpdate(bool kept) {
  if (kept) {
    ASSERT_TRUE(KVBasicStore::setNilObject(foundation::Json{{"version", "99.0.0"}}, kRequiredUpdateBlock));
    ASSERT_TRUE(KVRequestDoor::isClosed());
  } else {
    KVBasicStore::setNilObject(std::nullopt, kRequiredUpdateBlock);
    KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate);
  }
}
