/*
 * Ranks the import fields a column header may stand for by the known words found in it. A table of
 * German and English terms per field is turned once into texts with their final strengths; each
 * header is then split into words and held against all of them, and a field counts with its
 * strongest term. Matching is by exact characters, so the header has to arrive in the spelling of
 * the table: lower case, with umlauts written out as in "empfaenger".
 */
#include "app/import_service/header_vocabulary.h"

#include <QStringList>

#include <algorithm>

namespace import_service {

namespace {

struct Term {
    const char16_t* text;
    int strength = 0;    // 0: the term's length
    bool whole = false;  // only as a word of its own, never inside a compound
};

// A field may appear with several terms that fit the same header; only the strongest counts, so
// adding a synonym never adds up with the others.
struct FieldTerms {
    QString field;
    std::vector<Term> terms;
};

// Identifiers beat the person they belong to ("IBAN Empfänger"); the
// account's own columns beat both ("IBAN Kontoinhaber"); ruled-out words beat all.
constexpr int IDENTIFIER = 20;
constexpr int OWN = 30;
constexpr int RULED_OUT = 40;

// The order of the fields matters, as it decides between equal strengths. The longest terms
// without a strength of their own have 19 characters, just below IDENTIFIER; one of 20 or more
// would draw level with "iban" or beat it.
const std::vector<FieldTerms>& vocabulary() {
    static const std::vector<FieldTerms> terms = {
        {FIELD_NONE, {{u"fremdwaehrung", RULED_OUT}, {u"original", RULED_OUT},     {u"wechselkurs", RULED_OUT},
                      {u"exchange", RULED_OUT},      {u"foreign", RULED_OUT},      {u"gebuehr", RULED_OUT},
                      {u"fee", RULED_OUT},           {u"fees", RULED_OUT},         {u"glaeubiger", RULED_OUT},
                      {u"creditor", RULED_OUT},      {u"mandat", RULED_OUT},       {u"referenz", RULED_OUT},
                      {u"blz", RULED_OUT},           {u"bankleitzahl", RULED_OUT}, {u"kurs", RULED_OUT},
                      {u"steuer", RULED_OUT},        {u"tax", RULED_OUT},          {u"kategorie", RULED_OUT},
                      {u"category", RULED_OUT},      {u"uhrzeit", RULED_OUT},      {u"time", RULED_OUT},
                      {u"mail", RULED_OUT},          {u"email", RULED_OUT},        {u"zeitzone", RULED_OUT}}},
        {QStringLiteral("booking_date"),
         {{u"buchungstag"},
          {u"buchungsdatum"},
          {u"buchung"},
          {u"datum"},
          {u"date"},
          {u"tag der transaktion"},
          {u"transaktionsdatum"},
          {u"belegdatum"},
          {u"kaufdatum"},
          {u"umsatztag"},
          {u"umsatzdatum"},
          {u"booking date"},
          {u"transaction date"},
          {u"completed date"}}},
        {QStringLiteral("value_date"),
         {{u"valutadatum"},
          {u"valuta"},
          {u"wertstellung"},
          {u"wertstellungsdatum"},
          {u"wert"},
          {u"value date"},
          {u"valuedate"}}},
        {QStringLiteral("party_name"),
         {{u"empfaenger"},
          {u"auftraggeber"},
          {u"zahlungspartner"},
          {u"zahlungsempfaenger"},
          {u"zahlungspflichtige"},
          {u"beguenstigter"},
          {u"zahlungsbeteiligter"},
          {u"beteiligter"},
          {u"haendler"},
          {u"haendlername"},
          {u"merchant"},
          {u"partner"},
          {u"payee"},
          {u"payer"},
          {u"counterparty"},
          {u"gegenpartei"},
          {u"name"},
          {u"sender"},
          {u"absender"},
          {u"akzeptanzstelle"},
          {u"geschaeft"}}},
        {QStringLiteral("party_iban"), {{u"iban", IDENTIFIER}, {u"kontonummer"}, {u"gegenkonto"}, {u"account number"}}},
        {QStringLiteral("party_bic"), {{u"bic", IDENTIFIER}, {u"swift", IDENTIFIER}}},
        {QStringLiteral("booking_text"),
         {{u"buchungstext"},
          {u"umsatzart"},
          {u"umsatztyp"},
          {u"transaktionstyp"},
          {u"transaktionsart"},
          {u"buchungsart"},
          {u"zahlungsart"},
          {u"vorgang"},
          {u"art"},
          {u"typ"},
          {u"type"},
          {u"transaction type"}}},
        {QStringLiteral("purpose"),
         {{u"verwendungszweck"},
          {u"zweck"},
          {u"beschreibung"},
          {u"umsatzbeschreibung"},
          {u"description"},
          {u"payment reference"},
          {u"details"},
          {u"betreff"},
          {u"text"},
          {u"mitteilung"},
          {u"memo"}}},
        {QStringLiteral("amount"),
         {{u"betrag"}, {u"umsatz", 0, true}, {u"amount"}, {u"transaktionsbetrag"}, {u"buchungsbetrag"}, {u"brutto"}}},
        {QStringLiteral("currency"), {{u"waehrung"}, {u"currency"}}},
        {QStringLiteral("balance_after"), {{u"saldo"}, {u"kontostand"}, {u"balance"}}},
        {FIELD_DEBIT, {{u"soll"}, {u"debit"}, {u"ausgang"}, {u"belastung"}}},
        {FIELD_CREDIT, {{u"haben"}, {u"credit"}, {u"eingang"}, {u"gutschrift"}}},
        {FIELD_FLAG,
         {{u"soll/haben", OWN},
          {u"debit/credit", OWN},
          {u"s/h", OWN},
          {u"d/c", OWN},
          {u"kennzeichen", OWN},
          {u"credit/debit", OWN},
          {u"haben/soll", OWN}}},
        {FIELD_STATUS, {{u"status"}, {u"state"}, {u"zustand"}, {u"buchungsstatus"}}},
        {FIELD_OWN_ACCOUNT,
         {{u"auftragskonto", OWN},
          {u"kontoinhaber", OWN},
          {u"eigenes konto", OWN},
          {u"eigene iban", OWN},
          {u"kartennummer", OWN},
          {u"karte", OWN},
          {u"card number", OWN},
          {u"card", OWN},
          {u"account name", OWN},
          {u"account iban", OWN},
          {u"kontoname", OWN},
          {u"karteninhaber", OWN},
          {u"inhaber", OWN},
          {u"account", OWN}}},
    };
    return terms;
}

struct PreparedTerm {
    QString text;
    int strength = 0;
    bool whole = false;
};

struct PreparedField {
    QString field;
    std::vector<PreparedTerm> terms;
};

// The vocabulary as texts, made once.
const std::vector<PreparedField>& prepared_vocabulary() {
    // Built on the first call and kept for the life of the program, so the references handed out
    // stay valid and no header pays for the conversion again.
    static const std::vector<PreparedField> prepared = [] {
        std::vector<PreparedField> fields;
        for (const FieldTerms& field : vocabulary()) {
            PreparedField p{field.field, {}};
            for (const Term& term : field.terms) {
                const QString text = QString::fromUtf16(term.text);
                // After this step every strength is above 0, which lets fields_by_words use 0 for
                // "no term found".
                p.terms.push_back(PreparedTerm{text, term.strength > 0 ? term.strength : int(text.size()), term.whole});
            }
            fields.push_back(std::move(p));
        }
        return fields;
    }();
    return prepared;
}

// Short words only count as whole words ("art" is not in "Kartennummer");
// longer ones also inside a compound ("Transaktionsbetrag").
constexpr qsizetype WHOLE_WORD_BELOW = 5;

// A term with a blank, such as "booking date", can only be found by the search in the whole
// header, since the words hold letters alone. `whole` is for a longer term that would mislead
// inside a compound: "umsatz" has six letters and would otherwise make "umsatzart" an amount as
// well.
bool contains_term(const QString& header, const QStringList& words, const QString& term, bool whole) {
    if (whole || term.size() < WHOLE_WORD_BELOW) return words.contains(term);
    return header.contains(term);
}

// Splits at everything that is not a letter, so "soll/haben" gives "soll" and "haben".
QStringList words_of(const QString& header) {
    QStringList words;
    QString word;
    for (QChar c : header) {
        if (c.isLetter()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // The last word has no separator behind it to close it.
    if (!word.isEmpty()) words.append(word);
    return words;
}

}  // namespace

// Returns every field with a hit, strongest first, or an empty list. "buchungstext" gives
// booking_text 12 and, through "buchung" inside it, booking_date 7. A ruled-out word does not
// remove the other matches but goes ahead of them: "betrag in fremdwaehrung" gives FIELD_NONE 40,
// currency 8 and amount 6, so the first entry has to be looked at before the rest.
std::vector<WordMatch> fields_by_words(const QString& normalized_header) {
    std::vector<WordMatch> matches;
    for (QChar c : normalized_header) {
        // A single digit anywhere leaves the header without a match, whatever words it holds.
        if (c.isDigit()) return matches;
    }
    const QStringList words = words_of(normalized_header);
    if (words.isEmpty()) return matches;
    for (const PreparedField& field : prepared_vocabulary()) {
        int best = 0;
        for (const PreparedTerm& term : field.terms) {
            if (!contains_term(normalized_header, words, term.text, term.whole)) continue;
            // The maximum, not a sum: "transaktionsbetrag" contains "betrag" (6) and is itself a
            // term (18), so amount gets 18.
            best = std::max(best, term.strength);
        }
        if (best > 0) matches.push_back(WordMatch{field.field, best});
    }
    // Stable, so that fields of equal strength keep the order of the vocabulary: "datum saldo"
    // scores 5 for both booking_date and balance_after, and booking_date stays first.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const WordMatch& a, const WordMatch& b) { return a.strength > b.strength; });
    return matches;
}

}  // namespace import_service
