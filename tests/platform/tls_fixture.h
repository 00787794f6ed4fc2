// A certificate of its own for the loopback test server: made at run time, valid for an hour,
// for 127.0.0.1 only. The client trusts it by being given it as its authority.
#pragma once
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <string>

namespace q::test {

// Generates a fresh P-256 key and a certificate signed with that same key, then returns both as
// PEM text, so no OpenSSL object outlives the call.
struct TlsIdentity {
  std::string cert_pem, key_pem;

  static TlsIdentity for_loopback() {
    TlsIdentity id;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Copies the subject as issuer, making the certificate its own authority, so the name must be
    // complete by now.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // The certificate takes a copy, so ext still has to be freed here.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signed last, because the signature covers every field and extension set above.
    X509_sign(cert, key, EVP_sha256());
    id.cert_pem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert); });
    id.key_pem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(key);
    return id;
  }

 private:
  template <class F>
  static std::string pem(F write) {
    BIO* b = BIO_new(BIO_s_mem());
    write(b);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    // The BIO owns these bytes and they have no terminator, so copy them by length before freeing
    // it.
    std::string out(data, std::size_t(n));
    BIO_free(b);
    return out;
  }
};

}  // namespace q::test
