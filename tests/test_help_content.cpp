// Help topics, their fallbacks, the tutorial steps and the help page.
#include "app/help_content.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QtTest>

// Checks the help tables and the functions that read them, from the raw lists up to the finished
// page. The topic list is the reference: sections and tutorial steps are held against its keys,
// and the title, tab and body lookups are tried with known and unknown ones. The page test then
// counts, orders and renders what build_help_html makes of the same data. The slots share no state
// and can run in any order.
class TestHelpContent : public QObject {
    Q_OBJECT

private slots:
    void topics_are_complete_and_unique() {
        // The same 12 is expected for the section entries and, as 12 + 6, for the list items of
        // the page, so a new topic changes all three places.
        QCOMPARE(int(help_content::HELP_TOPICS.size()), 12);
        QSet<QString> keys;
        const QSet<QString> tabs = {"start",   "tutorial", "categories", "rules", "transactions",
                                    "budgets", "reports",  "imports",    "help"};
        for (const auto& topic : help_content::HELP_TOPICS) {
            // Tested before the insert, so a second topic with the same key fails here. The
            // finished set is the reference for the sections and steps below.
            QVERIFY(!keys.contains(topic.key));
            keys.insert(topic.key);
            QVERIFY2(tabs.contains(topic.tab), qPrintable(topic.key));
            QVERIFY(!topic.title.isEmpty() && !topic.body.isEmpty());
        }
        // Every topic is in exactly one section.
        QStringList in_sections;
        for (const auto& section : help_content::HELP_SECTIONS) in_sections += section.topics;
        // Size and set are both needed: a QSet drops repeats, so the set comparison alone would
        // accept a topic listed in two sections.
        QCOMPARE(in_sections.size(), 12);
        QCOMPARE(QSet<QString>(in_sections.begin(), in_sections.end()), keys);
        // A step with an unknown topic would not fail by itself: help_tab answers "start" for such
        // a key, and the button would lead there.
        for (const auto& step : help_content::TUTORIAL_STEPS) QVERIFY(keys.contains(step.topic));
    }

