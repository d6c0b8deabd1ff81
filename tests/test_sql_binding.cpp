// A source check: SQL text is built from fixed pieces only (values are bound
// with ?), and nothing starts a shell. Every expression spliced into SQL text
// (by .arg, + or +=) must be a literal, a number or an UPPER_CASE constant;
// the few others have been read and are listed below with the reason they are
// safe, by expression, so reformatting the code changes nothing here.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <set>

namespace {

// The path starts from the fixtures folder that the build passes in as a macro. cleanPath resolves
// the ".." parts, so that the paths derived from it are plain.
QString app_root() { return QDir::cleanPath(QStringLiteral(SALDARIUM_FIXTURES_DIR) + QStringLiteral("/../../app")); }

struct Source {
    QString name;  // relative to the repository root
    // Index 0 is the first line of the file, so the reports below add 1.
    QStringList lines;
};

std::vector<Source> sources() {
    // Names are made relative to the folder above app, which gives forms like "app/database.h".
    // The entries in REVIEWED are matched against exactly this form.
    const QDir repo(QDir::cleanPath(app_root() + QStringLiteral("/..")));
    QStringList paths;
    QDirIterator it(app_root(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    paths << repo.filePath(QStringLiteral("main.cpp"));
    // The directory iterator promises no order. Sorting keeps the failure reports the same from
    // run to run.
    paths.sort();
    std::vector<Source> out;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        out.push_back({repo.relativeFilePath(path), QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))});
    }
    return out;
}

QString without_comment(const QString& line) {
    const qsizetype at = line.indexOf(QStringLiteral("//"));
    // "//" inside a string (URLs) is rare in SQL files; keep such lines whole.
    if (at < 0 || line.left(at).count(QLatin1Char('"')) % 2 == 1) return line;
    return line.left(at);
}

// ---- a small C++ tokenizer: enough to follow how SQL text is put together ----

enum class Kind { Word, Number, String, Punct };

// A character literal such as 'x' is stored as a Number, since for these checks it is just another
// fixed value.
struct Token {
    Kind kind;
    QString text;  // a string's text is its content, without prefix and quotes
};

