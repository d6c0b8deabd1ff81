// Reporting commands of saldarium_bench: summaries, booking list, budgets,
// history, comparison, backup and restore, and a large seeded data set.
#include "bench/bench.h"

#include "app/budget_service.h"
#include "app/database.h"
#include "app/maintenance_service.h"
#include "app/reporting.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Amounts come out in fixed notation with two decimals and a dot, whatever the system locale,
// because QString::number formats in the C locale: 1234.5 becomes "1234.50". Report rows can
// therefore be compared as plain text.
QString amount_field(double value) {
    // Negative zero compares equal to 0.0, so the assignment looks like a no-op but replaces it
    // with positive zero.
    if (value == 0.0) value = 0.0;  // no "-0.00"
    return QString::number(value, 'f', 2);
}
// An absent optional becomes an empty string here and in the two helpers below. The field stays in
// the row, so the columns after it keep their positions.
QString amount_field(const std::optional<double>& value) { return value ? amount_field(*value) : QString(); }
QString text_field(const std::optional<QString>& value) { return value.value_or(QString()); }
QString id_field(const std::optional<qint64>& value) { return value ? QString::number(*value) : QString(); }

// An option given with an empty value counts as not given, so --from "" means the same as leaving
// --from out. Callers can rely on a returned string being non-empty.
std::optional<QString> text_option(const QStringList& args, const QString& name) {
    auto value = bench::option(args, name);
    if (!value || value->isEmpty()) return std::nullopt;
    return value;
}

