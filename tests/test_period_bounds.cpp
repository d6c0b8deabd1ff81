// The period presets both tabs offer and the ISO bounds each gives on a day.
#include "app/clock.h"
#include "app/reports_view_service.h"

#include <QtTest>

// QtTest runs bounds once for each row that bounds_data adds. A row fixes the clock, asks for the
// bounds of one preset and compares both ends; presets_and_labels then checks the list of presets
// itself.
class TestPeriodBounds : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every data row too, even when a QCOMPARE has left the test early, so
    // a fixed time does not leak into the next row.
    void cleanup() { appclock::reset(); }

    void bounds_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDate>("custom_from");
        QTest::addColumn<QDate>("custom_to");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // 31 March follows a shorter month, so stepping back one month cannot keep the day number.
        // The 2024 date makes that shorter month a leap February.
        const QDate feb15(2026, 2, 15), mar31(2026, 3, 31), leap(2024, 3, 31), aug(2026, 8, 20);
        // A default QDate is null and stands for a custom date that was not chosen.
        const QDate none;
        // An empty expected string means that this side must have no bound at all; bounds turns it
        // into a has_value check.
        QTest::newRow("all") << feb15 << "all" << none << none << QString() << QString();
        QTest::newRow("unknown key") << feb15 << "next_week" << none << none << QString() << QString();
        // A running period ends on the current day, not on the last day of the month.
        QTest::newRow("15.02. current month") << feb15 << "current_month" << none << none << "2026-02-01"
                                              << "2026-02-15";
        // On the first day of a month the period shrinks to one day, with both ends equal.
        QTest::newRow("01.02. current month") << QDate(2026, 2, 1) << "current_month" << none << none << "2026-02-01"
                                              << "2026-02-01";
        QTest::newRow("15.02. last month") << feb15 << "last_month" << none << none << "2026-01-01"
                                           << "2026-01-31";
        QTest::newRow("31.03. last month") << mar31 << "last_month" << none << none << "2026-02-01"
                                           << "2026-02-28";
        QTest::newRow("31.03.2024 last month") << leap << "last_month" << none << none << "2024-02-01"
                                               << "2024-02-29";
        // In January the month before lies in the previous year.
        QTest::newRow("10.01. last month") << QDate(2026, 1, 10) << "last_month" << none << none << "2025-12-01"
                                           << "2025-12-31";
        QTest::newRow("15.02. current quarter") << feb15 << "current_quarter" << none << none << "2026-01-01"
                                                << "2026-02-15";
        // August belongs to the quarter that starts in July, so the start goes back to 1 July
        // while the end stays at today.
        QTest::newRow("20.08. current quarter") << aug << "current_quarter" << none << none << "2026-07-01"
                                                << "2026-08-20";
        QTest::newRow("31.12. current quarter")
            << QDate(2026, 12, 31) << "current_quarter" << none << none << "2026-10-01"
            << "2026-12-31";
        QTest::newRow("15.02. last quarter") << feb15 << "last_quarter" << none << none << "2025-10-01"
                                             << "2025-12-31";
        // The last day of March still counts as the first quarter, so the quarter before is
        // October to December 2025, just as in the row for 15 February.
        QTest::newRow("31.03. last quarter") << mar31 << "last_quarter" << none << none << "2025-10-01"
                                             << "2025-12-31";
        QTest::newRow("20.08. last quarter") << aug << "last_quarter" << none << none << "2026-04-01"
                                             << "2026-06-30";
        QTest::newRow("current year") << feb15 << "current_year" << none << none << "2026-01-01"
                                      << "2026-02-15";
        QTest::newRow("last year") << feb15 << "last_year" << none << none << "2025-01-01"
                                   << "2025-12-31";
        QTest::newRow("leap last year") << QDate(2025, 6, 1) << "last_year" << none << none << "2024-01-01"
                                        << "2024-12-31";
        QTest::newRow("custom in order") << feb15 << "custom" << QDate(2026, 1, 1) << QDate(2026, 1, 31) << "2026-01-01"
                                         << "2026-01-31";
        // Reversed custom dates are put in order: 31 January to 1 January gives the same bounds as
        // the row above.
        QTest::newRow("custom reversed") << feb15 << "custom" << QDate(2026, 1, 31) << QDate(2026, 1, 1) << "2026-01-01"
                                         << "2026-01-31";
        QTest::newRow("custom one day") << feb15 << "custom" << QDate(2023, 12, 31) << QDate(2023, 12, 31)
                                        << "2023-12-31"
                                        << "2023-12-31";
        // A missing custom date leaves just its own side open; the other date still limits the
        // period.
        QTest::newRow("custom without end")
            << feb15 << "custom" << QDate(2026, 1, 5) << none << "2026-01-05" << QString();
        QTest::newRow("custom without start")
            << feb15 << "custom" << none << QDate(2026, 1, 5) << QString() << "2026-01-05";
        // Custom dates passed along with another preset must not change its bounds: January 2026
        // comes out, not 2020.
        QTest::newRow("custom dates ignored elsewhere")
            << feb15 << "last_month" << QDate(2020, 1, 1) << QDate(2020, 1, 2) << "2026-01-01"
            << "2026-01-31";
    }
    void bounds() {
        QFETCH(QDate, today);
        QFETCH(QString, preset);
        QFETCH(QDate, custom_from);
        QFETCH(QDate, custom_to);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // Late in the evening: the day, not the hour, decides the period.
        appclock::set_fixed(QDateTime(today, QTime(23, 59)));
        const reports_view::PeriodBounds bounds =
            reports_view::period_bounds(preset, appclock::today(), custom_from, custom_to);
        // Presence is checked apart from the text. With value_or alone, a bound that holds an
        // empty string would look the same as a missing one.
        QCOMPARE(bounds.first.has_value(), !first.isEmpty());
        QCOMPARE(bounds.second.has_value(), !last.isEmpty());
        QCOMPARE(bounds.first.value_or(QString()), first);
        QCOMPARE(bounds.second.value_or(QString()), last);
    }

    // Both tabs fill their period box from this list: every key has its own
    // label, "Alle" comes first, and an unknown key reads as "Alle".
    void presets_and_labels() {
        const std::vector<reports_view::PeriodPreset>& presets = reports_view::PERIOD_PRESETS;
        // A new preset has to change this number, and custom has to stay at the end of the list.
        QCOMPARE(presets.size(), size_t(8));
        QCOMPARE(presets.front().key, QStringLiteral("all"));
        QCOMPARE(presets.front().label, QStringLiteral("Alle"));
        QCOMPARE(presets.back().key, QStringLiteral("custom"));
        QCOMPARE(presets.back().label, QStringLiteral("Benutzerdefiniert"));
        // A set drops duplicates, so a size equal to the number of presets proves that no key and
        // no label occurs twice.
        QSet<QString> keys, labels;
        for (const reports_view::PeriodPreset& preset : presets) {
            keys.insert(preset.key);
            labels.insert(preset.label);
            // The lookup by key must return the same label that the list carries.
            QCOMPARE(reports_view::period_label(preset.key), preset.label);
        }
        QCOMPARE(keys.size(), int(presets.size()));
        QCOMPARE(labels.size(), int(presets.size()));
        QCOMPARE(reports_view::period_label(QStringLiteral("next_week")), QStringLiteral("Alle"));
    }
};

QTEST_GUILESS_MAIN(TestPeriodBounds)
#include "test_period_bounds.moc"
