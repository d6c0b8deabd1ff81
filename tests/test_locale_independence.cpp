// The data the program stores and the texts it shows are the same whatever
// locale the C library runs under. Qt sets the process locale from the
// environment, and on a German desktop that locale writes "1,50".
#include "app/c_numeric_locale.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/import_service.h"
#include "app/import_service/transaction_record.h"
#include "app/json_text.h"
#include "support/test_support.h"

#include <QtTest>

#include <clocale>
#include <cstdio>

using namespace import_service;

namespace {

const QByteArray GERMAN = "de_DE.UTF-8";

// Switches the C library's locale for one test case and restores it afterwards.
class ProcessLocale {
public:
    // setlocale returns a pointer into storage that the next call may overwrite, so the current
    // name is copied into saved_ before the body switches the locale.
    explicit ProcessLocale(const QByteArray& name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        // For an unknown locale setlocale returns null and leaves the old one in force; active()
        // then reports false.
        active_ = std::setlocale(LC_ALL, name.constData()) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, saved_.constData()); }
    // A copy would restore the saved locale at the end of its own life, while the original is
    // still meant to be in force.
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool active() const { return active_; }

private:
    QByteArray saved_;
    bool active_ = false;
};

QString decimal_point() { return QString::fromLatin1(std::localeconv()->decimal_point); }

// Fixed text of a stored value: doubles in their stored form, the rest as text.
QStringList row_texts(const database::Row& row) {
    // SQL NULL and empty text both come out as an empty string here, so comparing two lists of
    // texts cannot tell them apart.
    QStringList out;
    for (const QVariant& v : row.values()) {
        out << (v.typeId() == QMetaType::Double ? json_text::float_repr(v.toDouble()) : v.toString());
    }
    return out;
}

// Imports the fixture and reads the whole transactions table back, so the caller needs a fresh
// DataFolder first. A wrong import count gives an empty list, which fails the size check or the
// comparison in imported_rows_match.
QList<QStringList> imported_rows() {
    ImportOptions options;
    options.separator = QStringLiteral("auto");
    const ImportResult result = import_csv(test_support::fixture_path(QStringLiteral("bank_comma.csv")), options);
    if (result.imported_count != 3) return {};
    QList<QStringList> rows;
    // The id breaks ties between equal booking dates, which keeps the row order fixed. The column
    // order must match the list expected in imported_rows_match.
    for (const auto& row : database::fetch_all(
             QStringLiteral("SELECT booking_date, value_date, amount, balance_after, raw_json, duplicate_hash "
                            "FROM transactions ORDER BY booking_date, id"))) {
        rows << row_texts(row);
    }
    return rows;
}

// Expected both for the record built by hand and for the raw_json of the first imported row, so
// the two paths must agree on every character. The amount is the shortest number, -8.4, not the
// -8.40 of the hash text.
const QString FIRST_JSON = QStringLiteral(
    "{\"booking_date\": \"2026-03-02\", \"value_date\": \"2026-03-02\", \"party_name\": \"Bäckerei Müller\", "
    "\"party_iban\": \"DE89370400440532013000\", \"party_bic\": \"COBADEFFXXX\", \"booking_text\": \"Kartenzahlung\", "
    "\"purpose\": \"Brötchen und Kaffee\", \"amount\": -8.4, \"currency\": \"EUR\", \"balance_after\": 1991.6, "
    "\"category_name\": \"\", \"account_name\": \"\", \"note\": \"\", \"receipt_number\": \"\"}");
// SHA-256 of "2026-03-02|-8.40|bäckerei müller|brötchen und kaffee".
const QString FIRST_HASH = QStringLiteral("3626cfdfad60ed10c24c73337c6d685bb815f52cbb34945f303cc362abb4bc66");

}  // namespace

class TestLocaleIndependence : public QObject {
    Q_OBJECT

    // Every case runs under the C locale and under the German one.
    static void locale_rows() {
        // The column name has to equal the variable name that the cases give to QFETCH.
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("C") << QByteArray("C");
        QTest::newRow("de_DE.UTF-8") << GERMAN;
    }

    // Skips when the locale is missing; under German checks that it really writes a comma.
    static bool enter(const ProcessLocale& scope, const QByteArray& name) {
        // The cases skip on a missing locale before they call this. The comma check matters
        // because a German locale that wrote a point would let every case pass without testing
        // anything.
        if (!scope.active()) return false;
        return name == "C" ? decimal_point() == QLatin1String(".") : decimal_point() == QLatin1String(",");
    }

private slots:
    void formatted_texts_data() { locale_rows(); }
    void formatted_texts() {
        QFETCH(QByteArray, locale);
        const ProcessLocale scope(locale);
        // QSKIP returns from the function it stands in, so it is repeated in each case instead of
        // being moved into enter().
        if (!scope.active()) QSKIP("the German locale is not installed; scripts/setup generates de_DE.UTF-8");
        QVERIFY2(enter(scope, locale), qPrintable(QStringLiteral("decimal point is ") + decimal_point()));

        QCOMPARE(formatting::format_euro(-1234.5), QStringLiteral("-1.234,50 €"));
        // 0.125 lies exactly between 0.12 and 0.13, and the even last digit wins.
        QCOMPARE(formatting::format_euro(QStringLiteral("0.125")), QStringLiteral("0,12 €"));
        QCOMPARE(formatting::format_number(-15000.0), QStringLiteral("-15.000"));
        QCOMPARE(formatting::format_percent(58.46), QStringLiteral("58,5 %"));
        QCOMPARE(formatting::to_float_or_zero(QStringLiteral("12.5")), 12.5);
        QCOMPARE(formatting::to_float_or_zero(QStringLiteral(" -1.5e2 ")), -150.0);
        // Only the point counts as decimal sign. A C library number parser under the German locale
        // would read 12.5 here, so the 0.0 shows that the locale has no say.
        QCOMPARE(formatting::to_float_or_zero(QStringLiteral("12,5")), 0.0);
        QCOMPARE(formatting::round_cents(2.675), 2.67);  // the binary value lies below the tie
        // The double nearest to 8.405 is slightly smaller in size, so the result goes towards
        // zero. The one nearest to 1234.565 is slightly larger, so the next line goes up.
        QCOMPARE(formatting::round_cents(-8.405), -8.4);
        QCOMPARE(formatting::round_cents(1234.565), 1234.57);
        char two[formatting::TWO_DECIMALS_ROOM];
        // The return value serves as the length, so the check does not depend on a terminating
        // null in the buffer.
        QCOMPARE(QByteArray(two, formatting::write_two_decimals(-8.4, two)), QByteArray("-8.40"));
        // The values cover the forms of the text: a whole number keeps ".0", and very small or
        // large values switch to an exponent of at least two digits.
        const QStringList reprs{json_text::float_repr(-8.4),   json_text::float_repr(1991.6),
                                json_text::float_repr(12.0),   json_text::float_repr(1e-5),
                                json_text::float_repr(1.5e16), json_text::float_repr(2.5e-300)};
        QCOMPARE(reprs, (QStringList{"-8.4", "1991.6", "12.0", "1e-05", "1.5e+16", "2.5e-300"}));
    }

