#pragma once

#include "Source/backend/KVAuthAPIClient.h"

// Token requests of the US back end: JSON credentials, asked again up to three times on 503.
class KVUSAuthAPIClient : public KVAuthAPIClient {
 public:
  KVUSAuthAPIClient();
  void authenticateUser(const std::string& username, const foundation::Secret& password,
                        LoginCompletion completion) override;
  void verifyUser(const std::string& username, const foundation::Secret& password,
                  CheckCompletion completion) override;
  void renewToken(const std::string& username, const foundation::Secret& password,
                  TokenCompletion completion) override;

 private:
  std::shared_ptr<KVPathMaker> tokenPath() const;
  Json tokenBody(const std::string& username, const foundation::Secret& password) const;
};
