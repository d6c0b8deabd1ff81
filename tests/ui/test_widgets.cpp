// Shared widget helpers: sortable items, table set-up, button roles, cards, dialog buttons, error boxes.
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"
#include "support/test_support.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

using widgets::make_table_item;

namespace {

// Fills one column, sorts it ascending and returns the texts top to bottom.
QStringList sorted_texts(const QList<QTableWidgetItem*>& items, Qt::SortOrder order = Qt::AscendingOrder) {
    // The table takes ownership of the items in setItem and deletes them when it goes out of
    // scope, so callers must pass newly made items and may not touch them afterwards. The texts
    // are copied out before that happens.
    QTableWidget table(int(items.size()), 1);
    widgets::configure_table(&table);
    // Filling relies on sorting being off, which configure_table ensures. With sorting on, a
    // placed item could move to another row at once, and a later setItem could then land on an
    // occupied row.
    for (int row = 0; row < items.size(); ++row) table.setItem(row, 0, items[row]);
    table.setSortingEnabled(true);
    table.sortItems(0, order);
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) texts << table.item(row, 0)->text();
    return texts;
}

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name without that suffix. Most tests build their widgets or items locally, so the
// state carried between them is the prompt record, which init() resets.
class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, while init() runs again before each test function and each
    // data row.
    void initTestCase() { prompts::set_scripted(true); }
    // The error box tests expect exactly one entry in the history, so entries left by an earlier
    // test must be gone.
    void init() { prompts::clear(); }

    void item_less_than_data() {
        QTest::addColumn<QVariant>("left");
        QTest::addColumn<QVariant>("right");
        QTest::addColumn<bool>("less");
        // A comparison by text would put "10" before "2", so this row shows that numeric keys are
        // compared as numbers.
        QTest::newRow("ints") << QVariant(2) << QVariant(10) << true;
        QTest::newRow("ints reversed") << QVariant(10) << QVariant(2) << false;
        QTest::newRow("int and double") << QVariant(-5) << QVariant(2.5) << true;
        QTest::newRow("double and int") << QVariant(2.5) << QVariant(10) << true;
        // An int and a double of equal value are equivalent: neither may be less, or the sort
        // order would be inconsistent.
        QTest::newRow("equal numbers") << QVariant(3) << QVariant(3.0) << false;
        // true counts as 1 here. Compared as text, "true" would come after "2" and the result
        // would flip.
        QTest::newRow("bool counts as number") << QVariant(true) << QVariant(2) << true;
        QTest::newRow("false before true") << QVariant(false) << QVariant(true) << true;
        // z is U+007A and ä is U+00E4, so z comes first. Typical German collation would place ä
        // next to a instead.
        QTest::newRow("texts by code point") << QVariant(QStringLiteral("z")) << QVariant(QStringLiteral("ä")) << true;
        // Text keys are compared without case folding: Z is U+005A and a is U+0061. Items without
        // a key do fold case, as the next test shows.
        QTest::newRow("upper before lower") << QVariant(QStringLiteral("Z")) << QVariant(QStringLiteral("a")) << true;
        QTest::newRow("iso dates") << QVariant(QStringLiteral("2024-02-29")) << QVariant(QStringLiteral("2024-10-01"))
                                   << true;
        // U+1F600 is stored in UTF-16 as a surrogate pair starting with 0xD83D, which is below
        // 0xFFFD. Comparing code units would reverse this pair; comparing whole code points gives
        // the expected order.
        QTest::newRow("beyond the BMP") << QVariant(QStringLiteral("\uFFFD"))
                                        << QVariant(QString::fromUcs4(U"\U0001F600")) << true;
        // When only one key is a number, both are compared as text: "10" comes before "9" because
        // 1 sorts before 9, although 10 is the larger number.
        QTest::newRow("number against text uses text forms") << QVariant(10) << QVariant(QStringLiteral("9")) << true;
        QTest::newRow("text against number uses text forms") << QVariant(QStringLiteral("abc")) << QVariant(5) << false;
        // As text, "2.5" is a prefix of "2.50" and therefore less. Converting the text to a number
        // would make the two equal.
        QTest::newRow("double text form") << QVariant(2.5) << QVariant(QStringLiteral("2.50")) << true;
        QTest::newRow("empty text key") << QVariant(QString()) << QVariant(QStringLiteral("a")) << true;
        QTest::newRow("zero key is a key") << QVariant(0) << QVariant(1) << true;
    }
    void item_less_than() {
        QFETCH(QVariant, left);
        QFETCH(QVariant, right);
        QFETCH(bool, less);
        // Both items show the same text, so a result of true can come only from the keys. Falling
        // back to the display text would make them equal.
        widgets::SortableTableWidgetItem a(QStringLiteral("x"), left);
        widgets::SortableTableWidgetItem b(QStringLiteral("x"), right);
        QCOMPARE(a < b, less);
    }

    void items_without_key_sort_by_folded_text_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("less");
        QTest::addColumn<bool>("greater");
        // Without folding, B (U+0042) would come before a (U+0061) and reverse the result.
        QTest::newRow("case ignored") << "apfel"
                                      << "Birne" << true << false;
        // Ä folds to ä (U+00E4), which still lies after z (U+007A), so umlauts sort behind the
        // whole basic alphabet.
        QTest::newRow("umlaut after z") << "Zebra"
                                        << "Äpfel" << true << false;
        QTest::newRow("umlaut case equal") << "Äpfel"
                                           << "äpfel" << false << false;
        // Both sides fold to "strasse", which requires ß to expand to two letters and not just a
        // lower-case conversion.
        QTest::newRow("sharp s folds to ss") << "Straße"
                                             << "STRASSE" << false << false;
        // The folded forms are "mass" and "mast", decided by s before t. An unexpanded ß (U+00DF)
        // would sort after the s of "mast" and reverse the pair.
        QTest::newRow("ss before st") << "Maß"
                                      << "Mast" << true << false;
    }
    void items_without_key_sort_by_folded_text() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, less);
        QFETCH(bool, greater);
        widgets::SortableTableWidgetItem a(left);
        widgets::SortableTableWidgetItem b(right);
        // Checking both directions separates equal from greater: for equal texts both comparisons
        // must be false.
        QCOMPARE(a < b, less);
        QCOMPARE(b < a, greater);
    }

    void plain_item_on_the_other_side() {
        widgets::SortableTableWidgetItem ours(QStringLiteral("b"), 5);
        QTableWidgetItem plain(QStringLiteral("ignored"));
        // The right operand may be an ordinary QTableWidgetItem. Its 7 sits under Qt::UserRole,
        // the same role in which make_table_item stores a key.
        plain.setData(Qt::UserRole, 7);
        QVERIFY(ours < plain);
        QTableWidgetItem plain_text(QStringLiteral("Äpfel"));
        widgets::SortableTableWidgetItem name(QStringLiteral("zebra"));
        // With no key on either side, the folded texts decide, even when one item is of the plain
        // Qt class.
        QVERIFY(name < plain_text);
    }

    void amounts_sort_by_value() {
        const QStringList asc = sorted_texts({make_table_item(QStringLiteral("-5,00 €"), -5.0, true),
                                              make_table_item(QStringLiteral("10,00 €"), 10.0, true),
                                              make_table_item(QStringLiteral("2,50 €"), 2.5, true)});
        // Sorted by text, "10,00 €" would come before "2,50 €"; the numeric keys put 2.5 ahead of
        // 10.
        QCOMPARE(asc, (QStringList{"-5,00 €", "2,50 €", "10,00 €"}));
        // The items are built again because the table of the first call has already deleted its
        // own.
        const QStringList desc = sorted_texts({make_table_item(QStringLiteral("-5,00 €"), -5.0, true),
                                               make_table_item(QStringLiteral("10,00 €"), 10.0, true),
                                               make_table_item(QStringLiteral("2,50 €"), 2.5, true)},
                                              Qt::DescendingOrder);
        QCOMPARE(desc, (QStringList{"10,00 €", "2,50 €", "-5,00 €"}));
    }

    void names_sort_case_folded_by_code_point() {
        const QStringList asc =
            sorted_texts({make_table_item(QStringLiteral("Äpfel")), make_table_item(QStringLiteral("Birne")),
                          make_table_item(QStringLiteral("apfel"))});
        QCOMPARE(asc, (QStringList{"apfel", "Birne", "Äpfel"}));
    }

    void dates_sort_chronologically_by_key() {
        // The key is the ISO form of the date shown. By display text, 05.03.2024 would precede
        // 28.02.2024, since "05" is less than "28".
        const QStringList asc =
            sorted_texts({make_table_item(QStringLiteral("05.03.2024"), QStringLiteral("2024-03-05")),
                          make_table_item(QStringLiteral("01.12.2023"), QStringLiteral("2023-12-01")),
                          make_table_item(QStringLiteral("28.02.2024"), QStringLiteral("2024-02-28"))});
        QCOMPARE(asc, (QStringList{"01.12.2023", "28.02.2024", "05.03.2024"}));
    }

    void make_table_item_text_key_and_alignment() {
        // These items are never handed to a table, so the test owns them and must free them
        // itself.
        std::unique_ptr<QTableWidgetItem> right(make_table_item(QStringLiteral("1.234,50 €"), 1234.5, true));
        QCOMPARE(right->text(), QStringLiteral("1.234,50 €"));
        QCOMPARE(right->data(Qt::UserRole), QVariant(1234.5));
        QCOMPARE(Qt::Alignment(right->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);

        std::unique_ptr<QTableWidgetItem> plain(make_table_item(QStringLiteral("Name")));
        // Without a key argument nothing is stored under Qt::UserRole. The invalid variant is how
        // an item without a key can be told from one whose key is zero or empty.
        QVERIFY(!plain->data(Qt::UserRole).isValid());
        QCOMPARE(plain->textAlignment(), QTableWidgetItem().textAlignment());

        std::unique_ptr<QTableWidgetItem> zero(make_table_item(0, 0));
        QCOMPARE(zero->text(), QStringLiteral("0"));
        QCOMPARE(zero->data(Qt::UserRole), QVariant(0));
        // A variant holding a null QString is still valid, so an empty text counts as a key.
        std::unique_ptr<QTableWidgetItem> empty_key(make_table_item(QStringLiteral("x"), QString()));
        QVERIFY(empty_key->data(Qt::UserRole).isValid());

        // A number passed as text is shown with a decimal point and no local formatting; amounts
        // such as "2,50 €" must be formatted by the caller.
        std::unique_ptr<QTableWidgetItem> number(make_table_item(2.5));
        QCOMPARE(number->text(), QStringLiteral("2.5"));
        std::unique_ptr<QTableWidgetItem> none(make_table_item(QVariant()));
        QCOMPARE(none->text(), QString());
    }

    void configure_table_settings_data() {
        QTest::addColumn<bool>("stretch_last");
        QTest::addColumn<bool>("movable");
        QTest::newRow("defaults") << false << false;
        QTest::newRow("stretch and move") << true << true;
    }
    void configure_table_settings() {
        QFETCH(bool, stretch_last);
        QFETCH(bool, movable);
        QTableWidget table(3, 3);
        // Sorting is switched on first so that the later check proves configure_table turns it
        // off, not merely that it was off by default.
        table.setSortingEnabled(true);
        QCOMPARE(widgets::configure_table(&table, stretch_last, movable), &table);
        QVERIFY(table.alternatingRowColors());
        QVERIFY(!table.showGrid());
        QVERIFY(!table.wordWrap());
        QVERIFY(!table.isCornerButtonEnabled());
        QVERIFY(!table.isSortingEnabled());
        QCOMPARE(table.horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QCOMPARE(table.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QVERIFY(table.hasAutoScroll());
        QCOMPARE(table.autoScrollMargin(), 56);
        QCOMPARE(table.verticalScrollBar()->singleStep(), 24);
        QCOMPARE(table.horizontalScrollBar()->singleStep(), 24);
        QCOMPARE(table.horizontalHeader()->minimumSectionSize(), 70);
        QCOMPARE(table.horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(table.horizontalHeader()->stretchLastSection(), stretch_last);
        QCOMPARE(table.horizontalHeader()->sectionsMovable(), movable);
        QVERIFY(table.horizontalHeader()->sectionsClickable());
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 30);

        // The view recomputes its scroll bars on layout; the steps must survive that.
        table.setRowCount(200);
        // 200 rows of 30 pixels need about 6000 pixels of height, far more than the window offers,
        // so the vertical scroll bar gets a real range when the table is laid out.
        table.resize(300, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(table.verticalScrollBar()->singleStep(), 24);
        QCOMPARE(table.horizontalScrollBar()->singleStep(), 24);
    }

    void style_button_roles_data() {
        // The second column names the one dynamic property the role should set. The primary and
        // unknown roles are expected to set none of the three.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("property");
        QTest::newRow("primary") << "primary"
                                 << "";
        QTest::newRow("unknown role") << "fancy"
                                      << "";
        QTest::newRow("secondary") << "secondary"
                                   << "secondary";
        QTest::newRow("danger") << "danger"
                                << "danger";
        QTest::newRow("success") << "success"
                                 << "success";
    }
    void style_button_roles() {
        QFETCH(QString, role);
        QFETCH(QString, property);
        QPushButton button(QStringLiteral("Los"));
        QCOMPARE(widgets::style_button(&button, role), &button);
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        // All three names are checked for every role, so "danger" must set its own property and
        // also leave "secondary" and "success" unset.
        for (const char* name : {"secondary", "danger", "success"}) {
            const QVariant value = button.property(name);
            if (property == QLatin1String(name)) {
                // The type is checked as well because a bool true would also convert to the string
                // "true". Button roles store a string, whereas the label helpers below store a
                // bool.
                QCOMPARE(value.typeId(), int(QMetaType::QString));
                QCOMPARE(value.toString(), QStringLiteral("true"));
            } else {
                QVERIFY2(!value.isValid(), name);
            }
        }
    }

    void style_button_default_role_is_primary() {
        QPushButton button;
        widgets::style_button(&button);
        QVERIFY(!button.property("secondary").isValid());
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    }

    void label_properties() {
        QLabel muted, title;
        QCOMPARE(widgets::set_muted(&muted), &muted);
        QCOMPARE(widgets::set_section_title(&title), &title);
        QCOMPARE(muted.property("muted"), QVariant(true));
        QCOMPARE(title.property("sectionTitle"), QVariant(true));
        QVERIFY(!muted.property("sectionTitle").isValid());
        QCOMPARE(widgets::polish_widget(&muted), &muted);
    }

    void localize_dialog_buttons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << int(QDialogButtonBox::Ok) << "OK";
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << "Abbrechen";
        QTest::newRow("close") << int(QDialogButtonBox::Close) << "Schließen";
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << "Ja";
        QTest::newRow("no") << int(QDialogButtonBox::No) << "Nein";
        QTest::newRow("save") << int(QDialogButtonBox::Save) << "Speichern";
    }
    void localize_dialog_buttons() {
        QFETCH(int, button);
        QFETCH(QString, text);
        const auto which = QDialogButtonBox::StandardButton(button);
        // Help is added as a second button so that the count of 2 below shows that translating
        // neither adds nor removes a button.
        QDialogButtonBox box(which | QDialogButtonBox::Help);
        QCOMPARE(widgets::localize_dialog_buttons(&box), &box);
        QCOMPARE(box.button(which)->text(), text);
        QCOMPARE(box.buttons().size(), 2);
    }

    void localize_leaves_other_buttons() {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
        // The Apply caption depends on the platform and language, so it is read beforehand and
        // compared with itself instead of with a fixed text.
        const QString apply_text = box.button(QDialogButtonBox::Apply)->text();
        widgets::localize_dialog_buttons(&box);
        QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(box.button(QDialogButtonBox::Apply)->text(), apply_text);
    }

    void metric_card() {
        auto [card, value] = widgets::create_metric_card(QStringLiteral("Ausgaben"), QStringLiteral("#DC2626"));
        // The card has no parent, so the test must delete it. The labels in its layout are its
        // children and go with it, which means value is valid only as long as owner.
        std::unique_ptr<QFrame> owner(card);
        QCOMPARE(card->property("cardRole"), QVariant(QStringLiteral("metric")));
        QCOMPARE(card->property("accentColor"), QVariant(QStringLiteral("#DC2626")));
        auto* layout = qobject_cast<QVBoxLayout*>(card->layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), QMargins(14, 14, 14, 12));
        QCOMPARE(layout->spacing(), 4);
        QCOMPARE(layout->count(), 3);
        auto* title = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Ausgaben"));
        QCOMPARE(title->property("metricTitle"), QVariant(true));
        // The returned label is the very one placed in the layout, so a caller can update the
        // figure through this pointer without searching the card.
        QCOMPARE(layout->itemAt(1)->widget(), value);
        QCOMPARE(value->text(), QStringLiteral("0"));
        QCOMPARE(value->property("metricValue"), QVariant(true));
        QCOMPARE(value->textInteractionFlags(), Qt::TextSelectableByMouse);
        QVERIFY(layout->itemAt(2)->spacerItem());
    }

    void friendly_error_shows_message_under_title() {
        widgets::show_friendly_error(nullptr, QStringLiteral("Import fehlgeschlagen"),
                                     std::runtime_error("Die Datei enthält keine Buchungen."));
        // The count is written as size_t because QCOMPARE expects both sides to have matching
        // types.
        QCOMPARE(prompts::history().size(), size_t(1));
        const auto& shown = prompts::history().front();
        QCOMPARE(shown.title, QStringLiteral("Import fehlgeschlagen"));
        // The exception's message is shown unchanged, with its umlauts intact, and nothing is
        // added around it.
        QCOMPARE(shown.text, QStringLiteral("Die Datei enthält keine Buchungen."));
    }

    void unexpected_error_names_action_and_error() {
        widgets::show_unexpected_error(nullptr, QStringLiteral("Datensicherung erstellen"),
                                       std::runtime_error("disk I/O error"));
        QCOMPARE(prompts::history().size(), size_t(1));
        const auto& shown = prompts::history().front();
        QCOMPARE(shown.kind, prompts::Kind::Critical);
        QCOMPARE(shown.title, widgets::UNEXPECTED_ERROR_TITLE);
        // Unlike the friendly box, this one wraps the error: the action appears in German
        // quotation marks and the exception's message closes the text.
        QVERIFY2(shown.text.contains(QStringLiteral("„Datensicherung erstellen“")), qPrintable(shown.text));
        QVERIFY(shown.text.endsWith(QStringLiteral("disk I/O error")));
    }

    // A refill selects the same ids again: in new rows, in runs of rows, without the ones that are gone.
    void selection_restored_by_id() {
        QTableWidget table(0, 2);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto fill = [&table](const QList<int>& ids) {
            table.setRowCount(int(ids.size()));
            for (int row = 0; row < ids.size(); ++row) {
                // The id serves as both text and numeric key. On a refill, setItem replaces and
                // deletes the old items, so a selection cannot be remembered through item
                // pointers.
                table.setItem(row, 0, widgets::make_table_item(ids[row], ids[row]));
                table.setItem(row, 1, widgets::make_table_item(QStringLiteral("x")));
            }
        };
        auto selected_ids = [&table] {
            QList<int> ids;
            for (const QModelIndex& index : table.selectionModel()->selectedRows())
                ids << table.item(index.row(), 0)->text().toInt();
            // Selected rows are not guaranteed to come back in row order, so the ids are sorted
            // before comparison.
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        fill({1, 2, 3, 4, 5});
        // Rows 1, 2 and 4 hold the ids 2, 3 and 5: one run of two adjacent rows and one single
        // row.
        for (const int row : {1, 2, 4}) {
            table.selectionModel()->select(table.model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // NoUpdate moves the current cell to row 4, column 1 without altering the selection just
        // built.
        table.selectionModel()->setCurrentIndex(table.model()->index(4, 1), QItemSelectionModel::NoUpdate);
        const widgets::SelectionById kept = widgets::remember_selection(&table);
        QCOMPARE(kept.selected, (std::vector<qint64>{2, 3, 5}));
        QCOMPARE(kept.current, std::optional<qint64>(5));

        fill({5, 4, 3, 1});  // 2 is gone, the rest reversed
        // Selection belongs to row positions and can outlast a refill, so it is cleared to make
        // sure the result comes from restore_selection alone.
        table.clearSelection();
        widgets::restore_selection(&table, kept);
        // The rows now hold 5, 4, 3, 1, so ids 5 and 3 are found in rows 0 and 2. The missing id 2
        // is skipped without selecting another row in its place.
        QCOMPARE(selected_ids(), (QList<int>{3, 5}));
        // The current cell follows id 5 from row 4 to row 0 and stays in column 1.
        QCOMPARE(table.currentRow(), 0);
        QCOMPARE(table.currentColumn(), 1);

        // Restoring an empty record must remove the two rows still selected, which shows that
        // restoring replaces the selection and does not add to it.
        widgets::restore_selection(&table, widgets::SelectionById{});
        QVERIFY(table.selectionModel()->selectedRows().isEmpty());
    }
};

// The generated main creates the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
