#include "screens/folder_panel.h"

#include "core/app_locale.h"
#include "home/desktop_home_state.h"
#include "screens/app_theme.h"
#include "screens/byte_format.h"
#include "screens/elided_label.h"
#include "screens/file_list_model.h"
#include "screens/file_list_view.h"
#include "screens/flow_layout.h"
#include "screens/palette.h"
#include "screens/panel_parts.h"
#include "screens/progress_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace dovetrail {

namespace {

// Slightly more than four rows of 52 pixels, which take 208; the sliver of a fifth row hints that
// the list scrolls.
constexpr int listHeight = 220;

// The kind is stored as a property and also picks the icon colours here: exactly "filled" gets a
// white icon, any other kind the accent colour. The parent may be null, in which case the layout
// that later takes the button gives it one.
QPushButton* actionButton(const char* kind, IconName icon, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty(kindProperty, kind);
    const bool filled = qstrcmp(kind, "filled") == 0;
    button->setIcon(makeIcon(icon, filled ? QColor(Qt::white) : platformAccent(),
                             filled ? QColor(0xEE, 0xF5, 0xF2) : QColor::fromRgb(palette::disabled)));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A byte figure with its count of files, counted as the language counts.
QString figure(qint64 bytes, qint64 count, const AppStrings& strings)
{
    return formatBytes(bytes) + QStringLiteral(" \u00B7 ") + strings.fileCount(count);
}

// The function is copied into the connection, so the caller's FolderActions may go away after
// construction. The test is needed because calling an empty std::function throws.
void connectAction(QPushButton* button, const std::function<void()>& action)
{
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action)
            action();
    });
}

}

FolderPanel::FolderPanel(DesktopHomeState& state, const FolderActions& actions, QWidget* parent)
    : Panel(IconName::SharedFolder, new QWidget, new QWidget, parent),
      state_(state),
      path_(new ElidedLabel),
      openFolder_(actionButton("text", IconName::FolderOpen, nullptr)),
      status_(new ElidedLabel),
      summary_(new StorageSummaryRow),
      account_(new InfoRow),
      usage_(new UsageBar),
      changeFolder_(actionButton("filled", IconName::FolderOpen, nullptr)),
      sync_(actionButton("outlined", IconName::Sync, nullptr)),
      download_(actionButton("outlined", IconName::CloudDownload, nullptr)),
      clean_(actionButton("outlined", IconName::CloudOff, nullptr)),
      deleteSelected_(actionButton("outlined", IconName::Delete, nullptr)),
      progress_(new ProgressStrip(actionButton("outlined", IconName::Clear, nullptr))),
      fileCount_(new QLabel),
      clearSelection_(actionButton("text", IconName::Clear, nullptr)),
      model_(new FileListModel(this)),
      list_(new FileListView),
      empty_(new QLabel),
      listStack_(new QStackedLayout)
{
    auto* trailerLayout = new QVBoxLayout(trailer());
    trailerLayout->setContentsMargins(0, 0, 0, 0);
    trailerLayout->setSpacing(2);
    path_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Cutting in the middle leaves both the start of the path and its last folder readable.
    path_->setElideMode(Qt::ElideMiddle);
    setTextStyle(path_, 13, QFont::DemiBold);
    status_->setProperty(toneProperty, "muted");
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextStyle(status_, 12);
    auto* pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->setSpacing(4);
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(openFolder_);
    trailerLayout->addLayout(pathRow);
    trailerLayout->addWidget(status_);

    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(8, buttons);
    // The buttons were created without a parent; adding them to this layout makes them children of
    // its widget, which then owns them. This order is also the order on screen.
    for (QPushButton* button : {changeFolder_, sync_, download_, clean_, deleteSelected_})
        flow->addWidget(button);

    setTextStyle(fileCount_, 14, QFont::Bold);
    auto* counts = new QHBoxLayout;
    counts->setContentsMargins(0, 0, 0, 0);
    counts->addWidget(fileCount_);
    counts->addStretch();
    counts->addWidget(clearSelection_);

    list_->setModel(model_);
    empty_->setProperty(toneProperty, "muted");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setObjectName(QStringLiteral("EmptyFileList"));
    // The rule is tied to the object name so that the border and background apply to this label
    // alone and do not spread to other widgets, such as its tooltip.
    empty_->setStyleSheet(QStringLiteral("#EmptyFileList { background: white; border: 1px solid %1; border-radius: 4px; }")
                              .arg(QColor::fromRgb(palette::line).name()));
    auto* listArea = new QWidget;
    // The list and the empty notice share one area of fixed height, so switching between them does
    // not move anything else in the panel.
    listArea->setFixedHeight(listHeight);
    listStack_->setContentsMargins(0, 0, 0, 0);
    listArea->setLayout(listStack_);
    listStack_->addWidget(empty_);
    listStack_->addWidget(list_);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(summary_);
    layout->addWidget(account_);
    layout->addWidget(usage_);
    layout->addSpacing(2);
    layout->addWidget(buttons);
    layout->addWidget(progress_);
    layout->addLayout(counts);
    layout->addWidget(listArea);

    connectAction(openFolder_, actions.openFolder);
    connectAction(changeFolder_, actions.pickFolder);
    connectAction(sync_, actions.syncNow);
    // The key goes through the button's click(), which does nothing while the button is disabled,
    // so F5 obeys the same busy rule as the mouse.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, sync_, &QPushButton::click);
    connectAction(download_, actions.downloadFromServer);
    connectAction(clean_, actions.cleanServer);
    connectAction(deleteSelected_, actions.deleteSelected);
    connectAction(progress_->stopButton(), actions.stop);
    // Escape stops what runs, as it ends other long work on the desktop; a disabled Stop ignores it.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, progress_->stopButton(),
            &QPushButton::click);
    connectAction(clearSelection_, actions.clearSelection);
    // As in connectAction, the function is copied and may be empty.
    connect(list_, &FileListView::tickChanged, this, [setSelected = actions.setSelected](const QString& path, bool on) {
        if (setSelected)
            setSelected(path, on);
    });
    connect(list_, &FileListView::rowToggled, this, [toggle = actions.toggleSelected](const QString& path) {
        if (toggle)
            toggle(path);
    });
    // Comes last because it touches every widget made above, and is needed here because most of
    // the controls have no text until it runs.
    refresh();
}

