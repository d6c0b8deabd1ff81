#pragma once
// Text rules used everywhere: white space as Python's str.isspace() knows it,
// trimming, blank runs, lower-casing and full Unicode case folding (ICU).
#include <QString>
#include <QStringView>

#include <vector>

namespace text {

bool is_space(char32_t c);
QString trim(const QString& s);  // white space removed at both ends
QString trim_left(const QString& s);
QString trim_right(const QString& s);
QString collapse_whitespace(const QString& s);  // runs of white space -> one blank, trimmed
bool is_blank(const QString& s);                // empty or only white space
QString lower(const QString& s);                // full lower-case mapping
QString case_fold(const QString& s);            // full case folding: "ß" -> "ss"
// Appends case_fold(s) to `out`; Latin-1 text without a text of its own (for
// folding many texts into one buffer).
void append_case_fold(QStringView s, std::vector<char16_t>& out);
// Compares by Unicode code points (not UTF-16 units, not locale): <0, 0, >0.
int compare_code_points(QStringView a, QStringView b);
// case_fold both, then compare_code_points.
int casefold_compare(const QString& a, const QString& b);
// Length in code points.
qsizetype code_point_length(const QString& s);
// First n code points.
QString left_code_points(const QString& s, qsizetype n);

}  // namespace text
