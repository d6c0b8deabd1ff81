/*
 * Maps account names to ids in the accounts table and adds an account for a name that has none. A
 * whole table, a single name and a long series of rows each have an entry point, and all of them
 * end in the same two lookups: by name, or the default account when neither a name nor a chosen
 * account is given. AccountResolver keeps its answers between calls, so one instance belongs to
 * one connection and one chosen account. An empty result means that no account could be
 * determined.
 */
#include "app/import_service/import_accounts.h"

#include "app/text.h"

#include <QSet>

namespace import_service {

std::optional<qint64> get_default_account_id(database::Connection& conn) {
    const auto row = conn.fetch_one(QStringLiteral("SELECT id FROM accounts WHERE active = 1 ORDER BY id LIMIT 1"));
    if (!row) return std::nullopt;
    return row->at(0).toLongLong();
}

std::optional<qint64> determine_import_account_id(database::Connection& conn, const ImportTable& table,
                                                  std::optional<qint64> chosen_account_id) {
    QStringList names;
    const int col = table.column_index(QStringLiteral("account_name"));
    if (col >= 0) {
        // The set makes the repeat check cheap on long tables, while the list keeps the names;
        // blank cells count as no name.
        QSet<QString> seen;
        for (const QStringList& row : table.rows) {
            const QString name = text::trim(row.value(col));
            if (name.isEmpty() || seen.contains(name)) continue;
            seen.insert(name);
            names.append(name);
        }
    }
    // Without any name the choice made for the run decides. A single name outranks that choice,
    // and this call may then create the account.
    if (names.isEmpty()) return chosen_account_id ? chosen_account_id : get_default_account_id(conn);
    if (names.size() == 1) return resolve_transaction_account_id(conn, names.front(), chosen_account_id);
    // Several names share no single account, so only the explicit choice is left, which may be
    // empty; the default account is not used here.
    return chosen_account_id;
}

std::optional<qint64> resolve_transaction_account_id(database::Connection& conn, const QString& account_name,
                                                     std::optional<qint64> chosen_account_id) {
    const QString name = text::trim(account_name);
    if (!name.isEmpty()) {
        // NOCASE folds ASCII letters only, which is exactly the comparison wanted.
        const auto row = conn.fetch_one(
            QStringLiteral(
                "SELECT id FROM accounts WHERE name = ? COLLATE NOCASE ORDER BY active DESC, id ASC LIMIT 1"),
            {name});
        // An inactive account of that name is reused too, so no second account arises beside it.
        if (row) return row->at(0).toLongLong();
        return conn.execute(
            QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES (?, '', '', ?, 1)"),
            {name, AUTO_ACCOUNT_NOTE});
    }
    if (chosen_account_id) return chosen_account_id;
    return get_default_account_id(conn);
}

AccountResolver::AccountResolver(database::Connection& conn, std::optional<qint64> chosen_account_id)
    : conn_(conn), chosen_(chosen_account_id) {}

std::optional<qint64> AccountResolver::resolve(const QString& account_name) {
    const QString name = text::trim(account_name);
    if (name.isEmpty()) {
        if (chosen_) return chosen_;
        // The outer optional records that the query was made: with no active account, "none" is
        // remembered and later blank rows skip the query.
        if (!fallback_) fallback_ = get_default_account_id(conn_);
        return *fallback_;
    }
    // Keys keep their case: "Giro" and "GIRO" take one lookup each and get the same id, because
    // the SQL comparison ignores case.
    const auto known = by_name_.constFind(name);
    if (known != by_name_.constEnd()) return known.value();
    const qint64 before = conn_.last_insert_rowid();
    const std::optional<qint64> id = resolve_transaction_account_id(conn_, name, chosen_);
    if (conn_.last_insert_rowid() != before) {
        // A new active account may become the default one; forget what was looked up.
        fallback_.reset();
        by_name_.clear();
    }
    if (id) by_name_.insert(name, *id);
    return id;
}

}  // namespace import_service
