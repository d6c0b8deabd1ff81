// Qt's own buttons and file dialogs speak German once the catalogue is loaded.
#include "app/ui/prompts.h"
#include "app/ui/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Installs Qt's German texts into the running application and then checks the button and label
// texts that message boxes and file dialogs show. The installation happens once in initTestCase,
// and the later tests rely on it, so a skip there skips them too. The tests build their boxes and
// dialogs and read or picture them without running a modal loop, so no answer is needed. The
// choice box tests pass their own German button texts and check roles instead of translation.
class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!qt_translations::install_german(*qApp)) QSKIP("Qt's German translations are not installed");
    }

    void standard_buttons_are_german_data() {
        // The button travels as an int and is cast back to StandardButton in the test. The column
        // type and the QFETCH type must stay the same, because QFETCH aborts on a mismatch.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("Ja");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("Nein");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("Abbrechen");
        QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("Speichern");
    }
    void standard_buttons_are_german() {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("Text"),
                        QMessageBox::StandardButton(button));
        // button() gives null when the box has no such standard button, so the check has to come
        // before text() is read.
        QAbstractButton* shown = box.button(QMessageBox::StandardButton(button));
        QVERIFY(shown);
        // The "&" marks the keyboard shortcut and is not part of the visible word: "&Ja" is
        // compared as "Ja".
        QCOMPARE(shown->text().remove(QLatin1Char('&')), text);
    }

    void file_dialog_is_german() {
        QTemporaryDir dir;
        QFileDialog dialog(nullptr, QStringLiteral("Datei speichern"), dir.path());
        // Qt builds its own child widgets only for its own dialog. A dialog of the platform would
        // leave no labels or button box for the searches below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text().remove(QLatin1Char('&'));
        // On failure the labels that were found are printed, joined by "|", which shows what the
        // dialog said instead.
        QVERIFY2(labels.contains(QStringLiteral("Dateiname:")), qPrintable(labels.join(QLatin1Char('|'))));
        QVERIFY(!labels.contains(QStringLiteral("File name:")));
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Abbrechen"));
    }

    // initTestCase has already installed the catalogue into the same application, so this is the
    // second call and must report success again.
    void installing_twice_is_harmless() { QVERIFY(qt_translations::install_german(*qApp)); }

    // Our own choice box keeps our button texts, in order, with Escape as the cancel answer.
    void choice_box_buttons() {
        // The two numbers are positions in the button list: 0 makes "Ersetzen" the default, 2
        // makes "Abbrechen" the answer to Escape.
        const auto box = prompts::make_choice_box(
            nullptr, QStringLiteral("Vorhandenen Import ersetzen?"),
            QStringLiteral("Es gibt bereits 1 Import(e) mit demselben Dateinamen."),
            {QStringLiteral("Ersetzen"), QStringLiteral("Nur neue Buchungen"), QStringLiteral("Abbrechen")}, 0, 2);
        QStringList texts;
        for (QAbstractButton* b : box->buttons()) texts << b->text();
        // Sorting makes the comparison cover the set of texts and not the order in which buttons()
        // returns them.
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("Abbrechen"), QStringLiteral("Ersetzen"),
                                     QStringLiteral("Nur neue Buchungen")}));
        // A missing property would read as 0 through toInt(), so the 2 also proves that the index
        // was stored on the button.
        QCOMPARE(box->escapeButton()->property("choice_index").toInt(), 2);
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Ersetzen"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
    }

    // Pictures of what a user sees: a German question and file dialog, and the re-import choice.
    void screenshots() {
        const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("SALDARIUM_SCREENSHOT_DIR is not set");
        QDir().mkpath(dir);
        QMessageBox question(QMessageBox::Question, QStringLiteral("Buchung(en) löschen?"),
                             QStringLiteral("Sollen 2 ausgewählte Buchung(en) dauerhaft gelöscht werden?"),
                             QMessageBox::Yes | QMessageBox::No);
        // show() returns at once, where exec() would wait for a user.
        question.show();
        QVERIFY(question.grab().save(QDir(dir).filePath(QStringLiteral("german_question.png"))));
        const auto choice = prompts::make_choice_box(
            nullptr, QStringLiteral("Vorhandenen Import ersetzen?"),
            QStringLiteral("Es gibt bereits 1 Import(e) mit demselben Dateinamen.\n\n„Ersetzen“ löscht diese "
                           "vorhandenen Importe samt zugehörigen Buchungen und importiert die Datei neu; von Hand "
                           "gesetzte Kategorien und Aufteilungen gleicher Buchungen bleiben erhalten.\n„Nur neue "
                           "Buchungen“ behält die vorhandenen Importe und übernimmt nur Buchungen, die noch fehlen."),
            {QStringLiteral("Ersetzen"), QStringLiteral("Nur neue Buchungen"), QStringLiteral("Abbrechen")}, 0, 2);
        choice->show();
        QVERIFY(choice->grab().save(QDir(dir).filePath(QStringLiteral("reimport_question.png"))));
        // An empty temporary folder keeps the machine's own files out of the picture.
        QTemporaryDir folder;
        QFileDialog dialog(nullptr, QStringLiteral("Excel-Datei speichern"), folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.resize(900, 560);
        dialog.show();
        QVERIFY(dialog.grab().save(QDir(dir).filePath(QStringLiteral("german_file_dialog.png"))));
    }
};

// QTEST_MAIN creates a QApplication before the tests run; the widgets and the use of qApp depend
// on it.
QTEST_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"
