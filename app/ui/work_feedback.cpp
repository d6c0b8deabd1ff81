#include "app/ui/work_feedback.h"

#include "app/formatting.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>

namespace work_feedback {

namespace {

// Paints what is pending, without taking user input in the middle of the work.
void repaint_pending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Painting the dialog and the window costs about a millisecond, as much as
// writing a few thousand rows on the same thread: not more often than this.
constexpr qint64 REPAINT_INTERVAL_MS = 50;

}  // namespace

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    repaint_pending();
}

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

Progress::Progress(QWidget* parent, const QString& label, bool cancellable)
    : dialog_(std::make_unique<QProgressDialog>(parent)), label_(label), cancellable_(cancellable) {
    dialog_->setObjectName(QStringLiteral("work_progress_dialog"));
    dialog_->setWindowTitle(QStringLiteral("Bitte warten"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setLabelText(label);
    dialog_->setMinimumDuration(300);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setRange(0, 0);
    if (cancellable) {
        dialog_->setCancelButtonText(QStringLiteral("Abbrechen"));
    } else {
        dialog_->setCancelButton(nullptr);
    }
    dialog_->setValue(0);
    cursor_.emplace();
}

Progress::~Progress() { dialog_->close(); }

bool Progress::report(qint64 done, qint64 total) {
    const bool first_or_last = !since_painted_.isValid() || (total > 0 && done >= total);
    if (!first_or_last && since_painted_.elapsed() < REPAINT_INTERVAL_MS) return !was_cancelled();
    since_painted_.start();
    // The dialog counts in int: scale large totals down together.
    const int scale = total > 1'000'000'000 ? 1000 : 1;
    if (total > 0) {
        dialog_->setMaximum(int(total / scale));
        dialog_->setValue(int(std::min(done, total) / scale));
        dialog_->setLabelText(
            QStringLiteral("%1\n%2 von %3")
                .arg(label_, formatting::format_number(double(done)),
                     formatting::count_text(total, QStringLiteral("Zeile"), QStringLiteral("Zeilen"))));
    }
    // Input is taken here only for the cancel button of this modal dialog.
    QCoreApplication::processEvents(cancellable_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !was_cancelled();
}

bool Progress::was_cancelled() const { return cancellable_ && dialog_->wasCanceled(); }

std::function<bool(qint64, qint64)> Progress::callback() {
    return [this](qint64 done, qint64 total) { return report(done, total); };
}

}  // namespace work_feedback
