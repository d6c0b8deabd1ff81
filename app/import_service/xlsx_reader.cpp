/*
 * Turns a spreadsheet package into rows of typed cells. Opening a workbook loads the whole file
 * into memory, opens it as a ZIP archive, and follows the relationships from the package to the
 * workbook, its styles and its shared strings. Sheets are parsed one at a time when asked for, and
 * their cells refer by index into the styles and strings loaded before. Part bytes and cell text
 * are charged to running totals that last as long as the workbook object, so reading a sheet twice
 * is charged twice. Problems in the input leave through one throwing helper as XlsxError.
 */
#include "app/import_service/xlsx_reader.h"

#include "app/json_text.h"
#include "app/native_paths.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

namespace import_service {

namespace {

// The sheet limits of Excel: the last column is XFD, the last row 1048576. Cell references and
// explicit row numbers beyond them are refused.
constexpr int MAX_COLUMNS = 16384;
constexpr int MAX_ROWS = 1048576;

// Because it never returns, callers can use a checked value on the next line without an else
// branch.
[[noreturn]] void fail(const QString& why) { throw XlsxError(why.toStdString()); }

// Compares only the last segment of a relationship type, since the transitional and strict forms
// of the format differ in the part before it. The slash belongs to the comparison, so a longer
// word that merely ends in the suffix does not match.
bool ends_with_type(const QString& type, const char* suffix) {
    return type.endsWith(QLatin1Char('/') + QLatin1String(suffix));
}

// Resolves a relationship target against the folder of the part that owns it.
QString resolve_target(const QString& base_folder, const QString& target) {
    QString t = target;
    QStringList parts;
    // A leading slash means the target counts from the package root, so the base folder is left
    // out. With base "xl", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while
    // "/xl/styles.xml" becomes "xl/styles.xml".
    if (t.startsWith(QLatin1Char('/'))) {
        t = t.mid(1);
    } else if (!base_folder.isEmpty()) {
        parts = base_folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    for (const QString& piece : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".")) continue;
        if (piece == QLatin1String("..")) {
            // A ".." at the root has nothing to remove and is dropped, so the result never climbs
            // out of the package.
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

QString folder_of(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships of a part lie in a "_rels" folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels". An empty part stands for the package itself and gives
// "_rels/.rels".
QString rels_path_of(const QString& part) {
    const QString folder = folder_of(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + name +
           QStringLiteral(".rels");
}

// OOXML escapes characters that XML cannot carry as _xHHHH_.
QString unescape_ooxml(const QString& s) {
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    // One pass, and decoded characters are not looked at again. That keeps an escaped underscore
    // working: "_x005F_x000D_" yields "_" from its first seven characters, then copies "x000D_",
    // and so ends as the literal text "_x000D_".
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            // Four characters that are no hex number leave ok false, and the underscore is then
            // copied like any other character.
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                // Skips six of the seven characters of the escape; the loop's own increment takes
                // the last.
                i += 6;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

// This range also contains the time-only ids, so a caller that wants to tell them apart must ask
// is_builtin_time_only_format first, as load_styles does.
bool is_builtin_date_format(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }
bool is_builtin_time_only_format(int id) {
    return id == 18 || id == 19 || id == 20 || id == 21 || (id >= 45 && id <= 47);
}

enum class NumberStyle { Number, Date, TimeOnly };

// A custom format code is a date when, outside literals and brackets, it uses
// day, month or year letters; with hours or seconds alone it is a time of day.
NumberStyle classify_format_code(const QString& code) {
    // Only the first section counts. The later ones give the layouts for negative numbers, zero
    // and text.
    QString section = code.section(QLatin1Char(';'), 0, 0);
    QString stripped;
    bool elapsed = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            // Skips quoted text, so the letters of a literal such as "days" do not make the format
            // a date. The index stops on the closing quote, which the loop then steps over.
            ++i;
            while (i < section.size() && section[i] != QLatin1Char('"')) ++i;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Each of these marks takes the next character as its operand: shown literally, used
            // as a width, or repeated as fill. It must not be read as a format letter.
            ++i;
        } else if (c == QLatin1Char('[')) {
            // Bracketed hours, minutes or seconds show elapsed time. In "[h]:mm" the bracket sets
            // elapsed and leaves ":mm", so the m counts as minutes and the format is TimeOnly.
            const qsizetype close = section.indexOf(QLatin1Char(']'), i);
            const QString inner = section.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (!inner.isEmpty() &&
                (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s'))) {
                elapsed = true;
            }
            if (close < 0) break;
            // Continues after the bracket, whose content stays out of stripped.
            i = close;
        } else {
            stripped.append(c.toLower());
        }
    }
    const bool has_date = stripped.contains(QLatin1Char('d')) || stripped.contains(QLatin1Char('y'));
    const bool has_time = stripped.contains(QLatin1Char('h')) || stripped.contains(QLatin1Char('s'));
    // The letter m is either month or minute. It makes a date only when no hour, second or elapsed
    // part stands beside it: "mmm" is a Date, "h:mm" a TimeOnly.
    const bool has_m = stripped.contains(QLatin1Char('m'));
    if (has_date || (has_m && !has_time && !elapsed)) return NumberStyle::Date;
    if (has_time || elapsed) return NumberStyle::TimeOnly;
    return NumberStyle::Number;
}

// Expects 0 to 86399. 3725 gives 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "01:02:05".
QString time_text(qint64 seconds_of_day) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds_of_day / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds_of_day / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds_of_day % 60, 2, 10, QLatin1Char('0'));
}

// Serial day number -> "YYYY-MM-DD HH:MM:SS". Nothing for values outside the calendar.
std::optional<QString> serial_to_datetime_text(double serial, bool date1904) {
    // The finite test comes first, because converting NaN or infinity to an integer below would be
    // undefined.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return std::nullopt;
    // The whole part counts days and the fraction is the time of day: 46098.5 is 2026-03-17
    // 12:00:00 in the 1900 system.
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    // Rounding can reach a full day. 1.999999 leaves 86399.9 seconds, which round to 86400, so the
    // result is day 2 at 00:00:00 rather than an hour of 24. The carry must come before the base
    // date is chosen, as that depends on the day number.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate base;
    if (date1904) {
        base = QDate(1904, 1, 1);
    } else if (days < 60) {
        base = QDate(1899, 12, 31);  // the 1900 system counts a 29 February 1900 that never was
    } else {
        base = QDate(1899, 12, 30);
    }
    const QDate date = base.addDays(days);
    if (!date.isValid()) return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time_text(seconds);
}

// Reads the leading letters as a base-26 number with digits 1 to 26 and returns a zero-based
// column, or -1. "AB12" gives 1 * 26 + 2 = 28, so column 27. What follows the letters is not
// examined.
int column_from_ref(QStringView ref) {
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const QChar c = ref[i];
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            col = col * 26 + (c.unicode() - 'A' + 1);
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            col = col * 26 + (c.unicode() - 'a' + 1);
        else
            break;
        // Tested after each letter, so a long run of letters stops here before the int can
        // overflow.
        if (col > MAX_COLUMNS) return -1;
    }
    if (i == 0) return -1;
    return col - 1;
}

}  // namespace

// The match is exact: case counts and blanks are not trimmed, so "None" is a marker while "none"
// and " NA" are ordinary text.
bool is_missing_value_marker(const QString& text) {
    static const QSet<QString> markers = {
        QStringLiteral("#N/A"),     QStringLiteral("#N/A N/A"), QStringLiteral("#NA"),  QStringLiteral("-1.#IND"),
        QStringLiteral("-1.#QNAN"), QStringLiteral("-NaN"),     QStringLiteral("-nan"), QStringLiteral("1.#IND"),
        QStringLiteral("1.#QNAN"),  QStringLiteral("<NA>"),     QStringLiteral("N/A"),  QStringLiteral("NA"),
        QStringLiteral("NULL"),     QStringLiteral("NaN"),      QStringLiteral("None"), QStringLiteral("n/a"),
        QStringLiteral("nan"),      QStringLiteral("null"),
    };
    return markers.contains(text);
}

QString xlsx_number_text(double value) {
    // Whole values are written in full without a fraction or exponent, so 3.0 gives "3". Other
    // values, NaN and infinity included, take the layout of float_repr: 2.5 gives "2.5".
    if (std::isfinite(value) && value == std::floor(value)) {
        // Negative zero also compares equal to 0.0 and would otherwise be printed with its sign.
        if (value == 0.0) return QStringLiteral("0");
        return QString::number(value, 'f', 0);
    }
    return json_text::float_repr(value);
}

struct XlsxWorkbook::Impl {
    XlsxLimits limits;
    // The archive reads straight from this buffer, so it must stay unchanged for as long as the
    // archive is open.
    QByteArray file_bytes;
    zip_t* archive = nullptr;
    // Uncompressed bytes of all parts read so far; it is never reset.
    qint64 bytes_read = 0;
    qint64 text_chars = 0;  // of all cells read so far
    bool date1904 = false;
    // Filled together with sheet_parts, so one index names the same sheet in both lists.
    QStringList names;
    QStringList sheet_parts;  // per sheet; empty for a sheet without a part
    QStringList shared_strings;
    std::vector<NumberStyle> cell_styles;  // per cellXfs index
    bool shared_loaded = false;

