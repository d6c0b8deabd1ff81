// Import commands of saldarium_bench: a deterministic bank statement in the
// 19-column export format of German cooperative banks, a rule set to
// categorise it, and the import itself.
#include "bench/bench.h"

#include "app/database.h"
#include "app/import_service.h"
#include "app/import_service/standard_statements.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <random>

namespace {

// The 19 names fix the column order that cmd_generate follows when it builds a row by hand. A
// column added or moved here needs the same change there, as nothing compares the two.
const char* const HEADER =
    "Bezeichnung Auftragskonto;IBAN Auftragskonto;BIC Auftragskonto;Bankname Auftragskonto;Buchungstag;"
    "Valutadatum;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;BIC (SWIFT-Code) Zahlungsbeteiligter;"
    "Buchungstext;Verwendungszweck;Betrag;Waehrung;Saldo nach Buchung;Bemerkung;Kategorie;Steuerrelevant;"
    "Glaeubiger ID;Mandatsreferenz";

// Name, booking text and purpose are read as UTF-8, while IBAN and BIC are read as Latin-1 and
// have to stay plain ASCII. min_cents must not exceed max_cents, which for an expense means the
// larger sum comes first: -9500 to -350. Equal limits give a fixed amount, such as the rent of
// -98000.
struct Party {
    const char* name;
    const char* iban;
    const char* bic;
    const char* booking_text;
    const char* purpose;  // %1: a running number
    int min_cents;        // amount range, negative for expenses
    int max_cents;
    bool direct_debit;
};

// Realistic counterparties; some names and purposes need quoting.
const Party PARTIES[] = {
    {"REWE Markt GmbH", "DE12300500000001234567", "WELADEDDXXX", "Kartenzahlung",
     "REWE SAGT DANKE %1 Einkauf Lebensmittel", -9500, -350, false},
    {"ALDI SÜD GmbH & Co. KG", "DE45700500000002345678", "BYLADEMMXXX", "Kartenzahlung", "ALDI SUED Filiale %1 Einkauf",
     -8200, -290, false},
    {"Lidl Vertriebs GmbH", "DE67600501010003456789", "SOLADEST600", "Kartenzahlung", "LIDL DIENSTLEISTUNG %1", -7400,
     -180, false},
    {"NETTO Marken-Discount", "DE89750500000004567890", "BYLADEM1RBG", "Kartenzahlung",
     "NETTO Marken-Discount Filiale %1", -5600, -150, false},
    {"Bäckerei Schäfer", "DE10500105170005678901", "INGDDEFFXXX", "Kartenzahlung", "Brötchen und Brezeln, Beleg %1",
     -1400, -180, false},
    {"dm-drogerie markt", "DE32660501010006789012", "KARSDE66XXX", "Kartenzahlung", "dm Filiale %1; Drogerieartikel",
     -4800, -220, false},
    {"Aral Tankstelle", "DE54370400440007890123", "COBADEFFXXX", "Kartenzahlung", "ARAL Station %1 Super E10", -9800,
     -2500, false},
    {"Shell Deutschland GmbH", "DE76200400000008901234", "COBADEHHXXX", "Kartenzahlung", "SHELL %1 Diesel Tankfüllung",
     -10500, -3000, false},
    {"Stadtwerke München GmbH", "DE98701500000009012345", "SSKMDEMMXXX", "Lastschrift",
     "Abschlag Strom/Gas Vertragskonto %1", -14500, -6500, true},
    {"Telekom Deutschland GmbH", "DE21300700100010123456", "DEUTDEDDXXX", "Lastschrift",
     "Rechnung %1 Festnetz und Internet", -6500, -3999, true},
    {"Vodafone GmbH", "DE43300700100011234567", "DEUTDEDDXXX", "Lastschrift", "Kundennummer %1 Mobilfunk", -4500, -1999,
     true},
    {"HUK-COBURG Versicherung", "DE65783500000012345678", "BYLADEM1COB", "Lastschrift",
     "Beitrag Kfz-Haftpflicht Vertrag %1", -9800, -4200, true},
    {"Allianz Versicherungs-AG", "DE87700800000013456789", "DRESDEFF700", "Lastschrift",
     "Hausratversicherung \"Komfort\" %1", -2500, -1200, true},
    {"Hausverwaltung Müller; Söhne KG", "DE09600501010014567890", "SOLADEST600", "Dauerauftrag",
     "Miete Wohnung 3. OG links, Monat %1", -98000, -98000, false},
    {"Apotheke am Marktplatz", "DE31700202700015678901", "HYVEDEMMXXX", "Kartenzahlung",
     "Rezeptgebühr und Zuzahlung %1", -3500, -500, false},
    {"Dr. med. Köhler", "DE53500105170016789012", "INGDDEFFXXX", "Überweisung", "Rechnung Nr. %1 Privatleistung",
     -18000, -4500, false},
    {"Amazon EU S.a.r.l.", "DE75300308800017890123", "TUBDDEDDXXX", "Lastschrift",
     "Bestellung 302-%1 Amazon.de Marketplace", -12900, -799, true},
    {"PayPal (Europe) S.a r.l. et Cie", "DE97120300000018901234", "BYLADEM1001", "Lastschrift",
     "PP.%1.PP Einkauf bei Online-Shop", -8900, -500, true},
    {"Zalando SE", "DE19100100100019012345", "PBNKDEFFXXX", "Überweisung", "Rechnung %1 Schuhe & Bekleidung", -15900,
     -2995, false},
    {"Deutsche Bahn Fernverkehr AG", "DE41500700100020123456", "DEUTDEFFXXX", "Kartenzahlung",
     "DB Ticket %1 Frankfurt–Köln", -13900, -1990, false},
    {"Lufthansa AG", "DE63500700100021234567", "DEUTDEFFXXX", "Kartenzahlung", "Flugticket %1 FRA–MUC", -39900, -8900,
     false},
    {"Restaurant Zur Goldenen Gans", "DE85700905000022345678", "GENODEF1S04", "Kartenzahlung",
     "Bewirtung Tisch 7, Beleg %1", -9800, -1850, false},
    {"Café Größenwahn", "DE07100900000023456789", "BEVODEBBXXX", "Kartenzahlung", "Frühstück für zwei %1", -3200, -850,
     false},
    {"Fitnessstudio Kraftwerk", "DE29500502010024567890", "HELADEF1822", "Lastschrift", "Mitgliedsbeitrag %1", -4990,
     -2990, true},
    {"Sportverein Grün-Weiß e.V.", "DE51512500000025678901", "HELADEF1TSK", "Lastschrift", "Vereinsbeitrag Jahr %1",
     -12000, -6000, true},
    {"Rundfunk ARD, ZDF, DRadio", "DE73370100500026789012", "PBNKDEFFXXX", "Lastschrift",
     "Rundfunkbeitrag Beitragsnr. %1", -5508, -5508, true},
    {"Finanzamt Gießen", "DE95513000000027890123", "MARKDEF1513", "Überweisung", "Steuernummer 020/123/%1 ESt", -45000,
     -5000, false},
    {"Arbeitgeber Mustermann GmbH", "DE17500105170028901234", "INGDDEFFXXX", "Gutschrift", "Lohn/Gehalt %1 Abrechnung",
     245000, 385000, false},
    {"Familienkasse Hessen", "DE39760000000029012345", "MARKDEF1760", "Gutschrift", "Kindergeld KG-Nr. %1", 25000,
     50000, false},
    {"Max Mustermann", "DE61500105170030123456", "INGDDEFFXXX", "Gutschrift", "Rückzahlung Auslage \"Grillfest\" %1",
     1000, 12000, false},
    {"Volksbank Mittelhessen eG", "DE83513900000031234567", "VBMHDE5FXXX", "Abschluss", "Kontoführungsentgelt %1", -895,
     -395, false},
    {"Geldautomat Sparkasse", "DE05513500250032345678", "SKGIDE5FXXX", "Auszahlung", "GA %1 Bargeldauszahlung", -30000,
     -2000, false},
    {"IKEA Deutschland GmbH & Co. KG", "DE27700500000033456789", "BYLADEMMXXX", "Kartenzahlung", "IKEA Wallau %1 Möbel",
     -48900, -1599, false},
    {"OBI Baumarkt", "DE49600501010034567890", "SOLADEST600", "Kartenzahlung", "OBI Markt %1 Gartenbedarf", -15900,
     -899, false},
    {"Kino Cineplex", "DE71500502010035678901", "HELADEF1822", "Kartenzahlung", "Eintritt und Popcorn %1", -3800, -1100,
     false},
    {"Spotify AB", "DE93100100100036789012", "PBNKDEFFXXX", "Lastschrift", "Spotify Premium %1", -1099, -1099, true},
    {"Netflix International B.V.", "DE15370400440037890123", "COBADEFFXXX", "Lastschrift", "Netflix Abo %1", -1799,
     -1799, true},
    {"Tierarztpraxis Dr. Weiß", "DE37700905000038901234", "GENODEF1S04", "Überweisung",
     "Behandlung Katze \"Mimi\", Rechnung %1", -21000, -3500, false},
    {"Schornsteinfeger Meister Groß", "DE59513900000039012345", "VBMHDE5FXXX", "Überweisung",
     "Kehr- und Überprüfung %1", -9800, -4500, false},
    {"Unbekannter Empfänger", "", "", "Überweisung", "Zahlung ohne Angabe %1\nzweite Zeile", -5000, -100, false},
};
// Used as the bound of the random draw, so adding or removing a party changes the generated
// statement even when the seed stays the same.
constexpr int PARTY_COUNT = int(sizeof(PARTIES) / sizeof(PARTIES[0]));

// German amount with thousands points and decimal comma.
QString german_amount(qint64 cents) {
    // The sign is set aside before grouping. Left in the text, "-123" would have four characters
    // and receive a point after the minus, giving "-.123".
    const bool negative = cents < 0;
    const qint64 absolute = negative ? -cents : cents;
    QString euros = QString::number(absolute / 100);
    // Works from the right, so an insertion never shifts a position still to come. For 123456789
    // cents the euros are "1234567"; points go in at 4 and then at 1, giving "1.234.567". The test
    // i > 0 prevents a leading point for exactly three digits.
    for (qsizetype i = euros.size() - 3; i > 0; i -= 3) euros.insert(i, QLatin1Char('.'));
    return QStringLiteral("%1%2,%3")
        .arg(negative ? QStringLiteral("-") : QString(), euros)
        .arg(absolute % 100, 2, 10, QLatin1Char('0'));
}

// Quotes a field only when it holds a semicolon, a quote or a line feed, unless the caller
// insists.
QString csv_field(const QString& value, bool always_quote = false) {
    if (!always_quote && !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n'))) {
        return value;
    }
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added; the other way round the enclosing
    // quotes would be doubled too. A purpose with "Komfort" in it thus reaches the file as
    // ""Komfort"".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Builds the whole statement in memory as text, then encodes it and writes it in one go. The same
// rows, seed and encoding give the same bytes, so runs can be compared with each other.
int cmd_generate(const QStringList& args) {
    const QStringList files = bench::positional(args, {"--rows", "--seed", "--encoding"});
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: generate FILE [--rows N] [--seed S] [--encoding utf-8|utf-8-sig|cp1252]\n");
        return 2;
    }
    const int rows = bench::option(args, "--rows").value_or("100000").toInt();
    const quint32 seed = bench::option(args, "--seed").value_or("20260317").toUInt();
    const QString encoding = bench::option(args, "--encoding").value_or("utf-8");
    // Raw engine output only: the distributions of <random> differ between libraries.
    std::mt19937 engine(seed);
    // Returns 0 to bound - 1; a bound of 0 would divide by zero. Each call uses up one engine
    // value, so the order and number of calls in the loop are part of the result: one draw more or
    // less shifts everything generated after it.
    auto next = [&](quint32 bound) { return quint32(engine() % bound); };

    QString text;
    // An estimate of the characters per row that saves repeated regrowth; it is no limit. The cast
    // comes before the multiplication because ten million rows already need 3.3 billion, more than
    // an int holds.
    text.reserve(qsizetype(rows) * 330);
    text += QString::fromUtf8(HEADER) + QStringLiteral("\r\n");
    // Fixed starting values, since today's date would make the output change daily. The opening
    // balance of 2.500,00 is not written anywhere itself; the first row shows it with the first
    // booking already applied.
    QDate day(2022, 1, 3);
    qint64 balance = 250000;
    // The first four columns, the same in every row and with their closing semicolon. They bypass
    // csv_field, so none of them may contain a semicolon or a quote.
    const QString own =
        QStringLiteral("Girokonto Familie Müller;DE02513900000012345678;VBMHDE5FXXX;Volksbank Mittelhessen eG;");
    for (int i = 0; i < rows; ++i) {
        // The day moves on in about one row out of four and never back, so the rows are in date
        // order with several bookings on most dates. The default 100000 rows span roughly 25000
        // days.
        if (next(4) == 0) day = day.addDays(1);
        const Party& p = PARTIES[next(PARTY_COUNT)];
        const int span = p.max_cents - p.min_cents;
        // Both ends of the range can occur: for -9500 to -350 the span is 9150, and next(9151)
        // adds 0 to 9150. A fixed amount skips the draw and so uses up no engine value.
        const qint64 cents = p.min_cents + (span > 0 ? qint64(next(quint32(span) + 1)) : 0);
        // Added before the row is written, because the column holds the balance after the booking.
        // Each row's balance is therefore the previous one plus its own amount, which lets an
        // importer check the chain.
        balance += cents;
        const QDate value_day = day.addDays(next(3) == 0 ? 1 : 0);
        // Counts from 1 and is padded to seven digits, so the first row has 0000001. As it goes
        // into the purpose, two rows stay different even when day, party and amount agree.
        const QString reference = QStringLiteral("%1").arg(i + 1, 7, 10, QLatin1Char('0'));
        // QString::arg reads up to two digits after the percent sign, so a purpose in the table
        // must not have a digit directly behind %1.
        const QString purpose = QString::fromUtf8(p.purpose).arg(reference);
        text += own;
        text += day.toString("dd.MM.yyyy") + QLatin1Char(';') + value_day.toString("dd.MM.yyyy") + QLatin1Char(';');
        // Quoted only where needed: "Hausverwaltung Müller; Söhne KG" gets quotes, "REWE Markt
        // GmbH" does not. The file thus contains both forms in the same column.
        text += csv_field(QString::fromUtf8(p.name)) + QLatin1Char(';');
        text += QString::fromLatin1(p.iban) + QLatin1Char(';') + QString::fromLatin1(p.bic) + QLatin1Char(';');
        text += QString::fromUtf8(p.booking_text) + QLatin1Char(';');
        // Always quoted. One party's purpose contains a line break, which stays inside the quotes,
        // so the file can have more text lines than bookings plus header.
        text += csv_field(purpose, true) + QLatin1Char(';');
        // The four semicolons at the end close the balance and leave the next three columns empty,
        // which puts the text at the start of the creditor column.
        text += german_amount(cents) + QStringLiteral(";EUR;") + german_amount(balance) + QStringLiteral(";;;;");
        if (p.direct_debit) {
            // The draw gives 1000000 to 9999998, always seven digits, so the creditor id keeps a
            // constant length. The mandate repeats the row's running number.
            text += QStringLiteral("DE98ZZZ0%1;MREF-%2").arg(quint32(1000000 + next(8999999))).arg(reference);
        } else {
            // Separates two empty fields, so a row without a mandate still has all 19 columns.
            text += QLatin1Char(';');
        }
        text += QStringLiteral("\r\n");
    }
    QByteArray bytes;
    if (encoding == QLatin1String("cp1252")) {
        // Every generated character is in Windows-1252; "–" and "€" are the only ones beyond Latin-1.
        bytes.reserve(text.size());
        // Writes one byte per UTF-16 unit. Units below 256 keep their value, so "ü" (U+00FC)
        // becomes 0xFC. New party texts have to stay within the characters handled here, since
        // others end up as a question mark.
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u == 0x2013)
                bytes.append(char(0x96));
            else if (u == 0x20AC)
                bytes.append(char(0x80));
            else
                bytes.append(char(u < 256 ? u : '?'));
        }
    } else {
        // The byte order mark has to be in place before the text is appended. This branch also
        // takes any encoding name other than cp1252, and a name it does not know gives plain
        // UTF-8.
        if (encoding == QLatin1String("utf-8-sig")) bytes = "\xEF\xBB\xBF";
        bytes += text.toUtf8();
    }
    QFile out(files.first());
    // Opened without QIODevice::Text, because the rows already end in CR LF and Windows would
    // otherwise expand the line feed once more. A short write counts as a failure, just like a
    // file that cannot be opened.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "error: cannot write %s\n", qPrintable(files.first()));
        return 1;
    }
    bench::print_line(QStringLiteral("generated rows=%1 bytes=%2").arg(rows).arg(bytes.size()));
    return 0;
}

