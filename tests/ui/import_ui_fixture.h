#pragma once
// Shared pieces of the import UI tests: bank CSV files written by the test,
// scripted answers for the import dialogs, and a Start tab with recording callbacks.
#include "app/import_service.h"
#include "app/ui/dialogs/import_options_dialog.h"
#include "app/ui/dialogs/import_preview_dialog.h"
#include "app/ui/main_window/start_tab.h"
#include "app/ui/prompts.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace import_ui {

struct BankRow {
    QString date;  // dd.mm.yyyy
    QString party;
    QString purpose;
    QString amount;    // as written in the file, e.g. "-8,40"
    QString category;  // only written when the file has the category column
};

inline const QString BANK_HEADER = QStringLiteral(
    "Buchungstag;Valutadatum;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;"
    "BIC (SWIFT-Code) Zahlungsbeteiligter;Buchungstext;Verwendungszweck;Betrag;Waehrung;Saldo nach Buchung");

// A semicolon bank file in UTF-8; with_category adds the column "Kategorie".
// `balances` fills "Saldo nach Buchung" row by row, as written; without them
// it stays empty, as when the bank leaves it out.
inline QString write_bank_csv(const QString& path, const std::vector<BankRow>& rows, bool with_category = false,
                              const QStringList& balances = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList lines{BANK_HEADER + (with_category ? QStringLiteral(";Kategorie") : QString())};
    for (const auto& row : rows) {
        const qsizetype index = qsizetype(&row - rows.data());
        QString line = QStringList{row.date,
                                   row.date,
                                   row.party,
                                   QStringLiteral("DE89370400440532013000"),
                                   QStringLiteral("COBADEFFXXX"),
                                   QStringLiteral("Lastschrift"),
                                   row.purpose,
                                   row.amount,
                                   QStringLiteral("EUR"),
                                   balances.value(index)}
                           .join(QLatin1Char(';'));
        if (with_category) line += QLatin1Char(';') + row.category;
        lines << line;
    }
    test_support::write_file(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return path;
}

inline std::vector<BankRow> three_rows(const QString& tag = QStringLiteral("A")) {
    return {{QStringLiteral("02.03.2026"),
             QStringLiteral("Bäckerei ") + tag,
             QStringLiteral("Brötchen"),
             QStringLiteral("-8,40"),
             {}},
            {QStringLiteral("03.03.2026"),
             QStringLiteral("Stadtwerke ") + tag,
             QStringLiteral("Strom"),
             QStringLiteral("-85,00"),
             {}},
            {QStringLiteral("05.03.2026"),
             QStringLiteral("Arbeitgeber ") + tag,
             QStringLiteral("Gehalt"),
             QStringLiteral("2.450,00"),
             {}}};
}

// Options dialog: optionally change it, then press OK (or Cancel).
inline void answer_options(bool accept = true, const std::function<void(ImportOptionsDialog&)>& change = {}) {
    prompts::answer_dialog([accept, change](QDialog& dialog) {
        auto& options = dynamic_cast<ImportOptionsDialog&>(dialog);
        if (change) change(options);
        options.button_box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        return options.result();
    });
}

// Preview dialog: press "Importieren" (or "Abbrechen"); `inspect` sees it first.
inline void answer_preview(bool accept = true, const std::function<void(ImportPreviewDialog&)>& inspect = {}) {
    prompts::answer_dialog([accept, inspect](QDialog& dialog) {
        auto& preview = dynamic_cast<ImportPreviewDialog&>(dialog);
        if (inspect) inspect(preview);
        (accept ? preview.import_button : preview.cancel_button)->click();
        return preview.result();
    });
}

// Selects the entry whose item data is `value` in an option box.
inline void choose(QComboBox* box, const QString& value) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toString() == value) {
            box->setCurrentIndex(i);
            return;
        }
    }
    QFAIL("option value not offered");
}

// A Start tab whose callbacks record what they were asked.
struct StartTabHarness {
    int refresh_all_calls = 0;
    size_t history_at_refresh = 0;  // number of prompts shown when refresh_all ran
    std::vector<std::pair<QString, bool>> opened_tabs;
    int template_calls = 0;
    std::unique_ptr<StartTab> tab;
    std::function<void()> extra_refresh;

    StartTabHarness() {
        tab = std::make_unique<StartTab>(
            [this] {
                ++refresh_all_calls;
                history_at_refresh = prompts::history().size();
                tab->refresh();
                if (extra_refresh) extra_refresh();
            },
            [] {},
            [this](const QString& key, bool import_file) {
                opened_tabs.emplace_back(key, import_file);
                if (import_file) tab->import_file();
            },
            [this] { ++template_calls; });
    }
};

// The prompts shown so far, as "kind|title" for compact order checks.
inline QStringList shown_sequence() {
    QStringList seq;
    for (const auto& shown : prompts::history()) {
        QString kind;
        switch (shown.kind) {
        case prompts::Kind::Information:
            kind = QStringLiteral("info");
            break;
        case prompts::Kind::Warning:
            kind = QStringLiteral("warning");
            break;
        case prompts::Kind::Critical:
            kind = QStringLiteral("critical");
            break;
        case prompts::Kind::Question:
            kind = QStringLiteral("question");
            break;
        case prompts::Kind::OpenFile:
            kind = QStringLiteral("open");
            break;
        case prompts::Kind::SaveFile:
            kind = QStringLiteral("save");
            break;
        case prompts::Kind::Directory:
            kind = QStringLiteral("folder");
            break;
        case prompts::Kind::Dialog:
            kind = QStringLiteral("dialog");
            break;
        }
        seq << kind + QLatin1Char('|') + shown.title;
    }
    return seq;
}

}  // namespace import_ui
