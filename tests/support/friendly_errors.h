#pragma once
// The German message a service's friendly error carries, read the way the
// tests compare it: the text of the error the action throws, or a marker when
// it throws none.
#include "app/import_service/errors.h"
#include "app/maintenance_service.h"

#include <QString>

#include <functional>

namespace friendly_errors {

template <class Error>
QString message_of(const std::function<void()>& action, const QString& no_error) {
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return no_error;
}

}  // namespace friendly_errors

namespace import_errors {

inline QString friendly_message(const std::function<void()>& action) {
    return friendly_errors::message_of<import_service::ImportErrorFriendly>(action, QStringLiteral("<no error>"));
}

}  // namespace import_errors

namespace maintenance_errors {

inline QString friendly_message(const std::function<void()>& action) {
    return friendly_errors::message_of<MaintenanceErrorFriendly>(action, QStringLiteral("<kein Fehler>"));
}

}  // namespace maintenance_errors
