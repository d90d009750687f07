#include "server/tls_key_check.h"

#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace velmora::server {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

std::unique_ptr<BIO, BioFree> memory(const QByteArray& bytes) {
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

} // namespace

bool tlsKeyMatchesCertificate(const QSslKey& privateKey, const QSslCertificate& certificate) {
    const QByteArray keyPem = privateKey.toPem();
    const QByteArray certPem = certificate.toPem();
    auto keyBio = memory(keyPem);
    auto certBio = memory(certPem);
    if (!keyBio || !certBio) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<X509, X509Free> cert(
        PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    return key && cert && X509_check_private_key(cert.get(), key.get()) == 1;
}

} // namespace velmora::server
