// Base URLs as a user or a saved setting gives them: normalisation either refuses with one of
// its two messages or gives the trimmed text, whose request URLs go to the host it checked.
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "fuzz_check.h"
#include "service/api_base_url.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dovetrail;
    using namespace dovetrail::fuzz;
    const QString input = QString::fromUtf8(bytesOf(data, size));
    isLocalOrPrivateHost(input);

    QString base;
    try {
        base = normalizeRemoteApiBaseUrl(input);
    } catch (const UserError& refusal) {
        check(refusal.text() == fixedTexts::httpsAddressOnly
                  || refusal.text() == fixedTexts::privateAddressRefused,
              "an unknown refusal", refusal.text());
        return 0;
    }
    QString expected = input.trimmed().isEmpty() ? defaultApiBaseUrl() : input.trimmed();
    while (expected.endsWith(u'/'))
        expected.chop(1);
    check(base == expected, "the base is the trimmed text without trailing slashes",
          input + QStringLiteral(" -> ") + base);

    // Requests are made from the base text and a path: they must go, over HTTPS, to the host
    // that was checked, and that host must pass the rule.
    const QUrl checked(input.trimmed().isEmpty() ? defaultApiBaseUrl() : input.trimmed(), QUrl::StrictMode);
    const QUrl request(base + QStringLiteral("/groups"));
    check(request.isValid() && request.scheme().toLower() == u"https", "the request URL is not HTTPS", base);
    check(request.host() == checked.host(), "the request goes to another host",
          base + QStringLiteral(" checked ") + checked.host() + QStringLiteral(" request ") + request.host());
    check(!isLocalOrPrivateHost(request.host()), "the request goes to a local host", base);
    return 0;
}