// Goes through the text once, and each branch consumes one item and moves on. Spaces, comments and
// preprocessor lines leave no token, and string literals that follow each other become a single
// one, so SQL spread over several lines is seen as one piece.
std::vector<Token> tokenize(const QString& source) {
    std::vector<Token> out;
    const qsizetype n = source.size();
    qsizetype i = 0;
    // Past the end this gives a null character, so looking ahead needs no bounds check of its own.
    auto at = [&](qsizetype k) { return k < n ? source[k] : QChar(); };
    while (i < n) {
        const QChar c = source[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && source[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'*') {
            const qsizetype close = source.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        // A "#" starts a directive only if nothing but spaces stands before it on its line. The
        // section call fetches the part after the last line break for that.
        if (c == u'#' && source.left(i).section(u'\n', -1).trimmed().isEmpty()) {
            // A preprocessor line: includes and guards, no SQL.
            while (i < n && source[i] != u'\n') ++i;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (source[j].isLetterOrNumber() || source[j] == u'_')) ++j;
            const QString word = source.mid(i, j - i);
            // String prefixes: u8"", u"", L"", R"(...)".
            if (at(j) == u'"' && (word == u"u8" || word == u"u" || word == u"U" || word == u"L" || word == u"R" ||
                                  word == u"u8R" || word == u"uR" || word == u"LR")) {
                // A raw string ends only at its own delimiter. For R"x(a"b)x" the delimiter is x
                // and the terminator )x", so the quote inside belongs to the content a"b.
                if (word.endsWith(u'R')) {
                    const qsizetype open = source.indexOf(u'(', j);
                    const QString delimiter = source.mid(j + 1, open - j - 1);
                    const QString terminator = QStringLiteral(")") + delimiter + QStringLiteral("\"");
                    const qsizetype close = source.indexOf(terminator, open);
                    const QString raw = source.mid(open + 1, close - open - 1);
                    // As with ordinary literals, text directly after another string is added to
                    // that token.
                    if (!out.empty() && out.back().kind == Kind::String)
                        out.back().text += raw;
                    else
                        out.push_back({Kind::String, raw});
                    i = close + terminator.size();
                    continue;
                }
                // Drops the prefix and stops at the quote, which the branch for quoted text reads
                // on the next turn.
                i = j;
                continue;  // the quote follows
            }
            out.push_back({Kind::Word, word});
            i = j;
            continue;
        }
        if (c.isDigit()) {
            // Letters, dots and digit separators belong to the number, so 0x1F, 1.5f and 1'000 are
            // one token each.
            qsizetype j = i;
            while (j < n && (source[j].isLetterOrNumber() || source[j] == u'.' || source[j] == u'\'')) ++j;
            out.push_back({Kind::Number, source.mid(i, j - i)});
            i = j;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            QString text;
            while (j < n && source[j] != c) {
                // A backslash is copied together with the character after it, so an escaped quote
                // does not end the literal. The content keeps the escape as it is written in the
                // source.
                if (source[j] == u'\\' && j + 1 < n) text += source[j++];
                text += source[j++];
            }
            if (c == u'"' && !out.empty() && out.back().kind == Kind::String) {
                out.back().text += text;  // "a" "b" is one literal
            } else {
                out.push_back({c == u'"' ? Kind::String : Kind::Number, text});
            }
            i = j + 1;
            continue;
        }
        // These pairs must be recognised before single characters. Otherwise "::" would look like
        // the colon of a condition, "+=" like a plain "+", and "==" like an assignment, all of
        // which the code below gives a meaning to.
        static const QStringList two = {QStringLiteral("::"), QStringLiteral("->"), QStringLiteral("+="),
                                        QStringLiteral("<<"), QStringLiteral("=="), QStringLiteral("!="),
                                        QStringLiteral("&&"), QStringLiteral("||")};
        const QString pair = source.mid(i, 2);
        if (two.contains(pair)) {
            out.push_back({Kind::Punct, pair});
            i += 2;
            continue;
        }
        out.push_back({Kind::Punct, QString(c)});
        ++i;
    }
    return out;
}

// Matches whole words in upper case only. "OFFSET" does not count as SET, and ordinary texts with
// "from" or "where" are not taken for SQL.
const QRegularExpression SQL_WORD(QStringLiteral(
    "\\b(SELECT|INSERT|UPDATE|DELETE|WHERE|FROM|VALUES|PRAGMA|LIKE|JOIN|ORDER BY|GROUP BY|CREATE|DROP|ALTER|SET)\\b"));

bool is_sql(const Token& t) { return t.kind == Kind::String && SQL_WORD.match(t.text).hasMatch(); }
// Includes the bounds check, so callers can ask for i - 1 or i + 1 at either end of the list.
// Comparing the kind as well keeps a string "+" from passing for the operator.
bool is_punct(const std::vector<Token>& t, qsizetype i, const char* p) {
    return i >= 0 && i < qsizetype(t.size()) && t[size_t(i)].kind == Kind::Punct &&
           t[size_t(i)].text == QLatin1String(p);
}

using Range = std::pair<qsizetype, qsizetype>;  // [first, last]

// The index of the bracket matching the one at `i`, searching in `step` direction.
qsizetype matching(const std::vector<Token>& t, qsizetype i, int step) {
    // The bracket at the start decides which partner is looked for, so `step` must be 1 from an
    // opening bracket and -1 from a closing one. Only round and square brackets are handled, and
    // each kind counts only itself.
    const QString open = t[size_t(i)].text;
    const QString close = open == u"("   ? QStringLiteral(")")
                          : open == u")" ? QStringLiteral("(")
                          : open == u"[" ? QStringLiteral("]")
                                         : QStringLiteral("[");
    int depth = 0;
    // The count begins with the bracket itself. In a ( b ( c ) ) the search from token 1 goes to
    // depth 2 at token 3, back to 1 at token 5, and ends at token 6.
    for (qsizetype k = i; k >= 0 && k < qsizetype(t.size()); k += step) {
        if (t[size_t(k)].kind != Kind::Punct) continue;
        if (t[size_t(k)].text == open)
            ++depth;
        else if (t[size_t(k)].text == close && --depth == 0)
            return k;
    }
    // Without a partner the result is the last or first token in the search direction, so it stays
    // usable as an index.
    return step > 0 ? qsizetype(t.size()) - 1 : 0;
}

bool is_link(const std::vector<Token>& t, qsizetype i) {
    return is_punct(t, i, "::") || is_punct(t, i, ".") || is_punct(t, i, "->");
}

// A primary expression starting at `i` (names joined by ::, . and ->, calls, subscripts).
qsizetype primary_end(const std::vector<Token>& t, qsizetype i) {
    // Moves along as long as a call, a subscript or a link follows. For name.trimmed() it steps
    // over the dot to "trimmed" and then to the closing bracket.
    qsizetype k = i;
    if (is_punct(t, k, "(")) k = matching(t, k, 1);
    for (;;) {
        if (is_punct(t, k + 1, "(") || is_punct(t, k + 1, "[")) {
            k = matching(t, k + 1, 1);
            continue;
        }
        // Jumps over the link and the name behind it in one step.
        if (is_link(t, k + 1) && k + 2 < qsizetype(t.size())) {
            k += 2;
            continue;
        }
        return k;
    }
}

// A primary expression ending at `i`.
qsizetype primary_start(const std::vector<Token>& t, qsizetype i) {
    // The mirror image of primary_end. For QString::fromUtf8(x) it goes from the closing bracket
    // to the opening one, then to fromUtf8, and over "::" to QString.
    qsizetype k = i;
    for (;;) {
        if (is_punct(t, k, ")") || is_punct(t, k, "]")) {
            k = matching(t, k, -1);
            // A word directly before the bracket is the name of the function or array, so it
            // belongs to the expression.
            if (k > 0 && t[size_t(k - 1)].kind == Kind::Word) --k;
        }
        if (is_link(t, k - 1) && k >= 2) {
            k -= 2;
            continue;
        }
        return k;
    }
}

// The comma-separated arguments inside the brackets from `open` to `close`.
std::vector<Range> arguments(const std::vector<Token>& t, qsizetype open, qsizetype close) {
    std::vector<Range> out;
    qsizetype first = open + 1;
    int depth = 0;
    for (qsizetype k = open + 1; k < close; ++k) {
        // Commas inside nested brackets or braces do not separate arguments here: f(a, g(b, c))
        // gives a and g(b, c).
        if (is_punct(t, k, "(") || is_punct(t, k, "[") || is_punct(t, k, "{"))
            ++depth;
        else if (is_punct(t, k, ")") || is_punct(t, k, "]") || is_punct(t, k, "}"))
            --depth;
        else if (depth == 0 && is_punct(t, k, ",")) {
            out.emplace_back(first, k - 1);
            first = k + 1;
        }
    }
    // The last argument has no comma behind it and is added here. Empty brackets give no argument,
    // since first is then already at the closing one.
    if (first < close) out.emplace_back(first, close - 1);
    return out;
}

QString text_of(const std::vector<Token>& t, Range r) {
    QString out;
    for (qsizetype k = r.first; k <= r.second; ++k) {
        const Token& token = t[size_t(k)];
        // A space is put only between two neighbours that are not punctuation. That makes the
        // result independent of line breaks and spacing in the source: filter_clause(filter,
        // params) becomes "filter_clause(filter,params)", the form used in REVIEWED.
        if (!out.isEmpty() && token.kind != Kind::Punct && k > r.first && t[size_t(k - 1)].kind != Kind::Punct)
            out += u' ';
        out += token.kind == Kind::String ? QLatin1Char('"') + token.text + QLatin1Char('"') : token.text;
    }
    return out;
}

// Conversions that keep a piece as fixed as it was.
const QStringList WRAPPERS = {
    QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),     QStringLiteral("QLatin1StringView"),
    QStringLiteral("QString"),        QStringLiteral("QStringView"),       QStringLiteral("QLatin1Char"),
    QStringLiteral("QChar"),          QStringLiteral("QString::fromUtf8"), QStringLiteral("QString::fromLatin1")};

