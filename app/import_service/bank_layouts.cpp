/*
 * Recognises which known export a header row belongs to and gives its columns a meaning. Header
 * texts are normalized first, and the tables below are written in that spelling, so plain
 * comparisons suffice. map_header picks the layout, maps the known names, drops a counterparty
 * IBAN column that proves to be the account's own, places the remaining columns by the words in
 * their headers, and finally adjusts lone debit, credit or text columns. The resulting
 * HeaderMapping tells whether date, amount and description were found, and missing_field_message
 * words the first gap for the user.
 */
#include "app/import_service/bank_layouts.h"

#include "app/import_service/column_contents.h"
#include "app/import_service/header_vocabulary.h"
#include "app/text.h"

#include <algorithm>

namespace import_service {

namespace {

QString s(const char16_t* text) { return QString::fromUtf16(text); }

}  // namespace

// Names must be spelled as normalize_header_text returns them: lower case, umlauts as two letters,
// no gender suffix, no currency unit. "Währung" is found as "waehrung"; an entry written with the
// umlaut would never match. If two headers carry names of the same field, the column further left
// usually gets it, whatever the order of names here.
const std::vector<FieldNames> HEADER_NAMES = {
    {s(u"booking_date"), {s(u"buchungstag"), s(u"buchungsdatum"), s(u"buchung"), s(u"datum"), s(u"booking date")}},
    {s(u"value_date"),
     {s(u"valutadatum"), s(u"valuta"), s(u"wertstellung"), s(u"wertstellungsdatum"), s(u"wert"), s(u"value date")}},
    {s(u"party_name"),
     {s(u"name zahlungsbeteiligter"), s(u"beguenstigter/zahlungspflichtiger"), s(u"auftraggeber/beguenstigter"),
      s(u"beguenstigter/auftraggeber"), s(u"auftraggeber/empfaenger"), s(u"empfaenger/auftraggeber"),
      s(u"zahlungspflichtige"), s(u"empfaenger"), s(u"partner name"), s(u"zahlungsbeteiligter")}},
    {s(u"party_iban"),
     {s(u"iban zahlungsbeteiligter"), s(u"kontonummer/iban"), s(u"iban/kontonummer"), s(u"iban"), s(u"kontonummer"),
      s(u"partner iban")}},
    {s(u"party_bic"), {s(u"bic (swift-code) zahlungsbeteiligter"), s(u"bic (swift-code)"), s(u"bic")}},
    {s(u"booking_text"), {s(u"buchungstext"), s(u"umsatzart"), s(u"umsatztyp"), s(u"transaktionstyp"), s(u"type")}},
    {s(u"purpose"), {s(u"verwendungszweck"), s(u"payment reference")}},
    {s(u"amount"), {s(u"betrag"), s(u"umsatz"), s(u"amount")}},
    {s(u"currency"), {s(u"waehrung"), s(u"currency")}},
    {s(u"balance_after"), {s(u"saldo nach buchung"), s(u"saldo")}},
    {s(u"category_name"), {s(u"kategorie")}},
    {s(u"account_name"), {s(u"konto")}},
    {s(u"note"), {s(u"notiz")}},
    {s(u"receipt_number"), {s(u"belegnummer")}},
};

// These are tested before the field names, so the first such column becomes the account's own and
// not the counterparty's.
const QStringList OWN_IBAN_COLUMNS = {s(u"iban auftragskonto"), s(u"auftragskonto"), s(u"iban kontoinhaber"),
                                      s(u"iban auftraggeberkonto")};
const QStringList DEBIT_COLUMNS = {s(u"soll"), s(u"debit")};
const QStringList CREDIT_COLUMNS = {s(u"haben"), s(u"credit")};
// Header names are compared whole, so "soll/haben" is a flag column and is not mistaken for the
// debit column "soll".
const QStringList DEBIT_CREDIT_FLAG_COLUMNS = {s(u"soll/haben"), s(u"s/h"), s(u"soll-haben-kennzeichen")};
const QStringList BALANCE_LINE_WORDS = {s(u"kontostand"), s(u"alter kontostand"), s(u"neuer kontostand"),
                                        s(u"endsaldo"),   s(u"anfangssaldo"),     s(u"schlusssaldo"),
                                        s(u"saldo")};

// Also in normalized spelling ("in pruefung"), so a status cell needs the same folding before it
// is compared.
const QStringList PENDING_STATUS_WORDS = {s(u"vorgemerkt"),  s(u"umsatz vorgemerkt"), s(u"ausstehend"),
                                          s(u"pending"),     s(u"in bearbeitung"),    s(u"nicht gebucht"),
                                          s(u"offen"),       s(u"reserviert"),        s(u"autorisiert"),
                                          s(u"authorized"),  s(u"authorised"),        s(u"vormerkung"),
                                          s(u"in pruefung"), s(u"processing"),        s(u"in progress")};
const QStringList CANCELLED_STATUS_WORDS = {
    s(u"storniert"),    s(u"abgelehnt"), s(u"cancelled"),      s(u"canceled"),       s(u"declined"), s(u"reverted"),
    s(u"rueckgaengig"), s(u"failed"),    s(u"fehlgeschlagen"), s(u"zurueckgebucht"), s(u"reversed")};

// The first layout whose signature is fully present wins, so one with a narrower signature must
// stand before one whose names it includes. The last entry has an empty signature, fits any header
// and has to stay last. Values are positional: the pairs in third place are the overrides,
// followed by the name of the pending column. Signatures are compared with normalized headers and
// need the same spelling.
const std::vector<BankLayout> BANK_LAYOUTS = {
    {s(u"Genossenschaftsbank"),
     {s(u"bezeichnung auftragskonto"), s(u"name zahlungsbeteiligter")},
     {},
     {},
     {},
     {},
     {},
     u',',
     true},
    {s(u"Sparkasse (CSV-CAMT)"),
     {s(u"auftragskonto"), s(u"beguenstigter/zahlungspflichtiger"), s(u"kontonummer/iban")},
     {},
     s(u"info"),
     {s(u"umsatz vorgemerkt")},
     {},
     {},
     u',',
     true},
    {s(u"Sparkasse (CSV-MT940)"),
     {s(u"auftragskonto"), s(u"beguenstigter/zahlungspflichtiger"), s(u"blz")},
     {},
     s(u"info"),
     {s(u"umsatz vorgemerkt")},
     {},
     s(u"SVWZ+"),
     u',',
     true},
    {s(u"DKB"),
     {s(u"zahlungspflichtige"), s(u"zahlungsempfaenger")},
     {},
     s(u"status"),
     {s(u"vorgemerkt")},
     s(u"zahlungsempfaenger"),
     {},
     u',',
     true},
    {s(u"DKB (bis 2022)"), {s(u"auftraggeber/beguenstigter"), s(u"betrag")}, {}, {}, {}, {}, {}, u',', true},
    {s(u"ING"), {s(u"auftraggeber/empfaenger")}, {}, {}, {}, {}, {}, u',', true},
    {s(u"Commerzbank"),
     {s(u"umsatzart"), s(u"iban kontoinhaber")},
     {{s(u"buchungstext"), s(u"purpose")}, {s(u"umsatzart"), s(u"booking_text")}},
     {},
     {},
     {},
     {},
     u',',
     true},
    {s(u"Commerzbank (2018)"),
     {s(u"umsatzart"), s(u"iban auftraggeberkonto")},
     {{s(u"buchungstext"), s(u"purpose")}, {s(u"umsatzart"), s(u"booking_text")}},
     {},
     {},
     {},
     {},
     u',',
     true},
    {s(u"Postbank"), {s(u"beguenstigter/auftraggeber"), s(u"iban/kontonummer")}, {}, {}, {}, {}, {}, u',', true},
    {s(u"Deutsche Bank"), {s(u"beguenstigter/auftraggeber"), s(u"soll"), s(u"haben")}, {}, {}, {}, {}, {}, u',', true},
    {s(u"N26"), {s(u"empfaenger"), s(u"transaktionstyp")}, {}, {}, {}, {}, {}, u'.', true},
    {s(u"N26 (englisch)"), {s(u"partner name"), s(u"payment reference")}, {}, {}, {}, {}, {}, u'.', true},
    // The manual bookings columns saved as text: the categories are the user's own.
    {s(u"Saldarium-Vorlage"), {s(u"konto"), s(u"kategorie")}, {}, {}, {}, {}, {}, u',', false},
    {s(u"Allgemein"), {}, {}, {}, {}, {}, {}, u',', false},
};

QString normalize_header_text(const QString& header) {
    QString t = text::lower(text::trim(header));
    // The order matters: "*innen" must go before "*in", which would otherwise leave "nen" behind.
    // "Empfänger*in" becomes "empfaenger".
    static const std::pair<const char16_t*, const char16_t*> replacements[] = {
        {u"ä", u"ae"},    {u"ö", u"oe"}, {u"ü", u"ue"}, {u"ß", u"ss"}, {u"*innen", u""},
        {u":innen", u""}, {u"*in", u""}, {u":in", u""}, {u"*r", u""},  {u"(in)", u""},
    };
    for (const auto& [from, to] : replacements) t.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    t = text::collapse_whitespace(text::trim(t));
    static const char16_t* const units[] = {u"(€)", u"(eur)", u"[eur]", u"in eur", u"in €", u"(euro)"};
    for (const char16_t* unit : units) {
        const QString u = QString::fromUtf16(unit);
        // The size test keeps a header that consists of the unit alone. Only one unit is removed:
        // "Betrag (EUR)" becomes "betrag" once the blank left over is trimmed.
        if (t.size() > u.size() && t.endsWith(u)) {
            t.chop(u.size());
            break;
        }
    }
    t = text::trim(t);
    while (t.endsWith(QLatin1Char(':'))) t.chop(1);
    // Whitespace is already collapsed, so one blank on either side is the most that can occur:
    // "soll / haben" becomes "soll/ haben" here and "soll/haben" in the next step.
    t.replace(QStringLiteral(" /"), QStringLiteral("/"));
    t.replace(QStringLiteral("/ "), QStringLiteral("/"));
    return text::trim(t);
}

// Expects normalized headers; additional columns do not matter. The reference points into
// BANK_LAYOUTS and stays valid as long as that table exists.
const BankLayout& identify_layout(const QStringList& normalized_headers) {
    for (const BankLayout& layout : BANK_LAYOUTS) {
        bool all = true;
        for (const QString& name : layout.signature) all = all && normalized_headers.contains(name);
        if (all) return layout;
    }
    return BANK_LAYOUTS.back();
}

bool HeaderMapping::has_date() const {
    return internal.contains(QStringLiteral("booking_date")) || internal.contains(QStringLiteral("value_date"));
}

bool HeaderMapping::has_amount() const {
    // Debit and credit count only as a pair, because map_header has already turned a lone one into
    // the amount.
    return internal.contains(QStringLiteral("amount")) || (debit >= 0 && credit >= 0);
}

bool HeaderMapping::has_description() const {
    return internal.contains(QStringLiteral("party_name")) || internal.contains(QStringLiteral("purpose")) ||
           internal.contains(QStringLiteral("booking_text"));
}

int HeaderMapping::mapped_count() const {
    int count = 0;
    for (const QString& field : internal) count += field.isEmpty() ? 0 : 1;
    // Columns with a special role have no entry in internal and are added here. The layout's
    // second party column, party_out, is not counted.
    for (int column : {debit, credit, flag, own_iban, status}) count += column >= 0 ? 1 : 0;
    return count;
}

namespace {

bool is_taken(const HeaderMapping& m, int c) {
    return !m.internal[c].isEmpty() || c == m.debit || c == m.credit || c == m.flag || c == m.own_iban ||
           c == m.status || c == m.party_out;
}

bool field_taken(const HeaderMapping& m, const QString& field) {
    if (field == FIELD_DEBIT) return m.debit >= 0;
    if (field == FIELD_CREDIT) return m.credit >= 0;
    if (field == FIELD_STATUS) return m.status >= 0;
    if (field == FIELD_FLAG) return m.flag >= 0;
    // These two never count as taken, so any number of columns can be settled as the own account
    // or as meaningless.
    if (field == FIELD_OWN_ACCOUNT || field == FIELD_NONE) return false;
    return m.internal.contains(field);
}

bool is_party_field(const QString& field) {
    return field == QLatin1String("party_iban") || field == QLatin1String("party_name");
}

// The columns no known name took, by the words of their headers: the
// strongest word of all goes first; a field goes to one column only.
void map_by_words(HeaderMapping& m, const QStringList& normalized, const std::vector<QStringList>& sample,
                  std::vector<bool>& decided) {
    struct Candidate {
        int column;
        WordMatch match;
    };
    std::vector<Candidate> candidates;
    for (int c = 0; c < normalized.size(); ++c) {
        // Columns that already have a role, or were ruled out by unmap_own_columns, take no part.
        if (decided[size_t(c)] || is_taken(m, c)) continue;
        const QStringList cells = column_cells(sample, c);
        const bool one_value = one_value_on_every_row(cells);
        const std::vector<WordMatch> matches = fields_by_words(normalized[c]);
        // What the header says most strongly must fit its cells; a weaker
        // word only stands in when another column took that field.
        bool strongest_fits = false;
        // The first match sets the measure, so fields_by_words has to list the strongest one
        // first. Without matches the loop does not run, front is not called, and the column is
        // skipped below.
        for (const WordMatch& match : matches) {
            if (match.strength == matches.front().strength)
                strongest_fits = strongest_fits || cells_fit_field(match.field, cells);
        }
        if (!strongest_fits) continue;
        for (const WordMatch& match : matches) {
            // A party column with a single repeated value might describe the account itself, so
            // words alone do not make it the counterparty.
            if (is_party_field(match.field) && one_value) continue;
            if (match.field == FIELD_OWN_ACCOUNT || match.field == FIELD_NONE || cells_fit_field(match.field, cells)) {
                candidates.push_back(Candidate{c, match});
            }
        }
    }
    // The stable sort keeps equally strong candidates in the order they were collected, so the
    // column further left wins a tie.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.match.strength > b.match.strength; });
    for (const Candidate& candidate : candidates) {
        const int c = candidate.column;
        const QString& field = candidate.match.field;
        // Suppose column 2 offers the amount with strength 5, and column 4 the amount with 4 and
        // the balance with 2. Column 2 gets the amount, column 4 fails on it and then takes the
        // balance.
        if (decided[size_t(c)] || field_taken(m, field)) continue;
        // Set before the field is looked at, so a column found meaningless is closed as well and
        // no weaker word can map it later.
        decided[size_t(c)] = true;
        if (field == FIELD_NONE) continue;
        if (field == FIELD_OWN_ACCOUNT) {
            // Only the first sample row is searched. Without an IBAN there, or without a sample,
            // the column stays decided but gets no role.
            if (m.own_iban < 0 && !find_iban(sample.empty() ? QString() : sample.front().value(c)).isEmpty()) {
                m.own_iban = c;
            }
        } else if (field == FIELD_DEBIT) {
            m.debit = c;
        } else if (field == FIELD_CREDIT) {
            m.credit = c;
        } else if (field == FIELD_FLAG) {
            m.flag = c;
        } else if (field == FIELD_STATUS) {
            m.status = c;
            m.status_by_words = true;
        } else {
            m.internal[c] = field;
        }
    }
}

// A counterparty IBAN column that holds one value on every row holds the
// account's own number; it is decided and never mapped again. A name column
// stays: a file of one counterparty (a savings account fed from one giro
// account, a series of one contract) keeps its party.
std::vector<bool> unmap_own_columns(HeaderMapping& m, const std::vector<QStringList>& sample) {
    // The returned flags become the starting state of map_by_words, which keeps a dropped column
    // from being mapped again.
    std::vector<bool> own(size_t(m.internal.size()), false);
    if (m.party_out >= 0) return own;  // the layout splits the party by direction
    for (int c = 0; c < m.internal.size(); ++c) {
        if (m.internal[c] != QLatin1String("party_iban")) continue;
        const QStringList cells = column_cells(sample, c);
        if (!one_value_on_every_row(cells)) continue;
        // Only a value containing an IBAN makes this the own-account column, and an earlier one is
        // kept; the party field is cleared either way. Reading the front cell relies on
        // one_value_on_every_row being false for an empty list.
        if (m.own_iban < 0 && !find_iban(cells.front()).isEmpty()) m.own_iban = c;
        m.internal[c].clear();
        own[size_t(c)] = true;
    }
    return own;
}

}  // namespace

// The result has one entry in internal per header column, empty where nothing was mapped, and its
// layout pointer refers into BANK_LAYOUTS. The sample rows are needed for the checks by cell
// content.
HeaderMapping map_header(const QStringList& header, const std::vector<QStringList>& sample) {
    HeaderMapping m;
    QStringList normalized;
    normalized.reserve(header.size());
    for (const QString& h : header) normalized.append(normalize_header_text(h));
    m.layout = &identify_layout(normalized);
    m.internal = QStringList(QList<QString>(header.size()));

    // The layout's overrides come before the general names: "buchungstext" is normally the booking
    // text, but the purpose in layouts that say so.
    auto field_of = [&](const QString& name) -> QString {
        for (const auto& [key, field] : m.layout->overrides) {
            if (key == name) return field;
        }
        for (const FieldNames& f : HEADER_NAMES) {
            if (f.names.contains(name)) return f.field;
        }
        return QString();
    };
    int amount_col = -1;
    for (int c = 0; c < normalized.size(); ++c) {
        if (field_of(normalized[c]) == QLatin1String("amount")) {
            amount_col = c;
            break;
        }
    }
    for (int c = 0; c < normalized.size(); ++c) {
        const QString& n = normalized[c];
        if (n.isEmpty()) continue;
        // The continue keeps this column from also receiving a field below. A second column of
        // this kind is not held back here and goes on through the tests.
        if (m.own_iban < 0 && OWN_IBAN_COLUMNS.contains(n)) {
            m.own_iban = c;
            continue;
        }
        if (m.debit < 0 && DEBIT_COLUMNS.contains(n))
            m.debit = c;
        else if (m.credit < 0 && CREDIT_COLUMNS.contains(n))
            m.credit = c;
        else if (m.flag < 0 && DEBIT_CREDIT_FLAG_COLUMNS.contains(n))
            m.flag = c;
        else if (m.status < 0 && !m.layout->pending_column.isEmpty() && n == m.layout->pending_column)
            m.status = c;
        else if (m.party_out < 0 && !m.layout->party_out_column.isEmpty() && n == m.layout->party_out_column) {
            m.party_out = c;
        }
        const QString field = field_of(n);
        if (field.isEmpty()) continue;
        // The first column with a field keeps it; a later one stays empty and may still be placed
        // by its words. Currency is the exception: with "Währung", "Betrag", "Währung" in columns
        // 0 to 2 the amount is column 1, so the currency moves from 0 to 2.
        const int taken = int(m.internal.indexOf(field));
        if (taken < 0) {
            m.internal[c] = field;
        } else if (field == QLatin1String("currency") && amount_col >= 0 && c == amount_col + 1) {
            // A second currency column: the one beside the amount is the amount's.
            m.internal[taken].clear();
            m.internal[c] = field;
        }
    }
    // Must run before map_by_words: it frees the counterparty IBAN field, which another column can
    // then take.
    std::vector<bool> decided = unmap_own_columns(m, sample);
    map_by_words(m, normalized, sample, decided);
    // A lone debit column ("Belastung") holds money out as positive numbers:
    // it is the amount, with the sign turned. A lone credit column is the amount as it stands.
    if (!m.internal.contains(QStringLiteral("amount")) && (m.debit >= 0) != (m.credit >= 0)) {
        const int c = m.debit >= 0 ? m.debit : m.credit;
        // Read before debit is reset below. With only a debit column at 3, column 3 becomes the
        // amount and its sign is to be turned; with only a credit column, nothing is turned.
        m.negate_amount = m.debit >= 0;
        m.internal[c] = QStringLiteral("amount");
        // Clearing both leaves the column with one role, so it is not treated as debit or credit a
        // second time.
        m.debit = m.credit = -1;
    }
    // A single description column is the purpose: the duplicate hash includes the purpose.
    const int text_col = int(m.internal.indexOf(QStringLiteral("booking_text")));
    // Applies only if neither purpose nor party name was found; otherwise the booking text keeps
    // its own field.
    if (text_col >= 0 && !m.internal.contains(QStringLiteral("purpose")) &&
        !m.internal.contains(QStringLiteral("party_name"))) {
        m.internal[text_col] = QStringLiteral("purpose");
    }
    return m;
}

// Returns the first IBAN-shaped run without its blanks, or an empty string. The shape is two
// capitals, two digits and then capitals or digits, 15 to 34 characters in total; lower case is
// not recognised and check digits are not verified.
QString find_iban(const QString& text) {
    const QString compact = QString(text).remove(QLatin1Char(' '));
    // At least 15 characters must remain from i on, which also keeps the accesses up to i + 3 in
    // range.
    for (qsizetype i = 0; i + 15 <= compact.size(); ++i) {
        auto upper = [&](qsizetype k) { return compact[k] >= QLatin1Char('A') && compact[k] <= QLatin1Char('Z'); };
        auto digit = [&](qsizetype k) { return compact[k] >= QLatin1Char('0') && compact[k] <= QLatin1Char('9'); };
        // A run may not start in the middle of a longer one, so a tail of some other reference
        // number is not taken for an IBAN.
        if (i > 0 && (upper(i - 1) || digit(i - 1))) continue;
        if (!(upper(i) && upper(i + 1) && digit(i + 2) && digit(i + 3))) continue;
        qsizetype end = i + 4;
        while (end < compact.size() && (upper(end) || digit(end)) && end - i < 34) ++end;
        if (end - i >= 15) return compact.mid(i, end - i);
    }
    return QString();
}

bool is_balance_line_word(const QString& text) {
    const QString n = normalize_header_text(text);
    for (const QString& word : BALANCE_LINE_WORDS) {
        // The blank after the word keeps longer words out: "Kontostand am Monatsende" matches,
        // "Saldovortrag" does not. Normalizing also removes a trailing colon, so "Neuer
        // Kontostand:" matches.
        if (n == word || n.startsWith(word + QLatin1Char(' '))) return true;
    }
    return false;
}

// Maps the header without sample rows and names only the first gap, in the order date, amount,
// description. An empty result means that none of the three is missing.
QString missing_field_message(const QStringList& header) {
    const HeaderMapping m = map_header(header);
    QString missing;
    if (!m.has_date())
        missing = QStringLiteral("das Buchungsdatum");
    else if (!m.has_amount())
        missing = QStringLiteral("den Betrag");
    else if (!m.has_description())
        missing = QStringLiteral("eine Beschreibung (Empfänger, Buchungstext oder Verwendungszweck)");
    else
        return QString();
    QStringList found;
    for (const QString& h : header) {
        const QString t = text::trim(h);
        if (!t.isEmpty()) found.append(t);
    }
    // Keeps the message short: of 15 named columns it lists the first 12 and an ellipsis.
    if (found.size() > 12) {
        found = found.mid(0, 12);
        found.append(QStringLiteral("…"));
    }
    return QStringLiteral("Keine Spalte für %1 gefunden. Gefundene Spalten: %2")
        .arg(missing, found.isEmpty() ? QStringLiteral("keine") : found.join(QStringLiteral(", ")));
}

}  // namespace import_service
