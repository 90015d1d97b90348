#pragma once

// Puts a block up as the status check or the country check does: its alert over everything; or
// keeps the required update as the status check keeps it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/backend/KVNetworkPerformanceRecorder.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Json.h"
#include "platform/net/Request.h"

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

// Keeps the required update the moment the answer of a request (its method, a part of its URL)
// comes in, before its caller reads it: whatever the caller asks next (the look-up of an action's
// record, say) meets a closed door. Installed over the shared recorder, which still records.
class BlockAtAnswer : public KVNetworkPerformanceRecorder {
 public:
  static std::shared_ptr<BlockAtAnswer> install(std::string method, std::string urlPart) {
    auto recorder = std::make_shared<BlockAtAnswer>();
    recorder->method_ = std::move(method);
    recorder->urlPart_ = std::move(urlPart);
    recorder->previous_ = KVNetworkPerformanceRecorder::shared();
    KVNetworkPerformanceRecorder::setShared(recorder);
    return recorder;
  }
  ~BlockAtAnswer() override = default;
  void uninstall() { KVNetworkPerformanceRecorder::setShared(previous_); }
  // How many times an answer raised it.
  int raised() const { return raised_; }

  void openNetworkPerformaceLog(const net::Request& request, const std::string& requestID) override {
    if (previous_) previous_->openNetworkPerformaceLog(request, requestID);
    if (request.method() == method_ && request.url().find(urlPart_) != std::string::npos) watched_.insert(requestID);
  }
  void closeNetworkPerformanceLog(const std::string& requestID, long statusCode, std::size_t responseLength,
                                  const std::optional<std::string>& errorMessage) override {
    if (previous_) previous_->closeNetworkPerformanceLog(requestID, statusCode, responseLength, errorMessage);
    if (watched_.erase(requestID) == 0) return;
    ++raised_;
    keepRequiredUpdate(true);
  }

 private:
  std::string method_;
  std::string urlPart_;
  std::shared_ptr<KVNetworkPerformanceRecorder> previous_;
  std::set<std::string> watched_;
  int raised_ = 0;
};
