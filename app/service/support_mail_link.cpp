/*
 * Builds a mailto link whose subject and body are percent-encoded, so that a "&", "=" or line
 * break in a label cannot end its part.
 */
#include "service/support_mail_link.h"

namespace dovetrail {

QString encodeUriComponent(const QString& text)
{
    // Adds to the characters Qt leaves unencoded anyway. The result is pure ASCII, so Latin-1
    // loses nothing: "문" becomes "%EB%AC%B8".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!~*'()"));
}

QString supportMailLink(const QString& supportAddress, const std::optional<QString>& userLabel,
                        std::optional<qint64> memberId, const QString& versionLabel)
{
    const QString subject = QStringLiteral("Dovetrail Desktop 문의");
    const QString body = QStringLiteral("계정: ") + userLabel.value_or(QString()) +
                         QStringLiteral("\n회원번호: ") + (memberId ? QString::number(*memberId) : QString()) +
                         QStringLiteral("\n버전: ") + versionLabel + QStringLiteral("\n\n문의 내용:\n");
    return QStringLiteral("mailto:") + supportAddress + QStringLiteral("?subject=") + encodeUriComponent(subject) +
           QStringLiteral("&body=") + encodeUriComponent(body);
}

}