// A constant by this code's naming: UPPER_CASE, possibly in a namespace.
const QRegularExpression CONSTANT_NAME(QStringLiteral("^(\\w+::)*[A-Z][A-Z0-9_]*$"));

// Whether the expression `r` can only be fixed text (or a number); anything
// else is added to `unknown` by its text.
void classify(const std::vector<Token>& t, Range r, QStringList& unknown) {
    // The shapes are tried one after another. Each match either accepts the expression or takes it
    // apart and classifies the pieces by calling itself, and what fits none is reported at the end
    // with its full text. An empty range has nothing to report.
    if (r.first > r.second) return;
    const QString whole = text_of(t, r);
    if (r.first == r.second && (t[size_t(r.first)].kind == Kind::String || t[size_t(r.first)].kind == Kind::Number))
        return;
    // The whole text must be a constant's name. CACHE_KIB passes, while ROW_COLUMN_SQL[column]
    // does not because of its subscript, and is therefore in REVIEWED.
    if (CONSTANT_NAME.match(whole).hasMatch()) return;
    // The first bracket must be closed by the very last token. (a) + (b) also begins and ends with
    // brackets but is not one group.
    if (is_punct(t, r.first, "(") && matching(t, r.first, 1) == r.second) {
        classify(t, {r.first + 1, r.second - 1}, unknown);
        return;
    }
    // cond ? a : b
    int depth = 0;
    // This comes before the split at "+", because "?:" binds more weakly. In x ? "a" + b : "c" a
    // split at the plus would tear the branches apart. The condition is not classified, since its
    // value never ends up in the text.
    for (qsizetype k = r.first; k <= r.second; ++k) {
        if (is_punct(t, k, "(") || is_punct(t, k, "["))
            ++depth;
        else if (is_punct(t, k, ")") || is_punct(t, k, "]"))
            --depth;
        else if (depth == 0 && is_punct(t, k, "?")) {
            qsizetype colon = k + 1;
            int inner = 0;
            // Looks for the colon outside brackets. A "::" is a token of its own and cannot be
            // mistaken for it.
            for (; colon <= r.second; ++colon) {
                if (is_punct(t, colon, "("))
                    ++inner;
                else if (is_punct(t, colon, ")"))
                    --inner;
                else if (inner == 0 && is_punct(t, colon, ":"))
                    break;
            }
            classify(t, {k + 1, colon - 1}, unknown);
            classify(t, {colon + 1, r.second}, unknown);
            return;
        }
    }
    // a + b
    depth = 0;
    // Splits at the first plus outside brackets and leaves the rest to the recursion: "a" + B + c
    // becomes "a" and B + c, then B and c.
    for (qsizetype k = r.first; k <= r.second; ++k) {
        if (is_punct(t, k, "(") || is_punct(t, k, "["))
            ++depth;
        else if (is_punct(t, k, ")") || is_punct(t, k, "]"))
            --depth;
        else if (depth == 0 && is_punct(t, k, "+")) {
            classify(t, {r.first, k - 1}, unknown);
            classify(t, {k + 1, r.second}, unknown);
            return;
        }
    }
    // wrapper(inner) and wrapper(inner).arg(...)
    qsizetype name_end = r.first;
    while (is_punct(t, name_end + 1, "::") && name_end + 2 <= r.second) name_end += 2;
    // The name takes in its "::" parts, so QString::number and QString::fromUtf8 are compared as a
    // whole.
    const QString name = text_of(t, {r.first, name_end});
    if (is_punct(t, name_end + 1, "(")) {
        const qsizetype close = matching(t, name_end + 1, 1);
        if (name == u"QString::number" && close == r.second) return;  // digits only
        if (WRAPPERS.contains(name)) {
            const auto inner = arguments(t, name_end + 1, close);
            // If the wrapper spans the whole expression, it is as fixed as what stands inside it.
            if (close == r.second) {
                for (const Range& a : inner) classify(t, a, unknown);
                return;
            }
            // Accepts one .arg call that reaches to the end of the expression, and checks the text
            // as well as every argument. With a second .arg behind it the shape no longer fits,
            // and the whole expression is reported.
            if (is_punct(t, close + 1, ".") && close + 3 <= r.second && t[size_t(close + 2)].text == u"arg" &&
                is_punct(t, close + 3, "(") && matching(t, close + 3, 1) == r.second) {
                for (const Range& a : inner) classify(t, a, unknown);
                for (const Range& a : arguments(t, close + 3, r.second)) classify(t, a, unknown);
                return;
            }
        }
    }
    unknown << whole;
}

