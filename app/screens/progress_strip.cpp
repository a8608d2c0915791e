#include "screens/progress_strip.h"

#include "core/app_strings.h"
#include "screens/app_theme.h"
#include "screens/elided_label.h"
#include "screens/panel_parts.h"
#include "screens/progress_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovetrail {

ProgressStrip::ProgressStrip(QPushButton* stopButton, QWidget* parent)
    : QWidget(parent), bar_(new UsageBar), line_(new ElidedLabel), stop_(stopButton)
{
    line_->setProperty(toneProperty, "muted");
    setTextStyle(line_, 12);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(line_, 1);
    row->addWidget(stop_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(bar_);
    // The row belongs to no widget until this call, which makes the line and the stop button
    // children of the strip.
    layout->addLayout(row);
    setVisible(false);
}

void ProgressStrip::show(const std::optional<OperationProgress>& progress, bool stopRequested,
                         std::optional<qint64> shownGroupId, const AppStrings& strings)
{
    setVisible(progress.has_value());
    if (!progress)
        return;
    bar_->setRatio(progressRatio(*progress));
    QString summary = progressSummary(*progress, strings);
    // The page shows another group than the one the operation works on.
    if (progress->groupId != shownGroupId && !progress->groupName.isEmpty())
        summary = strings.progressGroup(progress->groupName) + QStringLiteral(" \u00B7 ") + summary;
    line_->setText(summary);
    line_->setToolTip(summary);
    stop_->setText(stopRequested ? strings.stopping() : strings.stop());
    stop_->setEnabled(!stopRequested);
}

}
