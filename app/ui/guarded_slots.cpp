/*
 * Turns the exception being handled into the fitting error box, by throwing it again and sorting
 * it by type, so that callers need just one catch-all.
 */
#include "app/ui/guarded_slots.h"

#include "app/database.h"
#include "app/import_service/errors.h"
#include "app/maintenance_service.h"
#include "app/ui/main_window/widgets.h"

namespace guarded_slots {

void show_current_error(QWidget* parent, const Action& action) {
    try {
        // Throws the active exception again so that the handlers below can tell its type. With
        // none active, the language ends the program here.
        throw;
    } catch (const import_service::ImportErrorFriendly& error) {
        widgets::show_friendly_error(parent, action.title(), error.message());
    } catch (const maintenance_service::MaintenanceErrorFriendly& error) {
        widgets::show_friendly_error(parent, action.title(), error.message());
    } catch (const import_service::RuleEvaluationError& error) {
        widgets::show_friendly_error(parent, action.title(), error.message());
    } catch (const database::Error& error) {
        // Nothing was written: the operation's transaction rolled back when the wait gave up.
        if (error.is_busy()) {
            widgets::show_friendly_error(parent, action.title(), import_service::DATABASE_BUSY_MESSAGE);
        } else if (action.database_text_explains) {
            // Reached only when the action was marked with with_database_text(); otherwise the
            // error counts as unexpected.
            widgets::show_friendly_error(parent, action.title(), error);
        } else {
            widgets::show_unexpected_error(parent, action.name, error);
        }
    } catch (const std::exception& error) {
        // The general handlers stand last because the first match from the top wins.
        widgets::show_unexpected_error(parent, action.name, error);
    } catch (...) {
        widgets::show_unexpected_error(parent, action.name, QString());
    }
}

}  // namespace guarded_slots
