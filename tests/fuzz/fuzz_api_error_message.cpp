// Failed responses as the service (or anything between) may send them: any status, any
// Content-Type with any charset, any body. The message is found without a crash or an escaping
// exception, and a body that is not JSON gives the status text.
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "fuzz_check.h"
#include "service/api_response.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dovetrail;
    using namespace dovetrail::fuzz;
    if (size < 2)
        return 0;
    // Two bytes of status, the Content-Type up to the first line break, then the body.
    ApiResponse response;
    response.status = (data[0] | (data[1] << 8)) % 1000;
    const QByteArray rest = bytesOf(data + 2, size - 2);
    const qsizetype lineEnd = rest.indexOf('\n');
    response.contentType = lineEnd < 0 ? QByteArray() : rest.left(lineEnd);
    response.body = lineEnd < 0 ? rest : rest.mid(lineEnd + 1);

    const QString message = apiErrorMessage(response);

    nlohmann::json value;
    try {
        value = parseJson(response.text().trimmed());
    } catch (const FormatError&) {
        check(message == (QStringLiteral("API %1") + fixedTexts::apiErrorSuffix).arg(response.status),
              "a body that is not JSON gives the status text", message);
        return 0;
    }
    const auto detail = value.is_object() ? value.find("detail") : value.end();
    if (detail != value.end() && detail->is_string()) {
        const QString text = QString::fromStdString(detail->get<std::string>()).trimmed();
        if (!text.isEmpty())
            check(message == text, "a text detail is the message", message);
    }
    return 0;
}
