/*
 * Provides the table definitions, a separate unique index and the starting category list as
 * constants; nothing here runs by itself. SCHEMA_SQL has to run before ACCOUNT_HASH_INDEX_SQL,
 * whose index is built on the transactions table. Transactions and skipped rows belong to an
 * import, and transactions, splits, rules and budgets point to categories. Transfers find their
 * bookings by account and duplicate hash instead of by row id. The kinds in DEFAULT_CATEGORIES
 * have to pass the CHECK on categories.kind.
 */
#include "app/database.h"

namespace database {

const char* const SCHEMA_SQL = R"SQL(
PRAGMA foreign_keys = ON;

CREATE TABLE IF NOT EXISTS imports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    imported_at TEXT NOT NULL,
    file_name TEXT NOT NULL,
    file_hash TEXT NOT NULL,
    account_id INTEGER REFERENCES accounts(id),
    row_count INTEGER NOT NULL DEFAULT 0,
    imported_count INTEGER NOT NULL DEFAULT 0,
    duplicate_count INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    kind TEXT NOT NULL CHECK(kind IN ('income','expense','neutral')),
    active INTEGER NOT NULL DEFAULT 1,
    parent_id INTEGER REFERENCES categories(id),
    level INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS rules (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    active INTEGER NOT NULL DEFAULT 1,
    field_name TEXT NOT NULL,
    operator TEXT NOT NULL,
    pattern TEXT NOT NULL,
    condition_link TEXT NOT NULL DEFAULT 'and' CHECK(condition_link IN ('and','or')),
    field_name_2 TEXT,
    operator_2 TEXT,
    pattern_2 TEXT,
    category_id INTEGER NOT NULL REFERENCES categories(id),
    priority INTEGER NOT NULL DEFAULT 100
);

CREATE TABLE IF NOT EXISTS transactions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    import_id INTEGER NOT NULL REFERENCES imports(id),
    account_id INTEGER REFERENCES accounts(id),
    booking_date TEXT,
    value_date TEXT,
    party_name TEXT,
    party_iban TEXT,
    party_bic TEXT,
    booking_text TEXT,
    purpose TEXT,
    amount REAL NOT NULL,
    currency TEXT,
    balance_after REAL,
    category_id INTEGER REFERENCES categories(id),
    manual_changed INTEGER NOT NULL DEFAULT 0,
    duplicate_hash TEXT NOT NULL,
    raw_json TEXT,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    transfer_id INTEGER
);

CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    iban TEXT,
    bic TEXT,
    note TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    kind TEXT NOT NULL DEFAULT 'giro'
);

CREATE TABLE IF NOT EXISTS transaction_splits (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    transaction_id INTEGER NOT NULL REFERENCES transactions(id) ON DELETE CASCADE,
    split_order INTEGER NOT NULL DEFAULT 1,
    category_id INTEGER NOT NULL REFERENCES categories(id),
    amount REAL NOT NULL,
    note TEXT
);

CREATE INDEX IF NOT EXISTS idx_transaction_splits_transaction_id ON transaction_splits(transaction_id);
CREATE INDEX IF NOT EXISTS idx_transaction_splits_category_id ON transaction_splits(category_id);

CREATE INDEX IF NOT EXISTS idx_transactions_booking_date ON transactions(booking_date);
CREATE INDEX IF NOT EXISTS idx_transactions_category_id ON transactions(category_id);

CREATE INDEX IF NOT EXISTS idx_rules_priority ON rules(priority DESC, id ASC);

CREATE TABLE IF NOT EXISTS budgets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER NOT NULL UNIQUE REFERENCES categories(id),
    amount REAL NOT NULL,
    period_type TEXT NOT NULL DEFAULT 'monthly' CHECK(period_type IN ('monthly','yearly')),
    active INTEGER NOT NULL DEFAULT 1,
    note TEXT
);
CREATE INDEX IF NOT EXISTS idx_budgets_category_id ON budgets(category_id);

