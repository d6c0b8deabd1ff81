#include "app/import_service/csv_reader.h"

#include "app/import_service/errors.h"
#include "app/text.h"

#include <QFile>
#include <QStringDecoder>

#include <system_error>
#include <thread>

namespace import_service {

namespace {

const QString CSV_FAILURE = QStringLiteral(
    "Die CSV-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Trennzeichen, Zeichensatz und "
    "Dateiformat.");

// Windows-1252 at 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<QString> decode_cp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0) {
            const char16_t mapped = CP1252_HIGH[b - 0x80];
            if (mapped == 0) return std::nullopt;
            dst[i] = QChar(mapped);
        } else {
            dst[i] = QChar(char16_t(b));
        }
    }
    return out;
}

std::optional<QString> decode_utf8(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    // Stateless: a sequence cut off at the end is an error, not a pending state.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString result = decoder.decode(view);
    if (decoder.hasError()) return std::nullopt;
    return result;
}

// Bank files repeat most cells (own account, parties, booking texts, dates):
// sharing equal texts per column keeps a large table small. A column whose
// values turn out to be mostly unique stops being looked up.
class ColumnInterner {
public:
    QString get(QStringView v) {
        if (v.isEmpty()) return QString();
        if (!enabled_ || v.size() > MAX_LENGTH) return v.toString();
        // Small at first: a file may have thousands of columns, each needing only a few slots.
        if (slots_.empty()) slots_.resize(INITIAL_CAPACITY);
        const size_t h = qHash(v);
        ++lookups_;
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.value.isNull()) {
                QString value = v.toString();
                if (count_ < MAX_CAPACITY / 2) {
                    slot.hash = h;
                    slot.value = value;
                    ++count_;
                    if (count_ * 2 > slots_.size() && slots_.size() < MAX_CAPACITY) grow();
                }
                check_usefulness();
                return value;
            }
            if (slot.hash == h && QStringView(slot.value) == v) {
                ++hits_;
                return slot.value;
            }
        }
    }

private:
    struct Slot {
        size_t hash = 0;
        QString value;
    };
    static constexpr qsizetype MAX_LENGTH = 64;
    static constexpr size_t INITIAL_CAPACITY = 16;
    static constexpr size_t MAX_CAPACITY = 8192;
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (Slot& slot : old) {
            if (slot.value.isNull()) continue;
            size_t i = slot.hash & (slots_.size() - 1);
            while (!slots_[i].value.isNull()) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = std::move(slot);
        }
    }
    void check_usefulness() {
        if (lookups_ >= 1024 && hits_ * 2 < lookups_) {
            enabled_ = false;
            std::vector<Slot>().swap(slots_);
        }
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
    size_t lookups_ = 0;
    size_t hits_ = 0;
    bool enabled_ = true;
};

// The width a row will have after adaptation appends the missing internal
// columns, so that each row is allocated once.
qsizetype adapted_width(const QStringList& header) {
    QStringList names;
    for (const QString& h : header) {
        const QString normalized = normalize_column_name(h);
        for (const auto& [key, internal] : CSV_COLUMN_MAP) {
            if (key == normalized) names.append(internal);
        }
    }
    qsizetype width = header.size();
    for (const QStringList* list : {&BANK_REQUIRED_COLUMNS, &OPTIONAL_IMPORT_COLUMNS}) {
        for (const QString& column : *list) {
            if (!names.contains(column)) ++width;
        }
    }
    return width;
}

}  // namespace

QStringList candidate_encodings(const QString& encoding) {
    if (encoding == QLatin1String("auto")) {
        return {QStringLiteral("utf-8-sig"), QStringLiteral("utf-8"), QStringLiteral("cp1252"),
                QStringLiteral("latin1")};
    }
    return {encoding};
}

