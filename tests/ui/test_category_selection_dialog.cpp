// The chart's category selection dialog.
#include "app/ui/dialogs/category_selection_dialog.h"
#include "app/ui/prompts.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Collects the row labels from top to bottom, so one comparison checks the order of the rows as
// well as their number.
QStringList entries(const CategorySelectionDialog& dialog) {
    QStringList out;
    for (int i = 0; i < dialog.list->count(); ++i) out << dialog.list->item(i)->text();
    return out;
}

}  // namespace

// The dialog is built but not executed: the test works directly on its list and on its select
// methods. Scripted mode is set once for the whole class, while the prompt state is cleared before
// each data row.
class TestCategorySelectionDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prompts::set_scripted(true); }
    void init() { prompts::clear(); }

    void each_name_once_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("selected");
        // Level 1: an income and an expense category of the same name give two summary rows.
        QTest::newRow("shared name, checked")
            << QStringList{"Sonstiges", "Lebensmittel", "Sonstiges"} << QStringList{"Sonstiges"}
            << QStringList{"Sonstiges", "Lebensmittel"} << QStringList{"Sonstiges"};
        // An empty checked list stands for everything checked: three names shrink to two rows, and
        // both come back as selected.
        QTest::newRow("shared name, all checked")
            << QStringList{"Sonstiges", "Sonstiges", "Tanken"} << QStringList{} << QStringList{"Sonstiges", "Tanken"}
            << QStringList{"Sonstiges", "Tanken"};
        QTest::newRow("distinct names") << QStringList{"Tanken", "Miete"} << QStringList{"Miete"}
                                        << QStringList{"Tanken", "Miete"} << QStringList{"Miete"};
    }
    void each_name_once() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, selected);
        CategorySelectionDialog dialog(names, checked);
        // A repeated name keeps the place of its first occurrence, so Sonstiges, Lebensmittel,
        // Sonstiges is listed as Sonstiges, Lebensmittel.
        QCOMPARE(entries(dialog), listed);
        QCOMPARE(dialog.selected_names(), selected);
        dialog.select_none();
        // Starts from nothing selected, so ticking the first row must yield exactly that one name,
        // even where it was passed in twice.
        dialog.list->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(dialog.selected_names(), QStringList{listed.first()});
        dialog.select_all();
        QCOMPARE(dialog.selected_names(), listed);
    }
};

QTEST_MAIN(TestCategorySelectionDialog)
#include "test_category_selection_dialog.moc"
