#pragma once
// The common frame of the widget tests: the application's own look, prompts
// answered by the test's script instead of a person, a clean prompt history
// and data folder for each test function, and the small moves every dialog
// test makes.
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "support/test_support.h"
#include "support/widget_reading.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <memory>

namespace widget_test {

// Once per test program, from initTestCase.
inline void start_program() {
    qApp->setStyleSheet(style::APP_STYLESHEET);
    prompts::set_scripted(true);
}

// Before each test function that brings its own data, if any.
inline void start_test() { prompts::clear(); }

// Before each test function: no prompts left from the last one, a fresh database.
inline std::unique_ptr<test_support::DataFolder> start_test_with_folder() {
    start_test();
    return std::make_unique<test_support::DataFolder>();
}

inline const prompts::Shown& last_shown() { return prompts::history().back(); }

// Presses OK the way a user would; the dialog's own validation decides.
inline int press_ok(QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
}

// Makes the row that shows `id` in its first column the current one, as a
// click would; fails the test when no row shows it.
inline void select_id(QTableWidget* table, qint64 id, const char* not_listed) {
    const int row = widget_reading::row_with_id(table, id);
    QVERIFY2(row >= 0, not_listed);
    table->setCurrentCell(row, 0);
}

// The texts of a menu's entries, "|" for a separator.
inline QStringList menu_texts(const QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

// Double-clicks a table cell as a user would. Press first: the view only
// accepts a double click on the index it saw pressed.
inline void double_click_cell(QTableWidget* table, int row, int column) {
    const QRect cell = table->visualItemRect(table->item(row, column));
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// Saves a picture of the widget for looking at, only when SALDARIUM_SCREENSHOT_DIR is set.
inline void save_shot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name));
}

// What the user saw while a long action ran.
struct BusySigns {
    bool wait_cursor = false;
    bool progress_dialog = false;  // window modal, its label starting as asked
    bool cancel_button = false;    // on any progress dialog shown
};

// Runs `action` and looks, on every turn of the event loop meanwhile, for the
// wait cursor and for `owner`'s work progress dialog.
template <class Action>
BusySigns watch_busy(QWidget* owner, const QString& label, Action&& action) {
    BusySigns seen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, owner, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        seen.wait_cursor = seen.wait_cursor || (cursor && cursor->shape() == Qt::WaitCursor);
        const auto* dialog = owner->findChild<QProgressDialog*>(QStringLiteral("work_progress_dialog"));
        if (!dialog) return;
        seen.progress_dialog = seen.progress_dialog ||
                               (dialog->labelText().startsWith(label) && dialog->windowModality() == Qt::WindowModal);
        seen.cancel_button = seen.cancel_button || dialog->findChild<QPushButton*>() != nullptr;
    });
    watch.start();
    action();
    watch.stop();
    return seen;
}

}  // namespace widget_test
