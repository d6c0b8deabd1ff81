#pragma once
// Every message box, question, file or folder dialog and every modal exec()
// of our own dialogs goes through here. Tests switch on scripting: nothing is
// shown, every call is recorded, and answers come from queues.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPixmap;
class QWidget;

namespace prompts {

enum class Kind { Information, Warning, Critical, Question, OpenFile, SaveFile, Directory, Dialog };

// Texts are always shown as plain text, never as HTML.
void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
// An information box with our logo in place of the standard icon (recorded as Information).
void about(QWidget* parent, const QString& title, const QString& text, const QPixmap& logo);
// Yes/No question; returns QMessageBox::Yes or QMessageBox::No.
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButton default_button = QMessageBox::No);

// A question with our own button texts, in order; returns the index of the
// pressed button, or `cancel_index` when the box was closed without one.
int choice(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons, int default_index,
           int cancel_index);

// The box choice() shows, built but not shown (for pictures of it).
std::unique_ptr<QMessageBox> make_choice_box(QWidget* parent, const QString& title, const QString& text,
                                             const QStringList& buttons, int default_index, int cancel_index);

// Empty text when the user cancelled.
QString open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString save_file_name(QWidget* parent, const QString& caption, const QString& path, const QString& filter);
QString existing_directory(QWidget* parent, const QString& caption, const QString& dir);

// Modal exec() of one of our dialogs; returns QDialog::Accepted or Rejected.
int exec_dialog(QDialog& dialog);

// ---- test scripting ------------------------------------------------------
struct Shown {
    Kind kind;
    QString title;   // window title or caption
    QString text;    // message text; for file dialogs the start path
    QString filter;  // file dialogs only
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;  // questions only
    QString dialog_class;                                                // exec_dialog: the dialog's class name
    QStringList buttons;  // choice(): the button texts (recorded as a question)
};

// While scripted, nothing is shown. Unanswered questions return No, unanswered
// file dialogs return empty text, unanswered dialogs are rejected.
void set_scripted(bool on);
bool is_scripted();
void clear();  // forget history and queued answers
const std::vector<Shown>& history();
void answer_question(QMessageBox::StandardButton answer);
// Unanswered choices return their cancel index.
void answer_choice(int index);
void answer_file(const QString& path);  // for open, save and folder dialogs, in order
// The handler may fill in widgets and press buttons; its return value is the result of exec_dialog.
void answer_dialog(std::function<int(QDialog&)> handler);

}  // namespace prompts