    // The destructor body runs before the members are destroyed, so the archive is gone before
    // file_bytes is released.
    ~Impl() {
        if (archive) zip_discard(archive);
    }

    // Returns nothing only when the archive has no such part, which lets callers treat a part as
    // optional. A part that exists but cannot be read in full throws.
    std::optional<QByteArray> read_part(const QString& name) {
        const QByteArray utf8 = name.toUtf8();
        // Part names are compared without regard to case, as the package format asks.
        zip_int64_t index = zip_name_locate(archive, utf8.constData(), ZIP_FL_NOCASE);
        if (index < 0) return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0) fail(QStringLiteral("stat"));
        const qint64 budget = limits.max_uncompressed_bytes - bytes_read;
        // Refuses an oversized part by its declared size before any of it is decompressed.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(budget)) fail(QStringLiteral("too large"));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file) fail(QStringLiteral("open part"));
        QByteArray data;
        // The declared size may lie (checked below); reserve no more than a usual part.
        if (st.valid & ZIP_STAT_SIZE) data.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 16u << 20)));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                // The handle has no owner object, so it must be closed by hand before fail throws.
                zip_fclose(file);
                fail(QStringLiteral("read part"));
            }
            if (n == 0) break;
            // The declared size may lie; count what really comes out.
            bytes_read += n;
            if (bytes_read > limits.max_uncompressed_bytes) {
                zip_fclose(file);
                fail(QStringLiteral("too large"));
            }
            data.append(buffer, qsizetype(n));
        }
        // Closing can report an error as well, so the data is handed out only after a zero result.
        if (zip_fclose(file) != 0) fail(QStringLiteral("damaged part"));
        return data;
    }

    QByteArray require_part(const QString& name) {
        std::optional<QByteArray> data = read_part(name);
        if (!data) fail(QStringLiteral("missing part"));
        return *data;
    }

    // Relationship id -> (type, resolved target) of one part.
    QHash<QString, std::pair<QString, QString>> read_relationships(const QString& part) {
        QHash<QString, std::pair<QString, QString>> result;
        const std::optional<QByteArray> data = read_part(rels_path_of(part));
        // A part need not have relationships; the hash is then empty and lookups in it give empty
        // values.
        if (!data) return result;
        QXmlStreamReader xml(*data);
        // Targets count from the folder of the owning part, not from the "_rels" folder: for
        // "xl/workbook.xml" the base is "xl".
        const QString base = folder_of(part);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) continue;
            const auto attrs = xml.attributes();
            // External targets are addresses outside the package, and resolving one would produce
            // a meaningless part name.
            if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
            result.insert(attrs.value(QLatin1String("Id")).toString(),
                          {attrs.value(QLatin1String("Type")).toString(),
                           resolve_target(base, attrs.value(QLatin1String("Target")).toString())});
        }
        if (xml.hasError()) fail(QStringLiteral("relationships"));
        return result;
    }

    static void check(const QXmlStreamReader& xml) {
        if (xml.hasError()) fail(QStringLiteral("xml: ") + xml.errorString());
    }

    void load_workbook() {
        // The package relationships name the workbook part; fall back to the usual place.
        QString workbook_part;
        // Iterating a QHash gives its values, so each step yields a type and target pair without
        // the relationship id.
        for (const auto& [type, target] : read_relationships(QString())) {
            if (ends_with_type(type, "officeDocument")) workbook_part = target;
        }
        if (workbook_part.isEmpty()) workbook_part = QStringLiteral("xl/workbook.xml");
        const QByteArray data = require_part(workbook_part);
        const auto rels = read_relationships(workbook_part);

        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                // The attribute is a boolean, which XML may write as a digit or a word. When it is
                // absent the 1900 system applies.
                const QString v = xml.attributes().value(QLatin1String("date1904")).toString().toLower();
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString rel_id;
                for (const auto& attr : xml.attributes()) {
                    // A sheet element also has plain attributes such as sheetId. The relationship
                    // id is recognised by having a namespace, whatever prefix the file chose for
                    // it.
                    if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty()) {
                        rel_id = attr.value().toString();
                    }
                }
                names.append(xml.attributes().value(QLatin1String("name")).toString());
                // An unknown id gives a pair of empty strings, so the sheet keeps its name and
                // place in the list but has no part. read_sheet returns such a sheet without rows.
                const auto rel = rels.value(rel_id);
                sheet_parts.append(ends_with_type(rel.first, "worksheet") ? rel.second : QString());
            }
        }
        check(xml);

        QString shared_part;
        QString styles_part;
        for (const auto& [type, target] : rels) {
            if (ends_with_type(type, "sharedStrings")) shared_part = target;
            if (ends_with_type(type, "styles")) styles_part = target;
        }
        // Both tables are complete before the constructor returns, as cells hold only indexes into
        // them.
        if (!styles_part.isEmpty()) load_styles(styles_part);
        if (!shared_part.isEmpty()) load_shared_strings(shared_part);
    }

    void load_styles(const QString& part) {
        const std::optional<QByteArray> data = read_part(part);
        if (!data) return;
        QHash<int, NumberStyle> custom;
        QXmlStreamReader xml(*data);
        // Other lists in the styles part, such as cellStyleXfs, contain xf elements too. Only
        // those inside cellXfs are what a cell's style index refers to.
        bool in_cell_xfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto attrs = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    // Custom formats must be known before the xf elements that name them, since
                    // each xf is classified at once. The format stores numFmts ahead of cellXfs.
                    custom.insert(attrs.value(QLatin1String("numFmtId")).toInt(),
                                  classify_format_code(attrs.value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    in_cell_xfs = true;
                } else if (in_cell_xfs && xml.name() == QLatin1String("xf")) {
                    const int id = attrs.value(QLatin1String("numFmtId")).toInt();
                    NumberStyle style = NumberStyle::Number;
                    // A definition in the file wins over the built-in meaning of the same id.
                    // Time-only ids are asked next, because the date test would accept them as
                    // well.
                    if (custom.contains(id))
                        style = custom.value(id);
                    else if (is_builtin_time_only_format(id))
                        style = NumberStyle::TimeOnly;
                    else if (is_builtin_date_format(id))
                        style = NumberStyle::Date;
                    // Every xf adds an entry, plain numbers included, so that positions match the
                    // indexes used by cells.
                    cell_styles.push_back(style);
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                in_cell_xfs = false;
            }
        }
        check(xml);
    }

    // The text of an <si> or <is> element: its own <t> and those of rich runs, without phonetic hints.
    static QString read_string_item(QXmlStreamReader& xml) {
        QString result;
        // Copied, because the view returned by name() does not outlive the next read. The caller
        // must stand on the start tag; on normal return the reader stands on the matching end tag.
        const QString end_name = xml.name().toString();
        int phonetic_depth = 0;
        // Runs are joined in order, so two runs "Ab" and "c" give "Abc". If the XML breaks off,
        // the loop ends with partial text and the caller's check reports the error.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("rPh"))
                    ++phonetic_depth;
                else if (xml.name() == QLatin1String("t") && phonetic_depth == 0)
                    result += xml.readElementText();
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("rPh"))
                    --phonetic_depth;
                else if (xml.name() == end_name && phonetic_depth == 0)
                    break;
            }
        }
        return unescape_ooxml(result);
    }

    void load_shared_strings(const QString& part) {
        const std::optional<QByteArray> data = read_part(part);
        if (!data) return;
        QXmlStreamReader xml(*data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                // Empty strings are kept too, since cells address this list by position.
                shared_strings.append(read_string_item(xml));
                if (shared_strings.size() > limits.max_cells) fail(QStringLiteral("too many strings"));
            }
        }
        check(xml);
    }

    XlsxCell number_cell(const QString& raw, int style_index) {
        XlsxCell cell;
        bool ok = false;
        const double v = raw.trimmed().toDouble(&ok);
        if (!ok) fail(QStringLiteral("number"));
        // The raw value is kept even when the text becomes a date or time.
        cell.number = v;
        // A missing or out-of-range style index is no error; the cell is read as a plain number.
        const NumberStyle style = (style_index >= 0 && size_t(style_index) < cell_styles.size())
                                      ? cell_styles[size_t(style_index)]
                                      : NumberStyle::Number;
        // Only values below one day are a bare time of day: 0.5 gives "12:00:00". A larger one
        // under the same style falls through to the date branch, so 1.5 becomes "1900-01-01
        // 12:00:00" in the 1900 system.
        if (style == NumberStyle::TimeOnly && v >= 0 && v < 1) {
            qint64 seconds = std::llround(v * 86400.0);
            // A time that rounds up to midnight wraps to "00:00:00", as there is no day to carry
            // into.
            if (seconds >= 86400) seconds = 0;
            cell.kind = XlsxCell::Kind::Date;
            cell.text = time_text(seconds);
            return cell;
        }
        if (style != NumberStyle::Number) {
            // A date style on a value outside the calendar, such as a negative number, falls
            // through and yields a number cell.
            if (const auto text = serial_to_datetime_text(v, date1904)) {
                cell.kind = XlsxCell::Kind::Date;
                cell.text = *text;
                return cell;
            }
        }
        cell.kind = XlsxCell::Kind::Number;
        cell.text = xlsx_number_text(v);
        return cell;
    }

    XlsxCell text_cell(const QString& text) {
        XlsxCell cell;
        // Counted before the cell exists; shared texts cost nothing until they are used.
        text_chars += text.size();
        if (text_chars > limits.max_text_chars) fail(QStringLiteral("too much text"));
        // Empty text and markers return the default cell of kind Empty, after their characters
        // have been counted.
        if (text.isEmpty() || is_missing_value_marker(text)) return cell;
        cell.kind = XlsxCell::Kind::Text;
        cell.text = text;
        return cell;
    }

    XlsxCell make_cell(const QString& type, const QString& value, bool has_value, const QString& inline_text,
                       int style_index) {
        // Comes before the has_value test, because inline text is stored in an is element and such
        // a cell normally has no v element.
        if (type == QLatin1String("inlineStr")) return text_cell(inline_text);
        if (!has_value) return XlsxCell{};
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            // The index comes from the file, so it is checked before it is used on the list.
            if (!ok || index < 0 || index >= shared_strings.size()) fail(QStringLiteral("shared string index"));
            return text_cell(shared_strings[index]);
        }
        if (type == QLatin1String("str")) return text_cell(unescape_ooxml(value));
        // Only the kind is kept; the stored error code is dropped.
        if (type == QLatin1String("e")) {
            XlsxCell cell;
            cell.kind = XlsxCell::Kind::Error;
            return cell;
        }
        if (type == QLatin1String("b")) {
            XlsxCell cell;
            cell.kind = XlsxCell::Kind::Boolean;
            cell.number = value.trimmed() == QLatin1String("1") ? 1.0 : 0.0;
            cell.text = cell.number != 0.0 ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
            return cell;
        }
        if (type == QLatin1String("d")) {
            // An ISO date cell; written rarely, but Excel reads it.
            QString t = value.trimmed();
            // Both branches below give the same layout as dates made from serials; a bare date is
            // given midnight as its time.
            const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
            if (dt.isValid()) {
                XlsxCell cell;
                cell.kind = XlsxCell::Kind::Date;
                cell.text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                return cell;
            }
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (!d.isValid()) fail(QStringLiteral("date cell"));
            XlsxCell cell;
            cell.kind = XlsxCell::Kind::Date;
            cell.text = d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
            return cell;
        }
        // Reached for the type "n", for cells without a type, which are numbers by default, and
        // for types not handled above.
        return number_cell(value, style_index);
    }

    XlsxSheet read_sheet(int index) {
        XlsxSheet sheet;
        sheet.name = names.value(index);
        const QString part = sheet_parts.value(index);
        if (part.isEmpty()) return sheet;  // a chart sheet or a sheet without content
        const QByteArray data = require_part(part);
        QXmlStreamReader xml(data);
        qint64 cells = 0;
        // Charged before each resize, so a huge gap in row or column numbers fails here instead of
        // allocating memory.
        auto count = [&](qint64 n) {
            cells += n;
            if (cells > limits.max_cells) fail(QStringLiteral("too many cells"));
        };
        int next_row = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("row")) continue;
            // Row numbers are optional; a row without one follows directly after the previous row.
            int row_index = next_row;
            const auto row_ref = xml.attributes().value(QLatin1String("r"));
            if (!row_ref.isEmpty()) {
                bool ok = false;
                row_index = row_ref.toInt(&ok) - 1;
                if (!ok || row_index < 0 || row_index >= MAX_ROWS) fail(QStringLiteral("row number"));
            }
            // Rows must ascend. A repeated row number is refused as well, as it would need a row
            // already filled.
            if (row_index < int(sheet.rows.size())) fail(QStringLiteral("rows out of order"));
            // Skipped rows are charged too, at one unit each: with 2 rows present, row number 5
            // has index 4 and costs 4 - 2 + 1 = 3.
            count(row_index - qint64(sheet.rows.size()) + 1);
            sheet.rows.resize(size_t(row_index) + 1);
            next_row = row_index + 1;
            // Stays valid while the cells are read, because sheet.rows is next resized only at the
            // following row.
            std::vector<XlsxCell>& row = sheet.rows.back();

            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("row")) break;
                if (!xml.isStartElement() || xml.name() != QLatin1String("c")) continue;
                const auto attrs = xml.attributes();
                // A cell without a reference takes the next free column.
                int col = int(row.size());
                const auto ref = attrs.value(QLatin1String("r"));
                if (!ref.isEmpty()) {
                    col = column_from_ref(ref);
                    if (col < 0) fail(QStringLiteral("cell reference"));
                }
                // Columns must ascend within a row; a repeated column is refused too.
                if (col < int(row.size()) || col >= MAX_COLUMNS) fail(QStringLiteral("cells out of order"));
                const QString type = attrs.value(QLatin1String("t")).toString();
                const int style_index =
                    attrs.hasAttribute(QLatin1String("s")) ? attrs.value(QLatin1String("s")).toInt() : -1;
                QString value;
                QString inline_text;
                bool has_value = false;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
                    if (!xml.isStartElement()) continue;
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText();
                        has_value = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        inline_text = read_string_item(xml);
                    } else {
                        // Skips other children whole, so formula text is ignored and the cell
                        // takes the result stored in its v element.
                        xml.skipCurrentElement();
                    }
                }
                // Must come before make_cell, or a value cut off by broken XML would be taken as
                // complete.
                check(xml);
                // With 1 cell present, a reference to column D has index 3 and costs 3 - 1 + 1 =
                // 3: two empty cells of padding and the cell itself.
                count(col - qint64(row.size()) + 1);
                row.resize(size_t(col));
                row.push_back(make_cell(type, value, has_value, inline_text, style_index));
            }
            check(xml);
        }
        check(xml);
        return sheet;
    }
};