// Every expression spliced into SQL text in `source` that is not plainly fixed text.
QStringList spliced_values(const QString& source) {
    // Works in two passes. The first starts at each SQL literal, widens it to the complete
    // expression around it and classifies that. The second looks at what is added later to
    // variables that were given such text.
    const std::vector<Token> t = tokenize(source);
    const qsizetype n = qsizetype(t.size());
    QStringList unknown;
    // Holds bare names for the whole source, without regard to scope. A variable of the same name
    // in another function is watched too.
    std::set<QString> sql_variables;
    // Two SQL literals in one chain lead to the same range, which then needs classifying only
    // once.
    std::set<Range> seen;
    for (qsizetype i = 0; i < n; ++i) {
        if (!is_sql(t[size_t(i)])) continue;
        // The literal with its wrapper.
        qsizetype first = i, last = i;
        // For a wrapped literal the expression starts at the wrapper's name and ends at its
        // closing bracket. Without this step the .arg behind the bracket would not be reached.
        if (i >= 2 && is_punct(t, i - 1, "(") && is_punct(t, i + 1, ")")) {
            const qsizetype start = primary_start(t, i - 2);
            if (WRAPPERS.contains(text_of(t, {start, i - 2}))) {
                first = start;
                last = i + 1;
            }
        }
        // The chain it belongs to: piece (.arg(...))* (+ operand)*, and operands before it.
        for (;;) {
            // The range grows to the right by .arg calls and added operands in whatever order they
            // come, until something else follows.
            if (is_punct(t, last + 1, ".") && last + 3 < n && t[size_t(last + 2)].text == u"arg" &&
                is_punct(t, last + 3, "(")) {
                last = matching(t, last + 3, 1);
                continue;
            }
            if (is_punct(t, last + 1, "+")) {
                last = primary_end(t, last + 2);
                continue;
            }
            break;
        }
        while (is_punct(t, first - 1, "+") && first >= 2) first = primary_start(t, first - 2);
        if (seen.insert({first, last}).second) classify(t, {first, last}, unknown);
        // A variable that holds SQL text: what is later appended to it counts too.
        if ((is_punct(t, first - 1, "=") || is_punct(t, first - 1, "+=")) && first >= 2 &&
            t[size_t(first - 2)].kind == Kind::Word)
            sql_variables.insert(t[size_t(first - 2)].text);
    }
    // Needs the complete set of names, so it runs only after the first pass has gone through all
    // tokens.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (t[size_t(i)].kind != Kind::Word || !sql_variables.count(t[size_t(i)].text)) continue;
        if (is_link(t, i - 1)) continue;  // a member of something else
        if (is_punct(t, i + 1, "+=")) {
            // The appended expression runs to the semicolon that stands outside round brackets.
            qsizetype end = i + 2;
            int depth = 0;
            while (end < n && !(depth == 0 && is_punct(t, end, ";"))) {
                if (is_punct(t, end, "("))
                    ++depth;
                else if (is_punct(t, end, ")"))
                    --depth;
                ++end;
            }
            classify(t, {i + 2, end - 1}, unknown);
        } else if (is_punct(t, i + 1, ".") && i + 3 < n &&
                   (t[size_t(i + 2)].text == u"arg" || t[size_t(i + 2)].text == u"append") && is_punct(t, i + 3, "(")) {
            // For .arg and .append on a watched variable, each argument is checked by itself.
            for (const Range& a : arguments(t, i + 3, matching(t, i + 3, 1))) classify(t, a, unknown);
        }
    }
    // A value spliced in at several places is named once.
    unknown.removeDuplicates();
    return unknown;
}

