/*
 * Checks which addresses may serve as the API base URL. Two tests pass whole addresses to
 * normalizeRemoteApiBaseUrl, which either returns the cleaned text or throws a UserError whose
 * text gives the reason. The last test calls isLocalOrPrivateHost on bare host texts, so it can
 * cover spellings that the URL tables leave out.
 */
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "service/api_base_url.h"

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

const QString httpsOnly = fixedTexts::httpsAddressOnly;
const QString noPrivate = fixedTexts::privateAddressRefused;

// Turns the thrown UserError into its text so that a table can compare it. An accepted address
// gives a null string, which differs from both messages as long as neither is empty.
QString rejection(const QString& text)
{
    try {
        normalizeRemoteApiBaseUrl(text);
    } catch (const UserError& e) {
        return e.text();
    }
    return {};
}

TEST(ApiBaseUrl, AcceptedAddressesKeepTheirTextWithoutTrailingSlashes)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  https://files.example.com/api/v1/// "), QStringLiteral("https://files.example.com/api/v1")},
        {QStringLiteral("HTTPS://Files.Example.com:8443/Base"), QStringLiteral("HTTPS://Files.Example.com:8443/Base")},
        {QString(), QStringLiteral("https://api.dovetrail.app")},
        {QStringLiteral("   "), QStringLiteral("https://api.dovetrail.app")},
        {QStringLiteral("https://172.15.0.1"), QStringLiteral("https://172.15.0.1")},
        {QStringLiteral("https://172.32.0.1/"), QStringLiteral("https://172.32.0.1")},
        {QStringLiteral("https://192.169.0.1"), QStringLiteral("https://192.169.0.1")},
        {QStringLiteral("https://1.2.3.4.5"), QStringLiteral("https://1.2.3.4.5")},
        {QStringLiteral("https://256.1.1.1"), QStringLiteral("https://256.1.1.1")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(normalizeRemoteApiBaseUrl(input), expected) << input.toStdString();
}

TEST(ApiBaseUrl, RejectedAddresses)
{
    // A wrong or absent scheme, an absent host or a space in the host gives httpsOnly. The hosts
    // refused with noPrivate all come with a proper https address, so the scheme cannot be the
    // cause.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("http://files.example.com"), httpsOnly},
        {QStringLiteral("files.example.com"), httpsOnly},
        {QStringLiteral("ftp://files.example.com"), httpsOnly},
        {QStringLiteral("https://"), httpsOnly},
        {QStringLiteral("https://exa mple.com"), httpsOnly},
        {QStringLiteral("https://localhost"), noPrivate},
        {QStringLiteral("https://printer.local"), noPrivate},
        {QStringLiteral("https://app.localhost:8080"), noPrivate},
        {QStringLiteral("https://127.0.0.1"), noPrivate},
        {QStringLiteral("https://10.1.2.3"), noPrivate},
        {QStringLiteral("https://172.16.0.1"), noPrivate},
        {QStringLiteral("https://172.31.255.255"), noPrivate},
        {QStringLiteral("https://192.168.0.10"), noPrivate},
        {QStringLiteral("https://169.254.1.1"), noPrivate},
        {QStringLiteral("https://0.0.0.0"), noPrivate},
        {QStringLiteral("https://[::1]"), noPrivate},
        {QStringLiteral("https://[fe80::1]"), noPrivate},
        {QStringLiteral("https://[fd00::1]:443/api"), noPrivate},
        {QStringLiteral("https://fdn.example.com"), noPrivate},
        {QStringLiteral("https://FCbank.example.com"), noPrivate},
    };
    for (const auto& [input, message] : cases)
        EXPECT_EQ(rejection(input), message) << input.toStdString();
}

TEST(ApiBaseUrl, PrivateHostRuleOnRawHostText)
{
    const std::pair<const char*, bool> cases[] = {
        {"LOCALHOST", true}, {"[::1]", true}, {"fc00::", true}, {"fdroid.org", true}, {"fe80::abcd", true},
        {"example.com", false}, {"172.16.0", false}, {"10.0.0.1.2", false}, {"10.x.0.1", false},
        {"-10.0.0.1", false}, {"169.254.0.1", true}, {"169.253.0.1", false}, {"192.168.255.255", true},
        // The same hosts spelled otherwise.
        {"localhost.", true}, {"printer.local.", true}, {"127.0.0.1.", true}, {"example.com.", false},
        {"[::]", true}, {"[0:0:0:0:0:0:0:1]", true}, {"[::ffff:127.0.0.1]", true}, {"[::ffff:7f00:1]", true},
        {"[::ffff:10.0.0.1]", true}, {"[::ffff:8.8.8.8]", false}, {"[2001:db8::1]", false},
    };
    for (const auto& [host, isPrivate] : cases)
        EXPECT_EQ(isLocalOrPrivateHost(QString::fromLatin1(host)), isPrivate) << host;
}

}
}
