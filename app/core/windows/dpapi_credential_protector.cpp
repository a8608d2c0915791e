#include "core/credential_protector.h"

#include "core/app_error.h"

#include <QByteArray>

#include <windows.h>
#include <dpapi.h>

namespace dovetrail {

namespace {

const QString marker = QStringLiteral("dpapi:v1:");

// Windows' per-user data protection: only the same user on the same machine can unprotect.
class DpapiCredentialProtector : public CredentialProtector {
public:
    QString protect(const QString& plain) override
    {
        QByteArray message = plain.toUtf8();
        DATA_BLOB in{DWORD(message.size()), reinterpret_cast<BYTE*>(message.data())};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, L"Dovetrail", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            throw AppError(QStringLiteral("자격 증명을 보호할 수 없습니다."));
        const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
        LocalFree(out.pbData);
        return marker + QString::fromLatin1(sealed.toBase64());
    }

    std::optional<QString> unprotect(const QString& stored) override
    {
        QByteArray sealed = QByteArray::fromBase64(stored.mid(marker.size()).toLatin1());
        DATA_BLOB in{DWORD(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        const QString plain = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }

    bool isProtected(const QString& stored) const override { return stored.startsWith(marker); }
};

}

std::shared_ptr<CredentialProtector> platformCredentialProtector(const QString&)
{
    return std::make_shared<DpapiCredentialProtector>();
}

}
