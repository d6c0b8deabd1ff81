#pragma once
// A database that already holds many bookings, written straight into the
// tables in one committed transaction, for the crash and two-instance tests.
#include "harden_support.h"

#include <QString>

namespace stored_runs {

// One run named `file_name` with `count` bookings; hashes start with `hash_prefix`.
inline void add(const QString& file_name, int count, const QString& hash_prefix) {
    database::Connection conn = database::get_connection();
    const qint64 run = harden::insert_run(conn, file_name, count);
    harden::insert_bookings(conn, run, count, hash_prefix);
    conn.commit();
}

}  // namespace stored_runs
