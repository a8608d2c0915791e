#include "service/api_response.h"

#include "core/fixed_texts.h"
#include "service/json_readers.h"

#include <QList>
#include <QStringConverter>
#include <QStringList>

#include <optional>

namespace dovetrail {

namespace {

struct MediaType {
    QByteArray essence;  // type/subtype, lower case
    std::optional<QByteArray> charset;
};

// Names are matched in any letter case and quotes around the charset are dropped:
// Application/JSON; Charset="UTF-8" gives "application/json" and UTF-8. When charset is repeated,
// the last one counts.
MediaType parseMediaType(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    MediaType type{parts.value(0).trimmed().toLower(), std::nullopt};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The size test keeps a single quote character from being taken as both the opening and
        // the closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        type.charset = value;
    }
    return type;
}

bool readsAsUtf8(const MediaType& type)
{
    if (!type.charset)
        return type.essence == "application/json";
    // An unknown name gives an empty optional, which is unequal to Utf8, so utf8Text then takes
    // the longer way through text().
    return QStringConverter::encodingForName(type.charset->constData()) == QStringConverter::Utf8;
}

}

QString ApiResponse::text() const
{
    return decodeResponseText(body, contentType);
}

QByteArray ApiResponse::utf8Text() const
{
    // A decoder named by the charset drops a leading byte order mark.
    if (readsAsUtf8(parseMediaType(contentType)) && !body.startsWith("\xEF\xBB\xBF") && body.isValidUtf8())
        return body;
    // Malformed UTF-8 also comes this way: decoding replaces the bad bytes, so the result is valid
    // UTF-8 even when the body was not.
    return text().toUtf8();
}

QString decodeResponseText(const QByteArray& body, const QByteArray& contentType)
{
    const MediaType type = parseMediaType(contentType);
    if (!type.charset)
        return type.essence == "application/json" ? QString::fromUtf8(body) : QString::fromLatin1(body);
    QStringDecoder decoder(type.charset->constData());
    if (!decoder.isValid())
        return QString::fromUtf8(body);
    return decoder.decode(body);
}

QString apiErrorMessage(const ApiResponse& response)
{
    const QString text = response.text().trimmed();
    if (!text.isEmpty()) {
        try {
            const nlohmann::json value = parseJson(text);
            if (value.is_object()) {
                const auto detail = value.find("detail");
                if (detail != value.end() && detail->is_string()) {
                    const QString trimmed = jsonTextForm(*detail).trimmed();
                    if (!trimmed.isEmpty())
                        return trimmed;
                } else if (detail != value.end() && detail->is_array() && !detail->empty()) {
                    const nlohmann::json& first = detail->front();
                    if (first.is_object()) {
                        if (const nlohmann::json* msg = presentEntry(first, "msg"))
                            return jsonTextForm(*msg);
                    }
                    QStringList lines;
                    for (const nlohmann::json& element : *detail)
                        lines << jsonTextForm(element);
                    return lines.join(QLatin1Char('\n'));
                }
                const auto message = value.find("message");
                if (message != value.end() && message->is_string()) {
                    const QString trimmed = jsonTextForm(*message).trimmed();
                    if (!trimmed.isEmpty())
                        return trimmed;
                }
            }
        } catch (const std::exception&) {
        }
    }
    return fixedTexts::apiErrorPrefix + QString::number(response.status) + fixedTexts::apiErrorSuffix;
}

}
