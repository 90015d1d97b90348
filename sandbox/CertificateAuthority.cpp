/*
 * Builds a two-level certificate chain in memory and exports its root as PEM. create() makes both
 * P-256 keys, self-signs the CA certificate, then signs the server certificate with the CA key, so
 * the CA must be complete before the server certificate is begun. A failure at any of these steps
 * returns an error and the partly filled object is released by its smart pointers. writeCAFile()
 * takes the text from caCertificatePem() and puts it in place by a rename.
 */
#include "sandbox/CertificateAuthority.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace sandbox {

namespace {

using foundation::Error;
using foundation::Result;
using foundation::Status;

bool isIpAddress(const std::string& name) {
  // Sixteen bytes hold an IPv6 address, the longer of the two forms; only whether parsing succeeds
  // matters here, not the parsed bytes.
  unsigned char buffer[16];
  return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

CertificateAuthority::KeyPtr makeKey() {
  return CertificateAuthority::KeyPtr(EVP_EC_gen("P-256"));
}

bool setRandomSerial(X509* cert) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_new(), BN_free);
  if (!bn || !BN_rand(bn.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY)) return false;
  // The number is written into the serial field the certificate already owns, so there is nothing
  // extra to free.
  return BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)) != nullptr;
}

bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context supplies the certificates that computed values need: "hash" digests the subject's
  // public key and "keyid" copies the issuer's key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding it succeeded.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

CertificateAuthority::CertPtr makeCertificate(EVP_PKEY* subjectKey, const std::string& commonName,
                                              X509* issuer, EVP_PKEY* issuerKey, bool isCA,
                                              const std::vector<std::string>& names) {
  CertificateAuthority::CertPtr cert(X509_new());
  if (!cert) return nullptr;
  X509* x = cert.get();
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  if (X509_set_version(x, 2) != 1 || !setRandomSerial(x)) return nullptr;
  // Valid from an hour ago, so that a clock a little behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  // Expires 30 days from now; the long constant keeps the multiplication in long arithmetic.
  X509_gmtime_adj(X509_getm_notAfter(x), 30L * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Merchant Companion Sandbox"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // Without an issuer the certificate names itself as one, which is why its subject name is filled
  // in before this point.
  X509* signer = issuer ? issuer : x;
  if (X509_set_issuer_name(x, X509_get_subject_name(signer)) != 1) return nullptr;
  // The key has to be set before the extensions, because the subject key identifier is a hash of
  // it.
  if (X509_set_pubkey(x, subjectKey) != 1) return nullptr;

  if (isCA) {
    // A path length of 0 lets this CA sign end certificates but no further CA beneath it.
    if (!addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
        !addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(x, signer, NID_subject_key_identifier, "hash")) {
      return nullptr;
    }
  } else {
    std::string san;
    for (const auto& entry : names) {
      if (!san.empty()) san += ",";
      san += (isIpAddress(entry) ? "IP:" : "DNS:") + entry;
    }
    // "keyid:always" fails unless the issuer carries a subject key identifier, which the CA branch
    // above adds.
    if (!addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(x, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !addExtension(x, signer, NID_ext_key_usage, "serverAuth") ||
        !addExtension(x, signer, NID_subject_key_identifier, "hash") ||
        !addExtension(x, signer, NID_authority_key_identifier, "keyid:always") ||
        (!san.empty() && !addExtension(x, signer, NID_subject_alt_name, san))) {
      return nullptr;
    }
  }
  // Signing comes last because the signature covers every field and extension set before it.
  if (X509_sign(x, issuerKey, EVP_sha256()) == 0) return nullptr;
  return cert;
}

}  // namespace

Result<std::shared_ptr<CertificateAuthority>> CertificateAuthority::create(
    const std::vector<std::string>& serverNames) {
  auto ca = std::make_shared<CertificateAuthority>();
  ca->caKey_ = makeKey();
  ca->serverKey_ = makeKey();
  if (!ca->caKey_ || !ca->serverKey_) return Error{"cannot make sandbox keys"};
  // A null issuer together with the CA's own key makes this the self-signed root.
  ca->caCert_ = makeCertificate(ca->caKey_.get(), "Merchant Companion Sandbox CA", nullptr,
                                ca->caKey_.get(), true, {});
  if (!ca->caCert_) return Error{"cannot make the sandbox CA certificate"};
  // The first name doubles as the common name; the full list still goes into the alternative
  // names.
  const std::string commonName = serverNames.empty() ? "sandbox" : serverNames.front();
  ca->serverCert_ = makeCertificate(ca->serverKey_.get(), commonName, ca->caCert_.get(),
                                    ca->caKey_.get(), false, serverNames);
  if (!ca->serverCert_) return Error{"cannot make the sandbox server certificate"};
  return ca;
}

std::string CertificateAuthority::caCertificatePem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_X509(bio.get(), caCert_.get()) != 1) return {};
  char* data = nullptr;
  // The pointer refers to the BIO's own buffer, which has no terminator and goes away with the
  // BIO, so the text is copied by length.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

Status CertificateAuthority::writeCAFile(const std::filesystem::path& path) const {
  const std::string pem = caCertificatePem();
  // An empty text is how caCertificatePem() reports failure.
  if (pem.empty()) return Error{"cannot encode the sandbox CA certificate"};
  // Written beside the target under a fresh name and renamed over it: the open never follows a
  // link planted at either name, and a reader never sees half a file.
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temporary;
  int fd = -1;
  // O_EXCL refuses a name that exists, and only that refusal moves on to the next number: for
  // "ca.pem" in process 812 the names run from ".ca.pem.812.0.tmp" to ".ca.pem.812.15.tmp". Other
  // errors end the loop at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = (folder / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                           std::to_string(attempt) + ".tmp"))
                    .string();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Error{"cannot write the CA file " + path.string() + ": " + std::strerror(errno)};
  std::size_t done = 0;
  // A write may take only part of the text, so the loop continues from what was accepted. An
  // interrupted call is repeated; another failure leaves `done` short, which the check below
  // catches.
  while (done < pem.size()) {
    const auto n = ::write(fd, pem.data() + done, pem.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closed before the checks so that the descriptor is released on failure too, and because some
  // write errors are reported only at close.
  const bool closed = ::close(fd) == 0;
  // The rename runs only if all bytes were written and the close succeeded; otherwise the target
  // keeps its former contents.
  if (done != pem.size() || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return Error{"cannot write the CA file " + path.string()};
  }
  return Status::success();
}

}  // namespace sandbox
