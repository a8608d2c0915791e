/*
 * Checks how storage figures become text: byte counts with a unit, the share of a quota as ratio
 * and percent, and the gauge that shows them with a file count. The conversions are plain
 * functions run over tables of cases. The gauge tests set the interface language, feed in raw
 * figures and read the labels back, so they cover the conversions and the wording together.
 */
#include "screens/account_storage_gauge.h"
#include "screens/byte_format.h"
#include "screens/screen_fixture.h"

#include <QLabel>

namespace dovetrail::test {
namespace {

TEST(ByteFormat, FollowsTheUnitStepsWithOneOrTwoGigabyteDecimals)
{
    constexpr qint64 gib = 1073741824;
    // The unit is chosen before rounding: 1048575 bytes is just under 1 MB, stays in KB and rounds
    // to 1024.0 KB. Gigabytes are the last step, so 1024 of them stay GB. At 1.25 GB the page form
    // is exact, while the one-decimal gauge form rounds the half up to 1.3.
    const struct {
        qint64 bytes;
        const char* page;
        const char* gauge;
    } cases[] = {
        {0, "0 B", "0 B"},
        {-5, "-5 B", "-5 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1.0 KB", "1.0 KB"},
        {1536, "1.5 KB", "1.5 KB"},
        // 1.25 KB exactly: a halfway value rounds up.
        {1280, "1.3 KB", "1.3 KB"},
        {1279, "1.2 KB", "1.2 KB"},
        {1048575, "1024.0 KB", "1024.0 KB"},
        {1048576, "1.0 MB", "1.0 MB"},
        {1048576 + 524288, "1.5 MB", "1.5 MB"},
        {gib, "1.00 GB", "1.0 GB"},
        {gib + gib / 4, "1.25 GB", "1.3 GB"},
        {gib * 1024, "1024.00 GB", "1024.0 GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatBytes(c.bytes), QString::fromLatin1(c.page)) << c.bytes;
        EXPECT_EQ(formatStorageBytes(c.bytes), QString::fromLatin1(c.gauge)) << c.bytes;
    }
}

TEST(ByteFormat, UsesAPointInEveryLanguage)
{
    // German writes a decimal comma, so a formatter that followed the default locale would give
    // 1,5 KB here.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(formatBytes(1536), QStringLiteral("1.5 KB"));
    // The default locale is shared by the whole process, so it must not stay German for later
    // tests.
    QLocale::setDefault(QLocale::c());
}

TEST(StorageFigures, RatioIsClampedAndZeroWithoutAQuota)
{
    // A quota of zero or less gives 0 and no division. Percent rounds to the nearest whole: 5 of
    // 1000 is 0.5 and shows 1, 4 of 1000 is 0.4 and shows 0.
    const struct {
        qint64 used;
        qint64 quota;
        double ratio;
        int percent;
    } cases[] = {
        {0, 100, 0.0, 0},       {50, 100, 0.5, 50},    {5, 1000, 0.005, 1},  {4, 1000, 0.004, 0},
        {150, 100, 1.0, 100},   {10, 0, 0.0, 0},       {-10, 100, 0.0, 0},   {10, -1, 0.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(storageRatio(c.used, c.quota), c.ratio) << c.used << "/" << c.quota;
        EXPECT_EQ(storagePercent(storageRatio(c.used, c.quota)), c.percent) << c.used << "/" << c.quota;
    }
}

class Gauge : public ScreenTest {};

TEST_F(Gauge, ShowsPercentUsageAndTheFileCountInTheLanguageInEffect)
{
    appLocaleNotifier().setValue(AppLocale{QStringLiteral("ko")});
    AccountStorageGauge gauge;
    // 1.5 GB used of 1 GB: the ring stops at 100%, but the label still tells the real use.
    gauge.setFigures(1610612736, 1073741824, 3);
    EXPECT_EQ(gauge.ring()->percentText(), QStringLiteral("100%"));
    EXPECT_EQ(gauge.usageLabel()->text(), QStringLiteral("1.5 GB / 1.0 GB"));
    EXPECT_EQ(gauge.headingLabel()->text(), AppStrings(QStringLiteral("ko")).myStorage());

    gauge.setFigures(500, 0, 0);
    EXPECT_EQ(gauge.ring()->percentText(), QStringLiteral("0%"));
    EXPECT_EQ(gauge.usageLabel()->text(), QStringLiteral("500 B / 0 B"));

    // One file is singular in English; the other languages count with one form.
    const struct {
        const char* language;
        qint64 count;
    } counts[] = {{"en", 1}, {"en", 3}, {"en", 0}, {"ko", 1}, {"ja", 1}, {"zh", 1}};
    for (const auto& c : counts) {
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(c.language)});
        gauge.setFigures(10, 100, c.count);
        EXPECT_EQ(gauge.countLabel()->text(), AppStrings(QString::fromLatin1(c.language)).fileCount(c.count))
            << c.language << " " << c.count;
    }
}

}
}
