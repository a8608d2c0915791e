// The program the crash tests kill: it downloads the server's files (in the edited mode over
// local edits made before each download), or saves the manifest, again and again, a new version
// each time, until it is killed. Its fake service runs inside it.
//   crash_child download|edited|manifest <work folder> <first version>
// The local folder is <work folder>/folder, the preference store <work folder>/preferences.sqlite3.
#include "core/credential_protector.h"
#include "core/fixed_texts.h"
#include "core/preference_store.h"
#include "crash_content.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace dovetrail;
using namespace dovetrail::test;

namespace {

constexpr qint64 folderId = 50;

void announce(qint64 version)
{
    std::fputs(crashVersionLine(version).constData(), stdout);
    std::fflush(stdout);
}

// Stores a value and a credential each round, so a kill can land inside a store write too.
void touchStore(PreferenceStore& store, qint64 version)
{
    store.setString(QStringLiteral("crash_version"), QString::number(version));
    store.setCredential(QStringLiteral("api_token"), QStringLiteral("token-%1").arg(version));
}

// Edits each of crashEditedNames that holds no edit yet, as an editor saves: a new file renamed
// over the old one. An edit still in place waits for the download that keeps it aside.
void editLocally(const QString& folder, qint64 version)
{
    for (const QString& name : crashEditedNames) {
        const QString path = folder + u'/' + name;
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && crashEditVersion(name, current.readAll()))
            continue;
        QDir().mkpath(QFileInfo(path).path());
        const QString temporary = folder + QStringLiteral("/.dovetrail/edit.tmp");
        QDir().mkpath(QFileInfo(temporary).path());
        QFile edit(temporary);
        if (!edit.open(QIODevice::WriteOnly | QIODevice::Truncate) || !edit.write(crashEditContent(name, version))
            || !edit.flush())
            std::abort();
        edit.close();
        std::filesystem::rename(temporary.toStdString(), path.toStdString());
        std::fputs(crashEditLine(name, version).constData(), stdout);
        std::fflush(stdout);
    }
}

void loop(qint64 first, const std::function<void(qint64)>& round)
{
    for (qint64 version = first;; ++version) {
        announce(version);
        round(version);
    }
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QDir work(QString::fromLocal8Bit(argv[2]));
    const qint64 first = QByteArray(argv[3]).toLongLong();
    const QString folder = work.filePath(QStringLiteral("folder"));
    work.mkpath(QStringLiteral("folder"));
    const auto store = PreferenceStore::open(work.filePath(QStringLiteral("preferences.sqlite3")),
                                             platformCredentialProtector(work.path()));

    FakeService service;
    const qint64 member = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    const qint64 group = service.addGroup(QStringLiteral("Team"), {{member, QStringLiteral("owner")}});
    for (const QString& name : crashFileNames)
        service.addFile(folderId, name, member, {});

    RecordingView view;
    HomeServices services;
    services.preferences = store;
    services.view = &view;
    services.environment = fakeEnvironment({{QStringLiteral("HOME"), work.filePath(QStringLiteral("home"))}});
    services.network = service.networkManager();
    DesktopHomeState home(services);
    home.apiBaseUrlInput.setText(service.baseUrl());
    enterGroupFolder(home, service, member, group, folderId);
    testAccess(home).folder().localFolderPath = folder;

    if (mode == u"download" || mode == u"edited") {
        const bool edits = mode == u"edited";
        loop(first, [&](qint64 version) {
            service.edit([version](FakeModel& model) {
                for (FakeFile& file : model.files)
                    file.bytes = crashFileContent(file.relativePath, version);
            });
            if (edits)
                editLocally(folder, version);
            touchStore(*store, version);
            runTask(home.downloadRemoteFilesToLocal());
            if (!activityLines(home).first().contains(fixedTexts::downloadDone))
                std::fprintf(stderr, "download %lld: %s\n", static_cast<long long>(version),
                             activityLines(home).first().toUtf8().constData());
        });
    } else if (mode == u"manifest") {
        loop(first, [&](qint64 version) {
            runTask(testAccess(home).saveLocalSyncManifest(folder, crashManifest(version)));
            touchStore(*store, version);
        });
    }
    return 2;
}
