// The progress dialog skips most of many quick reports, but never the first
// or the last one, and never a press of "Abbrechen".
#include "app/ui/work_feedback.h"
#include "support/test_support.h"

#include <QProgressDialog>
#include <QWidget>
#include <QtTest>

class TestWorkFeedback : public QObject {
    Q_OBJECT
private slots:
    void first_report_is_shown() {
        QWidget window;
        work_feedback::Progress progress(&window, QStringLiteral("Arbeit"), false);
        QVERIFY(progress.report(0, 10));
        QCOMPARE(progress.dialog()->maximum(), 10);
        QCOMPARE(progress.dialog()->value(), 0);
        QCOMPARE(progress.dialog()->labelText(), QStringLiteral("Arbeit\n0 von 10 Zeilen"));
    }

    // Reports far quicker than the dialog is painted: it still ends at the last one.
    void last_of_many_quick_reports_is_shown() {
        QWidget window;
        work_feedback::Progress progress(&window, QStringLiteral("Arbeit"), false);
        for (qint64 done = 0; done <= 5000; ++done) QVERIFY(progress.report(done, 5000));
        QCOMPARE(progress.dialog()->value(), 5000);
        QCOMPARE(progress.dialog()->labelText(), QStringLiteral("Arbeit\n5.000 von 5.000 Zeilen"));
    }

    void cancel_is_heard_between_paints() {
        QWidget window;
        work_feedback::Progress progress(&window, QStringLiteral("Arbeit"), true);
        QVERIFY(progress.report(0, 10));
        progress.dialog()->cancel();
        QVERIFY(!progress.report(1, 10));  // right after a paint: not painted again
        QVERIFY(!progress.report(10, 10));
    }
};

QTEST_MAIN(TestWorkFeedback)
#include "test_work_feedback.moc"
