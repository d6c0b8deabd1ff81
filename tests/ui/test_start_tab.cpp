// The Start tab: welcome card, figures, last import, notice and the budget warning rule.
#include "app/budget_service.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "reporting_fixture.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace import_ui;

namespace {

// Builds the start tab on a data folder of its own for each case and compares its labels, dynamic
// properties and one grabbed pixel with the expected German texts and colours. init() runs before
// every test function and every data row, so each case works on the folder just assigned to
// folder_. Tests that change data after building the harness call refresh() before they read the
// labels again. For the budget rule, Budgeted rows go through add_budgets(), which turns each into
// a category, a budget and one booking, and the tab then has to judge the month from these.
struct Budgeted {
    QString name;
    QString kind;
    double budget;
    double spent;  // booked amount in the month (negative for expenses)
};

}  // namespace

// QTest keeps table columns through QMetaType, and QList<Budgeted> relies on its element type
// being known there. The macro specialises a Qt template and must stand at global scope, so the
// unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Budgeted)

namespace {

// The category comes first because budget and booking both refer to its id. The amount is booked
// with the sign it is given: a budget of 100 with -130 is an overrun of 30. The booking date is
// fixed, while the warning speaks of the current month, so the expected warnings depend on the
// program's month being March 2026.
void add_budgets(const QList<Budgeted>& items) {
    for (const auto& item : items) {
        const qint64 category = reporting_fixture::add_category(item.name, item.kind);
        budget_service::upsert_budget(category, item.budget);
        reporting_fixture::book(QStringLiteral("2026-03-10"), item.spent, category);
    }
}

}  // namespace

