// The style sheet on a dark desktop: every colour a rule sets for text is
// paired, in the sheet itself, with the background it stands on, so nothing
// is left to the system palette; and every pair keeps a contrast of 4.5 : 1.
// With SALDARIUM_SCREENSHOT_DIR set, every tab is photographed under a dark
// system palette.
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/style.h"
#include "reports_ui_fixture.h"
#include "support/widget_test.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPalette>
#include <QRegularExpression>
#include <QTableView>

#include <cmath>

namespace {

// Measures whether the program's text stays readable, first on the style sheets as plain text and
// then on real widgets. parse() breaks a sheet into rules; one test asks whether each rule sets
// text and background together, another sends the colour pairs through contrast() and collects the
// weak ones. contrast_formula() ties that measure to known ratios. The remaining tests read pixels
// and palettes from a focused button and from the main window under a dark palette, which is set
// for the whole application and put back at the end.
struct Rule {
    QString selector;
    QMap<QString, QString> properties;
};

// Matches flat blocks only: a selector is whatever stands before an opening brace, and a block
// holds no further braces. "QLabel { color: #111; }" becomes the selector QLabel with color mapped
// to #111. A property repeated within one block keeps its last value, as in a style sheet.
QList<Rule> parse(const QString& sheet) {
    QList<Rule> rules;
    static const QRegularExpression block(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    for (auto it = block.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        Rule rule;
        // Line breaks and runs of blanks collapse to single blanks. A list of selectors separated
        // by commas stays one Rule with one selector text.
        rule.selector = m.captured(1).simplified();
        for (const QString& declaration : m.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The split is at the first colon, so a value with colons of its own, such as a
            // resource path, stays whole. The blanks after the last semicolon form a piece without
            // a colon and are skipped.
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon < 0) continue;
            rule.properties.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed());
        }
        rules << rule;
    }
    return rules;
}

// Selectors that draw no text of their own: frames, handles, arrows, scroll bars.
bool draws_text(const QString& selector) {
    // These are case-sensitive substrings: "-button" matches a subcontrol such as ::up-button but
    // not QPushButton. In a list of selectors, one match exempts the whole rule.
    for (const char* part : {"::pane", "::handle", "QSplitter", "QScrollBar", "::drop-down", "-arrow", "::add-",
                             "::sub-", "-button", "QFrame[cardRole"}) {
        if (selector.contains(QLatin1String(part))) return false;
    }
    return true;
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Taking the larger luminance as the numerator makes the order of the arguments irrelevant. The
// result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An empty value means that the rule sets no background. Everything but "transparent" counts as
// opaque here, even a gradient, which the contrast check later drops because it is no single
// colour.
bool opaque(const QString& value) { return !value.isEmpty() && value != QLatin1String("transparent"); }

// The surfaces a transparent or inherited background can show: the page and the white panels.
const QStringList SURFACES{QStringLiteral("#F4F7FB"), QStringLiteral("#FFFFFF")};

// Light text on dark surfaces. The table roles read later have values here that differ from those
// expected of the sheet, so a colour leaking in from the system palette is noticed.
QPalette dark_palette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(QStringLiteral("#202124")));
    dark.setColor(QPalette::WindowText, QColor(QStringLiteral("#E8EAED")));
    dark.setColor(QPalette::Base, QColor(QStringLiteral("#171717")));
    dark.setColor(QPalette::AlternateBase, QColor(QStringLiteral("#2A2A2A")));
    dark.setColor(QPalette::Text, QColor(QStringLiteral("#E8EAED")));
    dark.setColor(QPalette::Button, QColor(QStringLiteral("#303134")));
    dark.setColor(QPalette::ButtonText, QColor(QStringLiteral("#E8EAED")));
    dark.setColor(QPalette::Highlight, QColor(QStringLiteral("#3D5AFE")));
    dark.setColor(QPalette::HighlightedText, QColor(QStringLiteral("#FFFFFF")));
    dark.setColor(QPalette::ToolTipBase, QColor(QStringLiteral("#303134")));
    dark.setColor(QPalette::ToolTipText, QColor(QStringLiteral("#E8EAED")));
    dark.setColor(QPalette::PlaceholderText, QColor(QStringLiteral("#9AA0A6")));
    return dark;
}

}  // namespace

class TestStyleContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { widget_test::start_program(); }

    // Shared rows for two tests. QTest finds a data function by the name of its test, so each of
    // the two has its own, which only calls this one.
    void sheets_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("application") << style::APP_STYLESHEET;
        QTest::newRow("window") << style::window_style_sheet();
    }

    // A rule that sets a background sets the text colour too, and the other way round
    // (a transparent background counts: the text stands on what is under it).
    void colours_come_in_pairs_data() { sheets_data(); }
    void colours_come_in_pairs() {
        QFETCH(QString, sheet);
        QStringList unpaired;
        for (const Rule& rule : parse(sheet)) {
            if (!draws_text(rule.selector)) continue;
            const bool background = rule.properties.contains(QStringLiteral("background")) ||
                                    rule.properties.contains(QStringLiteral("background-color"));
            const bool text = rule.properties.contains(QStringLiteral("color"));
            // Labels and inline values stand on their parent's surface: the base rules for
            // QWidget and QLabel give them both, and the contrast test checks both surfaces.
            const bool on_parent = rule.selector.startsWith(QLatin1String("QLabel"));
            // Fails when exactly one of the two is set; a rule with neither, such as one for
            // padding alone, passes. Offenders are collected so that one run names them all.
            if (background != text && !on_parent) unpaired << rule.selector;
        }
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired.join(QStringLiteral("; "))));
    }

    void every_pair_is_readable_data() { sheets_data(); }
    // Unlike the pairing test, this one does not filter by draws_text(): each rule that sets a
    // text colour is measured.
    void every_pair_is_readable() {
        QFETCH(QString, sheet);
        QStringList weak;
        int pairs = 0;
        auto check = [&](const QString& selector, const QString& fore, const QString& back) {
            const QColor f(fore == QLatin1String("white") ? QStringLiteral("#FFFFFF") : fore);
            const QColor b(back == QLatin1String("white") ? QStringLiteral("#FFFFFF") : back);
            // A missing property or a value that is no plain colour gives an invalid QColor. Such
            // a pair is left out of the count too, which is what makes the count at the end
            // meaningful.
            if (!f.isValid() || !b.isValid()) return;
            ++pairs;
            const double ratio = contrast(f, b);
            if (ratio < 4.5)
                weak << QStringLiteral("%1: %2 on %3 = %4").arg(selector, fore, back).arg(ratio, 0, 'f', 2);
        };
        for (const Rule& rule : parse(sheet)) {
            const QString fore = rule.properties.value(QStringLiteral("color"));
            // "background" wins over "background-color" when a rule has both.
            QString back = rule.properties.value(QStringLiteral("background"),
                                                 rule.properties.value(QStringLiteral("background-color")));
            if (!fore.isEmpty()) {
                if (opaque(back)) {
                    check(rule.selector, fore, back);
                } else {
                    // The text may stand on either surface, so it has to be readable on both and
                    // counts as two pairs.
                    for (const QString& surface : SURFACES) check(rule.selector, fore, surface);
                }
            }
            if (rule.properties.contains(QStringLiteral("selection-color")))
                check(rule.selector + QStringLiteral(" (selection)"),
                      rule.properties.value(QStringLiteral("selection-color")),
                      rule.properties.value(QStringLiteral("selection-background-color")));
            // The text colour stays the same from row to row while the background alternates, so
            // it is measured against the second background as well.
            if (rule.properties.contains(QStringLiteral("alternate-background-color")) && !fore.isEmpty())
                check(rule.selector + QStringLiteral(" (alternate rows)"), fore,
                      rule.properties.value(QStringLiteral("alternate-background-color")));
        }
        QVERIFY2(weak.isEmpty(), qPrintable(weak.join(QStringLiteral("; "))));
        // If parse() found nothing, the list of weak pairs would be empty and the test would pass
        // without checking anything. The lower limit rules that out for the large sheet.
        if (sheet == style::APP_STYLESHEET) QVERIFY(pairs > 40);
    }

    // The button with the keyboard focus shows it: a dark frame, at the same size as without it.
    void focus_is_visible_data() {
        QTest::addColumn<QString>("role");
        for (const char* role : {"primary", "secondary", "danger", "success"}) QTest::newRow(role) << role;
    }
    void focus_is_visible() {
        QFETCH(QString, role);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        // A second button gives the focus another place to be. With only one, the picture without
        // focus could already show the frame.
        auto* first = new QPushButton(QStringLiteral("Erster"));
        auto* button = new QPushButton(QStringLiteral("Knopf"));
        // The primary look is the one without a property; the other roles are switched on by a
        // property of the same name.
        if (role != QLatin1String("primary")) button->setProperty(role.toLatin1().constData(), QStringLiteral("true"));
        layout->addWidget(first);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        first->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QSize size = button->size();
        // The middle of the top edge lies on the frame and away from the corners and the caption.
        // The same point is read again with focus.
        const QColor plain = button->grab().toImage().pixelColor(button->width() / 2, 0);
        button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        // A frame that made the button larger would shift the layout each time the focus moves.
        QCOMPARE(button->size(), size);
        const QColor frame = focused.pixelColor(button->width() / 2, 0);
        QVERIFY2(frame != plain, qPrintable(frame.name()));
        // 3 : 1 is the WCAG minimum for parts of controls, lower than the 4.5 for text. It is
        // measured against the page colour around the button.
        QVERIFY2(contrast(frame, QColor(QStringLiteral("#F4F7FB"))) >= 3.0, qPrintable(frame.name()));
    }

    void contrast_formula() {
        // Compared in rounded hundredths, so 21.00 becomes 2100 and floating-point noise does not
        // matter. The second pair, white on blue, is 5.17 : 1.
        QCOMPARE(qRound(contrast(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(contrast(QColor(QStringLiteral("#FFFFFF")), QColor(QStringLiteral("#2563EB"))) * 100), 517);
    }

    // A dark system palette leaves the window readable: text and backgrounds come from the sheet.
    void dark_palette_keeps_our_colours() {
        auto folder = widget_test::start_test_with_folder();
        reports_ui::fix_clock();
        reports_ui::seed_household();
        const QPalette before = QApplication::palette();
        // Set before the window is built, so that its widgets start out with the dark colours. The
        // inner block destroys the window before the old palette returns.
        QApplication::setPalette(dark_palette());
        {
            MainWindow window;
            window.resize(1366, 768);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.open_tab(QStringLiteral("transactions"));
            QCoreApplication::processEvents();
            QTableView* table = window.transactions_tab->table;
            // The style sheet puts its colours into a widget's palette when the widget is
            // polished, so this has to happen before the palette is read.
            table->ensurePolished();
            QCOMPARE(table->palette().color(QPalette::Text), QColor(QStringLiteral("#152033")));
            QCOMPARE(table->palette().color(QPalette::AlternateBase), QColor(QStringLiteral("#F9FBFD")));
            QCOMPARE(table->palette().color(QPalette::HighlightedText), QColor(QStringLiteral("#111827")));
            auto* label = window.findChild<QLabel*>(QStringLiteral("data_folder_label"));
            QVERIFY(contrast(label->palette().color(QPalette::WindowText), QColor(QStringLiteral("#EDF2F8"))) >= 4.5);
            const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
            if (!target.isEmpty()) {
                QDir().mkpath(target);
                for (const AppTab& tab : APP_TABS) {
                    window.open_tab(tab.key);
                    // Lets the tab switch take effect before the picture is taken. The key
                    // transactions gives dark_transactions.png.
                    QCoreApplication::processEvents();
                    QVERIFY(window.grab().save(QDir(target).filePath(QStringLiteral("dark_") + tab.key + ".png")));
                }
            }
        }
        // The palette belongs to the whole process and would carry over into any test that runs
        // later.
        QApplication::setPalette(before);
        appclock::reset();
    }
};

QTEST_MAIN(TestStyleContrast)
#include "test_style_contrast.moc"
