/*
 * Keeps a small certificate authority and one server certificate in a directory, creating whatever
 * is absent on the first call and reusing it afterwards. The CA is loaded or made first, because
 * the server certificate is checked against it and signed with its key. The two are treated
 * differently: a damaged CA stops with an error, while an unusable server certificate is replaced
 * without notice. OpenSSL's error queue is shared by all steps, so each one that may fail
 * harmlessly clears it.
 */
#include "dev_certificates.h"

#include "atomic_file.h"

#include <QDir>
#include <QFile>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace dovetrail::devservice {

namespace {

// Turns an OpenSSL free function into a deleter type, so the pointers below release their objects
// also when a check throws halfway.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* value) const { Free(value); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

constexpr long caDays = 3650;
constexpr long serverDays = 397;
// A server certificate made for 397 days is therefore replaced by the first call after about 367
// days.
constexpr long renewBeforeDays = 30;

// Reports the oldest queued error, usually the root cause, and drops the rest so that they cannot
// appear in a later message.
[[noreturn]] void failWithOpenSsl(const std::string& what)
{
    const unsigned long code = ERR_get_error();
    char reason[256] = "no further detail";
    if (code != 0)
        ERR_error_string_n(code, reason, sizeof reason);
    ERR_clear_error();
    throw std::runtime_error("development certificates: " + what + " (" + reason + ")");
}

// OpenSSL calls return 0 or a negative number on failure. Calls that return a pointer are turned
// into 1 or 0 by the caller.
void check(int result, const std::string& what)
{
    if (result <= 0)
        failWithOpenSsl(what);
}

KeyPtr newKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        failWithOpenSsl("cannot generate a key");
    return key;
}

// The data pointer belongs to the BIO, so the bytes are copied before the caller frees it.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// No cipher is given, so the PEM text holds the key unencrypted; the callers write it with mode
// 0600.
QByteArray keyPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), "cannot encode a key");
    return bioBytes(bio.get());
}

QByteArray certificatePem(X509* certificate)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), certificate), "cannot encode a certificate");
    return bioBytes(bio.get());
}

// None when the file is missing or does not hold a readable key or certificate.
KeyPtr readKey(const QString& path)
{
    if (!QFile::exists(path))
        return nullptr;
    // The BIO reads from this array without copying it, so the array has to outlive it.
    const QByteArray pem = readWholeFile(path);
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // Text that does not parse yields a null key and leaves errors queued, which a later failure
    // would otherwise report as its own.
    ERR_clear_error();
    return key;
}

CertPtr readCertificate(const QString& path)
{
    if (!QFile::exists(path))
        return nullptr;
    const QByteArray pem = readWholeFile(path);
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    CertPtr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return certificate;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context names the certificates whose keys and identifiers the values "hash" and
    // "keyid:always" are computed from.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        failWithOpenSsl(std::string("cannot make the extension ") + OBJ_nid2sn(nid));
    // X509_add_ext stores a copy, so the extension is freed here in either case, before the check
    // can throw.
    const int added = X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    check(added, "cannot add an extension");
}

// A certificate for the key with this common name, valid from an hour ago for the given days;
// issued by issuer (signed with issuerKey), or self-signed when issuer is null.
CertPtr newCertificate(EVP_PKEY* key, const std::string& commonName, long days, X509* issuer, EVP_PKEY* issuerKey)
{
    CertPtr certificate(X509_new());
    check(X509_set_version(certificate.get(), X509_VERSION_3), "cannot set the version");
    std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> serial(BN_new());
    // At most 127 random bits keep the serial number positive and within 16 bytes.
    check(BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY), "cannot draw a serial number");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) ? 1 : 0,
          "cannot set the serial number");
    // Starting an hour in the past lets a client whose clock is a little behind accept a new
    // certificate.
    check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) ? 1 : 0, "cannot set the start date");
    check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), days * 24 * 3600) ? 1 : 0,
          "cannot set the end date");
    // Must come before the extensions, because the subject key identifier is a hash of this public
    // key.
    check(X509_set_pubkey(certificate.get(), key), "cannot set the public key");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0),
          "cannot set the name");
    // A self-signed certificate is its own issuer, so its subject name has to be set by now to be
    // copied as the issuer name.
    X509* signer = issuer ? issuer : certificate.get();
    check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)), "cannot set the issuer");
    // The CA gets this identifier too, and the authority key identifier of each server certificate
    // is read from it.
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
        // Host checks look at this name: "localhost" becomes "DNS:localhost".
        addExtension(certificate.get(), signer, NID_subject_alt_name, ("DNS:" + commonName).c_str());
    } else {
        // A path length of 0 lets this CA sign server certificates but no further CA below it.
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing is last, as the signature covers every field set above and a later change would make
    // it invalid.
    check(X509_sign(certificate.get(), issuer ? issuerKey : key, EVP_sha256()), "cannot sign a certificate");
    return certificate;
}

