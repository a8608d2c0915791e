/*
 * Writes timestamped lines to a size-limited log from a background thread. append() formats on the
 * caller's thread and queues under mutex_; run() takes the whole queue at once and releases the
 * lock before touching the disk, so a slow disk does not hold up append(). appended_ and done_
 * count lines under the same mutex, which is how flush() knows when to return. The file handle,
 * its size and the reported flag belong to the writer thread and take no lock.
 */
#include "core/activity_log_file.h"

#include <QDir>

#include <utility>

namespace dovetrail {

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString separator = QStringLiteral("  ");

}

QString activityLogFileLine(const QDateTime& at, const QString& text)
{
    const QString prefix = at.toString(timeFormat) + separator;
    QString body = text;
    // CRLF goes first: if lone CRs were replaced before it, one "\r\n" would become two line
    // breaks.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The prefix is 19 characters of time plus 2 blanks, so a continuation line starts with 21
    // blanks.
    body.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(prefix.size(), QLatin1Char(' ')));
    return prefix + body + QLatin1Char('\n');
}

ActivityLogFile::ActivityLogFile(QString directory, ActivityLogLimits limits, std::FILE* diagnostics)
    : directory_(std::move(directory)), limits_(limits), diagnostics_(diagnostics)
{
    writer_ = std::thread([this] { run(); });
}

ActivityLogFile::~ActivityLogFile()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that run() cannot check the flag, miss the notification and then
        // sleep for good, which would hang join().
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

QString ActivityLogFile::fileName(int generation)
{
    if (generation == 0)
        return QStringLiteral("activity.log");
    return QStringLiteral("activity.%1.log").arg(generation);
}

void ActivityLogFile::append(const QDateTime& at, const QString& text)
{
    const QString line = activityLogFileLine(at, text);
    {
        std::lock_guard lock(mutex_);
        queued_ << line;
        ++appended_;
    }
    wake_.notify_one();
}

void ActivityLogFile::flush()
{
    std::unique_lock lock(mutex_);
    // Lines appended after this point are not waited for: with appended_ at 7, done_ reaching 7 is
    // enough.
    const quint64 target = appended_;
    written_.wait(lock, [&] { return done_ >= target; });
}

void ActivityLogFile::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queued_.isEmpty(); });
        // An empty queue here means stopping_ is set; lines still queued are written first and a
        // later pass ends the loop.
        if (queued_.isEmpty())
            break;
        const QStringList lines = std::exchange(queued_, {});
        lock.unlock();
        for (const QString& line : lines)
            write(line);
        lock.lock();
        // Counts the lines write() left out too, or flush() would wait forever after a failed
        // write.
        done_ += quint64(lines.size());
        written_.notify_all();
    }
}

void ActivityLogFile::write(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    // With fileBytes 100 and size_ 90, a line of 10 bytes still fits and one of 11 rotates. An
    // empty file is not rotated, so a line longer than the limit is written whole.
    if (file_.isOpen() && size_ > 0 && size_ + bytes.size() > limits_.fileBytes)
        rotate();
    if (!file_.isOpen() && !open())
        return;
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
        report(file_.errorString());
        // Opened again for the next line, which finds the file's true size.
        file_.close();
        return;
    }
    size_ += bytes.size();
}

bool ActivityLogFile::open()
{
    if (!QDir().mkpath(directory_)) {
        report(QStringLiteral("the folder cannot be created"));
        return false;
    }
    // The lines name the member's files and folders: the folder and its files are the user's
    // alone (0700, 0600), as the credential key is, also when an earlier run made them wider. On
    // Windows the per-user application data folder's own access list keeps others out.
    QFile::setPermissions(directory_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!openOwnFile(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    size_ = file_.size();
    if (size_ > 0 && size_ >= limits_.fileBytes) {
        rotate();
        return file_.isOpen();
    }
    return true;
}

void ActivityLogFile::rotate()
{
    file_.close();
    QFile::remove(path(limits_.keptFiles));
    // Oldest first, because QFile::rename does not overwrite: with keptFiles 4, file 4 is removed,
    // then 3 becomes 4, 2 becomes 3, 1 becomes 2 and 0 becomes 1.
    for (int generation = limits_.keptFiles - 1; generation >= 0; --generation) {
        if (QFile::exists(path(generation)))
            QFile::rename(path(generation), path(generation + 1));
    }
    // A file that could not be moved aside is started over, so the log never grows past its limit.
    const QIODevice::OpenMode mode
        = QFile::exists(path(0)) ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    openOwnFile(mode);
    size_ = 0;
}

bool ActivityLogFile::openOwnFile(QIODevice::OpenMode mode)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    file_.setFileName(path(0));
    if (!file_.open(mode, ownerOnly)) {
        report(file_.errorString());
        return false;
    }
    file_.setPermissions(ownerOnly);
    return true;
}

void ActivityLogFile::report(const QString& problem)
{
    if (std::exchange(reported_, true))
        return;
    std::fprintf(diagnostics_,
                 "Dovetrail: the activity log file %s cannot be written (%s); lines that cannot be written are left "
                 "out.\n",
                 qPrintable(QDir::toNativeSeparators(path(0))), qPrintable(problem));
    std::fflush(diagnostics_);
}

QString ActivityLogFile::path(int generation) const
{
    return QDir(directory_).filePath(fileName(generation));
}

}