// The folder is a member so that it outlives the harness, which is a local of each test. When
// init() assigns the next one, the new folder is created first and only then is the old object
// destroyed.
class TestStartTab : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() { folder_ = widget_test::start_test_with_folder(); }

    void welcome_card_layout() {
        StartTabHarness h;
        QCOMPARE(h.tab->logo_label->size(), QSize(44, 44));
        QVERIFY(!h.tab->logo_label->pixmap().isNull());
        // The card is looked up by object name, so renaming it in the tab fails here. QVERIFY
        // leaves the function on a null pointer, before the property is read.
        auto* hero = h.tab->findChild<QFrame*>(QStringLiteral("startHeroCard"));
        QVERIFY(hero);
        QCOMPARE(hero->property("cardRole").toString(), QStringLiteral("hero"));
        const QStringList benefits{
            QStringLiteral("✓ Lokal auf Ihrem Rechner"), QStringLiteral("✓ Keine Verbindung zum Internet"),
            QStringLiteral("✓ Einnahmen und Ausgaben im Blick"), QStringLiteral("✓ Budgets individuell planen"),
            QStringLiteral("✓ Für Vereine und Privatpersonen")};
        // The object names count from 0 in the order of the list: startBenefit0 must carry the
        // first text and startBenefit4 the fifth.
        for (int n = 0; n < benefits.size(); ++n) {
            auto* label = h.tab->findChild<QLabel*>(QStringLiteral("startBenefit%1").arg(n));
            QVERIFY(label);
            QCOMPARE(label->text(), benefits.at(n));
            QVERIFY(label->property("benefitItem").toBool());
        }
        QCOMPARE(h.tab->import_button->text(), QStringLiteral("Datei importieren"));
        // The property is compared as text. A bool true would pass as well, because QVariant
        // converts it to the same word.
        QCOMPARE(h.tab->import_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(h.tab->template_button->text(), QStringLiteral("Vorlage manuelle Buchungen"));
        QCOMPARE(h.tab->template_button->property("secondary").toString(), QStringLiteral("true"));
        // The harness records what the tab asks for. The template button must cause exactly one
        // template call and must not open another tab.
        QTest::mouseClick(h.tab->template_button, Qt::LeftButton);
        QCOMPARE(h.template_calls, 1);
        QVERIFY(h.opened_tabs.empty());
    }

    // No refresh() is called here: the texts for an empty database must be in place as soon as the
    // harness is built. Sums without any booking have to read 0,00 € and not stay blank.
    void before_the_first_import() {
        StartTabHarness h;
        QCOMPARE(h.tab->transactions_value->text(), QStringLiteral("0"));
        QCOMPARE(h.tab->income_value->text(), QStringLiteral("0,00 €"));
        QCOMPARE(h.tab->expense_value->text(), QStringLiteral("0,00 €"));
        QCOMPARE(h.tab->last_import_value->text(), QStringLiteral("Noch kein Import"));
        QCOMPARE(h.tab->notice_label->text(),
                 QStringLiteral("Noch kein Import vorhanden. Nutzen Sie oben den Reiter <b>Erste Schritte</b> oder "
                                "importieren Sie direkt eine Datei."));
        QCOMPARE(h.tab->warning_value->text(), QStringLiteral("Keine Überschreitungen"));
        QCOMPARE(h.tab->warning_card->property("accentColor").toString(), QStringLiteral("#14B8A6"));
    }

    void figures_after_an_import() {
        StartTabHarness h;
        import_service::import_csv(write_bank_csv(folder_->temp_path(QStringLiteral("a.csv")), three_rows()));
        // The import ran after the tab was built, so the labels are read only after this call.
        // Expenses keep their minus sign in the figure.
        h.tab->refresh();
        QCOMPARE(h.tab->transactions_value->text(), QStringLiteral("3"));
        QCOMPARE(h.tab->income_value->text(), QStringLiteral("2.450,00 €"));
        QCOMPARE(h.tab->expense_value->text(), QStringLiteral("-93,40 €"));
        const auto stored = database::fetch_one(QStringLiteral("SELECT imported_at FROM imports"));
        QVERIFY(stored.has_value());
        const QString shown = h.tab->last_import_value->text();
        // The expected text is derived from the stored timestamp, so the test does not depend on
        // when the import ran. The ending is checked separately because this comparison alone
        // would follow any change of the formatter.
        QCOMPARE(shown, formatting::format_timestamp_display(stored->at(0)));
        QVERIFY(shown.endsWith(QStringLiteral(" Uhr")));
        QCOMPARE(
            h.tab->notice_label->text(),
            QStringLiteral("Weitere Hinweise finden Sie oben in den Reitern <b>Erste Schritte</b> und <b>Hilfe</b>."));
    }

    // Bookings in another currency stay out of the euro figures, and the notice says so.
    void figures_leave_out_other_currencies() {
        StartTabHarness h;
        import_service::import_csv(write_bank_csv(folder_->temp_path(QStringLiteral("a.csv")), three_rows()));
        // Two bookings in the same currency: the count rises from 3 to 5, yet the notice must name
        // USD once. If they were added to the expenses, the figure would be -1.093,40 € instead of
        // -93,40 €.
        for (const char* currency : {"USD", "USD"}) {
            reporting_fixture::Booking b;
            b.booking_date = QStringLiteral("2025-03-02");
            b.amount = -500.0;
            b.currency = QString::fromLatin1(currency);
            reporting_fixture::add_booking(b);
        }
        h.tab->refresh();
        QCOMPARE(h.tab->transactions_value->text(), QStringLiteral("5"));
        QCOMPARE(h.tab->income_value->text(), QStringLiteral("2.450,00 €"));
        QCOMPARE(h.tab->expense_value->text(), QStringLiteral("-93,40 €"));
        // Only the beginning is compared, since more text may follow the line break.
        QVERIFY2(h.tab->notice_label->text().startsWith(
                     QStringLiteral("Einnahmen und Ausgaben in Euro: 2 Buchungen in anderer Währung (USD) nicht "
                                    "enthalten.<br>")),
                 qPrintable(h.tab->notice_label->text()));
    }

    void budget_warning_data() {
        QTest::addColumn<QList<Budgeted>>("budgets");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("warning");
        const QString tip = QStringLiteral("Überschrittene Budgets im aktuellen Monat: ");
        const QString expense = QStringLiteral("expense");
        // The overruns are 30, 20 and 10. The label names two categories and counts the rest as
        // +1, while the tooltip lists all three.
        QTest::newRow("three exceeded") << QList<Budgeted>{{QStringLiteral("A"), expense, 100, -130},
                                                           {QStringLiteral("B"), expense, 100, -120},
                                                           {QStringLiteral("C"), expense, 100, -110}}
                                        << QStringLiteral("⚠ A, B (+1 weitere)") << tip + QStringLiteral("A, B, C")
                                        << true;
        // Kino is 30 over its budget; Miete has 50 left and must appear neither in the label nor
        // in the tooltip.
        QTest::newRow("one exceeded, one within") << QList<Budgeted>{{QStringLiteral("Kino"), expense, 50, -80},
                                                                     {QStringLiteral("Miete"), expense, 900, -850}}
                                                  << QStringLiteral("⚠ Kino") << tip + QStringLiteral("Kino") << true;
        // The label takes the name cut by shorten_label() with a limit of 24, the tooltip keeps it
        // in full.
        QTest::newRow("long name shortened")
            << QList<Budgeted>{{QStringLiteral("Freizeit und Unterhaltung mit Freunden"), expense, 10, -20}}
            << QStringLiteral("⚠ ") +
                   formatting::shorten_label(QStringLiteral("Freizeit und Unterhaltung mit Freunden"), 24)
            << tip + QStringLiteral("Freizeit und Unterhaltung mit Freunden") << true;
        // 100.004 is above 100 only by a fraction of a cent and equals the budget once rounded to
        // cents, so it must not warn.
        QTest::newRow("spent exactly the budget") << QList<Budgeted>{{QStringLiteral("Genau"), expense, 100, -100.004}}
                                                  << QStringLiteral("Keine Überschreitungen") << QString() << false;
        // Income of 500 against a plan of 100 is good news; the rule applies to expense
        // categories.
        QTest::newRow("income above plan is no warning")
            << QList<Budgeted>{{QStringLiteral("Gehalt"), QStringLiteral("income"), 100, 500}}
            << QStringLiteral("Keine Überschreitungen") << QString() << false;
    }
    void budget_warning() {
        QFETCH(QList<Budgeted>, budgets);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(bool, warning);
        StartTabHarness h;
        h.tab->resize(1200, 800);
        // The tab is shown while it is still calm, and the budgets are added afterwards. The
        // colour change therefore hits widgets that are already on screen, where a changed
        // property reaches a style sheet selector only after the widget is polished again.
        h.tab->show();
        add_budgets(budgets);
        h.tab->refresh();
        QCOMPARE(h.tab->warning_value->text(), text);
        QCOMPARE(h.tab->warning_value->toolTip(), tooltip);
        QCOMPARE(h.tab->warning_value->property("warningText").toBool(), warning);
        QCOMPARE(h.tab->warning_card->property("accentColor").toString(),
                 warning ? QStringLiteral("#DC2626") : QStringLiteral("#14B8A6"));
        // The re-polished card takes the accent colour as its left border.
        const QImage image = h.tab->warning_card->grab().toImage();
        // One pixel in from the left edge lies on the border, and half the height keeps clear of
        // the corners. The two accents differ by at least 128 in every channel (220, 38, 38
        // against 20, 184, 166), so a tolerance below 40 cannot mistake one for the other.
        const QColor border = image.pixelColor(1, image.height() / 2);
        const QColor expected = warning ? QColor(0xDC, 0x26, 0x26) : QColor(0x14, 0xB8, 0xA6);
        QVERIFY2(qAbs(border.red() - expected.red()) < 40 && qAbs(border.green() - expected.green()) < 40 &&
                     qAbs(border.blue() - expected.blue()) < 40,
                 qPrintable(border.name()));

        // Back to calm once the bookings are gone.
        database::execute(QStringLiteral("DELETE FROM transactions"));
        // The budgets remain, only the spending is gone. Text, tooltip, property and accent must
        // all return to the calm state, otherwise a stale tooltip or red border would outlast the
        // warning.
        h.tab->refresh();
        QCOMPARE(h.tab->warning_value->text(), QStringLiteral("Keine Überschreitungen"));
        QCOMPARE(h.tab->warning_value->toolTip(), QString());
        QCOMPARE(h.tab->warning_value->property("warningText").toBool(), false);
        QCOMPARE(h.tab->warning_card->property("accentColor").toString(), QStringLiteral("#14B8A6"));
    }

    // Runs only on request and compares nothing. Import and budgets come before the harness is
    // built, so no refresh() is needed.
    void screenshots() {
        const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        if (target.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        import_service::import_csv(write_bank_csv(folder_->temp_path(QStringLiteral("a.csv")), three_rows()));
        add_budgets({{QStringLiteral("Lebensmittel"), QStringLiteral("expense"), 100, -130},
                     {QStringLiteral("Freizeit und Unterhaltung mit Freunden"), QStringLiteral("expense"), 100, -120},
                     {QStringLiteral("Mobilität"), QStringLiteral("expense"), 100, -110}});
        StartTabHarness h;
        h.tab->resize(1500, 900);
        h.tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.tab.get()));
        QVERIFY(h.tab->grab().save(target + QStringLiteral("/start_tab.png")));
    }
};

// Generates main() with the application object. The moc include below it is needed because a class
// with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestStartTab)
#include "test_start_tab.moc"
