#pragma once
// Feedback while the window works: a wait cursor for anything that may take a
// moment, and a modal progress dialog with the rows done for long runs.
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace work_feedback {

// The wait cursor while it lives; closed dialogs are painted away first, so
// the window does not show a stale picture during the work.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A modal progress dialog that appears only when the work takes longer than
// a moment. `report(done, total)` updates it and repaints the window, the
// first and the last report always, the others a few times a second; it
// returns false once the user pressed "Abbrechen" (only with cancellable).
class Progress {
public:
    Progress(QWidget* parent, const QString& label, bool cancellable);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool report(qint64 done, qint64 total);
    bool was_cancelled() const;
    // A callback for services that report their progress.
    std::function<bool(qint64, qint64)> callback();

    QProgressDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<QProgressDialog> dialog_;
    std::optional<WaitCursor> cursor_;  // set up last: it paints what is pending
    QString label_;
    bool cancellable_ = false;
    QElapsedTimer since_painted_;  // invalid before the first report
};

}  // namespace work_feedback
