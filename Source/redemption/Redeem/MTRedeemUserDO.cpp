/*
 * Builds found customers and compares them by hash name alone; the formatted name stays empty
 * until it is set separately.
 */
#include "Source/redemption/Redeem/MTRedeemUserDO.h"

#include <utility>

MTRedeemUserDO MTRedeemUserDO::redeemUserWithFirst(std::optional<std::string> firstName,
                                                   std::optional<std::string> lastName,
                                                   std::optional<std::string> hashName) {
  MTRedeemUserDO user;
  user.firstName_ = std::move(firstName);
  user.lastName_ = std::move(lastName);
  user.hashName_ = std::move(hashName);
  return user;
}

bool MTRedeemUserDO::isEqual(const MTRedeemUserDO& other) const {
  // Two missing hash names do not match, so a user without one does not even equal itself.
  return hashName_ && other.hashName_ && *hashName_ == *other.hashName_;
}
