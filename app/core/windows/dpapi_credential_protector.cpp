/*
 * Protects credentials through Windows' data protection calls and stores the result as a marker
 * followed by Base64, since the store holds text and the sealed bytes are binary. Windows manages
 * the key, so the class has no state.
 */
#include "core/credential_protector.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "platform/windows/data_protection.h"

#include <QByteArray>

namespace dovetrail {

namespace {

// Differs from the marker of the libsodium protector, so neither takes the other's values for its
// own.
const QString marker = QStringLiteral("dpapi:v1:");

ByteVector bytesOf(const QByteArray& bytes)
{
    return ByteVector(bytes.begin(), bytes.end());
}

// Windows' per-user data protection (the plain Win32 calls live in platform/windows, where they are
// tested under Wine): only the same user on the same machine can unprotect.
class DpapiCredentialProtector : public CredentialProtector {
public:
    QString protect(const QString& plain) override
    {
        const std::optional<ByteVector> sealed = dpapiProtect(bytesOf(plain.toUtf8()));
        // Throwing here keeps the caller from storing the credential unprotected.
        if (!sealed)
            throw AppError(fixedTexts::credentialsNotProtected);
        const QByteArray encoded(reinterpret_cast<const char*>(sealed->data()), qsizetype(sealed->size()));
        return marker + QString::fromLatin1(encoded.toBase64());
    }

    std::optional<QString> unprotect(const QString& stored) override
    {
        const std::optional<ByteVector> plain =
            dpapiUnprotect(bytesOf(QByteArray::fromBase64(stored.mid(marker.size()).toLatin1())));
        // A refusal by Windows reads as an absent credential, not as an error.
        if (!plain)
            return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char*>(plain->data()), qsizetype(plain->size()));
    }

    bool isProtected(const QString& stored) const override { return stored.startsWith(marker); }
};

}

// The key directory is ignored because no key file is kept.
std::shared_ptr<CredentialProtector> platformCredentialProtector(const QString&)
{
    return std::make_shared<DpapiCredentialProtector>();
}

}
