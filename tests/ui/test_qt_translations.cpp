// Qt's own buttons and file dialogs speak German once the catalogue is loaded.
#include "app/ui/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!qt_translations::install_german(*qApp)) QSKIP("Qt's German translations are not installed");
    }

    void standard_buttons_are_german_data() {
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
        QAbstractButton* shown = box.button(QMessageBox::StandardButton(button));
        QVERIFY(shown);
        QCOMPARE(shown->text().remove(QLatin1Char('&')), text);
    }

    void file_dialog_is_german() {
        QTemporaryDir dir;
        QFileDialog dialog(nullptr, QStringLiteral("Datei speichern"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text().remove(QLatin1Char('&'));
        QVERIFY2(labels.contains(QStringLiteral("Dateiname:")), qPrintable(labels.join(QLatin1Char('|'))));
        QVERIFY(!labels.contains(QStringLiteral("File name:")));
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Abbrechen"));
    }

    void installing_twice_is_harmless() { QVERIFY(qt_translations::install_german(*qApp)); }
};

QTEST_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"