XlsxWorkbook::XlsxWorkbook(const QString& path, const XlsxLimits& limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    // Checked before opening: opening a FIFO would already block.
    const std::optional<native_paths::Status> status = native_paths::status(path);
    if (!status || !status->is_file) fail(QStringLiteral("not a regular file"));
    QFile file;
    if (native_paths::open_for_reading(file, path) != QFileDevice::NoError) fail(QStringLiteral("cannot open"));
    // Bounds the packed file before it is loaded whole; its size is not charged to bytes_read.
    if (file.size() > limits.max_uncompressed_bytes) fail(QStringLiteral("file too large"));
    impl_->file_bytes = file.readAll();
    zip_error_t error;
    zip_error_init(&error);
    // The buffer stays owned by impl_; the source must not free it.
    zip_source_t* source =
        zip_source_buffer_create(impl_->file_bytes.constData(), zip_uint64_t(impl_->file_bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        fail(QStringLiteral("zip source"));
    }
    // On success the archive takes over the source. On failure the source still belongs to this
    // function and must be freed here. ZIP_CHECKCONS adds stricter consistency checks on the
    // archive structure.
    impl_->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!impl_->archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        fail(QStringLiteral("not a zip"));
    }
    zip_error_fini(&error);
    // If this throws, impl_ is already a complete member and is destroyed, which closes the
    // archive.
    impl_->load_workbook();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
XlsxWorkbook::~XlsxWorkbook() = default;

QStringList XlsxWorkbook::sheet_names() const { return impl_->names; }

XlsxSheet XlsxWorkbook::read_sheet(int index) {
    // The list lookups in Impl::read_sheet give empty values for a bad index, so without this test
    // the caller would get a nameless empty sheet.
    if (index < 0 || index >= impl_->names.size()) fail(QStringLiteral("no such sheet"));
    return impl_->read_sheet(index);
}

}  // namespace import_service
