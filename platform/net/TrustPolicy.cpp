/*
 * Builds an OpenSSL store from the system's roots plus one CA file and publishes it process-wide.
 * A store is built completely before it replaces the current one, and readers get a shared
 * pointer, so a store still in use outlives its replacement. One mutex guards the published
 * pointer, which is null while no CA file is set.
 */
#include "platform/net/TrustPolicy.h"

#include <filesystem>
#include <mutex>

#include <openssl/pem.h>

#include "platform/net/TrustStore.h"

namespace net {

namespace {

std::mutex& policyMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const TrustStore>& current() {
  static std::shared_ptr<const TrustStore> store;
  return store;
}

}  // namespace

foundation::Result<std::shared_ptr<TrustStore>> TrustStore::make(const std::filesystem::path& caFile) {
  auto trust = std::make_shared<TrustStore>();
  trust->caFile_ = caFile;
  trust->store_ = X509_STORE_new();
  if (!trust->store_ || X509_STORE_set_default_paths(trust->store_) != 1) {
    return foundation::Error{"cannot load the system's trusted roots"};
  }
  // A folder opens for reading as a file would, and then reads as no certificate at all.
  if (std::error_code ec; std::filesystem::is_directory(caFile, ec)) {
    return foundation::Error{"the CA file " + caFile.string() + " is a folder, not a certificate file (PEM)"};
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(caFile.c_str(), "r"), BIO_free);
  if (!bio) return foundation::Error{"cannot read the CA file " + caFile.string()};
  int added = 0;
  // PEM_read_bio_X509() gives null at the end of the file or at a block it cannot read, which ends
  // the loop. The store takes its own reference to an added certificate, so this one is released
  // either way.
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(trust->store_, cert) == 1) ++added;
    X509_free(cert);
  }
  if (added == 0) return foundation::Error{"no certificate in the CA file " + caFile.string()};
  return trust;
}

TrustStore::~TrustStore() {
  if (store_) X509_STORE_free(store_);
}

foundation::Status TrustPolicy::setAdditionalCAFile(const std::optional<std::filesystem::path>& path) {
  std::shared_ptr<const TrustStore> store;
  if (path) {
    // The file is read before the lock is taken, and an error returns before current() is touched,
    // so the earlier store stays in force.
    auto made = TrustStore::make(*path);
    if (!made.ok()) return made.error();
    store = std::move(*made);
  }
  std::lock_guard lock(policyMutex());
  current() = std::move(store);
  return foundation::Status::success();
}

std::optional<std::filesystem::path> TrustPolicy::additionalCAFile() {
  std::lock_guard lock(policyMutex());
  if (!current()) return std::nullopt;
  return current()->caFile();
}

// Returns a copy of the pointer, which keeps the store alive for the caller after the lock is
// gone.
std::shared_ptr<const TrustStore> TrustPolicy::currentStore() {
  std::lock_guard lock(policyMutex());
  return current();
}

}  // namespace net
