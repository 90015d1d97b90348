/*
 * Builds the user object in one step, since its fields are private and have no setters.
 */
#include "Source/account/Login/MTLoginUserDO.h"

std::shared_ptr<MTLoginUserDO> MTLoginUserDO::loginUserWithIdentifier(std::optional<std::string> identifier,
                                                                      std::optional<std::string> email,
                                                                      std::optional<std::string> password,
                                                                      std::optional<std::string> token) {
  auto user = std::make_shared<MTLoginUserDO>();
  // The arguments come in by value and are moved on, so a caller's temporary strings are not
  // copied again.
  user->identifier_ = std::move(identifier);
  user->email_ = std::move(email);
  user->password_ = std::move(password);
  user->token_ = std::move(token);
  return user;
}
