#include "app/ui/main_window/transfer_actions.h"

#include "app/formatting.h"
#include "app/transfer_candidates.h"
#include "app/transfer_service.h"
#include "app/ui/dialogs/mark_transfer_dialog.h"
#include "app/ui/dialogs/transfer_review_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/prompts.h"

namespace transfer_actions {
namespace {

const QString DETECT_ACTION = QStringLiteral("Umbuchungen erkennen");

bool show_review(QWidget* parent, std::vector<transfer_service::Proposal> proposals) {
    TransferReviewDialog dialog(std::move(proposals), parent);
    prompts::exec_dialog(dialog);
    return dialog.changed();
}

}  // namespace

QString proposals_found_question(int count) {
    return formatting::count_text(count, QStringLiteral("mögliche Umbuchung"), QStringLiteral("mögliche Umbuchungen")) +
           QStringLiteral(" gefunden. Jetzt prüfen?");
}

bool review_transfers(QWidget* parent) {
    std::vector<transfer_service::Proposal> proposals;
    if (!guarded_slots::run(parent, DETECT_ACTION, [&] { proposals = transfer_service::detect(); })) return false;
    if (proposals.empty()) {
        prompts::information(parent, QStringLiteral("Umbuchungen erkennen"),
                             QStringLiteral("Es wurden keine möglichen Umbuchungen gefunden."));
        return false;
    }
    return show_review(parent, std::move(proposals));
}

bool offer_review_after_import(QWidget* parent) {
    std::vector<transfer_service::Proposal> proposals;
    if (!guarded_slots::run(parent, DETECT_ACTION, [&] { proposals = transfer_service::detect(); })) return false;
    if (proposals.empty()) return false;
    const auto answer = prompts::question(parent, QStringLiteral("Umbuchungen gefunden"),
                                          proposals_found_question(int(proposals.size())), QMessageBox::Yes);
    if (answer != QMessageBox::Yes) return false;
    return show_review(parent, std::move(proposals));
}

bool mark_booking(QWidget* parent, qint64 booking_id, const QString& booking_text) {
    const QString action = QStringLiteral("Als Umbuchung markieren");
    return guarded_slots::run(parent, action, [&] {
        if (transfer_candidates::is_leg(booking_id)) {
            prompts::information(parent, action, QStringLiteral("Die Buchung gehört bereits zu einer Umbuchung."));
            return false;
        }
        MarkTransferDialog dialog(booking_text, transfer_candidates::other_legs(booking_id), parent);
        if (prompts::exec_dialog(dialog) != QDialog::Accepted) return false;
        try {
            if (const auto other = dialog.other_leg()) {
                // The service takes the booking out first.
                if (other->cents > 0) {
                    transfer_service::confirm(booking_id, other->id);
                } else {
                    transfer_service::confirm(other->id, booking_id);
                }
            } else {
                transfer_service::confirm_single(booking_id);
            }
        } catch (const transfer_service::TransferError& error) {
            prompts::warning(parent, QStringLiteral("Umbuchung nicht markiert"), error.message());
            return false;
        }
        return true;
    });
}

bool dissolve_booking(QWidget* parent, qint64 booking_id) {
    bool ended = false;
    if (!guarded_slots::run(parent, QStringLiteral("Umbuchung auflösen"),
                            [&] { ended = transfer_service::dissolve(booking_id); }))
        return false;
    if (!ended) {
        prompts::information(parent, QStringLiteral("Umbuchung auflösen"),
                             QStringLiteral("Die Buchung gehört zu keiner Umbuchung."));
        return false;
    }
    tell_dissolved(parent, 1);
    return true;
}

void tell_dissolved(QWidget* parent, int count) {
    if (count <= 0) return;
    prompts::information(parent, QStringLiteral("Umbuchung aufgelöst"), transfer_service::dissolved_message(count));
}

}  // namespace transfer_actions
