/*
 * Builds a self-signed P-256 authority with OpenSSL, and a server certificate that the authority
 * signs, then writes both certificates and the server's private key as PEM into the temporary
 * folder. Keys and certificates are held in unique_ptrs with their OpenSSL free functions, so they
 * are released on every path, including the runtime_error that Check throws for any failed step.
 * NewCert makes an authority or a leaf depending on whether an issuer is passed.
 */
#include "support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool AOk, const char *AWhat) {
  if (!AOk)
    throw std::runtime_error(std::string("test certificate: ") + AWhat);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509 *ACert, X509 *AIssuer, int ANid, const char *AValue) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject go into the context because the key identifier extensions take their keys
  // from these certificates.
  X509V3_set_ctx(&ctx, AIssuer, ACert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, ANid, AValue);
  Check(ext != nullptr, "extension");
  X509_add_ext(ACert, ext, -1);
  X509_EXTENSION_free(ext);
}

CertPtr NewCert(EVP_PKEY *AKey, const char *ACommonName, long ASerial, X509 *AIssuer, EVP_PKEY *AIssuerKey) {
  CertPtr cert(X509_new(), &X509_free);
  // Version value 2 means an X.509 v3 certificate, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ASerial);
  // Valid from one hour before now until seven days after (7 × 24 × 3600 = 604800 seconds).
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), AKey);
  X509_NAME *name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Vornalk tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(ACommonName), -1, -1, 0);
  // Without an issuer the certificate names itself as issuer and is signed with its own key, which
  // makes it a self-signed authority.
  X509 *issuer = AIssuer ? AIssuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
  AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
  if (AIssuer) {
    AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid:always");
    AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  } else {
    AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  Check(X509_sign(cert.get(), AIssuerKey ? AIssuerKey : AKey, EVP_sha256()) > 0, "signing");
  return cert;
}

void WriteCert(const QString &APath, X509 *ACert) {
  FILE *f = std::fopen(APath.toLocal8Bit().constData(), "wb");
  Check(f != nullptr, "writing a certificate");
  PEM_write_X509(f, ACert);
  std::fclose(f);
}

void WriteKey(const QString &APath, EVP_PKEY *AKey) {
  FILE *f = std::fopen(APath.toLocal8Bit().constData(), "wb");
  Check(f != nullptr, "writing a key");
  PEM_write_PrivateKey(f, AKey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

} // namespace

TestCertificates::TestCertificates() {
  Check(FDir.isValid(), "temporary folder");
  // Serial numbers differ between runs so that two authorities never look alike.
  static long serial = 1000;
  // serial is static, so each instance in one process takes two fresh numbers: the first instance
  // gets 1001 and 1002, the second 1003 and 1004.
  KeyPtr caKey = NewKey();
  CertPtr ca = NewCert(caKey.get(), "Vornalk test CA", ++serial, nullptr, nullptr);
  KeyPtr serverKey = NewKey();
  CertPtr server = NewCert(serverKey.get(), "127.0.0.1", ++serial, ca.get(), caKey.get());
  WriteCert(caFile(), ca.get());
  WriteCert(serverCertFile(), server.get());
  WriteKey(serverKeyFile(), serverKey.get());
}
