// The PDF report read back with poppler's tools: page size and count, texts,
// sections by their conditions, vector chart (no embedded images).
#include "app/export_service.h"
#include "app/clock.h"
#include "app/reporting.h"
#include "reporting_fixture.h"
#include "export_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace reporting_fixture;

namespace {

// Runs one poppler tool to its end and hands back what it printed as UTF-8. A tool that cannot
// start, takes longer than 60 seconds, crashes or exits with a code other than 0 gives the text
// <failed> and a warning with its error output. It throws nothing, so a failure shows up in the
// checks of the caller: page_count finds no number, and page_texts returns a single page reading
// <failed>.
QString run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdf_info(const QString& path) { return run_tool(QStringLiteral("pdfinfo"), {path}); }

// Reads the number behind "Pages:" in the output of pdfinfo. Without a match, as after a failed
// run, it gives -1, which no expected page count equals.
int page_count(const QString& path) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdf_info(path));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Splits the text of the PDF into one entry per page, so that an index plus one is the page
// number. With -layout the columns of a table row stay next to each other on one line, which the
// row patterns in the tests rely on.
QStringList page_texts(const QString& path) {
    // pdftotext separates pages with a form feed.
    QStringList pages = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QChar(0x0c));
    // The last page ends with a form feed too, so two pages come back as three parts, the third
    // one empty. Just one part is dropped: a blank last page of the PDF itself stays in the list
    // and can still fail a test.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QString all_text(const QString& path) { return page_texts(path).join(QLatin1Char('\n')); }

// Set SALDARIUM_PDF_DUMP to a folder to keep the PDFs and a PNG of their first pages.
void dump(const QString& name, const QString& pdf) {
    const QString dir = qEnvironmentVariable("SALDARIUM_PDF_DUMP");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QString target = QDir(dir).filePath(name);
    // QFile::copy does not overwrite, so the PDF of an earlier run has to go first, or the old one
    // would stay.
    QFile::remove(target + QStringLiteral(".pdf"));
    QFile::copy(pdf, target + QStringLiteral(".pdf"));
    // The target goes in without an ending, because pdftoppm takes it as the start of the name and
    // adds page number and .png itself.
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), pdf, target});
}

// Every page as PNG into SALDARIUM_SCREENSHOT_DIR, when it is set.
void save_pages(const QString& name, const QString& pdf) {
    const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, QDir(dir).filePath(name)});
}

