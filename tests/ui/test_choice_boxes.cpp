// Category and account choice boxes: contents, order, and keeping the choice across a reload.
#include "app/account_service.h"
#include "app/database.h"
#include "app/ui/main_window/choice_boxes.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "reporting_fixture.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Returns the visible labels in box order. Callers test for whole entries, so a label that merely
// contains the searched text does not count as a match.
QStringList texts(const QComboBox& box) {
    QStringList result;
    for (int i = 0; i < box.count(); ++i) result << box.itemText(i);
    return result;
}

}  // namespace

// Each test fills the database through the fixture or the account service, builds a box and then
// changes the data behind it. The box takes up such a change when reload_items is called, which is
// why each change is followed by a reload before the checks.
class TestChoiceBoxes : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
private slots:
    void initTestCase() { widget_test::start_program(); }
    // The new folder is created before the assignment releases the one of the previous test. The
    // last one lives until the test object is destroyed.
    void init() { folder_ = widget_test::start_test_with_folder(); }

    void category_box_lists_active_paths_in_order() {
        // The zz prefix sorts this category behind the others in the box, so that its child path
        // can be expected as the last entry.
        const qint64 food = reporting_fixture::add_category(QStringLiteral("zz Essen"), QStringLiteral("expense"));
        reporting_fixture::add_category(QStringLiteral("Markt"), QStringLiteral("expense"), food);
        // The final argument 0 stores the category as inactive, and the box must leave it out.
        reporting_fixture::add_category(QStringLiteral("Alt"), QStringLiteral("expense"), std::nullopt, 0);
        SimpleCategoryCombo filter(true);
        SimpleCategoryCombo plain;
        QCOMPARE(filter.itemText(0), QStringLiteral("Alle Kategorien"));
        // The entry for all categories carries no id, which callers see as an empty optional.
        QCOMPARE(filter.current_category_id(), std::optional<qint64>());
        QCOMPARE(filter.count(), plain.count() + 1);
        const QStringList shown = texts(plain);
        QVERIFY(shown.contains(QStringLiteral("zz Essen > Markt")));
        QVERIFY(!shown.contains(QStringLiteral("Alt")));
        // The service's order (path without regard to case) is kept.
        QCOMPARE(shown.last(), QStringLiteral("zz Essen > Markt"));
        // Without the entry for all, the initial choice is a real category and therefore has an
        // id.
        QVERIFY(plain.current_category_id().has_value());
    }

    void category_box_keeps_choice_until_deactivated() {
        const qint64 id = reporting_fixture::add_category(QStringLiteral("Hobby"), QStringLiteral("expense"));
        SimpleCategoryCombo box(true);
        box.setCurrentIndex(box.findText(QStringLiteral("Hobby")));
        QCOMPARE(box.current_category_id(), std::optional<qint64>(id));
        QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
        box.reload_items();
        QCOMPARE(box.current_category_id(), std::optional<qint64>(id));
        // Reloading unchanged data must not look like a new choice to connected listeners.
        QCOMPARE(changed.count(), 0);

        // Written straight to the table, so the box still shows the old entry until the reload.
        database::execute(QStringLiteral("UPDATE categories SET active = 0 WHERE id = ?"), {id});
        box.reload_items();
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.currentText(), QStringLiteral("Alle Kategorien"));
        QCOMPARE(box.current_category_id(), std::optional<qint64>());
        // The spy covers both reloads: none from the first, one from the fall back to the first
        // entry.
        QCOMPARE(changed.count(), 1);
    }

    void account_box_keeps_renamed_account_and_drops_deleted() {
        const qint64 giro = account_service::create_account(QStringLiteral("Giro"), QStringLiteral("DE11"));
        const qint64 cash = account_service::create_account(QStringLiteral("Kasse"));
        SimpleAccountCombo box(true);
        QCOMPARE(box.itemText(0), QStringLiteral("Alle Konten"));
        QCOMPARE(box.current_account_id(), std::optional<qint64>());
        QVERIFY(texts(box).contains(QStringLiteral("Giro (DE11)")));

        box.setCurrentIndex(box.findText(QStringLiteral("Giro (DE11)")));
        account_service::update_account(giro, QStringLiteral("Girokonto"), QStringLiteral("DE11"));
        box.reload_items();
        // The label has changed from Giro (DE11) to Girokonto (DE11), so the choice can only be
        // found again by its id, not by its text.
        QCOMPARE(box.current_account_id(), std::optional<qint64>(giro));
        QCOMPARE(box.currentText(), QStringLiteral("Girokonto (DE11)"));

        // Looks the account up by the id stored with the entry. The value is wrapped as qint64
        // explicitly to match the type of the id.
        box.setCurrentIndex(box.findData(QVariant::fromValue<qint64>(cash)));
        QVERIFY(account_service::delete_account(cash).first);
        box.reload_items();
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.current_account_id(), std::optional<qint64>());
    }

    void account_box_without_all_entry_skips_inactive() {
        account_service::create_account(QStringLiteral("Ruhend"), QString(), QString(), QString(), 0);
        SimpleAccountCombo box;
        QVERIFY(!texts(box).contains(QStringLiteral("Alle Konten")));
        QVERIFY(!texts(box).contains(QStringLiteral("Ruhend")));
        // This account is not created here but is already there at the start, so the box has an
        // active entry to choose.
        QVERIFY(texts(box).contains(QStringLiteral("Standardkonto")));
        QVERIFY(box.current_account_id().has_value());
    }
};

QTEST_MAIN(TestChoiceBoxes)
#include "test_choice_boxes.moc"
