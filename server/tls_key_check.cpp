/*
 * Turns the text of a PEM file into a QSslKey by way of OpenSSL, with a message for the operator
 * where that fails. The checks build on each other: PEM at all, readable with the passphrase, a
 * supported type, a match with the certificate, and last the handover to Qt. OpenSSL's objects are
 * held in unique_ptr with their own free functions, so they are released when a check throws.
 */
#include "server/tls_key_check.h"

#include "platform/common/app_error.h"

#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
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

// The BIO reads the array's memory in place and copies nothing, so the bytes have to outlive it.
std::unique_ptr<BIO, BioFree> memory(const QByteArray& bytes) {
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

std::unique_ptr<X509, X509Free> readCertificate(const QSslCertificate& certificate) {
    // Held in a variable because the BIO points into it until the certificate is read.
    const QByteArray pem = certificate.toPem();
    auto bio = memory(pem);
    return std::unique_ptr<X509, X509Free>(
        bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// What OpenSSL asks for an encrypted key: the passphrase given, never a prompt.
struct Passphrase {
    const QByteArray* text = nullptr;
    // Set once OpenSSL wants a passphrase, which later tells an encrypted key from a damaged one.
    bool asked = false;
};

// OpenSSL expects the passphrase's length in bytes, or -1 to give up; no terminating zero is
// needed.
int passphraseCallback(char* buffer, int size, int, void* user) {
    auto* p = static_cast<Passphrase*>(user);
    p->asked = true;
    // A passphrase longer than OpenSSL's buffer is refused rather than cut, since a cut one would
    // be a different passphrase.
    if (p->text->isEmpty() || p->text->size() > size) {
        return -1;
    }
    std::memcpy(buffer, p->text->constData(), static_cast<size_t>(p->text->size()));
    return static_cast<int>(p->text->size());
}

// The labels of the PEM blocks in the text, e.g. "ENCRYPTED PRIVATE KEY".
QStringList pemLabels(const QByteArray& pem) {
    // Captures what stands between BEGIN and the dashes. A file with an "EC PARAMETERS" block
    // before its "EC PRIVATE KEY" gives both labels, in that order.
    static const QRegularExpression begin(QStringLiteral("-----BEGIN ([A-Z0-9 ]+)-----"));
    QStringList labels;
    auto it = begin.globalMatch(QString::fromLatin1(pem));
    while (it.hasNext()) {
        labels.append(it.next().captured(1));
    }
    return labels;
}

QString openSslError() {
    // Takes the oldest entry of the thread's error queue, usually the one nearest the cause, and
    // drops the rest so that it does not show up in a later message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return QStringLiteral("unreadable");
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace

QSslKey loadTlsPrivateKey(const QByteArray& pem, const QByteArray& passphrase,
                          const QSslCertificate& certificate, const QString& keyPath,
                          const QString& certificatePath) {
    const QStringList labels = pemLabels(pem);
    if (labels.isEmpty()) {
        throw AppError(QStringLiteral("The TLS key %1 is not PEM (there is no \"-----BEGIN ... "
                                      "PRIVATE KEY-----\" line); a DER key converts with "
                                      "\"openssl pkey -in KEY -out key.pem\".")
                           .arg(keyPath));
    }
    auto bio = memory(pem);
    Passphrase asked{&passphrase};
    // Errors left in the queue by earlier OpenSSL calls would otherwise be reported as the reason
    // why this key fails.
    ERR_clear_error();
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, passphraseCallback, &asked) : nullptr);
    if (!key) {
        const QString reason = openSslError();
        // From here the cases go from the most specific to the most general: a passphrase was
        // wanted but none given, one was given but did not work, no private key in the file, and
        // last a key that OpenSSL cannot read.
        if (asked.asked && passphrase.isEmpty()) {
            throw AppError(QStringLiteral("The TLS key %1 is encrypted: give its passphrase in a "
                                          "file (--key-passphrase-file) or in "
                                          "VELMORA_TLS_KEY_PASSPHRASE.")
                               .arg(keyPath));
        }
        if (asked.asked) {
            throw AppError(
                QStringLiteral("The passphrase does not decrypt the TLS key %1.").arg(keyPath));
        }
        // The ending covers "PRIVATE KEY", "RSA PRIVATE KEY" and "ENCRYPTED PRIVATE KEY" alike. A
        // file with just a "CERTIFICATE" block has no such label and gets the message below.
        const bool hasKey = std::any_of(labels.cbegin(), labels.cend(), [](const QString& l) {
            return l.endsWith(QLatin1String("PRIVATE KEY"));
        });
        if (!hasKey) {
            throw AppError(QStringLiteral("The TLS key file %1 holds no private key (only %2).")
                               .arg(keyPath, labels.join(QStringLiteral(", "))));
        }
        throw AppError(QStringLiteral("The TLS key %1 (%2) cannot be read: %3.")
                           .arg(keyPath, labels.first(), reason));
    }
    // An RSA-PSS key has a type id of its own, different from EVP_PKEY_RSA, so it is refused here
    // as well.
    const int type = EVP_PKEY_base_id(key.get());
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC && type != EVP_PKEY_ED25519) {
        const char* name = OBJ_nid2sn(type);
        throw AppError(QStringLiteral("The TLS key %1 is a %2 key, which is not supported: use "
                                      "an RSA, EC or Ed25519 key.")
                           .arg(keyPath, name ? QString::fromLatin1(name) : QStringLiteral("?")));
    }
    std::unique_ptr<X509, X509Free> cert = readCertificate(certificate);
    // Compares the certificate's public key with that of the private key; 1 means they match. A
    // certificate that cannot be read ends in the same message.
    if (!cert || X509_check_private_key(cert.get(), key.get()) != 1) {
        // The failed comparison leaves an entry in the error queue, which later OpenSSL calls on
        // this thread could take for their own.
        ERR_clear_error();
        throw AppError(QStringLiteral("The TLS key (%1) does not belong to the certificate (%2).")
                           .arg(keyPath, certificatePath));
    }
    if (type == EVP_PKEY_ED25519) {
        // Qt has no key type of its own for it: the key is handed over as OpenSSL's, and the
        // QSslKey owns it from here on.
        return QSslKey(reinterpret_cast<Qt::HANDLE>(key.release()), QSsl::PrivateKey);
    }
    // RSA and EC go to Qt as plain PEM, decrypted here (in memory only).
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    // A null cipher writes the key unencrypted, so Qt needs no passphrase.
    if (!out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
        throw AppError(
            QStringLiteral("The TLS key %1 cannot be used: %2.").arg(keyPath, openSslError()));
    }
    // BIO_get_mem_data hands out a pointer into the BIO's own memory, valid as long as out lives,
    // while the QByteArray below takes a copy. That makes two plain copies to wipe.
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    QByteArray plain(data, static_cast<qsizetype>(length));
    // Qt has to be told the algorithm, because a plain "PRIVATE KEY" label does not name it.
    QSslKey result(plain, type == EVP_PKEY_RSA ? QSsl::Rsa : QSsl::Ec, QSsl::Pem);
    // OPENSSL_cleanse and not memset, which a compiler may drop when the memory is not read again.
    OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    OPENSSL_cleanse(data, static_cast<size_t>(length));
    // Checked after the wiping, so the plain text is gone on the failure path too.
    if (result.isNull()) {
        throw AppError(QStringLiteral("The TLS key %1 cannot be used.").arg(keyPath));
    }
    return result;
}

} // namespace velmora::server
