#include "screens/app_entry.h"

#include "core/startup.h"
#include "screens/dovetrail_desktop_app.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace dovetrail {

namespace {

void showWhenReady(QWidget* window)
{
    window->setMinimumSize(980, 640);
    window->resize(1180, 760);
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->setWindowTitle(QStringLiteral("Dovetrail"));
    window->show();
}

}

std::unique_ptr<DovetrailDesktopApp> startApplication(HomeServices services, const QString& preferencesPath)
{
    services.preferences = prepareStartup(preferencesPath);
    auto root = std::make_unique<DovetrailDesktopApp>(std::move(services));
    // The native window exists once winId() returns; it is sized and shown from the event
    // loop, before its first frame.
    root->winId();
    QTimer::singleShot(0, root.get(), [window = root.get()] { showWhenReady(window); });
    return root;
}

}
