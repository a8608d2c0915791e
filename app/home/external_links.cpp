#include "build_config.h"
#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "service/support_mail_link.h"

#include <QUrl>

namespace dovetrail {

void DesktopHomeState::contactSupport()
{
    openExternalUrl(supportMailLink(QString::fromUtf8(buildConfig::supportEmail), sessionState_.userLabel,
                                    sessionState_.memberId, pageState_.appVersionLabel));
}

void DesktopHomeState::openCompanySite()
{
    openExternalUrl(QString::fromUtf8(buildConfig::companySite));
}

// The link goes to the platform's URL opener as one value, so no part of it (the member's label
// in a mail body, for one) is ever read by a command interpreter. Failures are not reported.
void DesktopHomeState::openExternalUrl(const QString& url)
{
    if (services_.view)
        services_.view->openUrl(QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode));
}

}
