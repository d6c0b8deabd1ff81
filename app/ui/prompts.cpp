/*
 * Puts each message box, question, file dialog and modal dialog behind a function that first looks
 * at one shared script state. With scripting off, the function opens the real Qt dialog. With it
 * on, the function records the call in a history and returns the next answer from the queue for
 * its kind, or the cancelling answer when that queue is empty. A test therefore switches scripting
 * on and queues its answers before it runs the code that asks.
 */
#include "app/ui/prompts.h"

#include "app/native_paths.h"
#include "app/ui/accessible_names.h"

#include <QFileDialog>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>

#include <deque>

namespace prompts {
namespace {

// The four queues are independent and each is first in, first out. A queued file path waits until
// some file or folder dialog asks, however many questions come before it.
struct Script {
    bool on = false;
    std::vector<Shown> history;
    std::deque<QMessageBox::StandardButton> questions;
    std::deque<int> choices;
    std::deque<QString> files;
    std::deque<std::function<int(QDialog&)>> dialogs;
};

// One state for the whole process, built on first use. Answers a test leaves unused stay queued
// for the next one until clear() runs. No lock guards it.
Script& script() {
    static Script s;
    return s;
}

void show_box(QWidget* parent, QMessageBox::Icon icon, Kind kind, const QString& title, const QString& text) {
    if (script().on) {
        // The braces fill Shown by position: kind, title, text, filter, default button, dialog
        // class, button texts. A field added in the middle of Shown shifts the values here and in
        // the other push_back calls.
        script().history.push_back({kind, title, text, {}, QMessageBox::NoButton, {}, {}});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Without this, Qt guesses the format, and a text with tags in it could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString next_file(Kind kind, const QString& caption, const QString& start, const QString& filter) {
    script().history.push_back({kind, caption, start, filter, QMessageBox::NoButton, {}, {}});
    // The call is already in the history here, so a test sees the dialog even when it queued no
    // path.
    if (script().files.empty()) return {};
    QString path = script().files.front();
    script().files.pop_front();
    return path;
}

}  // namespace

void information(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Information, Kind::Information, title, text);
}

void about(QWidget* parent, const QString& title, const QString& text, const QPixmap& logo) {
    // Has its own branch because show_box takes a standard icon only; the logo itself is not
    // recorded.
    if (script().on) {
        script().history.push_back({Kind::Information, title, text, {}, QMessageBox::NoButton, {}, {}});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(logo);
    box.exec();
}

void warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Warning, Kind::Warning, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Critical, Kind::Critical, title, text);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButton default_button) {
    if (script().on) {
        script().history.push_back({Kind::Question, title, text, {}, default_button, {}, {}});
        // The default button plays no part here: with default Yes and an empty queue the answer is
        // still No.
        if (script().questions.empty()) return QMessageBox::No;
        auto answer = script().questions.front();
        script().questions.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    // Closing the box without a button also counts as No, so callers need to handle two results
    // only.
    return box.exec() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

std::unique_ptr<QMessageBox> make_choice_box(QWidget* parent, const QString& title, const QString& text,
                                             const QStringList& buttons, int default_index, int cancel_index) {
    // The box has both a parent and a unique_ptr. Release the pointer before the parent is
    // destroyed, or the box is deleted twice.
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    for (int i = 0; i < buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == cancel_index ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton* button = box->addButton(buttons.at(i), role);
        // Qt arranges buttons by role and platform, so the position on screen may differ from the
        // list. The index travels with the button instead; choice() reads it back.
        button->setProperty("choice_index", i);
        if (i == default_index) box->setDefaultButton(button);
        if (i == cancel_index) box->setEscapeButton(button);
    }
    return box;
}

int choice(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons, int default_index,
           int cancel_index) {
    if (script().on) {
        Shown shown{Kind::Question, title, text, {}, QMessageBox::NoButton, {}, buttons};
        script().history.push_back(shown);
        // With the buttons "Erneut versuchen" and "Beenden" and cancel index 1, an empty queue
        // gives 1, as closing the real box does.
        if (script().choices.empty()) return cancel_index;
        const int answer = script().choices.front();
        script().choices.pop_front();
        return answer;
    }
    const std::unique_ptr<QMessageBox> box = make_choice_box(parent, title, text, buttons, default_index, cancel_index);
    box->exec();
    // Closed without a button (Escape, the window's close box): the cancel answer.
    const QAbstractButton* clicked = box->clickedButton();
    return clicked ? clicked->property("choice_index").toInt() : cancel_index;
}

QString open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (script().on) return next_file(Kind::OpenFile, caption, dir, filter);
    // As a URL: a name that is no UTF-8 keeps its bytes, so that it can be opened.
    const QUrl chosen = QFileDialog::getOpenFileUrl(parent, caption, dir.isEmpty() ? QUrl() : QUrl::fromLocalFile(dir),
                                                    filter, nullptr, {}, {QStringLiteral("file")});
    return native_paths::from_url(chosen);
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& path, const QString& filter) {
    if (script().on) return next_file(Kind::SaveFile, caption, path, filter);
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString existing_directory(QWidget* parent, const QString& caption, const QString& dir) {
    if (script().on) return next_file(Kind::Directory, caption, dir, {});
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int exec_dialog(QDialog& dialog) {
    // Runs before the script check, so a scripted handler finds the inputs named just as a user
    // would.
    accessible_names::name_inputs(&dialog);
    if (!script().on) return dialog.exec();
    script().history.push_back({Kind::Dialog,
                                dialog.windowTitle(),
                                {},
                                {},
                                QMessageBox::NoButton,
                                QString::fromLatin1(dialog.metaObject()->className()),
                                {}});
    if (script().dialogs.empty()) return QDialog::Rejected;
    // The handler leaves the queue before it runs. If it opens another dialog through exec_dialog,
    // that one takes the next handler and not this one again.
    auto handler = std::move(script().dialogs.front());
    script().dialogs.pop_front();
    return handler(dialog);
}

// Switching over keeps the history and the queued answers; clear() drops those but leaves the
// switch as it is.
void set_scripted(bool on) { script().on = on; }
bool is_scripted() { return script().on; }

void clear() {
    script().history.clear();
    script().questions.clear();
    script().choices.clear();
    script().files.clear();
    script().dialogs.clear();
}

// A reference to the live history: a later recorded call can move the entries, so copy one that
// must be kept.
const std::vector<Shown>& history() { return script().history; }
void answer_question(QMessageBox::StandardButton answer) { script().questions.push_back(answer); }
void answer_choice(int index) { script().choices.push_back(index); }
void answer_file(const QString& path) { script().files.push_back(path); }
void answer_dialog(std::function<int(QDialog&)> handler) { script().dialogs.push_back(std::move(handler)); }

}  // namespace prompts
