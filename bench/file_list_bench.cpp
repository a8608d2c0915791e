// The shared-folder page's file list with 100,000 local files: the time to the first paint of a
// new list, the time to repaint after a rescan replaced the list, and how many rows the view asks
// the model for. The baseline is a default QListView over the same model, which asks for every row.
#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "home/desktop_home_state.h"
#include "screens/file_list_model.h"
#include "screens/file_list_view.h"
#include "support/home_state_test_access.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIdentityProxyModel>
#include <QListView>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace dovetrail;

constexpr int fileCount = 100000;
constexpr int runs = 5;
constexpr double paintLimitMs = 50;
constexpr double resetLimitMs = 50;
constexpr int rowsAskedFactor = 3;
// As tall as the list area of the folder panel.
constexpr int listHeight = 220;

// Notes each row whose data the view asks for.
class CountingModel : public QIdentityProxyModel {
public:
    QVariant data(const QModelIndex& index, int role) const override
    {
        rows.insert(index.row());
        return QIdentityProxyModel::data(index, role);
    }

    mutable QSet<int> rows;
};

// Notes when the widget it watches has painted.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }

    bool painted = false;
};

std::vector<LocalFileEntry> scanResult(int generation)
{
    std::vector<LocalFileEntry> files;
    files.reserve(fileCount);
    const QString folder = QStringLiteral("C:\\Users\\kim\\Documents\\Dovetrail\\Design\\");
    for (int i = 0; i < fileCount; ++i) {
        const QString rel = QStringLiteral("folder-%1\\file-%2-%3.dat").arg(i / 1000).arg(i).arg(generation);
        files.push_back({rel, 1000LL + i, {}, folder});
    }
    return files;
}

// Shows the view and runs the event loop until its rows have been painted; the milliseconds taken
// from start.
double untilPainted(QAbstractItemView& view, const QElapsedTimer& start)
{
    PaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    view.show();
    view.viewport()->update();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double ms = start.nsecsElapsed() / 1e6;
    view.viewport()->removeEventFilter(&watch);
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    double firstPaintMs;
    double resetMs;
    int rowsAsked;
    int visibleRows;
};

Figures measureProductList(QWidget& host, DesktopHomeState& state)
{
    std::vector<double> paints;
    std::vector<double> resets;
    int rowsAsked = 0;
    int visibleRows = 0;
    for (int run = 0; run < runs; ++run) {
        testAccess(state).folder().localFiles = scanResult(run * 2);
        QElapsedTimer timer;
        timer.start();
        auto* model = new FileListModel(&host);
        auto* view = new FileListView(&host);
        view->setFixedSize(640, listHeight);
        view->setModel(model);
        model->sync(state);
        paints.push_back(untilPainted(*view, timer));

        // A rescan: the same files, found again as new entries.
        testAccess(state).folder().localFiles = scanResult(run * 2 + 1);
        timer.restart();
        model->sync(state);
        resets.push_back(untilPainted(*view, timer));

        // Counted on a separate view so that the proxy costs nothing above.
        auto* counted = new FileListView(&host);
        CountingModel counter;
        counter.setSourceModel(model);
        counted->setFixedSize(640, listHeight);
        counted->setModel(&counter);
        timer.restart();
        untilPainted(*counted, timer);
        rowsAsked = std::max(rowsAsked, static_cast<int>(counter.rows.size()));
        visibleRows = (counted->viewport()->height() + FileListDelegate::rowHeight - 1) / FileListDelegate::rowHeight;
        delete counted;
        delete view;
        delete model;
    }
    return {median(paints), median(resets), rowsAsked, visibleRows};
}

Figures measureBaseline(QWidget& host, DesktopHomeState& state)
{
    testAccess(state).folder().localFiles = scanResult(100);
    FileListModel model;
    model.sync(state);
    CountingModel counter;
    counter.setSourceModel(&model);
    QListView view(&host);
    view.setFixedSize(640, listHeight);
    QElapsedTimer timer;
    timer.start();
    view.setModel(&counter);
    const double paint = untilPainted(view, timer);
    return {paint, 0, static_cast<int>(counter.rows.size()), 0};
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    HomeServices services;
    services.preferences = PreferenceStore::open(folder.filePath(QStringLiteral("preferences.sqlite3")),
                                                 platformCredentialProtector(folder.path()));
    DesktopHomeState state(services);
    testAccess(state).session().memberId = 7;
    for (int i = 0; i < fileCount; i += 2)
        testAccess(state).folder().remoteFiles.push_back(
            {i, QStringLiteral("folder-%1\\file-%2-0.dat").arg(i / 1000).arg(i), i % 4 ? 9 : 7});

    QWidget host;
    host.resize(700, 300);
    new QVBoxLayout(&host);
    host.show();
    QApplication::processEvents();

    const Figures product = measureProductList(host, state);
    const Figures baseline = measureBaseline(host, state);
    std::printf("file list, %d local files (median of %d): first paint %.1f ms (limit %.0f), "
                "model reset after a rescan %.1f ms (limit %.0f), rows asked %d for %d visible (limit %d)\n",
                fileCount, runs, product.firstPaintMs, paintLimitMs, product.resetMs, resetLimitMs,
                product.rowsAsked, product.visibleRows, rowsAskedFactor * product.visibleRows);
    std::printf("baseline, default QListView on the same model: first paint %.1f ms, rows asked %d\n",
                baseline.firstPaintMs, baseline.rowsAsked);
    const bool within = product.firstPaintMs <= paintLimitMs && product.resetMs <= resetLimitMs &&
                        product.rowsAsked <= rowsAskedFactor * product.visibleRows;
    return within ? 0 : 1;
}
