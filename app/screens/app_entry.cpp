#include "screens/app_entry.h"

#include "core/startup.h"
#include "screens/desktop_home.h"
#include "screens/dovetrail_desktop_app.h"

#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace dovetrail {

namespace {

void showWhenReady(QWidget& window, const QString& title)
{
    window.setMinimumSize(980, 640);
    window.resize(1180, 760);
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.setWindowTitle(title);
    window.show();
}

}

DovetrailDesktopApp& startApplication(QWidget& window, HomeServices services, const QString& preferencesPath,
                                      const QStringList&)
{
    services.preferences = prepareStartup(preferencesPath);
    auto* root = new DovetrailDesktopApp(std::move(services), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    // The native window exists once winId() returns; it is sized and shown from the event
    // loop, before its first frame. The timer belongs to the root, so it dies with the window.
    window.winId();
    QTimer::singleShot(0, root, [&window, root] { showWhenReady(window, root->home().title()); });
    return *root;
}

}