// 40 active rules in the spread a household uses: contains, starts_with,
// equals and two regular expressions.
int cmd_seed_rules(const QStringList& args) {
    Q_UNUSED(args);
    try {
        // Comes first because the category lookups below read a table that has to exist by then.
        database::init_db();
        auto category = [](const char* name) {
            const auto row = database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ?"),
                                                 {QString::fromUtf8(name)});
            // A category name that is not found yields id 1 instead of an error. The names in the
            // rule list must therefore match the stored ones exactly, or the rule is filed under
            // that id without notice.
            return row ? row->at(0).toLongLong() : 1;
        };
        // The last three members default to null, so a rule with a single condition lists just
        // four values.
        struct R {
            const char* field;
            const char* op;
            const char* pattern;
            const char* category;
            const char* field_2 = nullptr;  // a second condition, joined by "and"
            const char* op_2 = nullptr;
            const char* pattern_2 = nullptr;
        };
        // Most patterns are cut to the parties of the generator: the first regular expression fits
        // a purpose such as "PP.0000018.PP Einkauf". Others, like "edeka", have no counterpart
        // there and find nothing in a generated statement.
        const R rules[] = {
            {"party_name", "contains", "rewe", "Lebensmittel"},
            {"party_name", "contains", "aldi", "Lebensmittel"},
            {"party_name", "contains", "lidl", "Lebensmittel"},
            {"party_name", "contains", "netto; penny", "Lebensmittel"},
            {"party_name", "contains", "bäckerei, metzgerei", "Lebensmittel"},
            {"party_name", "contains", "edeka", "Lebensmittel"},
            {"party_name", "contains", "dm-drogerie, rossmann", "Drogerie"},
            {"party_name", "contains", "aral", "Tanken"},
            {"party_name", "contains", "shell; esso; jet", "Tanken"},
            {"party_name", "contains", "stadtwerke", "Energie"},
            {"party_name", "contains", "telekom", "Telefon/Internet"},
            {"party_name", "contains", "vodafone; o2", "Telefon/Internet"},
            {"party_name", "contains", "huk-coburg", "Versicherungen"},
            {"party_name", "contains", "allianz", "Versicherungen"},
            {"party_name", "contains", "hausverwaltung", "Miete/Wohnen"},
            {"party_name", "contains", "apotheke", "Gesundheit"},
            {"party_name", "contains", "dr. med.", "Gesundheit"},
            {"party_name", "contains", "amazon", "Online-Einkauf"},
            {"party_name", "contains", "paypal", "Online-Einkauf"},
            {"party_name", "contains", "zalando", "Online-Einkauf"},
            {"party_name", "contains", "deutsche bahn", "Reisen"},
            {"party_name", "contains", "lufthansa", "Reisen"},
            {"party_name", "contains", "restaurant, café", "Gastronomie"},
            {"party_name", "contains", "fitnessstudio", "Freizeit"},
            {"party_name", "contains", "sportverein", "Freizeit", "purpose", "contains", "beitrag"},
            {"purpose", "contains", "rundfunkbeitrag", "Gebühren"},
            {"purpose", "contains", "kontoführungsentgelt", "Gebühren"},
            {"purpose", "contains", "lohn/gehalt", "Einnahmen"},
            {"purpose", "contains", "kindergeld", "Einnahmen"},
            {"party_name", "contains", "ikea; obi", "Miete/Wohnen"},
            {"party_name", "starts_with", "kino", "Freizeit"},
            {"party_name", "starts_with", "spotify, netflix", "Freizeit"},
            {"party_name", "starts_with", "tierarzt", "Gesundheit"},
            {"party_name", "starts_with", "schornsteinfeger", "Miete/Wohnen"},
            {"booking_text", "equals", "Abschluss", "Gebühren"},
            {"booking_text", "equals", "Auszahlung", "Sonstiges"},
            {"party_name", "equals", "Finanzamt Gießen", "Gebühren"},
            {"party_name", "equals", "Max Mustermann", "Einnahmen"},
            {"purpose", "regex", "^PP\\.\\d+\\.PP", "Online-Einkauf"},
            {"purpose", "regex", "steuernummer\\s+\\d{3}/\\d{3}/\\d+", "Gebühren"},
        };
        std::vector<database::Params> params;
        // A null pointer becomes an invalid QVariant, not an empty string, which keeps a missing
        // second condition apart from one with empty text.
        auto optional_text = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        for (const R& r : rules) {
            // The order follows the column list of the INSERT below, and the values are bound by
            // position. The link "and" is stored for every rule, including those without a second
            // condition.
            params.push_back({QString::fromUtf8(r.field), QString::fromUtf8(r.op), QString::fromUtf8(r.pattern),
                              category(r.category), QStringLiteral("and"), optional_text(r.field_2),
                              optional_text(r.op_2), optional_text(r.pattern_2)});
        }
        database::execute_many(QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id, "
                                              "condition_link, field_name_2, operator_2, pattern_2) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                               params);
        bench::print_line(QStringLiteral("seeded rules=%1").arg(params.size()));
        return 0;
    } catch (const std::exception& e) {
        bench::print_line(QStringLiteral("error: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

// The exit code separates the outcomes: 2 for wrong usage, 1 for an unexpected error, and 0 for an
// import as well as for a refusal. A script tells the last two apart by the first word of the
// line.
int cmd_import(const QStringList& args) {
    // Each option that takes a value has to be listed, or its value would be taken for a file
    // name: in "import --encoding cp1252 a.csv" the first file would be cp1252. --replace and
    // --skip-bad-rows take none and are left out.
    const QStringList value_options = {"--separator", "--encoding",    "--decimal",
                                       "--thousands", "--date-format", "--account-id"};
    const QStringList files = bench::positional(args, value_options);
    if (files.isEmpty()) {
        std::fprintf(stderr,
                     "usage: import FILE [--separator X] [--encoding X] [--decimal X] [--thousands X] "
                     "[--date-format X] [--account-id N] [--replace] [--skip-bad-rows]\n");
        return 2;
    }
    try {
        database::init_db();
        // The loaded options are the starting point, and each option given on the command line
        // replaces just its own field. The word "tab" stands for the tab character, which is
        // awkward to type in a shell.
        import_service::ImportOptions options = import_service::load_import_options();
        if (auto v = bench::option(args, "--separator")) options.separator = *v == "tab" ? QStringLiteral("\t") : *v;
        if (auto v = bench::option(args, "--encoding")) options.encoding = *v;
        if (auto v = bench::option(args, "--decimal")) options.decimal_separator = *v;
        if (auto v = bench::option(args, "--thousands")) options.thousands_separator = *v;
        if (auto v = bench::option(args, "--date-format")) options.date_format = *v;
        std::optional<qint64> account;
        if (auto v = bench::option(args, "--account-id")) account = v->toLongLong();
        // Preparing the database and loading the options stay outside the measured time; looking
        // up the imports to be replaced is inside it.
        QElapsedTimer timer;
        timer.start();
        // A replace runs in the new import's own transaction, as in the window.
        const QList<qint64> replaced = bench::has_flag(args, "--replace")
                                           ? import_service::existing_import_ids_for_file(files.first())
                                           : QList<qint64>();
        const import_service::ImportResult result = import_service::import_csv(
            files.first(), options, account, replaced, {}, bench::has_flag(args, "--skip-bad-rows"));
        const qint64 elapsed = timer.elapsed();
        // Found again outside the timing (from the header when it is known).
        const QString layout = import_service::is_standard_statement_file(files.first())
                                   ? import_service::read_standard_statement(files.first()).format_name
                               : import_service::is_workbook_path(files.first())
                                   ? QString()
                                   : import_service::read_statement_head(files.first(), options).layout_name;
        const QString balance =
            result.balance_status == import_service::BalanceStatus::Consistent     ? QStringLiteral("stimmig")
            : result.balance_status == import_service::BalanceStatus::Inconsistent ? QStringLiteral("unstimmig")
                                                                                   : QStringLiteral("keine");
        // The three texts go in with a single arg call, which fills %5 to %7 in one pass. Chained
        // calls would treat a percent sign with a digit inside a layout name as another
        // placeholder.
        bench::print_line(
            QStringLiteral("imported rows=%1 imported=%2 duplicates=%3 pending=%4 %5 layout=\"%6\" balance=%7")
                .arg(result.row_count)
                .arg(result.imported_count)
                .arg(result.duplicate_count)
                .arg(result.pending_skipped)
                .arg(bench::ms_field(elapsed), layout.isEmpty() ? QStringLiteral("Excel") : layout, balance));
        // Follows the summary with one line for each row the import left out, so the first line
        // keeps its form whether or not there are any.
        for (const import_service::UnreadableRow& row : result.left_out_rows) {
            bench::print_line(QStringLiteral("left out: %1").arg(row.text()));
        }
        return 0;
    } catch (const import_service::ImportErrorFriendly& e) {
        // Handlers are tried in order, so this one has to stay ahead of the general one for a
        // refusal to be reported as such.
        bench::print_line(QStringLiteral("refused: %1").arg(e.message()));
        return 0;
    } catch (const std::exception& e) {
        bench::print_line(QStringLiteral("error: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

const bench::Registration generate_registration(
    QStringLiteral("generate"),
    QStringLiteral("generate FILE [--rows N] [--seed S] [--encoding utf-8|utf-8-sig|cp1252]"), cmd_generate);
const bench::Registration seed_rules_registration(QStringLiteral("seed-rules"), QStringLiteral("seed-rules"),
                                                  cmd_seed_rules);
// A new import option touches several places: this text, the usage message in cmd_import, the line
// that reads it and, if it takes a value, the value_options list.
const bench::Registration import_registration(
    QStringLiteral("import"),
    QStringLiteral("import FILE [--separator X|tab] [--encoding X] [--decimal X] [--thousands X] [--date-format X] "
                   "[--account-id N] [--replace] [--skip-bad-rows]"),
    cmd_import);

}  // namespace
