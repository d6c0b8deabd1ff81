#pragma once
// The words banks, card issuers and payment services put into their column
// headers, per target field: a header nobody described is still recognised
// when one of its words names the field ("Sender / Empfänger", "Händlername",
// "Transaktionsbetrag").
#include <QString>

#include <vector>

namespace import_service {

// Target fields beside the internal column names: the pairs and markers a
// header can also name.
inline const QString FIELD_DEBIT = QStringLiteral("debit");
inline const QString FIELD_CREDIT = QStringLiteral("credit");
inline const QString FIELD_STATUS = QStringLiteral("status");
inline const QString FIELD_OWN_ACCOUNT = QStringLiteral("own_account");
inline const QString FIELD_FLAG = QStringLiteral("flag");  // a debit/credit mark per row
// Words that rule a header out ("Betrag (Fremdwährung)", "Gläubiger-ID"): such a column is no field.
inline const QString FIELD_NONE = QStringLiteral("none");

struct WordMatch {
    QString field;
    int strength = 0;  // the longer or more telling the word, the stronger
};

// Every field a header text (as normalize_header_text gives it) names, the
// strongest first; one entry per field. Equal strengths keep the order of the
// vocabulary (dates, party, identifiers, texts, money, markers). A header with
// digits is a preamble cell, not a header, and names nothing.
std::vector<WordMatch> fields_by_words(const QString& normalized_header);

}  // namespace import_service
