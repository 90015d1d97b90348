#pragma once

#include "Source/backend/KVAuthAPIClient.h"

// Token requests of the EMEA back end: form credentials under the country code, never repeated.
class KVEMEAAuthAPIClient : public KVAuthAPIClient {
 public:
  KVEMEAAuthAPIClient();
  void authenticateUser(const std::string& username, const foundation::Secret& password,
                        LoginCompletion completion) override;
  void verifyUser(const std::string& username, const foundation::Secret& password,
                  CheckCompletion completion) override;
  void renewToken(const std::string& username, const foundation::Secret& password,
                  TokenCompletion completion) override;

 private:
  std::shared_ptr<KVPathMaker> tokenPath() const;
  static Json tokenBody(const std::string& username, const foundation::Secret& password);
};