bool serverCertificateUsable(X509* certificate, EVP_PKEY* key, X509* ca, EVP_PKEY* caKey, const std::string& host)
{
    if (!certificate || !key)
        return false;
    // The certificate must still be valid at this moment, 30 days from now: with 31 days left it
    // is kept, with 29 it is replaced.
    std::time_t renewal = std::time(nullptr) + renewBeforeDays * 24 * 3600;
    // Every condition has to hold: signed by this CA's key, issued under its name, matching the
    // server key, made for this host and not near its end. A changed host name alone therefore
    // leads to a new certificate.
    const bool usable = X509_verify(certificate, caKey) == 1 && X509_check_issued(ca, certificate) == X509_V_OK
                        && X509_check_private_key(certificate, key) == 1
                        && X509_check_host(certificate, host.c_str(), host.size(), 0, nullptr) == 1
                        && X509_cmp_time(X509_get0_notAfter(certificate), &renewal) > 0;
    ERR_clear_error();
    return usable;
}

}

// Returns the paths of the CA certificate and the server pair, but not of the CA key, which is
// needed only in here.
DevCertificates ensureDevCertificates(const QString& directory, const QString& hostName)
{
    makePrivateDirectory(directory);
    const QDir dir(directory);
    DevCertificates files{dir.filePath(QStringLiteral("ca.pem")), dir.filePath(QStringLiteral("server.pem")),
                          dir.filePath(QStringLiteral("server.key"))};
    const QString caKeyPath = dir.filePath(QStringLiteral("ca.key"));
    const std::string host = hostName.toStdString();

    CertPtr ca = readCertificate(files.caCertificatePath);
    KeyPtr caKey = readKey(caKeyPath);
    // Without ca.pem no client trusts this CA yet; a key alone is what a crash while making it leaves.
    if (!QFile::exists(files.caCertificatePath)) {
        caKey = newKey();
        ca = newCertificate(caKey.get(), "Dovetrail Sandbox Development CA", caDays, nullptr, nullptr);
        // The key first: a CA certificate on disk always has its key beside it.
        writeFileAtomically(caKeyPath, keyPem(caKey.get()), 0600);
        writeFileAtomically(files.caCertificatePath, certificatePem(ca.get()), 0644);
    } else if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        // Replacing it would silently untrust every client set up for this one.
        ERR_clear_error();
        // Reached when ca.pem exists but cannot be parsed, or when its key is missing, unreadable
        // or belongs to another certificate.
        throw std::runtime_error("development certificates: " + directory.toStdString()
                                 + " holds a damaged CA (ca.pem, ca.key); remove both to make a new one");
    }

    CertPtr server = readCertificate(files.serverCertificatePath);
    KeyPtr serverKey = readKey(files.serverKeyPath);
    // Missing and unreadable files come back as null and count as unusable, so the first run and a
    // repair take the same path. Clients set up with the CA accept the new certificate without any
    // change.
    if (!serverCertificateUsable(server.get(), serverKey.get(), ca.get(), caKey.get(), host)) {
        serverKey = newKey();
        server = newCertificate(serverKey.get(), host, serverDays, ca.get(), caKey.get());
        // A crash between these two writes leaves a new key beside an old certificate or none; the
        // next call finds that they do not match and makes the pair again.
        writeFileAtomically(files.serverKeyPath, keyPem(serverKey.get()), 0600);
        writeFileAtomically(files.serverCertificatePath, certificatePem(server.get()), 0644);
    }
    return files;
}

}
