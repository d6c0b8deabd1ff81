#pragma once
// Shared pieces of the Reports tab tests: a household's bookings over a few
// months with more than fifteen categories, and small lookup helpers.
#include "app/clock.h"
#include "app/database.h"
#include "app/ui/main_window/reports_tab.h"
#include "reporting_fixture.h"
#include "support/widget_reading.h"

#include <QComboBox>
#include <QDate>
#include <QTableWidget>

#include <cmath>

namespace reports_ui {

using reporting_fixture::add_budget;
using reporting_fixture::add_category;
using reporting_fixture::book;
using reporting_fixture::category_id;

// "Today" for the tests: Saturday, 15 March 2025.
inline void fix_clock(const QDate& day = QDate(2025, 3, 15)) { appclock::set_fixed(QDateTime(day, QTime(10, 0, 0))); }

inline qint64 add_account(const QString& name) {
    // Stores the IBAN as an empty string, not as NULL.
    return database::execute(QStringLiteral("INSERT INTO accounts (name, iban, active) VALUES (?, '', 1)"), {name});
}

// Two months and a half of household bookings: 20 categories with a value in
// March, sub-categories, one long name, income and a neutral refund.
inline void seed_household() {
    const qint64 food = category_id(QStringLiteral("Lebensmittel"));
    const qint64 market = add_category(QStringLiteral("Wochenmarkt"), QStringLiteral("expense"), food);
    const qint64 leisure = category_id(QStringLiteral("Freizeit"));
    const qint64 sport = add_category(QStringLiteral("Sportverein und Fitnessstudio Mitgliedschaft"),
                                      QStringLiteral("expense"), leisure);
    const qint64 kids = add_category(QStringLiteral("Kinderbetreuung"), QStringLiteral("expense"));
    const qint64 pets = add_category(QStringLiteral("Haustiere"), QStringLiteral("expense"));
    struct Entry {
        const char* category;
        qint64 id;
        double amount;
        int times;
    };
    // An id of 0 means "look the category up by name". The sub-categories and the two added
    // top-level ones carry the id from add_category and need no name.
    const Entry entries[] = {
        {"Miete/Wohnen", 0, -1150.00, 1},   {"Lebensmittel", 0, -96.40, 5},
        {nullptr, market, -23.80, 3},       {"Energie", 0, -142.00, 1},
        {"Telefon/Internet", 0, -44.99, 1}, {"Versicherungen", 0, -212.35, 1},
        {"Tanken", 0, -71.20, 3},           {"Auto", 0, -389.00, 1},
        {"Drogerie", 0, -18.75, 3},         {"Gesundheit", 0, -35.00, 2},
        {"Freizeit", 0, -49.90, 2},         {nullptr, sport, -39.00, 1},
        {"Gastronomie", 0, -27.60, 4},      {"Reisen", 0, -640.00, 1},
        {"Online-Einkauf", 0, -59.99, 2},   {"Gebühren", 0, -7.90, 1},
        {nullptr, kids, -260.00, 1},        {nullptr, pets, -54.30, 1},
        {"Einnahmen", 0, 3420.00, 1},       {"Sonstiges", 0, 85.00, 1},
    };
    // February is the base month. Groceries of -96.40 become -93.51 in January (factor 0.97) and
    // -99.29 in March (factor 1.03).
    for (int month = 1; month <= 3; ++month) {
        int day = 1;
        for (const Entry& e : entries) {
            const qint64 cat = e.id ? e.id : category_id(QString::fromUtf8(e.category));
            for (int i = 0; i < e.times; ++i) {
                // The counter runs on across entries and restarts each month: the first booking
                // falls on the 2nd, the thirteenth on the 14th, the fourteenth on the 1st.
                const int d = std::min(15, 1 + (day++ % 14));
                // Amounts drift a little from month to month, so comparisons differ.
                const double amount = std::round(e.amount * (1.0 + 0.03 * (month - 2)) * 100.0) / 100.0;
                book(QDate(2025, month, d).toString(Qt::ISODate), amount, cat);
            }
        }
    }
}

// The household of seed_household with one budget, on the fixed day: what the
// window tests that go through every tab and dialog look at.
inline void seed_household_with_budget() {
    fix_clock();
    seed_household();
    add_budget(category_id(QStringLiteral("Tanken")), 180.0);
}

inline int row_of(const QTableWidget* table, const QString& text, int column = 0) {
    return widget_reading::row_with(table, column, text);
}

inline QStringList headers(const QTableWidget* table) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c) {
        // A column without a header item yields an empty string, so list positions still match
        // column numbers.
        texts << (table->horizontalHeaderItem(c) ? table->horizontalHeaderItem(c)->text() : QString());
    }
    return texts;
}

inline void select_data(QComboBox* combo, const QVariant& data) {
    const int index = combo->findData(data);
    // Ends the whole test program; a QFAIL would leave only this helper and let the test go on
    // with the old entry.
    if (index < 0) qFatal("combo entry not found");
    combo->setCurrentIndex(index);
}

}  // namespace reports_ui