// Expressions spliced into SQL text that are no literal and no UPPER_CASE
// constant, each read and found fixed: (file, expression as written, spaces aside).
const std::set<std::pair<QString, QString>> REVIEWED = {
    // Table names, columns and types of the schema's own fixed lists.
    {QStringLiteral("app/database/migrations.cpp"), QStringLiteral("table")},
    {QStringLiteral("app/database/migrations.cpp"), QStringLiteral("name")},
    {QStringLiteral("app/database/migrations.cpp"), QStringLiteral("definition")},
    // The name of an index found in a restored file, quoted as one identifier with its quotes doubled.
    {QStringLiteral("app/database/migrations.cpp"), QStringLiteral("quoted")},
    // One of two fixed date expressions.
    {QStringLiteral("app/reporting/budget_evaluation.cpp"), QStringLiteral("_date_column_expr(date_basis)")},
    {QStringLiteral("app/reporting/other_currencies.cpp"), QStringLiteral("_date_column_expr(date_basis)")},
    // The fixed condition of a booking in euros.
    {QStringLiteral("app/reporting/dashboard.cpp"), QStringLiteral("_evaluated_condition()")},
    {QStringLiteral("app/reporting/other_currencies.cpp"), QStringLiteral("_euro_condition()")},
    // Column names from a fixed list; the search text is bound.
    {QStringLiteral("app/reporting/transaction_rows.cpp"), QStringLiteral("field")},
    // Fixed conditions with ?, a fixed column or "1", a ?-placeholder list.
    {QStringLiteral("app/reporting/transaction_rows.cpp"),
     QStringLiteral("conditions.join(QStringLiteral(\" AND \"))")},
    {QStringLiteral("app/reporting/transaction_rows.cpp"), QStringLiteral("split_flag")},
    {QStringLiteral("app/reporting/transaction_rows.cpp"), QStringLiteral("where")},
    {QStringLiteral("app/reporting/transaction_rows.cpp"), QStringLiteral("placeholders")},
    // The WHERE clause of the common filters (values bound) and the fixed list of read columns.
    {QStringLiteral("app/reporting/transaction_rows.cpp"), QStringLiteral("filter_clause(filter,params)")},
    {QStringLiteral("app/reporting/transaction_rows.cpp"), QStringLiteral("ROW_COLUMN_SQL[column]")},
};

}  // namespace

