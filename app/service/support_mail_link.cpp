#include "service/support_mail_link.h"

#include "core/fixed_texts.h"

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
    const QString subject = fixedTexts::supportSubject;
    const QString body = fixedTexts::supportAccount + userLabel.value_or(QString()) +
                         fixedTexts::supportMemberId + (memberId ? QString::number(*memberId) : QString()) +
                         fixedTexts::supportVersion + versionLabel + fixedTexts::supportQuestion;
    return QStringLiteral("mailto:") + supportAddress + QStringLiteral("?subject=") + encodeUriComponent(subject) +
           QStringLiteral("&body=") + encodeUriComponent(body);
}

}
