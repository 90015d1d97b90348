#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <openssl/x509.h>

#include "platform/foundation/Result.h"

namespace net {

// The system's roots and the certificates of one extra CA file, as one OpenSSL store.
class TrustStore {
 public:
  static foundation::Result<std::shared_ptr<TrustStore>> make(const std::filesystem::path& caFile);
  TrustStore() = default;
  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  X509_STORE* store() const { return store_; }
  const std::filesystem::path& caFile() const { return caFile_; }

 private:
  X509_STORE* store_ = nullptr;
  std::filesystem::path caFile_;
};

}  // namespace net
