/*
 * Builds a list of named factories, so that a caller can loop over the dialogs and construct them
 * one at a time. Making the list constructs no dialog: a dialog and any sample it needs come into
 * being when its factory is called, and the caller then owns the result. The sample functions
 * return fixed values by value, so no state is shared between dialogs.
 */
#pragma once
// Every dialog of the application, built the way its tab builds it, for the
// tests that walk all dialogs (names for screen readers, keyboard order).
#include "app/ui/dialogs/add_account_dialog.h"
#include "app/ui/dialogs/add_budget_dialog.h"
#include "app/ui/dialogs/add_category_dialog.h"
#include "app/ui/dialogs/add_rule_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/dialogs/category_selection_dialog.h"
#include "app/ui/dialogs/column_assignment_dialog.h"
#include "app/ui/dialogs/help_dialog.h"
#include "app/ui/dialogs/import_options_dialog.h"
#include "app/ui/dialogs/import_preview_dialog.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/dialogs/mark_transfer_dialog.h"
#include "app/ui/dialogs/settings_dialog.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/dialogs/transfer_review_dialog.h"

#include <functional>
#include <memory>
#include <vector>

namespace dialog_catalogue {

struct Entry {
    const char* name;
    // Each call builds a new dialog and passes no parent, so the unique_ptr is its owner. As with
    // any widget, a QApplication must exist before the call.
    std::function<std::unique_ptr<QDialog>()> make;
};

inline import_service::AssignmentSample column_sample() {
    import_service::AssignmentSample sample;
    sample.key = QStringLiteral("test");
    // Matches the three header names and the three cells of the row below; change them together.
    sample.column_count = 3;
    sample.header_line = 1;
    sample.header = {QStringLiteral("Tag"), QStringLiteral("Text"), QStringLiteral("Wert")};
    sample.rows = {{QStringLiteral("01.03.2025"), QStringLiteral("Bäcker"), QStringLiteral("-3,20")}};
    sample.message = QStringLiteral("Spalten zuordnen");
    return sample;
}

inline import_service::ImportPreviewResult preview_sample() {
    import_service::ImportPreviewResult preview;
    preview.file_name = QStringLiteral("konto.csv");
    preview.row_count = 1;
    preview.preview_columns = {QStringLiteral("booking_date"), QStringLiteral("amount")};
    // The row is keyed by the names in preview_columns, and row_count matches this single row. The
    // amount has a decimal point here, unlike the file text "-3,20" in column_sample().
    preview.preview_rows = {{{QStringLiteral("booking_date"), QStringLiteral("2025-03-01")},
                             {QStringLiteral("amount"), QStringLiteral("-3.2")}}};
    preview.layout_name = QStringLiteral("zugeordnet");
    preview.header_line = 1;
    return preview;
}

inline reporting::TransactionRow booking_sample() {
    reporting::TransactionRow row;
    row.id = 1;
    row.booking_date = QStringLiteral("2025-03-01");
    row.amount = -50.0;
    return row;
}

inline std::vector<transfer_service::Proposal> transfer_sample() {
    transfer_service::Proposal proposal;
    // The legs mirror each other in cents: -50000 leaves Giro and 50000 reaches Tagesgeld, which
    // is 500,00 €. The proposal carries the amount without a sign, and days is the gap from 3 to 4
    // March, so 1.
    proposal.out = {1, 1, QStringLiteral("Giro"), QStringLiteral("2025-03-03"), -50000};
    proposal.in = {2, 2, QStringLiteral("Tagesgeld"), QStringLiteral("2025-03-04"), 50000};
    proposal.cents = 50000;
    proposal.days = 1;
    proposal.certainty = QStringLiteral("sicher");
    proposal.reasons = {QStringLiteral("iban_beide")};
    return {proposal};
}

// Needs a data folder: several dialogs read categories and accounts.
inline std::vector<Entry> all() {
    // The vector copies its entries out of the braced list, so a factory must stay copyable; a
    // lambda capturing a unique_ptr would not compile.
    return {
        {"AddAccountDialog", [] { return std::make_unique<AddAccountDialog>(); }},
        {"AddBudgetDialog", [] { return std::make_unique<AddBudgetDialog>(); }},
        {"AddCategoryDialog", [] { return std::make_unique<AddCategoryDialog>(); }},
        {"AddRuleDialog", [] { return std::make_unique<AddRuleDialog>(); }},
        {"AssignCategoryDialog", [] { return std::make_unique<AssignCategoryDialog>(); }},
        {"CategorySelectionDialog",
         [] {
             // The list type is spelled out because make_unique cannot deduce an argument from
             // bare braces.
             return std::make_unique<CategorySelectionDialog>(
                 QStringList{QStringLiteral("Auto"), QStringLiteral("Tanken")}, std::nullopt);
         }},
        {"ColumnAssignmentDialog", [] { return std::make_unique<ColumnAssignmentDialog>(column_sample()); }},
        {"HelpDialog", [] { return std::make_unique<HelpDialog>(); }},
        {"ImportOptionsDialog", [] { return std::make_unique<ImportOptionsDialog>(); }},
        {"ImportPreviewDialog", [] { return std::make_unique<ImportPreviewDialog>(preview_sample()); }},
        {"ManageAccountsDialog", [] { return std::make_unique<ManageAccountsDialog>(); }},
        {"MarkTransferDialog",
         [] {
             // The text describes the incoming leg of transfer_sample(), and the outgoing leg is
             // handed over as the one counterpart. The leg is copied into the vector before the
             // temporary sample is destroyed.
             return std::make_unique<MarkTransferDialog>(QStringLiteral("Buchung: 04.03.2025, Tagesgeld, 500,00 €"),
                                                         std::vector<transfer_service::Leg>{transfer_sample()[0].out});
         }},
        {"SettingsDialog", [] { return std::make_unique<SettingsDialog>(); }},
        {"SplitTransactionDialog", [] { return std::make_unique<SplitTransactionDialog>(booking_sample()); }},
        {"TransferReviewDialog", [] { return std::make_unique<TransferReviewDialog>(transfer_sample()); }},
    };
}

}  // namespace dialog_catalogue
