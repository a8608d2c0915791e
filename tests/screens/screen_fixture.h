#pragma once

#include "core/app_locale.h"
#include "home/desktop_home_state.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace dovetrail::test {

// A controller with a recording view for widgets built on it, in a fixed interface language.
class ScreenTest : public testing::Test {
protected:
    ScreenTest() { appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")}); }
    ~ScreenTest() override { appLocaleNotifier().setValue(std::nullopt); }

    DesktopHomeState& state() { return *home.home; }
    // Lets the controller's pending redraw reach the screens.
    void settle() { QApplication::processEvents(); }
    // Field changes made by the test itself, shown as the controller would show them.
    void redraw()
    {
        emit state().changed();
        settle();
    }
    // The notices the controller has posted so far: those shown and those still waiting.
    QStringList notices()
    {
        QStringList posted;
        for (const QString& event : home.view.events) {
            if (event.startsWith(QStringLiteral("present:")))
                posted << event.mid(8);
        }
        for (const QString& waiting : state().notices().waiting())
            posted << waiting;
        return posted;
    }

    // Operations that prepare a group's folder create it under HOME.
    QTemporaryDir homeFolder;
    TestHome home{{{QStringLiteral("HOME"), homeFolder.path()}}};
};

// The controls Tab reaches from the focused one on, one Tab each, until it comes round again.
inline QList<QWidget*> tabWalk(QWidget* start)
{
    QList<QWidget*> walked{start};
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        walked << now;
    }
    return walked;
}

// The first control of the walk that stands above the one before it, or left of it on the same
// row (the names of both); empty when the walk goes in reading order.
inline std::string outOfReadingOrder(const QList<QWidget*>& walked)
{
    for (qsizetype i = 1; i < walked.size(); ++i) {
        const QPoint before = walked[i - 1]->mapToGlobal(QPoint());
        const QPoint now = walked[i]->mapToGlobal(QPoint());
        const bool sameRow = std::abs(now.y() - before.y()) < walked[i - 1]->height() / 2;
        if (sameRow ? now.x() < before.x() : now.y() < before.y())
            return walked[i]->metaObject()->className() + std::string(" after ")
                   + walked[i - 1]->metaObject()->className() + " at " + std::to_string(i);
    }
    return {};
}

inline LocalFileEntry localFile(const QString& relPath, qint64 size = 100)
{
    // A text made afresh, as each scan makes its own: the file list tells a new list by its texts.
    return {relPath, size, {}, QString::fromLatin1("/home/kim/Dovetrail/")};
}

}