QStringList candidate_separators(const QString& separator) {
    if (separator == QLatin1String("auto")) {
        return {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"), QStringLiteral("|")};
    }
    return {separator};
}

std::optional<QString> decode_text(const QByteArray& bytes, const QString& encoding) {
    const QString e = encoding.toLower();
    if (e == QLatin1String("utf-8-sig") || e == QLatin1String("utf-8") || e == QLatin1String("utf8")) {
        return decode_utf8(bytes);
    }
    if (e == QLatin1String("cp1252") || e == QLatin1String("windows-1252")) return decode_cp1252(bytes);
    if (e == QLatin1String("latin1") || e == QLatin1String("latin-1") || e == QLatin1String("iso-8859-1")) {
        return QString::fromLatin1(bytes);
    }
    return std::nullopt;  // an unknown encoding name fails its attempt
}

namespace {

// Reads records one after the other. The header is the first record that is
// not a blank line; every later record is a row.
class RecordReader {
public:
    explicit RecordReader(QChar separator) : separator_(separator) {}

    // A reader that goes on after the header this one has read (with text
    // sharing of its own).
    RecordReader continuation() const {
        RecordReader reader(separator_);
        reader.have_header_ = have_header_;
        reader.header_width_ = header_width_;
        reader.row_capacity_ = row_capacity_;
        reader.interners_.resize(interners_.size());
        return reader;
    }

    bool have_header() const { return have_header_; }

    // Reads from `p` to `end`, or only until the first record boundary at or
    // after `stop` once the header is known. false: no table (a quote left
    // open, a row wider than the header).
    bool read(const QChar*& p, const QChar* end, const QChar* stop, ImportTable& table) {
        const QChar quote(u'"');
        const QChar cr(u'\r');
        const QChar lf(u'\n');
        const QChar separator = separator_;
        QStringList record;
        QString field;
        auto intern = [&](qsizetype column, QStringView value) {
            if (!have_header_ || column >= qsizetype(interners_.size())) return value.toString();
            return interners_[size_t(column)].get(value);
        };
        while (p < end) {
            if (have_header_ && p >= stop) return true;
            // One record: fields up to an unquoted line end.
            record.clear();
            if (have_header_) record.reserve(row_capacity_);
            bool any_quoted = false;
            bool record_done = false;
            while (!record_done) {
                field.clear();
                if (p < end && *p == quote) {
                    any_quoted = true;
                    ++p;
                    for (;;) {
                        if (p >= end) return false;  // quote left open
                        const QChar* run = p;
                        while (p < end && *p != quote) ++p;
                        field.append(run, p - run);
                        if (p >= end) return false;
                        ++p;  // the quote
                        if (p < end && *p == quote) {
                            field.append(quote);
                            ++p;
                            continue;
                        }
                        break;
                    }
                    // Text after the closing quote belongs to the field, as it stands.
                    const QChar* run = p;
                    while (p < end && *p != separator && *p != cr && *p != lf) ++p;
                    field.append(run, p - run);
                    record.append(intern(record.size(), field));
                } else {
                    const QChar* run = p;
                    while (p < end && *p != separator && *p != cr && *p != lf) ++p;
                    record.append(intern(record.size(), QStringView(run, p - run)));
                }
                if (p < end && *p == separator) {
                    ++p;
                    continue;
                }
                // Line end or end of text.
                if (p < end && *p == cr) {
                    ++p;
                    if (p < end && *p == lf) ++p;
                } else if (p < end && *p == lf) {
                    ++p;
                }
                record_done = true;
            }
            if (record.size() == 1 && !any_quoted && text::is_blank(record.front())) continue;  // blank line
            if (!have_header_) {
                table.columns = record;
                have_header_ = true;
                header_width_ = record.size();
                interners_.resize(size_t(record.size()));
                row_capacity_ = adapted_width(record);
                continue;
            }
            if (record.size() > header_width_) return false;
            table.rows.push_back(std::move(record));
            record = QStringList();
        }
        return true;
    }

private:
    QChar separator_;
    bool have_header_ = false;
    qsizetype header_width_ = 0;
    qsizetype row_capacity_ = 0;
    std::vector<ColumnInterner> interners_;
};

// Likely record starts that cut [begin, end) into about `pieces` equal
// pieces: the first line end after each cut with an even number of quotes
// before it (from `begin`, a record start). Only guesses (text after a closing
// quote may hold quotes too); the caller checks them.
std::vector<const QChar*> guess_record_starts(const QChar* begin, const QChar* end, int pieces) {
    std::vector<const QChar*> starts;
    bool inside = false;
    const QChar* q = begin;
    for (int piece = 1; piece < pieces; ++piece) {
        const QChar* cut = begin + (end - begin) * piece / pieces;
        for (; q < cut; ++q) inside ^= (*q == u'"');
        const QChar* start = nullptr;
        for (; q < end && !start; ++q) {
            if (*q == u'"') {
                inside = !inside;
            } else if (!inside && (*q == u'\n' || *q == u'\r')) {
                if (*q == u'\r' && q + 1 < end && q[1] == u'\n') ++q;
                start = q + 1;
            }
        }
        if (!start || start >= end) break;
        starts.push_back(start);
    }
    return starts;
}

constexpr int PARSE_PIECES = 4;

// Reads on from `p` (after the header) in pieces at once, each from a guessed
// record start. A piece counts only if the reading before it ended exactly at
// its start; `p` ends where the counted reading ended, and the caller reads
// on from there. false: the text is no table.
bool read_in_pieces(RecordReader& reader, const QChar*& p, const QChar* end, ImportTable& table) {
    const std::vector<const QChar*> starts = guess_record_starts(p, end, PARSE_PIECES);
    if (starts.empty()) return true;
    struct Piece {
        RecordReader reader;
        ImportTable table;
        const QChar* at;
        bool ok = false;
    };
    std::vector<Piece> pieces;
    pieces.reserve(starts.size());
    for (const QChar* start : starts) pieces.push_back(Piece{reader.continuation(), {}, start});
    bool first_ok = false;
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const QChar* stop = i + 1 < starts.size() ? starts[i + 1] : end;
            try {
                threads.emplace_back([&piece = pieces[i], stop, end] {
                    piece.ok = piece.reader.read(piece.at, end, stop, piece.table);
                });
            } catch (const std::system_error&) {
                // No more threads to be had: the rest is read on in order.
                pieces.erase(pieces.begin() + qsizetype(i), pieces.end());
                break;
            }
        }
        first_ok = reader.read(p, end, starts.front(), table);
    }  // joined
    if (!first_ok) return false;
    for (size_t i = 0; i < pieces.size() && p == starts[i]; ++i) {
        Piece& piece = pieces[i];
        if (!piece.ok) return false;
        table.rows.reserve(table.rows.size() + piece.table.rows.size());
        for (QStringList& row : piece.table.rows) table.rows.push_back(std::move(row));
        p = piece.at;
    }
    return true;
}

}  // namespace

