#pragma once

#include "home/operation_progress.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace dovetrail {

class AppStrings;
class ElidedLabel;
class UsageBar;

// Under the folder page's buttons while a long operation runs: a progress bar, one line saying
// how far it has come (and on which group, when the page shows another), and the button that
// stops it. Hidden while none runs.
class ProgressStrip : public QWidget {
    Q_OBJECT
public:
    // stopButton is styled by the page like its other buttons; the strip holds and labels it.
    explicit ProgressStrip(QPushButton* stopButton, QWidget* parent = nullptr);

    // The line names the operation's group when the page shows another.
    void show(const std::optional<OperationProgress>& progress, bool stopRequested,
              std::optional<qint64> shownGroupId, const AppStrings& strings);

    UsageBar* bar() const { return bar_; }
    ElidedLabel* line() const { return line_; }
    QPushButton* stopButton() const { return stop_; }

private:
    UsageBar* bar_;
    ElidedLabel* line_;
    QPushButton* stop_;
};

}