// These tests read source text and never open a database. splices_are_found tries the search on
// small snippets with known answers, and the later slots apply the checks to the real sources.
class TestSqlBinding : public QObject {
    Q_OBJECT
private slots:
    // If the root path were wrong, the list would be nearly empty and the process checks below
    // would find nothing and pass. A minimum number of files and one well-known header rule that
    // out.
    void sources_are_found() {
        const auto all = sources();
        QVERIFY2(all.size() > 50, qPrintable(app_root()));
        bool database_seen = false;
        for (const auto& source : all) database_seen |= source.name == QLatin1String("app/database.h");
        QVERIFY(database_seen);
    }

    // The snippets are only split into tokens and never compiled, so unknown names in them do no
    // harm. The expected values are written the way text_of prints them.
    void splices_are_found_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("spliced");
        // The value comes after a comma as a second argument, so the chain ends at the literal's
        // wrapper and b is not part of it.
        QTest::newRow("bound") << QStringLiteral("conn.execute(QStringLiteral(\"SELECT a FROM t WHERE b = ?\"), {b});")
                               << QStringList();
        QTest::newRow("arg of a value") << QStringLiteral("QStringLiteral(\"DELETE FROM t WHERE b = '%1'\").arg(text);")
                                        << QStringList{QStringLiteral("text")};
        QTest::newRow("arg of a constant")
            << QStringLiteral("QStringLiteral(\"PRAGMA cache_size = %1\").arg(CACHE_KIB);") << QStringList();
        // Both operands after the literal are classified: ORDER passes as a constant,
        // name.trimmed() is reported.
        QTest::newRow("joined over lines")
            << QStringLiteral("const QString q = QStringLiteral(\"SELECT a\")\n    + ORDER\n    + name.trimmed();")
            << QStringList{QStringLiteral("name.trimmed()")};
        // The first pass remembers q because of the "=" before the literal. The second finds both
        // appends and accepts the fixed one.
        QTest::newRow("appended later")
            << QStringLiteral(
                   "QString q = QStringLiteral(\"SELECT a FROM t\");\nif (x) q += QStringLiteral(\" WHERE "
                   "a = ?\");\nq += user_text;")
            << QStringList{QStringLiteral("user_text")};
        // The extra brackets are removed first, then both branches are checked and found fixed.
        // The condition "all" is not reported.
        QTest::newRow("either of two")
            << QStringLiteral("QStringLiteral(\"SELECT %1\").arg((all ? QStringLiteral(\"0\") : COLUMN));")
            << QStringList();
        QTest::newRow("number") << QStringLiteral("QStringLiteral(\"SELECT a LIMIT %1\").arg(QString::number(n));")
                                << QStringList();
        // Depends on the tokenizer joining the two literals: only then does a closing bracket
        // follow directly and the .arg get found.
        QTest::newRow("literals in a row")
            << QStringLiteral("QStringLiteral(\"SELECT a \"\n \"FROM t WHERE b = '%1'\").arg(b);")
            << QStringList{QStringLiteral("b")};
        QTest::newRow("in a comment") << QStringLiteral("// QStringLiteral(\"SELECT %1\").arg(x)\nint y = 0;")
                                      << QStringList();
    }
    void splices_are_found() {
        QFETCH(QString, code);
        QFETCH(QStringList, spliced);
        QCOMPARE(spliced_values(code), spliced);
    }

    void sql_text_is_built_from_fixed_pieces() {
        QStringList found;
        // Remembers which reviewed entries were really met, so that the loop at the end can find
        // those no longer needed.
        std::set<std::pair<QString, QString>> used;
        for (const auto& source : sources()) {
            for (const QString& value : spliced_values(source.lines.join(QLatin1Char('\n')))) {
                const std::pair<QString, QString> key{source.name, value};
                if (REVIEWED.count(key)) {
                    used.insert(key);
                    continue;
                }
                // Collects everything before failing, so one run shows all places.
                found << QStringLiteral("%1: %2").arg(source.name, value);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // Entries of code that is gone are dropped from the list.
        for (const auto& entry : REVIEWED) {
            QVERIFY2(used.count(entry), qPrintable(entry.first + QStringLiteral(": ") + entry.second));
        }
    }

    void no_shell_is_started() {
        // The exec part asks for an l or v after the name, as in execl or execvp, so the exec( of
        // a database query does not match. The shell names and switches count only as complete
        // quoted strings.
        const QRegularExpression shell(
            QStringLiteral("\\b(std::)?system\\s*\\(|\\bpopen\\s*\\(|\\bstartCommand\\b|\\bexec[lv]p?e?\\s*\\(|"
                           "\"(/bin/)?(ba)?sh\"|\"cmd(\\.exe)?\"|\"/c\"|\"-c\"|sh -c|cmd /c|ShellExecute|WinExec"));
        QStringList found;
        for (const auto& source : sources()) {
            for (int i = 0; i < source.lines.size(); ++i) {
                const QString line = without_comment(source.lines[i]);
                if (shell.match(line).hasMatch()) {
                    // The line's text is put in last. It may contain markers such as %1 itself,
                    // and no later .arg is left to replace them.
                    found << QStringLiteral("%1:%2: %3").arg(source.name).arg(i + 1).arg(line.trimmed());
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void processes_get_their_arguments_as_a_list() {
        // QProcess::start / startDetached with one string would let Qt split a
        // command line; every call must pass a program and an argument list.
        const QRegularExpression one_string(QStringLiteral("\\bstart(Detached)?\\s*\\(\\s*[^,()]+\\)\\s*;"));
        QStringList found;
        for (const auto& source : sources()) {
            for (int i = 0; i < source.lines.size(); ++i) {
                const QString line = without_comment(source.lines[i]);
                // The pattern fits every start call with a single argument, for instance
                // timer.start(100); as well. Only lines that mention a process are therefore
                // tested. start(program, arguments); passes because of its comma, and start();
                // because something must stand between the brackets.
                if (!line.contains(QStringLiteral("QProcess")) && !line.contains(QStringLiteral("process"))) continue;
                if (one_string.match(line).hasMatch()) {
                    found << QStringLiteral("%1:%2: %3").arg(source.name).arg(i + 1).arg(line.trimmed());
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestSqlBinding)
#include "test_sql_binding.moc"
