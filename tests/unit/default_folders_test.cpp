/*
 * Checks how the default shared folder is derived from environment variables and the working
 * directory, with the separator passed in so that Windows paths can be tested on other platforms
 * too.
 */
#include "support/test_home.h"
#include "sync/default_folders.h"

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

TEST(DefaultFolders, HomeThenUserProfileThenCurrentDirectory)
{
    struct Case {
        std::map<QString, QString> variables;
        QString expected;
    };
    const QString cwd = QStringLiteral("D:\\apps");
    // A HOME that is present decides the outcome even when blank: it is trimmed, and "
    // C:\Users\kim " beats the USERPROFILE beside it. A home directory gets the Documents step,
    // while the working directory gets Dovetrail directly.
    const Case cases[] = {
        {{{QStringLiteral("HOME"), QStringLiteral(" C:\\Users\\kim ")}, {QStringLiteral("USERPROFILE"), QStringLiteral("X:\\p")}},
         QStringLiteral("C:\\Users\\kim\\Documents\\Dovetrail")},
        {{{QStringLiteral("USERPROFILE"), QStringLiteral("C:\\Users\\lee")}},
         QStringLiteral("C:\\Users\\lee\\Documents\\Dovetrail")},
        // A blank HOME does not fall back to USERPROFILE.
        {{{QStringLiteral("HOME"), QStringLiteral("  ")}, {QStringLiteral("USERPROFILE"), QStringLiteral("C:\\Users\\lee")}},
         QStringLiteral("D:\\apps\\Dovetrail")},
        {{}, QStringLiteral("D:\\apps\\Dovetrail")},
        // Forward slashes, as Qt and Unix-like shells write Windows paths, take the platform's separator.
        {{{QStringLiteral("HOME"), QStringLiteral("C:/Users/kim")}}, QStringLiteral("C:\\Users\\kim\\Documents\\Dovetrail")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultSharedFolderPath(fakeEnvironment(c.variables, cwd), u'\\'), c.expected);
    // The fallback directory has its slashes converted as well, not just a path taken from HOME.
    EXPECT_EQ(defaultSharedFolderPath(fakeEnvironment({}, QStringLiteral("D:/apps")), u'\\'),
              QStringLiteral("D:\\apps\\Dovetrail"));

    // The group's folder lies below the default shared one, so id 42 adds groups\group_42.
    const auto kim = fakeEnvironment({{QStringLiteral("HOME"), QStringLiteral("C:\\Users\\kim")}});
    EXPECT_EQ(defaultGroupSharedFolderPath(kim, 42, u'\\'),
              QStringLiteral("C:\\Users\\kim\\Documents\\Dovetrail\\groups\\group_42"));
    const auto home = fakeEnvironment({{QStringLiteral("HOME"), QStringLiteral("/home/kim")}});
    EXPECT_EQ(defaultGroupSharedFolderPath(home, 7, u'/'), QStringLiteral("/home/kim/Documents/Dovetrail/groups/group_7"));
}

}
}
