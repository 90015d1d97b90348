#pragma once

#include <functional>
#include <memory>

class MTAbstractError;

// The object that performs an error's recovery options: one action that receives the error, the
// chosen option's index and a flag to set when the recovery succeeded.
class MTRecoveryAttempter {
 public:
  using Block = std::function<void(const MTAbstractError& error, long optionIndex, bool& didRecover)>;

  explicit MTRecoveryAttempter(Block block) : block_(std::move(block)) {}
  static std::shared_ptr<MTRecoveryAttempter> attempterWithBlock(Block block) {
    return std::make_shared<MTRecoveryAttempter>(std::move(block));
  }

  // Runs the action; answers the flag it set (false when it set none).
  bool attemptRecoveryFromError(const MTAbstractError& error, long optionIndex) const {
    bool didRecover = false;
    if (block_) block_(error, optionIndex, didRecover);
    return didRecover;
  }

 private:
  Block block_;
};