    void lookups_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("body_start");
        QTest::newRow("known") << "split_booking"
                               << "Buchung aufteilen"
                               << "transactions"
                               << "Teilen Sie eine Buchung auf";
        QTest::newRow("tutorial topic") << "getting_started"
                                        << "Erste Schritte"
                                        << "tutorial"
                                        << "Starten Sie am besten";
        QTest::newRow("budgets") << "budgets_basic"
                                 << "Budgets"
                                 << "budgets"
                                 << "Legen Sie Budgets erst an";
        // An unknown key and an empty one get the same fallback: title "Hilfe", tab "start" and a
        // sentence saying that no text is stored.
        QTest::newRow("unknown") << "gibt_es_nicht"
                                 << "Hilfe"
                                 << "start"
                                 << "Zu diesem Thema ist noch kein Hilfetext hinterlegt.";
        QTest::newRow("empty key") << ""
                                   << "Hilfe"
                                   << "start"
                                   << "Zu diesem Thema ist noch kein Hilfetext hinterlegt.";
    }
    void lookups() {
        QFETCH(QString, topic);
        QFETCH(QString, title);
        QFETCH(QString, tab);
        QFETCH(QString, body_start);
        QCOMPARE(help_content::help_title(topic), title);
        QCOMPARE(help_content::help_tab(topic), tab);
        // Only the beginning is compared, so the rest of a help text can be reworded without
        // touching this table.
        QVERIFY(help_content::help_body(topic).startsWith(body_start));
    }

    void tutorial_steps_and_buttons() {
        QStringList topics, buttons, targets;
        // The three lists grow in the same pass, so entry i of each belongs to the same step;
        // comparing whole lists also checks order and number.
        for (const auto& step : help_content::TUTORIAL_STEPS) {
            topics << step.topic;
            buttons << help_content::tutorial_button_text(step);
            targets << help_content::help_tab(step.topic);
        }
        QCOMPARE(topics, (QStringList{"import_file", "categories_basic", "rules_basic", "manual_bookings",
                                      "transactions_basic", "report_period", "budgets_basic"}));
        QCOMPARE(buttons,
                 (QStringList{"Zum Reiter Start", "Zum Reiter Kategorien", "Zum Reiter Regeln", "Zum Reiter Start",
                              "Zum Reiter Buchungen", "Zum Reiter Auswertung", "Zum Reiter Budgets"}));
        // Step 7 reads "Budgets" and opens the tab key "budgets".
        QCOMPARE(targets, (QStringList{"start", "categories", "rules", "start", "transactions", "reports", "budgets"}));
    }

    void help_page() {
        const QString html = help_content::build_help_html();
        QVERIFY(html.startsWith(
            QStringLiteral("<h2>Saldarium – Hilfe</h2><p>Die Anwendung läuft lokal auf Ihrem Rechner.")));
        QVERIFY(!html.contains(QLatin1Char('\n')));
        QCOMPARE(html.count(QStringLiteral("<h3>")), 5);
        // 12 items for the topics and six more, among them the term "Konto" checked below.
        QCOMPARE(html.count(QStringLiteral("<li>")), 12 + 6);
        // Both directions are tested: the escaped heading is there, and the raw ampersand is
        // nowhere, not even in a second copy.
        QVERIFY(html.contains(QStringLiteral("<h3>Kategorien &amp; Regeln</h3>")));
        QVERIFY(!html.contains(QStringLiteral("Kategorien & Regeln")));
        QVERIFY(html.contains(QStringLiteral("<h3>Begriffe in der App</h3>")));
        QVERIFY(html.contains(QStringLiteral("<li><b>Konto:</b> Ort, auf dem Geld liegt")));
        // The button name stands in German quotation marks.
        QVERIFY(html.contains(QStringLiteral("Über „Kategorien auswählen“ können Sie")));
        // Sections in order, each with its topics in order.
        const int first = int(html.indexOf(QStringLiteral("<h3>Erste Schritte</h3>")));
        const int last = int(html.indexOf(QStringLiteral("<h3>Auswertung &amp; Budgets</h3>")));
        // indexOf gives -1 for text it does not find. With first at least 0, last > first also
        // proves that the last heading was found.
        QVERIFY(first >= 0 && last > first);
        QVERIFY(html.indexOf(QStringLiteral("<b>Zeitraum in Auswertung:</b>")) <
                html.indexOf(QStringLiteral("<b>Diagramm und Kategorien:</b>")));
        QVERIFY(html.indexOf(QStringLiteral("<b>Diagramm und Kategorien:</b>")) <
                html.indexOf(QStringLiteral("<b>Budgetsicht:</b>")));

        // Shown as rich text, the page reads as plain German with its ampersand.
        QTextDocument doc;
        doc.setHtml(html);
        // The rich text parser turns &amp; back into &. Had the page been escaped twice, "&amp;"
        // would still stand in this text.
        const QString plain = doc.toPlainText();
        QVERIFY(plain.contains(QStringLiteral("Kategorien & Regeln")));
        QVERIFY(plain.contains(QStringLiteral("„Kategorien auswählen“")));
        QVERIFY(plain.contains(QStringLiteral("Budget: Ein geplanter Betrag pro Kategorie und Zeitraum.")));
    }

    void escaping() {
        // The ampersand has to be escaped before the other characters. Replaced later, it would
        // also hit the new entities and turn &lt; into &amp;lt;.
        QCOMPARE(help_content::escape_html(QStringLiteral("<a href=\"x\">Tom & 'Jerry'</a>")),
                 QStringLiteral("&lt;a href=&quot;x&quot;&gt;Tom &amp; &#x27;Jerry&#x27;&lt;/a&gt;"));
    }
};

// QTextDocument works with fonts, which need a GUI application object, so the guiless main would
// not do here.
QTEST_MAIN(TestHelpContent)
#include "test_help_content.moc"
