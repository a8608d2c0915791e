/*
 * Start-up is run with working, failing and missing pieces, and the tests check that it goes on
 * and reports the failure in its diagnostics stream. Diagnostics supplies that stream and reads it
 * back, while prepareStartup opens the store and applies the saved language.
 */
#include "core/app_locale.h"
#include "core/credential_protector.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "core/startup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace dovetrail::test {
namespace {

// Captures what start-up writes to its diagnostics stream.
class Diagnostics {
public:
    // A temporary file gives start-up a real C stream to write to, and closing it also deletes it.
    Diagnostics() : file_(std::tmpfile()) {}
    ~Diagnostics() { std::fclose(file_); }
    std::FILE* stream() { return file_; }
    std::string text()
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        // The character is kept as an int so that EOF stays distinct from every byte value.
        for (int c; (c = std::fgetc(file_)) != EOF;)
            out.push_back(char(c));
        return out;
    }

private:
    std::FILE* file_;
};

class Startup : public testing::Test {
protected:
    // The locale notifier is shared by the whole process, so it is reset to keep one test's
    // language out of the next.
    void TearDown() override { appLocaleNotifier().setValue(std::nullopt); }
    QTemporaryDir dir;
};

TEST_F(Startup, FailedFacilityIsOneLineAndStartupGoesOn)
{
    Diagnostics diagnostics;
    EXPECT_TRUE(checkFacility(QStringLiteral("device information"), [] {}, diagnostics.stream()));
    EXPECT_FALSE(checkFacility(
        QStringLiteral("folder picker"), [] { throw std::runtime_error("no portal"); }, diagnostics.stream()));
    // The whole text is compared, which also shows that the successful check before it wrote
    // nothing.
    EXPECT_EQ(diagnostics.text(), "Dovetrail: the folder picker facility failed (no portal); the application may "
                                  "not work as expected.\n");
}

TEST_F(Startup, SavedLanguageIsAppliedBeforeTheFirstFrame)
{
    const std::pair<std::optional<QString>, std::optional<AppLocale>> cases[] = {
        {QStringLiteral("ja"), AppLocale{QStringLiteral("ja")}},
        {QStringLiteral("fr"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [saved, locale] : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite3"));
        if (saved)
            PreferenceStore::open(path, platformCredentialProtector(folder.path()))->setString(prefKeys::languageCode, *saved);
        // Starting from Korean makes the empty results meaningful: for "fr" and for no saved
        // language, start-up itself must have cleared the locale.
        appLocaleNotifier().setValue(AppLocale{QStringLiteral("ko")});
        Diagnostics diagnostics;
        const auto store = prepareStartup(path, diagnostics.stream());
        EXPECT_EQ(appLocaleNotifier().value(), locale);
        EXPECT_EQ(store->filePath(), path);
    }
}

TEST_F(Startup, UnusableStoreFallsBackToMemoryAndIsReported)
{
    // A regular file where the store's folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // No folder can be created beneath a regular file, so opening the store at this path fails.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Diagnostics diagnostics;
    const auto store = prepareStartup(blocker + QStringLiteral("/preferences.sqlite3"), diagnostics.stream());
    EXPECT_NE(diagnostics.text().find("the preference store facility failed"), std::string::npos);
    // The fallback store must still take and return values during the run.
    store->setString(prefKeys::languageCode, QStringLiteral("en"));
    EXPECT_EQ(store->getString(prefKeys::languageCode), QStringLiteral("en"));
}

}
}