// n expense categories with one booking each in March 2025, amounts falling from 2000.
std::vector<qint64> seed_expenses(int n, const QString& prefix = QStringLiteral("Ausgabe")) {
    // The ids come back in the order of the amounts, the largest expense first. Numbers have three
    // digits, "Ausgabe 001" for i = 0, so that no name is part of another and one pattern with
    // \d{3} fits them all.
    std::vector<qint64> ids;
    for (int i = 0; i < n; ++i) {
        const qint64 id = add_category(QStringLiteral("%1 %2").arg(prefix).arg(i + 1, 3, 10, QLatin1Char('0')),
                                       QStringLiteral("expense"));
        // The day runs from 01 to 28 and starts again, i = 28 giving 01, so each date is valid and
        // inside March. Amounts differ by 10 euros each, which makes the order by size
        // unambiguous: i = 0 books -2000.45 and i = 119 books -810.45. The sign would turn from n
        // = 201 on, as 2000 - 10 * i reaches 0 at i = 200.
        book(QStringLiteral("2025-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), -(2000.0 - 10.0 * i) - 0.45, id);
        ids.push_back(id);
    }
    return ids;
}

// Both bounds are optional like the parameters they are passed to, where an empty optional leaves
// that side of the period open. They enclose every booking of seed_expenses.
const std::optional<QString> MARCH_FROM = QStringLiteral("2025-03-01");
const std::optional<QString> MARCH_TO = QStringLiteral("2025-03-31");

}  // namespace

// Nearly all tests go the same way: seed categories and bookings, export to a path in the data
// folder, then read the file back through the helpers above and look for texts. The checks
// therefore depend on the German wording and on the column order of the report, and a change to
// either has to be followed here.
class TestPdfReport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no booking
    // of one run reaches the next. The assignment constructs the new folder before it destroys the
    // one of the run before.
    void init() {
        folder_ = std::make_unique<test_support::DataFolder>();
        // The clock stands still at this moment because the report prints its export time, and the
        // tests look for exactly 02.04.2025 14:05:09.
        appclock::set_fixed(QDateTime(QDate(2025, 4, 2), QTime(14, 5, 9)));
    }
    // Runs after failed tests as well, so the fixed time does not outlive a test that stopped
    // early. The data folder is left for the next init or the end of the test object.
    void cleanup() { appclock::reset(); }

    void empty_database_gives_title_block_and_empty_table() {
        EXPORT_TEST_REQUIRE_POPPLER();
        const QString path = folder_->temp_path(QStringLiteral("leer.pdf"));
        // Only the path is given, so the texts below also pin the defaults: all bookings, level 3,
        // bar chart, all categories. The function returns the path it wrote to.
        QCOMPARE(export_service::export_summary_to_pdf(path), path);
        const QString info = pdf_info(path);
        // pdfinfo names the width first, so 842 x 595 points is A4 in landscape.
        QVERIFY2(info.contains(QStringLiteral("842 x 595 pts")), qPrintable(info));
        QCOMPARE(page_count(path), 1);
        const QString text = all_text(path);
        for (const char* expected :
             {"Auswertung aller Buchungen", "Zeitraum nach Valutadatum: alle Buchungen | Ebene: 3",
              "Exportiert am: 02.04.2025 14:05:09", "Einnahmen", "Ausgaben", "Saldo", "Balken / alle Kategorien",
              "Kategoriesummen", "Kategorie", "Typ", "Buchungen", "Summe"}) {
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        }
        // The three key figures and the same three in the table's total row.
        QCOMPARE(text.count(QStringLiteral("0,00 €")), 6);
        // The title block names the chosen chart as "Balken" even when there is nothing to draw.
        // The longer word belongs to the note of a drawn bar chart, so its absence shows that the
        // chart section was left out.
        QVERIFY(!text.contains(QStringLiteral("Balkendiagramm")));
        QVERIFY(!text.contains(QStringLiteral("Budgetübersicht")));
        QVERIFY(!text.contains(QStringLiteral("Vergleich zur Vorperiode")));
        dump(QStringLiteral("empty"), path);
    }

    void long_category_table_repeats_its_header_on_every_page() {
        EXPORT_TEST_REQUIRE_POPPLER();
        // 120 rows are enough to spread the category table over several pages.
        seed_expenses(120);
        const QString path = folder_->temp_path(QStringLiteral("lang.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("bar"));
        dump(QStringLiteral("long_table"), path);
        QVERIFY(pdf_info(path).contains(QStringLiteral("842 x 595 pts")));
        const QStringList pages = page_texts(path);
        // Two tools count the pages independently: pdfinfo reads the number from the document,
        // pdftotext gives one text per page. If they differ, the page indexes used below could not
        // be trusted.
        QCOMPARE(page_count(path), int(pages.size()));
        // Page 1 holds the title block and the first rows, page 2 the chart of 18 bars
        // (170 mm high); 120 rows of about 6.5 mm each need four or five pages.
        QVERIFY2(pages.size() >= 5 && pages.size() <= 8, qPrintable(QString::number(pages.size())));
        int table_pages = 0;
        for (int i = 0; i < pages.size(); ++i) {
            // Matches a row of the category table only: name, type "Ausgabe", one booking, then
            // the minus of the amount, as in "Ausgabe 001 Ausgabe 1 -2.000,45 €". Labels in the
            // chart lack type and count, and rows of the comparison have an amount right after the
            // name, so pages with only those are skipped.
            static const QRegularExpression table_row(QStringLiteral("Ausgabe \\d{3}\\s+Ausgabe\\s+1\\s+-"));
            if (!table_row.match(pages[i]).hasMatch()) continue;
            ++table_pages;
            QVERIFY2(
                QRegularExpression(QStringLiteral("Kategorie\\s+Typ\\s+Buchungen\\s+Summe")).match(pages[i]).hasMatch(),
                qPrintable(QStringLiteral("page %1 without header").arg(i + 1)));
        }
        // Without this lower bound the loop could pass without having checked a single header, for
        // instance when the pattern no longer fits the rows.
        QVERIFY(table_pages >= 3);
        const QString text = pages.join(QLatin1Char('\n'));
        // The largest and the smallest expense stand for the two ends of the table; both must have
        // survived the page breaks.
        QVERIFY(text.contains(QStringLiteral("-2.000,45 €")));
        QVERIFY(text.contains(QStringLiteral("Ausgabe 120")));
        // The table ends on the last page that holds its rows.
        static const QRegularExpression table_row(QStringLiteral("Ausgabe \\d{3}\\s+Ausgabe\\s+1\\s+-"));
        int last_table_page = -1;
        for (int i = 0; i < pages.size(); ++i) {
            if (table_row.match(pages[i]).hasMatch()) last_table_page = i;
        }
        // Rows are sorted by size, so number 120 with -810,45 € is the last one and has to be on
        // the last page with rows. The test for an index of at least 0 comes first, because
        // indexing the list with -1 is not allowed.
        QVERIFY(last_table_page >= 0 && pages[last_table_page].contains(QStringLiteral("Ausgabe 120")));
        // Only the first 40 characters are searched, since a long note may wrap and pdftotext then
        // puts a line break into it.
        QVERIFY(text.contains(export_service::BAR_LIMIT_NOTE.left(40)));
        // Sum of 120 bookings: -(2000*120 - 10*(0+...+119)) - 0.45*120.
        const double expected = -(2000.0 * 120 - 10.0 * (119 * 120 / 2.0)) - 0.45 * 120;
        QVERIFY2(text.contains(export_service::format_euro(expected)),
                 qPrintable(export_service::format_euro(expected)));
    }

    // One row count on each side of the point where the pie starts to merge small categories: 11
    // are merged, 8 are all drawn on their own.
    void pie_chart_with_legend_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("combined");
        QTest::newRow("11 rows") << 11 << true;
        QTest::newRow("8 rows") << 8 << false;
    }
    void pie_chart_with_legend() {
        EXPORT_TEST_REQUIRE_POPPLER();
        QFETCH(int, rows);
        QFETCH(bool, combined);
        seed_expenses(rows);
        const QString path = folder_->temp_path(QStringLiteral("torte.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("pie"));
        dump(QStringLiteral("pie_%1").arg(rows), path);
        const QString text = all_text(path);
        QVERIFY(text.contains(QStringLiteral("Torte / alle Kategorien")));
        // These headings belong to the legend of the pie. The category table writes "Buchungen" in
        // full and has no percent column, so it cannot satisfy the pattern.
        QVERIFY(QRegularExpression(QStringLiteral("Kategorie\\s+Buch\\.\\s+Betrag\\s+%")).match(text).hasMatch());
        // The legend and the note above the category table speak of what the pie drew.
        const QString chart_part = text.left(text.indexOf(QStringLiteral("Kategoriesummen")));
        // The text is cut at the first "Kategoriesummen", because the category table below it
        // keeps listing each category and would blur the question of what the pie drew. If that
        // word were missing, indexOf would give -1 and left would return the whole text.
        QCOMPARE(chart_part.contains(export_service::COMBINED_ROW_NAME), combined);
        // The merged slice goes by COMBINED_ROW_NAME alone; a slice named "Sonstiges" must not
        // appear beside or instead of it.
        QVERIFY(!chart_part.contains(QStringLiteral("Sonstiges")));
        QCOMPARE(chart_part.contains(QStringLiteral("zusammengefasst")), combined);
        if (combined) {
            QVERIFY(chart_part.contains(
                QStringLiteral("Die Torte zeigt die größten Kategorien und „Weitere Kategorien“.")));
        } else {
            QVERIFY(chart_part.contains(QStringLiteral("Die Torte zeigt alle dargestellten Kategorien.")));
        }
        QVERIFY(text.contains(QStringLiteral("Auswertung – 01.03.2025 bis 31.03.2025")));
        // Shares the German way, as everywhere in the window.
        QVERIFY2(QRegularExpression(QStringLiteral("\\d,\\d %")).match(text).hasMatch(), qPrintable(text.left(2000)));
        // A share like "12,5 %" has a comma and a space; "12.5%" is the form that must not turn up
        // anywhere in the report.
        QVERIFY(!QRegularExpression(QStringLiteral("\\d\\.\\d%")).match(text).hasMatch());
    }

    // A bar chart that does not fit below the key figures stands between whole
    // sections, behind the one that runs over the foot of page 1; its note stays
    // with it; no page is empty, and every page is numbered.
    void bar_chart_pages_data() {
        // The expected pages follow from how much room the category table leaves. With 5 rows the
        // chart still fits on page 1. With 14 rows it gets page 3, the last one. With 61 rows the
        // category table fills pages 1 to 3, the chart stands on page 4 and comparison rows follow
        // on page 5. A change to row heights, margins or fonts can move these numbers.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("chart_page");
        QTest::addColumn<int>("pages");
        QTest::newRow("5 rows") << 5 << 1 << 2;
        QTest::newRow("14 rows") << 14 << 3 << 3;
        QTest::newRow("61 rows") << 61 << 4 << 5;
    }
    void bar_chart_pages() {
        EXPORT_TEST_REQUIRE_POPPLER();
        QFETCH(int, rows);
        QFETCH(int, chart_page);
        QFETCH(int, pages);
        seed_expenses(rows);
        const QString path = folder_->temp_path(QStringLiteral("balken.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("bar"));
        save_pages(QStringLiteral("pdf_bar_%1").arg(rows), path);
        const QStringList texts = page_texts(path);
        QCOMPARE(page_count(path), pages);
        QCOMPARE(int(texts.size()), pages);
        const QString chart_title = QStringLiteral("Auswertung – 01.03.2025 bis 31.03.2025");
        // The bar chart draws at most 18 categories, so only the run with 61 rows gets the note
        // about the limit; 5 and 14 rows get the general one.
        const QString note = rows > 18 ? export_service::BAR_LIMIT_NOTE.left(40)
                                       : QStringLiteral("Das Balkendiagramm ist für viele Kategorien optimiert");
        // The two patterns tell the tables apart. This one needs type and booking count and so
        // fits the category table only. The wider one also takes a comparison row such as "Ausgabe
        // 001 -2.000,45 € 0,00 €", where the second amount is zero because the seed books nothing
        // in February.
        static const QRegularExpression table_row(QStringLiteral("Ausgabe \\d{3}\\s+Ausgabe\\s+1\\s+-"));
        // Any row of the category or the comparison table.
        static const QRegularExpression any_row(
            QStringLiteral("Ausgabe \\d{3}\\s+(Ausgabe\\s+1|-[\\d.]+,\\d\\d €\\s+0,00 €)"));
        int table_rows = 0;
        for (int i = 0; i < texts.size(); ++i) {
            const QString& page = texts[i];
            QVERIFY2(page.count(any_row) > 0 || page.contains(chart_title),
                     qPrintable(QStringLiteral("page %1 holds neither table rows nor the chart").arg(i + 1)));
            // The comparison of two booleans checks both directions at once: the title must be on
            // the expected page and must not be on any other.
            QVERIFY2(page.contains(chart_title) == (i + 1 == chart_page),
                     qPrintable(QString::number(i) + page.left(400)));
            // The same two-way check for the note, which would fail if a page break separated it
            // from its chart.
            QCOMPARE(page.contains(note), i + 1 == chart_page);
            table_rows += int(page.count(table_row));
            // A heading never stands at the foot of a page without rows of its table after it.
            for (const QString& heading :
                 {QStringLiteral("Kategoriesummen"), QStringLiteral("Vergleich zur Vorperiode")}) {
                // With (?m) the anchors work per line, so only a line holding nothing but the
                // heading counts. The note of the chart mentions "Kategoriesummen" within a
                // sentence and must not be taken for the heading.
                const qsizetype at =
                    page.indexOf(QRegularExpression(QStringLiteral("(?m)^\\s*") + heading + QStringLiteral("\\s*$")));
                if (at >= 0) QVERIFY2(page.mid(at).count(any_row) > 0, qPrintable(heading));
            }
        }
        // The sum over all pages shows that no row was lost at a page break and none was printed
        // twice.
        QCOMPARE(table_rows, rows);
        // Page 1 holds the title block and then the category table, as far as it goes.
        QVERIFY(texts.first().contains(QStringLiteral("Exportiert am: 02.04.2025 14:05:09")));
        QVERIFY(texts.first().contains(QStringLiteral("Kategoriesummen")));
        QVERIFY(texts.first().count(table_row) > 0);
        if (chart_page > 1) {
            // The chart opens its page, behind the whole category table: no row of it follows the chart.
            QVERIFY(texts[chart_page - 1].trimmed().startsWith(chart_title));
            // For 61 rows this joins pages 1 to 3 and must find all 61 rows there. Together with
            // the total above, no row can be left for the chart's page or the ones after it.
            QCOMPARE(texts.mid(0, chart_page - 1).join(QString()).count(table_row), rows);
        }
        // The note names the table it speaks of, wherever that stands.
        QVERIFY(!texts.join(QString()).contains(QStringLiteral("darunter")));
        QVERIFY(texts.join(QString()).contains(QStringLiteral("in der Tabelle „Kategoriesummen“")));
        // The total is printed on each page, "Seite 1 von 5" for instance, so it has to be known
        // before the first page is finished.
        for (int i = 0; i < texts.size(); ++i) {
            QVERIFY2(texts[i].contains(QStringLiteral("Seite %1 von %2").arg(i + 1).arg(pages)), qPrintable(texts[i]));
        }
    }

    void chart_is_vector_graphics() {
        EXPORT_TEST_REQUIRE_POPPLER();
        seed_expenses(5);
        // Both kinds are checked because each has its own drawing, and a fallback to a bitmap in
        // one would not show in the other.
        for (const QString& kind : {QStringLiteral("pie"), QStringLiteral("bar")}) {
            const QString path = folder_->temp_path(kind + QStringLiteral(".pdf"));
            export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, kind);
            // The empty parts are skipped because the output ends with a line break, which would
            // otherwise count as a third line. A failed run yields the single line <failed> and so
            // does not pass as a file without images.
            const QStringList lines = run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Only the two header lines: no raster image in the file.
            QCOMPARE(lines.size(), 2);
        }
    }

    void bar_chart_limits_and_table_lists_all() {
        EXPORT_TEST_REQUIRE_POPPLER();
        // 25 is 7 more than the chart can show. "Ausgabe 019" to "Ausgabe 025" are therefore
        // missing from the bars, and the loop below finds them only if the tables list them.
        seed_expenses(25);
        const QString path = folder_->temp_path(QStringLiteral("balken.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("bar"));
        const QString text = all_text(path);
        QVERIFY(text.contains(QStringLiteral("Das Balkendiagramm zeigt die 18 größten Kategorien")));
        for (int i = 1; i <= 25; ++i) {
            QVERIFY(text.contains(QStringLiteral("Ausgabe %1").arg(i, 3, 10, QLatin1Char('0'))));
        }
        dump(QStringLiteral("bar_25"), path);
    }

    // Three bars stay below the limit of 18, so the note must not speak of a selection of the
    // largest ones.
    void few_bars_get_the_short_note() {
        EXPORT_TEST_REQUIRE_POPPLER();
        seed_expenses(3);
        const QString path = folder_->temp_path(QStringLiteral("balken3.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("bar"));
        QVERIFY(all_text(path).contains(QStringLiteral("Das Balkendiagramm ist für viele Kategorien optimiert")));
    }

    // Scope and selection are filters for the chart alone. Key figures and tables keep counting
    // all categories in the period, otherwise the totals of the report would change with the look
    // of its chart.
    void scope_and_selection_only_change_the_chart() {
        EXPORT_TEST_REQUIRE_POPPLER();
        seed_expenses(3);
        const qint64 salary = add_category(QStringLiteral("Gehalt"), QStringLiteral("income"));
        // The income is larger than each of the expenses, so it would get a slice of its own if
        // the scope were ignored.
        book(QStringLiteral("2025-03-05"), 3100.0, salary);
        const QString path = folder_->temp_path(QStringLiteral("scope.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("pie"),
                                              QStringLiteral("expense"));
        const QString text = all_text(path);
        QVERIFY(text.contains(QStringLiteral("Torte / nur Ausgaben")));
        QVERIFY(text.contains(QStringLiteral("3.100,00 €")));  // key figure and table
        // The legend above the category table: the three expense rows only.
        const QString chart_part = text.left(text.indexOf(QStringLiteral("Kategoriesummen")));
        QVERIFY(!chart_part.contains(QStringLiteral("Gehalt")));
        QVERIFY(chart_part.contains(QStringLiteral("Ausgabe 003")));
        QVERIFY(text.mid(text.indexOf(QStringLiteral("Kategoriesummen"))).contains(QStringLiteral("Gehalt")));

        const QString none = folder_->temp_path(QStringLiteral("keine.pdf"));
        // A selection that matches no category leaves nothing to draw. The export still succeeds;
        // the chart goes away together with its note, and the category table stays.
        export_service::export_summary_to_pdf(none, MARCH_FROM, MARCH_TO, QStringLiteral("bar"), QStringLiteral("all"),
                                              QStringList{QStringLiteral("Gibt es nicht")});
        const QString none_text = all_text(none);
        QVERIFY(!none_text.contains(QStringLiteral("Balkendiagramm")));
        QVERIFY(none_text.contains(QStringLiteral("Kategoriesummen")));
    }

    // The title names the period; no date of the report is written the ISO way.
    void title_names_the_period_data() {
        // An empty string stands for an open side of the period. Whole months, quarters and years
        // get a name of their own, other periods are written with their days, and a missing end
        // turns into "ab".
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("title");
        QTest::newRow("a month") << "2025-03-01"
                                 << "2025-03-31"
                                 << "Auswertung März 2025";
        QTest::newRow("a quarter") << "2025-01-01"
                                   << "2025-03-31"
                                   << "Auswertung 1. Quartal 2025";
        QTest::newRow("a year") << "2025-01-01"
                                << "2025-12-31"
                                << "Auswertung 2025";
        QTest::newRow("some days") << "2025-03-03"
                                   << "2025-03-16"
                                   << "Auswertung 03.03.2025 bis 16.03.2025";
        QTest::newRow("from a day on") << "2025-03-03"
                                       << ""
                                       << "Auswertung ab 03.03.2025";
        QTest::newRow("everything") << ""
                                    << ""
                                    << "Auswertung aller Buchungen";
    }
    void title_names_the_period() {
        EXPORT_TEST_REQUIRE_POPPLER();
        const auto ids = seed_expenses(3);
        // The budget gives the report one more kind of content, so that the search for ISO dates
        // below covers more than the title and the category table.
        add_budget(ids.front(), 100.0);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, title);
        const QString path = folder_->temp_path(QStringLiteral("titel.pdf"));
        // Turns the empty string of the data table into an empty optional. Passing the empty
        // string on would hand the export a bound without a date instead of no bound.
        auto bound = [](const QString& d) { return d.isEmpty() ? std::nullopt : std::optional<QString>(d); };
        export_service::export_summary_to_pdf(path, bound(from), bound(to));
        const QString text = all_text(path);
        // The first line of the document is compared as a whole. A mere search would accept
        // "Auswertung 2025" inside a longer title.
        QCOMPARE(text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed(), title);
        QVERIFY2(!QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")).match(text).hasMatch(), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Seite 1 von ")));
    }

    // However the sections fall, no heading stays at the foot of a page without its
    // table: what follows it on its page holds a table's header and an amount.
    void no_heading_alone_at_a_page_foot_data() {
        QTest::addColumn<int>("rows");
        // Each step of two rows pushes the following sections a little further down, so that over
        // the 13 runs from 6 to 30 the headings meet the foot of the page at different heights.
        for (int rows = 6; rows <= 30; rows += 2) QTest::newRow(qPrintable(QString::number(rows))) << rows;
    }
    void no_heading_alone_at_a_page_foot() {
        EXPORT_TEST_REQUIRE_POPPLER();
        QFETCH(int, rows);
        const auto ids = seed_expenses(rows);
        // With a budget for each category the budget table grows along with the others and adds a
        // third heading that can end up at the foot of a page.
        for (qint64 id : ids) add_budget(id, 100.0);
        const QString path = folder_->temp_path(QStringLiteral("abschnitte.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("pie"));
        const QStringList texts = page_texts(path);
        for (int i = 0; i < texts.size(); ++i) {
            for (const QString& heading : {QStringLiteral("Kategoriesummen"), QStringLiteral("Budgetübersicht"),
                                           QStringLiteral("Vergleich zur Vorperiode")}) {
                const qsizetype at = texts[i].indexOf(
                    QRegularExpression(QStringLiteral("(?m)^\\s*") + heading + QStringLiteral("\\s*$")));
                // A section stands on some of the pages only, so a page without this heading has
                // nothing to check.
                if (at < 0) continue;
                const QString rest = texts[i].mid(at);
                QVERIFY2(rest.contains(QStringLiteral("Kategorie")) && rest.contains(QStringLiteral(" €")),
                         qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(heading)));
            }
        }
    }

    // Of 15 budgets the report prints the first twelve. The reference day in its text is the last
    // day of the period, 31.03.2025, and not the fixed today of 2 April.
    void budget_table_shows_first_twelve() {
        EXPORT_TEST_REQUIRE_POPPLER();
        const auto ids = seed_expenses(15);
        for (qint64 id : ids) add_budget(id, 100.0);
        const QString path = folder_->temp_path(QStringLiteral("budget.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO);
        dump(QStringLiteral("budget"), path);
        const QString text = all_text(path);
        QVERIFY(text.contains(QStringLiteral("Budgetübersicht")));
        QVERIFY(text.contains(QStringLiteral("Budgetkontrolle auf Basis des Valutadatums, Stichtag 31.03.2025.")));
        QVERIFY(QRegularExpression(QStringLiteral("Kategorie\\s+Monat\\s+Ist M\\s+Δ\\s*M\\s+Quartal"))
                    .match(text)
                    .hasMatch());
        // Asks for the same rows the report is built from, to learn their order: which twelve
        // count as the first is decided there and not by this test. The size check makes sure that
        // all 15 exist, so a missing name is due to the limit of the table.
        const auto budget_rows =
            reporting::budget_summary(MARCH_FROM, MARCH_TO, 3, std::nullopt, QStringLiteral("value"));
        QCOMPARE(int(budget_rows.size()), 15);
        // Cuts the text down to the budget section, from its heading to that of the comparison.
        // The names of all 15 categories also occur in the other tables, and these must not count
        // here.
        const QString section = text.mid(text.indexOf(QStringLiteral("Budgetübersicht")));
        const QString budget_part = section.left(section.indexOf(QStringLiteral("Vergleich zur Vorperiode")));
        for (size_t i = 0; i < budget_rows.size(); ++i) {
            // A budget row: the name, then the month's budget (the chart may stand in between, with its labels).
            const QRegularExpression row(QRegularExpression::escape(budget_rows[i].category_name) +
                                         QStringLiteral("\\s+100,00 €"));
            // Indexes 0 to 11 must be found and 12 to 14 must not, both with the one comparison.
            QCOMPARE(budget_part.contains(row), i < 12);
        }
    }

    // The comparison needs a period before the chosen one, and that can only be worked out when
    // both bounds are known. The difference is current minus previous: -120 - (-80) = -40.
    void comparison_only_with_both_bounds() {
        EXPORT_TEST_REQUIRE_POPPLER();
        const qint64 food = add_category(QStringLiteral("Essen"), QStringLiteral("expense"));
        book(QStringLiteral("2025-03-10"), -120.0, food);
        book(QStringLiteral("2025-02-10"), -80.0, food);
        const QString with_bounds = folder_->temp_path(QStringLiteral("vergleich.pdf"));
        export_service::export_summary_to_pdf(with_bounds, MARCH_FROM, MARCH_TO);
        const QString text = all_text(with_bounds);
        QVERIFY(text.contains(QStringLiteral("Vergleich zur Vorperiode")));
        QVERIFY(
            QRegularExpression(QStringLiteral("Essen\\s+-120,00 €\\s+-80,00 €\\s+-40,00 €")).match(text).hasMatch());

        const QString all = folder_->temp_path(QStringLiteral("alle.pdf"));
        export_service::export_summary_to_pdf(all);
        QVERIFY(!all_text(all).contains(QStringLiteral("Vergleich zur Vorperiode")));

        // No bookings in the period before: current amounts against 0,00 €.
        const QString april = folder_->temp_path(QStringLiteral("april.pdf"));
        // The chosen 20 days from 1 to 20 May are compared with the 20 days before, 11 to 30
        // April, in which nothing is booked. The category still gets its row, with the full -50 as
        // difference.
        book(QStringLiteral("2025-05-10"), -50.0, food);
        export_service::export_summary_to_pdf(april, QStringLiteral("2025-05-01"), QStringLiteral("2025-05-20"));
        QVERIFY(QRegularExpression(QStringLiteral("Essen\\s+-50,00 €\\s+0,00 €\\s+-50,00 €"))
                    .match(all_text(april))
                    .hasMatch());
    }

    // Both accounts book to the same category in the same month, so a section that ignored the
    // filter would show -120,00 € or a mixed sum. The insert returns the id of the new account,
    // which then serves as the last argument of the export.
    void account_filter_applies_everywhere() {
        EXPORT_TEST_REQUIRE_POPPLER();
        const qint64 other =
            database::execute(QStringLiteral("INSERT INTO accounts (name, active) VALUES ('Kasse', 1)"));
        const qint64 food = add_category(QStringLiteral("Essen"), QStringLiteral("expense"));
        book(QStringLiteral("2025-03-10"), -120.0, food, 1);
        book(QStringLiteral("2025-03-11"), -7.5, food, other);
        const QString path = folder_->temp_path(QStringLiteral("konto.pdf"));
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO, QStringLiteral("bar"), QStringLiteral("all"),
                                              std::nullopt, 3, other);
        const QString text = all_text(path);
        QVERIFY(text.contains(QStringLiteral("-7,50 €")));
        QVERIFY(!text.contains(QStringLiteral("-120,00 €")));
    }

    // Two targets that cannot be written: a path below something that is a file, and a path that
    // is itself a folder. Neither run reads a PDF, so poppler is not required here.
    void unwritable_target_raises() {
        const QString blocker = folder_->temp_path(QStringLiteral("datei"));
        test_support::write_file(blocker, "x");
        // A folder cannot be created below a file.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 export_service::export_summary_to_pdf(blocker + QStringLiteral("/a/b.pdf")));
        const QString dir = folder_->temp_path(QStringLiteral("ordner.pdf"));
        QDir().mkpath(dir);
        QVERIFY_THROWS_EXCEPTION(std::exception, export_service::export_summary_to_pdf(dir));
    }

    void missing_folders_are_created_and_files_replaced() {
        EXPORT_TEST_REQUIRE_POPPLER();
        // Neither "neu" nor "unter" exists yet; the export has to create both before it can write.
        const QString path = folder_->temp_path(QStringLiteral("neu/unter/bericht.pdf"));
        export_service::export_summary_to_pdf(path);
        QCOMPARE(page_count(path), 1);
        seed_expenses(2);
        // Writes to the same path again, now with bookings. Finding "Ausgabe 002" proves that the
        // file was replaced, since the first export was made from an empty database.
        export_service::export_summary_to_pdf(path, MARCH_FROM, MARCH_TO);
        QVERIFY(all_text(path).contains(QStringLiteral("Ausgabe 002")));
    }

private:
    // Owns the data and the temporary paths of the running test. It is empty until the first init,
    // so it must not be used in a constructor or in initTestCase.
    std::unique_ptr<test_support::DataFolder> folder_;
};

// This macro creates a GUI application when Qt Gui or Widgets is linked, which fonts and painting
// in Qt need; the guiless variant would not do for that.
QTEST_MAIN(TestPdfReport)
#include "test_pdf_report.moc"
