#pragma once
// The first tab: welcome, the current figures with the budget warning, and
// the two ways in (import a file, manual bookings template). It owns the
// import flow that every import entry of the application runs.
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

class StartTab : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    using OpenTab = std::function<void(const QString& tab_key, bool import_file)>;

    StartTab(Callback refresh_all, Callback open_settings, OpenTab open_tab, Callback create_manual_booking_template,
             QWidget* parent = nullptr);

    void refresh();
    // File dialog, options, conflict check, preview, replacement question, import run.
    void import_file();
    // The same flow for a file already chosen (given on the command line, "Öffnen mit").
    void import_file_at(const QString& path);

    QLabel* logo_label = nullptr;
    QLabel* transactions_value = nullptr;
    QLabel* income_value = nullptr;
    QLabel* expense_value = nullptr;
    QLabel* last_import_value = nullptr;
    QFrame* warning_card = nullptr;
    QLabel* warning_value = nullptr;
    QFrame* balance_card = nullptr;   // hidden without any balance
    QLabel* balance_label = nullptr;  // whether all balances agree
    QLabel* notice_label = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* template_button = nullptr;

private:
    void refresh_balance_summary();

    Callback refresh_all_;
    Callback open_settings_;
    OpenTab open_tab_;
    Callback create_manual_booking_template_;
};
