// The "?" buttons: look, tooltip and the box they show, also for an unknown topic.
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QToolButton>
#include <QWidget>
#include <QtTest>

// Runs one test body over two topics. Each data row builds a button on a fresh parent, checks its
// properties, then clicks it and reads the recorded box from the prompts history. The expected
// title serves twice, as the tooltip and as the title of the box. Size and click need a window on
// screen, so they follow the exposure wait.
class TestHelpButtons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() { widget_test::start_test(); }

    // Qt Test pairs this with button_shows_topic through the _data suffix; column names and types
    // must match the QFETCH lines there.
    void button_shows_topic_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("known") << QStringLiteral("imports_basic") << QStringLiteral("Importe")
                               << QStringLiteral(
                                      "Im Reiter Importe sehen Sie frühere Einlesevorgänge. Dort können "
                                      "Sie prüfen, welche Datei importiert wurde, und fehlerhafte Importe "
                                      "gezielt wieder löschen.");
        // A topic without an entry must still give a titled box with a fallback sentence.
        QTest::newRow("unknown") << QStringLiteral("gibt_es_nicht") << QStringLiteral("Hilfe")
                                 << QStringLiteral("Zu diesem Thema ist noch kein Hilfetext hinterlegt.");
    }
    void button_shows_topic() {
        QFETCH(QString, topic);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QWidget parent;
        QToolButton* button = create_help_button(&parent, topic);
        QCOMPARE(button->parentWidget(), &parent);
        QCOMPARE(button->text(), QStringLiteral("?"));
        QCOMPARE(button->property("helpButton").toBool(), true);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->toolTip(), title);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // The style sheet makes it a small square (drawn round) button: 22 pixels plus its border.
        QCOMPARE(button->width(), button->height());
        // One pixel of border on each side makes 22 + 2 = 24, the upper limit.
        QVERIFY(button->width() >= 22 && button->width() <= 24);
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked before front(), which needs a non-empty history.
        QCOMPARE(prompts::history().size(), size_t(1));
        const auto& shown = prompts::history().front();
        QCOMPARE(shown.kind, prompts::Kind::Information);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.text, body);
    }
};

QTEST_MAIN(TestHelpButtons)
#include "test_help_buttons.moc"
