#pragma once
// An index of the bookings dropped for a large write and built again after
// it, from sorted keys, instead of being updated row by row in random order.
// Dropping and building are part of the write's transaction, so a failed
// write leaves the index as it was. Only an index as the schema creates it is
// touched.
#include "app/database.h"

#include <QString>

namespace import_service {

// An index of the bookings as the schema makes it, and the statement that drops it.
struct IndexDefinition {
    QString name;
    QString create_sql;
    QString drop_sql;
};
const IndexDefinition& duplicate_hash_index();
const IndexDefinition& category_index();

class DeferredIndex {
public:
    // Drops the index if `defer` and it stands as the schema makes it.
    DeferredIndex(database::Connection& conn, const IndexDefinition& index, bool defer);
    // Builds the index again if it was dropped; afterwards the connection's cache is small.
    void build(database::Connection& conn);

private:
    const IndexDefinition& index_;
    bool deferred_ = false;
};

}  // namespace import_service