-- Balances the bank states in a file (import_id set) or the user gives (import_id NULL), in cents.
-- at_day_start: the balance holds before the bookings of its day (an opening balance).
CREATE TABLE IF NOT EXISTS balance_points (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER REFERENCES accounts(id),
    import_id INTEGER REFERENCES imports(id),
    balance_date TEXT NOT NULL,
    amount_cents INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK(kind IN ('eroeffnung','schluss','tagesende','kontoauszug','kassensturz','anfangsbestand')),
    at_day_start INTEGER NOT NULL DEFAULT 0,
    currency TEXT,
    note TEXT,
    created_at TEXT NOT NULL
);

-- Rows of a file left out as duplicates, kept so that a balance difference can be explained and taken after all.
CREATE TABLE IF NOT EXISTS skipped_rows (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    import_id INTEGER NOT NULL REFERENCES imports(id),
    account_id INTEGER REFERENCES accounts(id),
    booking_date TEXT,
    amount REAL NOT NULL,
    party_name TEXT,
    purpose TEXT,
    raw_json TEXT
);
CREATE INDEX IF NOT EXISTS idx_skipped_rows_import ON skipped_rows(import_id);

-- Money moved between the user's own accounts: the two legs, each by its
-- account and duplicate hash, so that a pair outlives a replace of either
-- import. A single leg (the other account is not kept) has the other side NULL.
-- transactions.transfer_id points here from each leg, for the evaluations.
CREATE TABLE IF NOT EXISTS transfers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    out_account INTEGER,
    out_hash TEXT,
    in_account INTEGER,
    in_hash TEXT,
    confirmed_at TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_transfers_out ON transfers(out_hash, out_account) WHERE out_hash IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS idx_transfers_in ON transfers(in_hash, in_account) WHERE in_hash IS NOT NULL;

-- Proposed pairs the user rejected: never proposed again.
CREATE TABLE IF NOT EXISTS transfer_rejections (
    out_account INTEGER NOT NULL,
    out_hash TEXT NOT NULL,
    in_account INTEGER NOT NULL,
    in_hash TEXT NOT NULL,
    rejected_at TEXT NOT NULL,
    PRIMARY KEY (out_hash, out_account, in_hash, in_account)
);

-- Bookings deleted by hand, for explaining balance differences.
CREATE TABLE IF NOT EXISTS deleted_bookings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER,
    booking_date TEXT,
    amount REAL NOT NULL,
    party_name TEXT,
    purpose TEXT,
    deleted_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT
);
)SQL";

// Refuses a second booking with the same hash in the same account. SQLite treats NULLs in a unique
// index as different from each other, so IFNULL turns a missing account into 0: two rows with hash
// 'x' and no account both give ('x', 0) and the second fails, while 'x' in accounts 1 and 2 is
// allowed. Generated account ids start at 1 and so do not meet the 0. Creating the index fails if
// the table already holds such a pair.
const char* const ACCOUNT_HASH_INDEX_SQL =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_transactions_account_hash ON transactions(duplicate_hash, "
    "IFNULL(account_id, 0))";

// Each entry is a name and a kind, and a kind other than income, expense or neutral would be
// rejected on insert. The table has no unique constraint on the name, so inserting the list twice
// would give every category twice. Columns not named in an insert take their defaults: active,
// level 1 and no parent.
const std::vector<DefaultCategory> DEFAULT_CATEGORIES = {
    {"Ungeklärt", "neutral"},      {"Lebensmittel", "expense"},
    {"Drogerie", "expense"},       {"Tanken", "expense"},
    {"Auto", "expense"},           {"Miete/Wohnen", "expense"},
    {"Energie", "expense"},        {"Telefon/Internet", "expense"},
    {"Versicherungen", "expense"}, {"Gesundheit", "expense"},
    {"Freizeit", "expense"},       {"Gastronomie", "expense"},
    {"Reisen", "expense"},         {"Online-Einkauf", "expense"},
    {"Gebühren", "expense"},       {"Einnahmen", "income"},
    {"Sonstiges", "neutral"},
};

}  // namespace database