std::optional<ImportTable> parse_delimited_text(const QString& text, QChar separator, qsizetype parallel_from) {
    ImportTable table;
    RecordReader reader(separator);
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    if (text.size() >= parallel_from) {
        if (!reader.read(p, end, p, table)) return std::nullopt;  // up to the header
        if (reader.have_header() && !read_in_pieces(reader, p, end, table)) return std::nullopt;
    }
    if (!reader.read(p, end, end, table)) return std::nullopt;
    if (!reader.have_header()) return std::nullopt;
    return table;
}

ImportTable read_csv_bytes(const QByteArray& bytes, const ImportOptions& options) {
    for (const QString& encoding : candidate_encodings(options.encoding)) {
        const std::optional<QString> decoded = decode_text(bytes, encoding);
        if (!decoded) continue;
        for (const QString& separator : candidate_separators(options.separator)) {
            if (separator.size() != 1) continue;  // only one-character separators exist
            std::optional<ImportTable> table = parse_delimited_text(*decoded, separator.front());
            if (!table) continue;
            normalize_columns(*table);
            try {
                validate_required_columns(*table);
            } catch (const ImportErrorFriendly&) {
                continue;
            }
            adapt_import_table(*table);
            return std::move(*table);
        }
    }
    throw ImportErrorFriendly(CSV_FAILURE);
}

ImportTable read_csv_robust(const QString& path, const ImportOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ImportErrorFriendly(CSV_FAILURE);
    return read_csv_bytes(file.readAll(), options);
}

}  // namespace import_service