// A missing option and text that is not a whole number both give nullopt, so callers can't tell
// the two cases apart.
std::optional<qint64> id_option(const QStringList& args, const QString& name) {
    auto value = bench::option(args, name);
    if (!value) return std::nullopt;
    bool ok = false;
    const qint64 id = value->toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// ok stays false when the option is missing and also when toInt fails, so both cases end in the
// fallback. A parsed 0 is a real value and is returned as such.
int int_option(const QStringList& args, const QString& name, int fallback) {
    auto value = bench::option(args, name);
    bool ok = false;
    const int number = value ? value->toInt(&ok) : 0;
    return ok ? number : fallback;
}

// The text is passed on unchecked; only a missing option is replaced by "booking".
QString basis_option(const QStringList& args) {
    return bench::option(args, QStringLiteral("--basis")).value_or(QStringLiteral("booking"));
}

// Fields are identified by their position alone, so adding or moving one in a caller changes the
// output format for whatever reads it.
void print_fields(const QStringList& fields) { bench::print_line(fields.join(QLatin1Char('\t'))); }

// Exit code 1 means the operation itself failed, while the commands below return 2 when a required
// argument is missing.
int report_failure(const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
}

int cmd_summary(const QStringList& args) {
    database::init_db();
    // The timer starts after init_db, so opening and preparing the database does not count towards
    // the reported time.
    QElapsedTimer timer;
    timer.start();
    const auto rows = reporting::category_summary(text_option(args, QStringLiteral("--from")),
                                                  text_option(args, QStringLiteral("--to")),
                                                  int_option(args, QStringLiteral("--level"), 3),
                                                  id_option(args, QStringLiteral("--account-id")), basis_option(args));
    // The time is taken before the rows are printed, so it covers the query and the option parsing
    // in the call, but not formatting or console output. The other report commands measure in the
    // same way and print the time as their last line.
    const qint64 ms = timer.elapsed();
    for (const auto& r : rows) {
        print_fields(
            {r.category_name, r.category_kind, QString::number(r.booking_count), amount_field(r.total_amount)});
    }
    bench::print_line(bench::ms_field(ms));
    return 0;
}

int cmd_list(const QStringList& args) {
    database::init_db();
    QElapsedTimer timer;
    timer.start();
    // The filter is built with designated initialisers, which C++ requires to follow the
    // declaration order of the struct's members. A new filter has to be inserted at the matching
    // place.
    const auto rows = reporting::list_transactions(
        {.search_text = bench::option(args, QStringLiteral("--search")).value_or(QString()),
         .category_id = id_option(args, QStringLiteral("--category-id")),
         .date_from = text_option(args, QStringLiteral("--from")),
         .date_to = text_option(args, QStringLiteral("--to")),
         .account_id = id_option(args, QStringLiteral("--account-id")),
         .date_basis = basis_option(args)});
    const qint64 ms = timer.elapsed();
    for (const auto& r : rows) {
        // Optional values go through text_field, id_field or amount_field, so a booking without a
        // category or value date still yields a row with the full number of columns.
        print_fields({QString::number(r.id),
                      QString::number(r.import_id),
                      id_field(r.account_id),
                      r.account_name,
                      text_field(r.booking_date),
                      text_field(r.value_date),
                      text_field(r.party_name),
                      text_field(r.party_iban),
                      text_field(r.party_bic),
                      text_field(r.booking_text),
                      text_field(r.purpose),
                      amount_field(r.amount),
                      text_field(r.currency),
                      amount_field(r.balance_after),
                      QString::number(r.manual_changed),
                      id_field(r.category_id),
                      text_field(r.category_kind),
                      text_field(r.level1_name),
                      text_field(r.level2_name),
                      text_field(r.level3_name),
                      r.category_path,
                      QString::number(r.split_count),
                      r.category_name});
    }
    bench::print_line(bench::ms_field(ms));
    return 0;
}

int cmd_budgets(const QStringList& args) {
    database::init_db();
    QElapsedTimer timer;
    timer.start();
    const auto rows = reporting::budget_summary(text_option(args, QStringLiteral("--from")),
                                                text_option(args, QStringLiteral("--to")),
                                                int_option(args, QStringLiteral("--level"), 3),
                                                id_option(args, QStringLiteral("--account-id")), basis_option(args));
    const qint64 ms = timer.elapsed();
    for (const auto& r : rows) {
        // Month and quarter have a budget followed by actual and delta for the current and then
        // the previous period; the year has the current period only. The anchor date and the
        // period labels come last, after the amounts they describe.
        print_fields({r.category_name,
                      r.category_kind,
                      r.period_type,
                      amount_field(r.month_budget),
                      amount_field(r.current_month_actual),
                      amount_field(r.current_month_delta),
                      amount_field(r.previous_month_actual),
                      amount_field(r.previous_month_delta),
                      amount_field(r.quarter_budget),
                      amount_field(r.current_quarter_actual),
                      amount_field(r.current_quarter_delta),
                      amount_field(r.previous_quarter_actual),
                      amount_field(r.previous_quarter_delta),
                      amount_field(r.year_budget),
                      amount_field(r.current_year_actual),
                      amount_field(r.current_year_delta),
                      r.anchor_date,
                      r.current_month_label,
                      r.previous_month_label,
                      r.current_quarter_label,
                      r.previous_quarter_label,
                      r.current_year_label});
    }
    bench::print_line(bench::ms_field(ms));
    return 0;
}

int cmd_history(const QStringList& args) {
    database::init_db();
    // Left empty when --periods is absent, so the reporting call receives "not specified" and not
    // a number. If the option is present but not numeric, int_option supplies 0, which is passed
    // on as an explicit value.
    std::optional<int> periods;
    if (bench::option(args, QStringLiteral("--periods"))) periods = int_option(args, QStringLiteral("--periods"), 0);
    QElapsedTimer timer;
    timer.start();
    const auto history = reporting::budget_history_summary(
        bench::option(args, QStringLiteral("--mode")).value_or(QStringLiteral("months")), periods,
        text_option(args, QStringLiteral("--to")), id_option(args, QStringLiteral("--account-id")), basis_option(args));
    const qint64 ms = timer.elapsed();
    // The header row starts with the literal word "labels", which sets it apart from the category
    // rows after it.
    print_fields(QStringList{QStringLiteral("labels")} + history.labels);
    for (const auto& r : history.rows) {
        // The history of one category is packed into a single column: entries are separated by
        // semicolons, and each has the form label:budget:actual:delta. The number of columns thus
        // stays the same however many periods are requested.
        QStringList items;
        for (const auto& item : r.history) {
            // The four-argument arg() substitutes all placeholders in one pass, so a label
            // containing something like "%2" is not expanded again, as it could be with chained
            // calls.
            items << QStringLiteral("%1:%2:%3:%4")
                         .arg(item.label, amount_field(item.budget), amount_field(item.actual),
                              amount_field(item.delta));
        }
        print_fields({r.category_name, r.category_kind, r.period_type, r.anchor_date, items.join(QLatin1Char(';')),
                      amount_field(r.latest_delta), amount_field(r.month_budget), amount_field(r.quarter_budget),
                      amount_field(r.year_budget)});
    }
    bench::print_line(bench::ms_field(ms));
    return 0;
}

int cmd_compare(const QStringList& args) {
    database::init_db();
    const auto from = text_option(args, QStringLiteral("--from"));
    const auto to = text_option(args, QStringLiteral("--to"));
    // text_option has already turned empty values into nullopt, so an empty date is rejected here
    // as well. After this check both optionals may be dereferenced.
    if (!from || !to) {
        std::fprintf(stderr, "compare needs --from and --to\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    // Declared outside the try block because the rows are printed after it, once the comparison
    // has succeeded.
    reporting::PeriodComparison result;
    // Only std::invalid_argument is turned into a message and exit code 1 here; any other
    // exception type leaves the command and reaches its caller.
    try {
        result = reporting::compare_periods(
            *from, *to, int_option(args, QStringLiteral("--level"), 3),
            bench::option(args, QStringLiteral("--mode")).value_or(QStringLiteral("previous_period")),
            id_option(args, QStringLiteral("--account-id")), basis_option(args));
    } catch (const std::invalid_argument& e) {
        return report_failure(e);
    }
    const qint64 ms = timer.elapsed();
    print_fields(
        {QStringLiteral("labels"), result.mode, result.mode_label, result.current_label, result.compare_label});
    for (const auto& r : result.rows) {
        print_fields({r.category_name, r.category_kind, amount_field(r.current_amount), amount_field(r.compare_amount),
                      amount_field(r.delta_amount)});
    }
    bench::print_line(bench::ms_field(ms));
    return 0;
}

int cmd_backup(const QStringList& args) {
    const QStringList files = bench::positional(args, {});
    // The default name is an ordinary argument of value(), so it is computed even when a target
    // was given; it is used only if the list of positional arguments is empty.
    const QString target = files.value(0, maintenance_service::default_backup_filename());
    QElapsedTimer timer;
    timer.start();
    try {
        bench::print_line(maintenance_service::create_database_backup(target));
    } catch (const MaintenanceErrorFriendly& e) {
        return report_failure(e);
    }
    // Unlike in the report commands, the time is read after the result line is printed, so it
    // includes that output. On failure no time is printed.
    bench::print_line(bench::ms_field(timer.elapsed()));
    return 0;
}

int cmd_restore(const QStringList& args) {
    const QStringList files = bench::positional(args, {});
    // first() must not be called on an empty list, so this check has to come before the restore.
    // Positional arguments after the first are ignored.
    if (files.isEmpty()) {
        std::fprintf(stderr, "restore needs a backup file\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        bench::print_line(maintenance_service::restore_database_from_backup(files.first()));
    } catch (const MaintenanceErrorFriendly& e) {
        return report_failure(e);
    }
    bench::print_line(bench::ms_field(timer.elapsed()));
    return 0;
}

// A realistic large household: several accounts and years, a three-level tree,
// split bookings and budgets. Deterministic for a given --seed.
int cmd_seed_large(const QStringList& args) {
    database::init_db();
    // A negative count is raised to 0. With 0 the booking loop is skipped, but accounts,
    // categories, imports and budgets are still created.
    const int count = std::max(0, int_option(args, QStringLiteral("--count"), 100000));
    // All random values come from this one engine in sequence, so adding, removing or reordering a
    // single draw changes everything generated after it. The standard does not fix the algorithm
    // of uniform_int_distribution, so the same seed can give different data with another standard
    // library.
    std::mt19937 rng(quint32(int_option(args, QStringLiteral("--seed"), 20240315)));
    // Both bounds are inclusive, so an index draw must use size - 1 as its upper bound.
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Draws whole cents and then divides, so an amount has no more than two decimals: 99 becomes
    // 0.99.
    auto cents = [&](int lo, int hi) { return uniform(lo, hi) / 100.0; };

    QElapsedTimer timer;
    timer.start();

    // A category that bookings may be assigned to. Despite the name it need not be at the bottom
    // of the tree: main and middle categories are added too.
    struct Leaf {
        qint64 id;
        bool income;
    };
    // Both vectors are declared outside the transaction, but only budget_candidates is needed
    // after it, when the budgets are set.
    std::vector<Leaf> leaves;
    std::vector<qint64> budget_candidates;
    const QDate first_day(2019, 1, 1);
    // The difference is 2191 days, and uniform(0, days) includes both ends, so bookings can fall
    // on any of 2192 dates, the first and last day included.
    const int days = int(first_day.daysTo(QDate(2024, 12, 31)));

    database::in_transaction([&](database::Connection& conn) {
        // One more than the highest transaction id, or 1 for an empty table. It is built into file
        // names and hashes, so seeding again after bookings were added produces different values.
        // An aggregate query returns a row even for an empty table, so the result is dereferenced
        // without a check.
        const qint64 run =
            conn.fetch_one(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM transactions"))->at(0).toLongLong();
        // Accounts.
        std::vector<qint64> accounts;
        // Reuses the account with the lowest id next to the three new ones. This relies on init_db
        // leaving at least one account; otherwise MIN would give NULL and the id would become 0.
        accounts.push_back(conn.fetch_one(QStringLiteral("SELECT MIN(id) FROM accounts"))->at(0).toLongLong());
        for (const char* name : {"Girokonto Familie", "Tagesgeld", "Vereinskasse"}) {
            accounts.push_back(conn.execute(
                QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES (?, ?, '', '', 1)"),
                {QString::fromUtf8(name), QStringLiteral("DE%1").arg(uniform(10000000, 99999999))}));
        }
        // Category tree: the defaults as main categories, two sub-categories each, two detail categories under the
        // first.
        const std::vector<std::pair<const char*, std::vector<const char*>>> tree = {
            {"Lebensmittel", {"Supermarkt", "Bäcker", "Wocheneinkauf", "Getränke"}},
            {"Drogerie", {"Körperpflege", "Haushalt", "Kosmetik", "Putzmittel"}},
            {"Auto", {"Werkstatt", "Parken", "Inspektion", "Reifen"}},
            {"Miete/Wohnen", {"Miete", "Nebenkosten", "Kaltmiete", "Garage"}},
            {"Energie", {"Strom", "Gas", "Abschlag", "Nachzahlung"}},
            {"Versicherungen", {"Kfz", "Haftpflicht", "Vollkasko", "Teilkasko"}},
            {"Freizeit", {"Sport", "Kultur", "Fitness", "Verein"}},
            {"Gastronomie", {"Restaurant", "Café", "Mittagstisch", "Lieferdienst"}},
            {"Reisen", {"Unterkunft", "Bahn", "Hotel", "Ferienwohnung"}},
            {"Online-Einkauf", {"Elektronik", "Kleidung", "Zubehör", "Software"}},
            {"Einnahmen", {"Gehalt", "Zinsen", "Bonus", "Urlaubsgeld"}},
        };
        // The position in the list decides the place in the tree: for "Lebensmittel", "Supermarkt"
        // and "Bäcker" become level 2, and "Wocheneinkauf" and "Getränke" become level 3 below
        // "Supermarkt".
        for (const auto& [main, names] : tree) {
            // The parent_id condition limits the match to top-level categories, so a sub-category
            // of the same name is not picked up.
            const auto main_row = conn.fetch_one(QStringLiteral("SELECT id, kind FROM categories WHERE name = ? AND "
                                                                "parent_id IS NULL ORDER BY id LIMIT 1"),
                                                 {QString::fromUtf8(main)});
            // If the main category does not exist, its whole branch is left out and the seeding
            // goes on.
            if (!main_row) continue;
            const qint64 main_id = main_row->at(0).toLongLong();
            const QString kind = main_row->at(1).toString();
            const bool income = kind == QLatin1String("income");
            // Returns the new row's id, which the detail categories need as their parent, so sub1
            // has to be inserted before det1 and det2. The kind is taken over from the main
            // category, which keeps a branch entirely income or entirely expense.
            auto add = [&](const char* name, qint64 parent, int level) {
                return conn.execute(QStringLiteral("INSERT INTO categories (name, kind, active, parent_id, level)"
                                                   " VALUES (?, ?, 1, ?, ?)"),
                                    {QString::fromUtf8(name), kind, parent, level});
            };
            const qint64 sub1 = add(names[0], main_id, 2);
            const qint64 sub2 = add(names[1], main_id, 2);
            const qint64 det1 = add(names[2], sub1, 3);
            const qint64 det2 = add(names[3], sub1, 3);
            for (qint64 id : {main_id, sub1, sub2, det1, det2}) leaves.push_back({id, income});
            // Exactly three candidates per main category, one from each level, in this order. The
            // budget loop after the transaction picks monthly or yearly by index modulo 3 and
            // depends on that grouping.
            budget_candidates.insert(budget_candidates.end(), {main_id, sub2, det1});
        }
        // These categories get no sub-categories and are booked on directly. They are entered as
        // expenses without reading their kind from the database.
        for (const char* other : {"Tanken", "Telefon/Internet", "Gesundheit", "Gebühren", "Sonstiges"}) {
            const auto row =
                conn.fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id LIMIT 1"),
                               {QString::fromUtf8(other)});
            if (row) leaves.push_back({row->at(0).toLongLong(), false});
        }
        // Separate pools let a booking draw a category that fits its sign. With all the names
        // found there are 55 expense entries (10 branches of 5, plus 5 single ones) and 5 income
        // entries.
        std::vector<Leaf> expense_leaves, income_leaves;
        for (const auto& leaf : leaves) (leaf.income ? income_leaves : expense_leaves).push_back(leaf);

        // Filled in the same order as accounts, so one index selects an account together with its
        // import.
        std::vector<qint64> imports;
        for (qint64 account : accounts) {
            // The row counts are nominal: a quarter of the total for each of the four accounts,
            // rounded down. The bookings are spread at random, so the real numbers differ. The
            // hash is a readable number padded with zeros to 64 characters; run 1 and account 2
            // give 102 at its end.
            imports.push_back(conn.execute(
                QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash, account_id, row_count,"
                               " imported_count) VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("2025-01-02T09:00:00"), QStringLiteral("seed_%1_%2.csv").arg(run).arg(account),
                 QStringLiteral("%1").arg(run * 100 + account, 64, 10, QLatin1Char('0')), account, count / 4,
                 count / 4}));
        }

        static const char* const parties[] = {"REWE Markt",
                                              "EDEKA",
                                              "ALDI SUED",
                                              "dm-drogerie markt",
                                              "Shell",
                                              "Stadtwerke",
                                              "Allianz Versicherung",
                                              "Amazon EU",
                                              "Deutsche Bahn",
                                              "Hausverwaltung Schmidt",
                                              "Arbeitgeber GmbH",
                                              "Café Müller",
                                              "Sportverein 1899 e.V.",
                                              "Telekom",
                                              "Apotheke am Markt"};
        static const char* const texts[] = {"Lastschrift", "Kartenzahlung", "Überweisung", "Dauerauftrag",
                                            "Gutschrift"};
        // Prepared once and run for each booking, so the SQL is not parsed again on every pass.
        // Values are bound by position, and the currency is fixed in the statement, so the value
        // after the amount is balance_after.
        auto insert_tx = conn.prepare(QStringLiteral(
            "INSERT INTO transactions (import_id, account_id, booking_date, value_date, party_name, party_iban,"
            " booking_text, purpose, amount, currency, balance_after, category_id, manual_changed, duplicate_hash)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?)"));
        auto insert_split = conn.prepare(
            QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, note)"
                           " VALUES (?, ?, ?, ?, NULL)"));
        for (int i = 0; i < count; ++i) {
            const int account_index = uniform(0, int(accounts.size()) - 1);
            const QDate booking = first_day.addDays(uniform(0, days));
            // One draw decides both whether there is a value date and how late it is: 9 stores
            // NULL, and 0 to 8 are reduced modulo 4 to a delay of 0 to 3 days. A draw of 6, for
            // example, puts it two days after the booking.
            const int lag = uniform(0, 9);
            const QVariant value_date =
                lag == 9 ? QVariant() : QVariant(booking.addDays(lag % 4).toString(Qt::ISODate));
            // About one booking in ten is income, from 50.00 to 3500.00. The others are expenses,
            // stored as negative amounts from -0.99 to -300.00.
            const bool income = uniform(0, 9) == 0;
            const double amount = income ? cents(5000, 350000) : -cents(99, 30000);
            const bool split = uniform(0, 9) == 0;
            // Split bookings are excluded because their own category is NULL anyway. One in twenty
            // of the rest stays without a category, about 4.5 percent of all bookings.
            const bool uncategorised = !split && uniform(0, 19) == 0;
            const auto& pool = income ? income_leaves : expense_leaves;
            // The pool must not be empty, since the upper bound would then be -1, which the
            // distribution does not allow. The draw also happens for split and uncategorised
            // bookings, where the result goes unused.
            const Leaf leaf = pool[size_t(uniform(0, int(pool.size()) - 1))];
            const int party = uniform(0, int(std::size(parties)) - 1);
            // Elements of a braced list are evaluated from left to right, so the draws inside it
            // happen in a fixed order, which ordinary function arguments would not guarantee. The
            // account number depends only on the party index, so a party keeps the same one: index
            // 1 gives DE10007919. The balance is drawn independently and is not a running total of
            // the amounts.
            insert_tx.run({imports[size_t(account_index)], accounts[size_t(account_index)],
                           booking.toString(Qt::ISODate), value_date, QString::fromUtf8(parties[party]),
                           QStringLiteral("DE%1").arg(10000000 + party * 7919),
                           QString::fromUtf8(texts[uniform(0, int(std::size(texts)) - 1)]),
                           QStringLiteral("Buchung %1 Ref %2").arg(i).arg(uniform(100000, 999999)), amount,
                           cents(-100000, 2000000), (split || uncategorised) ? QVariant() : QVariant(leaf.id),
                           split ? 1 : 0, QStringLiteral("seed-%1-%2").arg(run).arg(i)});
            if (split) {
                // Read before the first split row is inserted, because that insert would change
                // the last row id.
                const qint64 tx = conn.last_insert_rowid();
                const int parts = uniform(2, 3);
                // Each part but the last gets the rounded equal share, and the last gets what
                // remains, so the parts add up to the booking. For -100.00 in three parts this
                // gives -33.33, -33.33 and -33.34. Rounding the remainder removes the
                // floating-point residue of the subtractions.
                double rest = amount;
                for (int p = 1; p <= parts; ++p) {
                    const double part_amount =
                        p == parts ? std::round(rest * 100.0) / 100.0 : std::round(amount / parts * 100.0) / 100.0;
                    rest -= part_amount;
                    // Parts draw from the same pool as the booking, so an expense is divided among
                    // expense categories only. Two parts may land on the same category.
                    const Leaf part_leaf = pool[size_t(uniform(0, int(pool.size()) - 1))];
                    insert_split.run({tx, p, part_leaf.id, part_amount});
                }
            }
        }
        database::refresh_category_levels(conn);
    });

    // 30 budgets, two thirds monthly and one third yearly, near the category's average spending
    // so that some are exceeded and some are not.
    const auto totals =
        reporting::category_summary(first_day.toString(Qt::ISODate), first_day.addDays(days).toString(Qt::ISODate), 3);
    const auto categories = reporting::list_categories_flat(true);
    // The period contains both end days, hence the + 1: 2192 days divided by 30.44, the average
    // length of a month, is about 72 months.
    const double months = (days + 1) / 30.44;
    int budgets = 0;
    // With all eleven branches present there are 33 candidates, so the limit of 30 leaves out the
    // last branch, "Einnahmen". If branches were skipped above, fewer than 30 budgets may result.
    for (size_t i = 0; i < budget_candidates.size() && budgets < 30; ++i, ++budgets) {
        QString path, kind;
        for (const auto& category : categories) {
            if (category.id == budget_candidates[i]) {
                path = category.path;
                kind = category.kind;
            }
        }
        // Turns the category's total over the whole period into an average per month, the common
        // basis for both budget types.
        const double monthly = reporting::_aggregate_actual_for_budget(path, totals, kind) / months;
        // Scales the average by a random 80 to 120 percent and rounds to whole tens, with 10 as
        // the minimum. An average of 437 and a draw of 90 give 39.33, which rounds to 39 and
        // yields 390.
        const double planned = std::max(10.0, std::round(monthly * uniform(80, 120) / 1000.0) * 10.0);
        // Since candidates come in threes, this selects the level 3 category of each branch, while
        // the main and the level 2 category get monthly budgets.
        const bool yearly = i % 3 == 2;
        // A yearly budget covers twelve monthly amounts, so a planned 390 is stored as 4680.
        budget_service::upsert_budget(budget_candidates[i], yearly ? planned * 12.0 : planned,
                                      yearly ? QStringLiteral("yearly") : QStringLiteral("monthly"), true, QString());
    }
    // The category figure counts the whole table, including categories that existed before this
    // run, whereas bookings and budgets count only what this run wrote.
    bench::print_line(
        QStringLiteral("bookings=%1\tcategories=%2\tbudgets=%3")
            .arg(count)
            .arg(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM categories"))->at(0).toLongLong())
            .arg(budgets));
    // Covers the entire seeding, including the budget calculation and the category count above.
    bench::print_line(bench::ms_field(timer.elapsed()));
    return 0;
}

// These objects have static storage duration, so their constructors run during program start-up,
// and no code in this file refers to them afterwards. The usage text is written by hand and has to
// be updated together with the options its handler reads.
const bench::Registration summary_cmd(
    QStringLiteral("summary"), QStringLiteral("summary [--from D] [--to D] [--level N] [--account-id ID] [--basis B]"),
    cmd_summary);
const bench::Registration list_cmd(
    QStringLiteral("list"),
    QStringLiteral("list [--search T] [--category-id ID] [--from D] [--to D] [--account-id ID] [--basis B]"), cmd_list);
const bench::Registration budgets_cmd(
    QStringLiteral("budgets"), QStringLiteral("budgets [--from D] [--to D] [--level N] [--account-id ID] [--basis B]"),
    cmd_budgets);
const bench::Registration history_cmd(
    QStringLiteral("history"),
    QStringLiteral("history [--mode months|quarters] [--periods N] [--to D] [--account-id ID] [--basis B]"),
    cmd_history);
// The dates are shown without brackets because cmd_compare rejects a call that lacks either of
// them. Without --mode it uses previous_period.
const bench::Registration compare_cmd(
    QStringLiteral("compare"),
    QStringLiteral("compare --from D --to D [--level N] [--mode previous_period|previous_year] [--account-id ID] "
                   "[--basis B]"),
    cmd_compare);
const bench::Registration backup_cmd(QStringLiteral("backup"), QStringLiteral("backup [TARGET]"), cmd_backup);
const bench::Registration restore_cmd(QStringLiteral("restore"), QStringLiteral("restore SOURCE"), cmd_restore);
const bench::Registration seed_large_cmd(QStringLiteral("seed-large"),
                                         QStringLiteral("seed-large [--count N] [--seed S]"), cmd_seed_large);

}  // namespace