// Defined here rather than in the header: turning an ElidedLabel pointer into a QLabel pointer
// needs the full class, and the header only declares its name.
QLabel* FolderPanel::statusLabel() const
{
    return status_;
}

void FolderPanel::refresh()
{
    const AppStrings strings = currentAppStrings();
    const bool busy = state_.operation().busy;
    setTitle(strings.localFolder());
    path_->setText(state_.folder().localFolderPath.value_or(strings.folderPrepared()));
    path_->setToolTip(path_->text());
    openFolder_->setText(strings.openFolder());
    openFolder_->setVisible(state_.folder().localFolderPath.has_value());
    status_->setText(state_.folder().folderStatusMessage);
    status_->setToolTip(state_.folder().folderStatusMessage);

    const auto localCount = static_cast<qint64>(state_.folder().localFiles.size());
    summary_->setItems({
        {strings.localStorage(), figure(state_.localStorageUsedBytes(), localCount, strings)},
        {strings.groupStorage(), figure(state_.storage().groupUsedBytes, state_.storage().groupFileCount, strings)},
    });
    account_->setContent(strings.myStorage(),
                         formatBytes(state_.storage().accountUsedBytes) + QStringLiteral(" / ") +
                             figure(state_.storage().accountQuotaBytes, state_.storage().accountFileCount, strings));
    usage_->setRatio(storageRatio(state_.storage().accountUsedBytes, state_.storage().accountQuotaBytes));

    const auto selectedCount = static_cast<qint64>(state_.folder().selectedSyncedPaths.size());
    changeFolder_->setText(strings.changeFolder());
    changeFolder_->setEnabled(state_.group().selectedGroupId.has_value());
    sync_->setText(busy ? strings.syncing() : strings.syncNow());
    sync_->setEnabled(!busy);
    download_->setText(strings.downloadFromServer());
    download_->setEnabled(!busy);
    clean_->setText(strings.cleanServer());
    clean_->setEnabled(!busy && state_.canCleanRemoteFiles());
    deleteSelected_->setText(strings.selectedDelete(selectedCount));
    deleteSelected_->setEnabled(!busy && selectedCount > 0);
    progress_->show(state_.operation().progress, state_.operation().stopRequested, state_.group().selectedGroupId,
                    strings);

    fileCount_->setText(strings.fileCount(localCount));
    clearSelection_->setText(strings.clearSelection());
    clearSelection_->setVisible(selectedCount > 0);
    clearSelection_->setEnabled(!busy);

    model_->sync(state_);
    empty_->setText(strings.noLocalFiles());
    listStack_->setCurrentWidget(state_.folder().localFiles.empty() ? static_cast<QWidget*>(empty_) : list_);
}

// The parent owns the panel; with a null parent that falls to the caller.
FolderPanel* buildFolderPanel(DesktopHomeState& state, const FolderActions& actions, QWidget* parent)
{
    return new FolderPanel(state, actions, parent);
}

}
