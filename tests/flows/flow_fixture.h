#pragma once

#include "core/app_locale.h"
#include "core/app_strings.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "screens/account_footer.h"
#include "screens/busy_button.h"
#include "screens/confirm_dialog.h"
#include "screens/desktop_home.h"
#include "screens/desktop_rail.h"
#include "screens/desktop_title_bar.h"
#include "screens/desktop_window_frame.h"
#include "screens/dovetrail_desktop_app.h"
#include "screens/file_list_model.h"
#include "screens/file_list_view.h"
#include "screens/folder_panel.h"
#include "screens/group_tree.h"
#include "screens/home_shell.h"
#include "screens/language_selector.h"
#include "screens/login_screen.h"
#include "screens/notice_bar.h"
#include "screens/password_auth_card.h"
#include "screens/password_field.h"
#include "screens/text_field.h"
#include "screens/theme_transition.h"
#include "screens/transfer_section.h"
#include "support/file_tree.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace dovetrail::test {

using namespace std::chrono_literals;

// The whole application in a window, as the host shows it, talking to the fake HTTPS service,
// with HOME in a temporary folder so each group's folder lies inside it. The service knows two
// members, kim and lee, and two groups: "Inbox" (kim alone, listed first) and "Design" (kim
// owner, lee member, with its server folder already registered). Tests seed files, then open().
class UserFlow : public testing::Test {
protected:
    UserFlow()
    {
        appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")});
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("kim-pass"), QStringLiteral("Kim"));
        lee = service.addMember(QStringLiteral("lee"), QStringLiteral("lee-pass"), QStringLiteral("Lee"));
        inbox = service.addGroup(QStringLiteral("Inbox"), {{kim, QStringLiteral("owner")}});
        design = service.addGroup(QStringLiteral("Design"),
                                  {{kim, QStringLiteral("owner")}, {lee, QStringLiteral("member")}});
        service.edit([this](FakeModel& model) {
            designFolderId = model.nextId++;
            for (FakeGroup& group : model.groups) {
                if (group.id == design)
                    group.syncFolderId = designFolderId;
            }
        });
        store.store->setString(prefKeys::apiBaseUrl, service.baseUrl());
    }
    ~UserFlow() override
    {
        if (window) {
            // A background rescan still on a pool thread must come back to a detached controller,
            // not to a deleted one.
            state().dispose();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        window.reset();
        appLocaleNotifier().setValue(std::nullopt);
    }

    // The service answers the group listing with Design as the member's current group, so
    // signing in selects it.
    void startInDesign()
    {
        service.edit([this](FakeModel& model) { model.currentGroupId = design; });
    }

    // The local folder a group gets by default.
    QString groupFolder(qint64 groupId) const
    {
        return QDir(homeDir.path()).filePath(QStringLiteral("Documents/Dovetrail/groups/group_%1").arg(groupId));
    }
    // relPath in the service's form, with backslashes.
    QString designFile(QString relPath) const { return groupFolder(design) + u'/' + relPath.replace(u'\\', u'/'); }
    // The same bytes on the server, uploaded by the given member, and in the local folder.
    void seedSynced(const QString& relPath, qint64 uploader, const QByteArray& bytes)
    {
        service.addFile(designFolderId, relPath, uploader, bytes);
        writeFile(designFile(relPath), bytes);
    }

    // Builds and shows the window. The folder watch waits long enough by default that no
    // background rescan changes the status line under a test; a test of the watch passes its own.
    void open(FolderWatchSettings watch = {10min, 10min})
    {
        HomeServices services;
        services.preferences = store.store;
        services.network = service.networkManager();
        services.environment = fakeEnvironment({{QStringLiteral("HOME"), homeDir.path()}});
        services.folderWatch = watch;
        window = std::make_unique<QWidget>();
        root = new DovetrailDesktopApp(services, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        window->resize(1180, 760);
        window->show();
        QApplication::setActiveWindow(window.get());
        // The saved settings are read at start; the endpoint is among them.
        const QString port = QString::number(service.port());
        ASSERT_TRUE(waitUntil([&] { return state().apiBaseUrlInput.text().contains(port); }));
    }

    DesktopHome& home() { return root->home(); }
    DesktopHomeState& state() { return home().state(); }
    PasswordAuthCard& card() { return *home().loginScreen()->card(); }
    FolderPanel& folder() { return *home().shell()->transferSection()->folderPanel(); }
    FileListModel& files() { return *folder().fileModel(); }
    DesktopRail& rail() { return *home().shell()->rail(); }

    // Activity lines without their time.
    QStringList activity()
    {
        QStringList messages;
        for (const QString& line : activityLines(state()))
            messages << line.mid(7);
        return messages;
    }
    int logged(const QString& message) { return int(activity().count(message)); }
    // Waits until a guarded operation is over and has logged this line once more than before.
    bool finished(const QString& message, int before, std::chrono::milliseconds timeout = 60s)
    {
        return waitUntil([&] { return !state().operation().busy && logged(message) > before; }, timeout);
    }

    // Types the credentials into the sign-in card and presses its button, as a member would.
    void signIn(const QString& loginId, const QString& password, const QString& label)
    {
        ASSERT_NE(home().loginScreen(), nullptr);
        QTest::keyClicks(card().loginIdField()->edit(), loginId);
        QTest::keyClicks(card().passwordField()->edit(), password);
        QTest::mouseClick(card().submitButton(), Qt::LeftButton);
        ASSERT_TRUE(finished(signedInLine + label, 0));
        EXPECT_FALSE(home().noticeBar()->isVisible()) << home().noticeBar()->message().toStdString();
        ASSERT_NE(home().shell(), nullptr);
        ASSERT_NE(home().shell()->transferSection(), nullptr);
    }

    // The shown rows' relative paths, in list order.
    QStringList rows()
    {
        QStringList paths;
        for (int row = 0; row < files().rowCount(); ++row)
            paths << files().index(row).data(FileListModel::RelPathRole).toString();
        return paths;
    }
    QModelIndex rowOf(const QString& relPath)
    {
        const int row = int(rows().indexOf(relPath));
        return row < 0 ? QModelIndex() : files().index(row);
    }
    bool hasTickBox(const QString& relPath) { return rowOf(relPath).data(FileListModel::OwnUploadRole).toBool(); }
    // Clicks the row's tick box, or the rest of the row.
    void clickRow(const QString& relPath, bool onTickBox)
    {
        FileListView* list = folder().fileList();
        const QModelIndex index = rowOf(relPath);
        ASSERT_TRUE(index.isValid()) << relPath.toStdString();
        list->scrollTo(index);
        const QRect row = list->visualRect(index);
        const QPoint point = onTickBox ? FileListDelegate::tickBoxRect(row).center() : row.center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        QApplication::processEvents();
    }
    GroupTreeItem* treeItem(const QString& name)
    {
        for (GroupTreeItem* item : rail().groupTree()->items()) {
            if (item->group().name == name)
                return item;
        }
        return nullptr;
    }

    // Waits for the confirmation dialog and answers it with one of its buttons.
    void answerConfirmation(const QString& title, bool confirm)
    {
        ASSERT_TRUE(waitUntil([&] { return home().confirmationDialog() && home().confirmationDialog()->isVisible(); }));
        ConfirmDialog* dialog = home().confirmationDialog();
        EXPECT_EQ(dialog->windowTitle(), title);
        QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
    }

    // Chooses a language in the title bar's selector with the arrow keys and waits for the fade.
    void stepLanguage(Qt::Key key)
    {
        LanguageSelector* selector = home().frame()->titleBar()->languageSelector();
        QTest::keyClick(selector, key);
        ASSERT_TRUE(waitUntil([&] { return !themeTransitionOverlay(*root); }));
        QApplication::processEvents();
    }

    // The relative paths the service holds in Design's folder, sorted.
    QStringList serverPaths()
    {
        QStringList paths;
        for (const FakeFile& file : service.model().files) {
            if (file.folderId == designFolderId)
                paths << file.relativePath;
        }
        paths.sort();
        return paths;
    }
    std::optional<FakeFile> serverFile(const QString& relPath)
    {
        for (const FakeFile& file : service.model().files) {
            if (file.folderId == designFolderId && file.relativePath == relPath)
                return file;
        }
        return std::nullopt;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Activity lines and dialog titles of the product.
    const QString signedInLine = fixedTexts::signedIn;
    const QString signedOutLine = fixedTexts::signedOut;
    const QString deleteTitle = fixedTexts::selectedDeleteTitle;
    const QString cleanTitle = fixedTexts::cleanupTitle;
    const QString deleteCancelled = fixedTexts::selectedDeleteCancelled;
    static QString syncedLine(qsizetype local, qsizetype changed, int uploaded)
    {
        return fixedTexts::syncDone.arg(local).arg(changed) + fixedTexts::uploadedCount.arg(uploaded);
    }
    static QString downloadedLine(int count)
    {
        return fixedTexts::downloadDone + QString::number(count) + fixedTexts::countSuffix;
    }
    static QString deletedLine(int count)
    {
        return fixedTexts::selectedDeleted.arg(count);
    }
    static QString cleanedLine(int count)
    {
        return fixedTexts::cleanupDone.arg(count);
    }
    const AppStrings en{QStringLiteral("en")};

    FakeService service;
    QTemporaryDir homeDir;
    TempStore store;
    qint64 kim = 0;
    qint64 lee = 0;
    qint64 inbox = 0;
    qint64 design = 0;
    qint64 designFolderId = 0;
    std::unique_ptr<QWidget> window;
    DovetrailDesktopApp* root = nullptr;
};

}