    void stored_record_data() { locale_rows(); }
    void stored_record() {
        QFETCH(QByteArray, locale);
        const ProcessLocale scope(locale);
        if (!scope.active()) QSKIP("the German locale is not installed; scripts/setup generates de_DE.UTF-8");
        QVERIFY2(enter(scope, locale), qPrintable(QStringLiteral("decimal point is ") + decimal_point()));

        RecordCells cells;
        // The cells hold bank text: the day comes first, so this is 2 March. In the amounts the
        // comma is the decimal sign and the point groups thousands, so "1.991,60" becomes 1991.6.
        cells.booking_date = cells.value_date = QStringLiteral("02.03.2026");
        cells.party_name = QStringLiteral("Bäckerei Müller");
        cells.party_iban = QStringLiteral("DE89370400440532013000");
        cells.party_bic = QStringLiteral("COBADEFFXXX");
        cells.booking_text = QStringLiteral("Kartenzahlung");
        cells.purpose = QStringLiteral("Brötchen und Kaffee");
        cells.amount = QStringLiteral("-8,40");
        cells.currency = QStringLiteral("EUR");
        cells.balance_after = QStringLiteral("1.991,60");
        const TransactionRecord record = build_transaction_record(cells, ImportOptions{});
        // QCOMPARE allows doubles a tiny relative difference; the JSON comparison below pins the
        // exact digits.
        QCOMPARE(record.amount, -8.4);
        QCOMPARE(transaction_record_json(record), FIRST_JSON);
        // The UTF-8 writer is separate from the QString one and must produce the same bytes.
        QByteArray utf8;
        append_transaction_record_json_utf8(utf8, record);
        QCOMPARE(utf8, FIRST_JSON.toUtf8());
        QCOMPARE(duplicate_hash_text(record), QStringLiteral("2026-03-02|-8.40|bäckerei müller|brötchen und kaffee"));
        QCOMPARE(compute_duplicate_hash(record), FIRST_HASH);
    }

    // What a library prints with the C library inside a scope: a point, then the locale's own again.
    void c_numeric_scope() {
        // Has no locale rows, because only a locale with a comma can show the scope at work.
        const ProcessLocale scope(GERMAN);
        if (!scope.active()) QSKIP("the German locale is not installed; scripts/setup generates de_DE.UTF-8");
        auto printed = [] {
            char buf[32];
            const int n = std::snprintf(buf, sizeof buf, "%.16G", 1234.5);
            return QByteArray(buf, n);
        };
        // Without this comma first, the point inside the scope would prove nothing.
        QCOMPARE(printed(), QByteArray("1234,5"));
        {
            // The scope needs a name: an unnamed temporary would end at the semicolon, before the
            // checks.
            const c_numeric_locale::Scope numbers;
            QCOMPARE(printed(), QByteArray("1234.5"));
            QCOMPARE(decimal_point(), QStringLiteral("."));
        }
        QCOMPARE(printed(), QByteArray("1234,5"));
    }

    // A real import stores byte for byte the same rows under both locales.
    void imported_rows_match() {
        QList<QStringList> plain;
        {
            // The block ends the first folder and then the C locale before the German run begins;
            // only plain outlives it.
            const ProcessLocale scope("C");
            QVERIFY(scope.active());
            test_support::DataFolder folder;
            plain = imported_rows();
        }
        // Must come before first(), which may not be called on an empty list.
        QCOMPARE(plain.size(), 3);
        QCOMPARE(plain.first(), (QStringList{"2026-03-02", "2026-03-02", "-8.4", "1991.6", FIRST_JSON, FIRST_HASH}));

        // Skipping only here keeps the check of the C run on machines without the German locale.
        const ProcessLocale scope(GERMAN);
        if (!scope.active()) QSKIP("the German locale is not installed; scripts/setup generates de_DE.UTF-8");
        QVERIFY(enter(scope, GERMAN));
        test_support::DataFolder folder;
        QCOMPARE(imported_rows(), plain);
    }
};

QTEST_GUILESS_MAIN(TestLocaleIndependence)
#include "test_locale_independence.moc"
