#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "platform/foundation/Result.h"

namespace sandbox {

// A throw-away certificate authority made at start: its own key and self-signed certificate, and
// a server key with a certificate for the given host names and addresses, signed by it. Clients
// trust the sandbox by adding the CA file it writes, nothing else.
class CertificateAuthority {
 public:
  struct Deleter {
    void operator()(X509* cert) const { X509_free(cert); }
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  using CertPtr = std::unique_ptr<X509, Deleter>;
  using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter>;

  // `serverNames` are DNS names or IP addresses (an IP address becomes an IP entry).
  static foundation::Result<std::shared_ptr<CertificateAuthority>> create(
      const std::vector<std::string>& serverNames);

  CertificateAuthority() = default;

  X509* caCertificate() const { return caCert_.get(); }
  X509* serverCertificate() const { return serverCert_.get(); }
  EVP_PKEY* serverKey() const { return serverKey_.get(); }

  std::string caCertificatePem() const;
  foundation::Status writeCAFile(const std::filesystem::path& path) const;

 private:
  KeyPtr caKey_;
  CertPtr caCert_;
  KeyPtr serverKey_;
  CertPtr serverCert_;
};

}  // namespace sandbox
