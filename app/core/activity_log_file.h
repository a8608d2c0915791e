#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace dovetrail {

// The line as the log file holds it: local date and time to the second, two spaces, the text. A
// line break inside the text continues on a line indented past the time, so every line of the
// file starts with a time or with blanks.
QString activityLogFileLine(const QDateTime& at, const QString& text);

// How large the log may grow: the current file up to fileBytes, then keptFiles older ones.
struct ActivityLogLimits {
    qint64 fileBytes = 2 * 1024 * 1024;
    int keptFiles = 4;
};

// The activity log kept on disk: activity.log in its folder, rotated by size (the file a line
// would take past the limit becomes activity.1.log, the older ones move up one, the last is
// dropped). Lines are written on a thread of the object's own and each is flushed to the system
// as it is written, so the caller never waits for the disk and a crash loses at most the lines
// still queued. A folder or file that cannot be written is reported once on diagnostics; the
// lines that fail are left out and each later one is tried again.
class ActivityLogFile {
public:
    explicit ActivityLogFile(QString directory, ActivityLogLimits limits = {}, std::FILE* diagnostics = stderr);
    // Writes the lines still queued first.
    ~ActivityLogFile();
    ActivityLogFile(const ActivityLogFile&) = delete;
    ActivityLogFile& operator=(const ActivityLogFile&) = delete;

    // "activity.log" for generation 0, "activity.N.log" for the Nth older file.
    static QString fileName(int generation);

    void append(const QDateTime& at, const QString& text);
    // Waits until every line appended so far has been written or left out.
    void flush();

private:
    void run();
    // On the writer thread only.
    void write(const QString& line);
    bool open();
    // Opens activity.log, the user's alone; false, reported, when it cannot be opened.
    bool openOwnFile(QIODevice::OpenMode mode);
    void rotate();
    void report(const QString& problem);
    QString path(int generation) const;

    const QString directory_;
    const ActivityLogLimits limits_;
    std::FILE* const diagnostics_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    QStringList queued_;
    quint64 appended_ = 0;
    quint64 done_ = 0;
    bool stopping_ = false;

    // The writer thread's own.
    QFile file_;
    qint64 size_ = 0;
    bool reported_ = false;

    std::thread writer_;
};

}
