#include "app/import_service/csv_reader.h"

#include "app/formatting.h"
#include "app/import_service/bank_layouts.h"
#include "app/import_service/errors.h"
#include "app/import_service/statement_rows.h"
#include "app/import_service/table_sections.h"
#include "app/import_service/transaction_record.h"
#include "app/native_paths.h"
#include "app/slices.h"
#include "app/text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <map>

#include <system_error>
#include <thread>

namespace import_service {

namespace {

// The fallback text, for when there is neither a missing field, a hint of account lines nor an
// open quote to report.
const QString CSV_FAILURE = QStringLiteral(
    "Die CSV-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Trennzeichen, Zeichensatz und "
    "Dateiformat.");

// Windows-1252 at 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// One byte gives exactly one QChar, so the result has its final size from the start. An undefined
// byte such as 0x81 (index 1 of the table, value 0) fails the whole decoding; with "auto" the
// caller then goes on to latin1, which accepts every byte.
std::optional<QString> decode_cp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Outside this range the byte value is already the code point. Inside it, 0x80 becomes
        // index 0 and so 0x20AC, the euro sign.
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

// The text cut into about `pieces` parts, each after a line end byte: that
// byte never stands inside a UTF-8 sequence.
std::vector<QByteArrayView> cut_after_line_ends(QByteArrayView text, size_t pieces) {
    std::vector<QByteArrayView> parts;
    qsizetype begin = 0;
    for (size_t k = 1; k < pieces; ++k) {
        // A long line can push `begin` past the next cut, so the cut never lies before it. With
        // 100 bytes and 4 pieces the cuts are 25, 50 and 75; if the first line end after 25 is at
        // 60, `begin` is 61 and the second search starts at 61, not at 50.
        const qsizetype cut = std::max(begin, qsizetype(size_t(text.size()) * k / pieces));
        const qsizetype line_end = text.indexOf('\n', cut);
        // Without a further line end the remainder stays one part, so there may be fewer parts
        // than asked for, but there is at least one.
        if (line_end < 0) break;
        parts.push_back(text.sliced(begin, line_end + 1 - begin));
        begin = line_end + 1;
    }
    parts.push_back(text.sliced(begin));
    return parts;
}

}  // namespace

// Each piece is decoded into its own stretch of the result; the stretches are then closed up.
std::optional<QString> decode_utf8(const QByteArray& bytes, qsizetype bytes_per_piece) {
    // Only a byte order mark at the very start of the file is dropped. ConvertInitialBom below
    // makes the decoders keep one at the start of a later piece as a character, so the result does
    // not depend on where the text was cut.
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    const std::vector<QByteArrayView> parts =
        cut_after_line_ends(view, slices::slice_count(size_t(view.size()), size_t(bytes_per_piece), 4));
    // Stateless: a sequence cut off at the end is an error, not a pending state.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    const QStringDecoder sizing(QStringConverter::Utf8, flags);
    // requiredSpace() is an upper bound, so the running sums give each piece a stretch of its own
    // that it cannot overrun. The pieces can therefore be written at the same time without a lock.
    std::vector<qsizetype> begin(parts.size() + 1, 0);
    for (size_t k = 0; k < parts.size(); ++k) begin[k + 1] = begin[k] + sizing.requiredSpace(parts[k].size());
    QString result(begin.back(), Qt::Uninitialized);
    QChar* const out = result.data();
    std::vector<qsizetype> length(parts.size(), 0);
    // Chars rather than bools: std::vector<bool> packs several flags into one byte, and writing
    // neighbouring flags from different threads would be a data race.
    std::vector<char> failed(parts.size(), 0);
    slices::for_slices(parts.size(), parts.size(), [&](size_t k, size_t, size_t) {
        QStringDecoder decoder(QStringConverter::Utf8, flags);
        length[k] = decoder.appendToBuffer(out + begin[k], parts[k]) - (out + begin[k]);
        failed[k] = decoder.hasError();
    });
    // A single malformed piece rejects the whole text, so that the caller can try the next
    // encoding instead of getting replacement characters.
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return std::nullopt;
    qsizetype at = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        // If piece 0 has the stretch 0..9 but yields 8 units, piece 1 moves from 10 down to 8.
        // Going in ascending order, the target never reaches a piece not yet moved, but it can
        // overlap its own source, hence memmove and not memcpy.
        if (at != begin[k]) std::memmove(out + at, out + begin[k], size_t(length[k]) * sizeof(QChar));
        at += length[k];
    }
    result.truncate(at);
    return result;
}

namespace {

// Bank files repeat most cells (own account, parties, booking texts, dates):
// sharing equal texts per column keeps a large table small. A column whose
// values turn out to be mostly unique stops being looked up.
class ColumnInterner {
public:
    // A hit returns the stored QString, which shares its data with the earlier cells. Empty text
    // is handled first because a null value marks a free slot and must never be looked up as an
    // entry.
    QString get(QStringView v) {
        if (v.isEmpty()) return QString();
        if (!enabled_ || v.size() > MAX_LENGTH) return v.toString();
        // Small at first: a file may have thousands of columns, each needing only a few slots.
        if (slots_.empty()) slots_.resize(INITIAL_CAPACITY);
        const size_t h = qHash(v);
        ++lookups_;
        // Linear probing; the mask wraps around only because the table size is a power of two. The
        // loop ends because the table is never more than half full, so a free slot is always met.
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.value.isNull()) {
                QString value = v.toString();
                // Once 4096 distinct values are stored, new ones are returned unshared, while the
                // stored ones can still be hit.
                if (count_ < MAX_CAPACITY / 2) {
                    slot.hash = h;
                    slot.value = value;
                    ++count_;
                    // In a table of 16 the ninth value triggers growth (18 > 16) and the size
                    // becomes 32. After grow() the reference `slot` is dangling, which is why the
                    // result is kept in `value`.
                    if (count_ * 2 > slots_.size() && slots_.size() < MAX_CAPACITY) grow();
                }
                // Called on misses only and after the last use of `slot`, since it may release the
                // whole table.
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
    // The stored hashes are reused, so no text is hashed again. The entries are known to be
    // distinct, so the first free slot is right without comparing.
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
    // Judged from 1024 lookups on: 511 hits switch the column off (1022 < 1024), 512 keep it on.
    // Switching off is final. The swap gives the memory back, which clear() would not do; strings
    // already handed out keep their own share of the data.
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
    // The internal names this header already provides. Each required or optional column not among
    // them adds one to the width: 5 header columns, with 4 listed columns missing, give 9. The
    // result is only used to reserve space, so it has no effect on what is read.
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

// The order matters, because the first encoding that decodes is taken: UTF-8 rejects malformed
// sequences, cp1252 rejects five bytes, and latin1 accepts anything and so has to be last. Both
// UTF-8 names lead to the same decoder, so with "auto" a UTF-8 file is reported as "utf-8-sig"
// whether or not it has a byte order mark.
QStringList candidate_encodings(const QString& encoding) {
    if (encoding == QLatin1String("auto")) {
        return {QStringLiteral("utf-8-sig"), QStringLiteral("utf-8"), QStringLiteral("cp1252"),
                QStringLiteral("latin1")};
    }
    return {encoding};
}

// The order decides when several separators would work: the first one that yields a known header
// is taken, and an equal count in most_regular() also goes to the earlier one.
QStringList candidate_separators(const QString& separator) {
    if (separator == QLatin1String("auto")) {
        return {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"), QStringLiteral("|")};
    }
    return {separator};
}

namespace {

enum class Utf16Order { none, little, big };

// Plain text in UTF-16 has a NUL in every second byte: the high byte of
// every Latin letter, digit and separator.
Utf16Order utf16_order(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) return Utf16Order::little;
    if (bytes.startsWith("\xFE\xFF")) return Utf16Order::big;
    const qsizetype n = std::min<qsizetype>(bytes.size(), 400);
    if (n < 4) return Utf16Order::none;
    int even = 0, odd = 0;
    for (qsizetype i = 0; i < n; ++i) (i % 2 == 0 ? even : odd) += bytes[i] == '\0' ? 1 : 0;
    const int pairs = int(n / 2);
    if (odd * 10 >= pairs * 7 && even == 0) return Utf16Order::little;
    if (even * 10 >= pairs * 7 && odd == 0) return Utf16Order::big;
    return Utf16Order::none;
}

std::optional<QString> decode_utf16(const QByteArray& bytes) {
    const Utf16Order order = utf16_order(bytes);
    if (order == Utf16Order::none || bytes.size() % 2 != 0) return std::nullopt;
    QStringDecoder decoder(order == Utf16Order::little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

}  // namespace

QStringList encodings_to_try(const QByteArray& bytes, const QString& encoding) {
    QStringList list = candidate_encodings(encoding);
    if (encoding != QLatin1String("auto") || utf16_order(bytes) == Utf16Order::none) return list;
    if (!decode_utf16(bytes)) {
        throw ImportErrorFriendly(QStringLiteral(
            "Die Datei ist im Zeichensatz UTF-16 gespeichert, endet aber mitten in einem Zeichen. Vermutlich ist sie "
            "unvollständig."));
    }
    list.prepend(QStringLiteral("utf-16"));
    return list;
}

std::optional<QString> decode_text(const QByteArray& bytes, const QString& encoding) {
    const QString e = encoding.toLower();
    if (e == QLatin1String("utf-16")) return decode_utf16(bytes);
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

// Reads records one after the other. Without a given header, the header is
// the first record that is not a blank line; every later record is a row.
// Records are counted (blank lines too), so that each row knows its line as a
// spreadsheet program shows it.
class RecordReader {
public:
    enum class Failure { none, open_quote, too_wide };

    explicit RecordReader(QChar separator) : separator_(separator) {}

    // A reader that goes on after the header this one has read (with text
    // sharing of its own, counting its records from 0).
    RecordReader continuation() const {
        // The tolerance for empty extra fields is not passed on; read_in_pieces() sets it on the
        // new reader itself. Separate interners let each reader work in its own thread without
        // locks.
        RecordReader reader(separator_);
        reader.have_header_ = have_header_;
        reader.header_width_ = header_width_;
        reader.row_capacity_ = row_capacity_;
        reader.interners_.resize(interners_.size());
        return reader;
    }

    // Reading goes on after a header found elsewhere, `records` records into the text.
    void start_after_header(const QStringList& header, int records) {
        // Brings the reader into the state read() itself sets up on finding a header, so that the
        // next record is taken as a row. Giving the count of records already passed keeps the row
        // lines relative to the start of the text.
        have_header_ = true;
        header_width_ = header.size();
        interners_.resize(size_t(header.size()));
        row_capacity_ = adapted_width(header);
        records_ = records;
    }

    bool have_header() const { return have_header_; }
    int records() const { return records_; }
    void set_records(int records) { records_ = records; }
    Failure failure() const { return failure_; }
    int failure_line() const { return failure_line_; }
    bool last_unterminated() const { return last_unterminated_; }

    // One record from `p`: false when a quote is left open. `blank`: a line
    // without any text or quote.
    bool next_record(const QChar*& p, const QChar* end, QStringList& record, bool& blank) {
        const QChar quote(u'"');
        const QChar cr(u'\r');
        const QChar lf(u'\n');
        const QChar separator = separator_;
        record.clear();
        if (have_header_) record.reserve(row_capacity_);
        bool any_quoted = false;
        // Cells are shared only once the header has fixed the number of columns. Header cells,
        // records of a scan without a header and fields beyond the header's width are plain
        // copies.
        auto intern = [&](qsizetype column, QStringView value) {
            if (!have_header_ || column >= qsizetype(interners_.size())) return value.toString();
            return interners_[size_t(column)].get(value);
        };
        // One round per field. `a;"b""c"d;` gives three fields: a, then b"cd, then an empty one,
        // because a separator is always followed by another field, even at the end of the text.
        for (;;) {
            field_.clear();
            // A quote has a meaning only as the first character of a field; in `a"b` it is
            // ordinary text.
            if (p < end && *p == quote) {
                any_quoted = true;
                ++p;
                for (;;) {
                    // Reached after an opening or a doubled quote at the end of the text. The
                    // record is not counted when this returns false, so its line is records() + 1.
                    if (p >= end) return false;  // quote left open
                    const QChar* run = p;
                    while (p < end && *p != quote) ++p;
                    field_.append(run, p - run);
                    if (p >= end) return false;
                    ++p;  // the quote
                    if (p < end && *p == quote) {
                        field_.append(quote);
                        ++p;
                        continue;
                    }
                    break;
                }
                // Text after the closing quote belongs to the field, as it stands.
                const QChar* run = p;
                while (p < end && *p != separator && *p != cr && *p != lf) ++p;
                field_.append(run, p - run);
                record.append(intern(record.size(), field_));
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
            last_unterminated_ = p >= end;
            // CR LF, a lone CR and a lone LF each count as one line end.
            if (p < end && *p == cr) {
                ++p;
                if (p < end && *p == lf) ++p;
            } else if (p < end && *p == lf) {
                ++p;
            }
            break;
        }
        // Counts records, not line breaks: a quoted field that spans three lines raises the number
        // by one.
        ++records_;
        // `""` is not blank because it has a quote, and `;` is not because it has two fields.
        blank = record.size() == 1 && !any_quoted && text::is_blank(record.front());
        return true;
    }

    // Reads from `p` to `end`, or only until the first record boundary at or
    // after `stop` once the header is known. false: no table (a quote left
    // open, a row wider than the header).
    bool read(const QChar*& p, const QChar* end, const QChar* stop, ImportTable& table) {
        QStringList record;
        while (p < end) {
            // Checked between records only, so `p` can end beyond `stop` when a record spans it;
            // read_in_pieces() uses this to detect a wrong guess. While the header is unknown
            // `stop` is ignored, so passing `p` itself as `stop` reads exactly up to the end of
            // the header.
            if (have_header_ && p >= stop) return true;
            bool blank = false;
            if (!next_record(p, end, record, blank)) {
                failure_ = Failure::open_quote;
                // The open record was not counted, unlike a record that is too wide, which is why
                // only this case adds one.
                failure_line_ = records_ + 1;
                return false;
            }
            if (blank) continue;
            if (!have_header_) {
                table.columns = record;
                have_header_ = true;
                header_width_ = record.size();
                interners_.resize(size_t(record.size()));
                row_capacity_ = adapted_width(record);
                continue;
            }
            // With a header of three fields, the row `a;b;c;` has a fourth, empty one: it is cut
            // to three if tolerated and is otherwise a failure. `a;b;c;d` fails in either case.
            // Rows narrower than the header are kept as they are.
            if (record.size() > header_width_) {
                // Empty fields past the header's width (a trailing separator) are nothing.
                bool extra_text = false;
                for (qsizetype c = header_width_; c < record.size() && !extra_text; ++c) {
                    extra_text = !record[c].isEmpty();
                }
                if (extra_text || !tolerate_empty_extras_) {
                    failure_ = Failure::too_wide;
                    failure_line_ = records_;
                    return false;
                }
                record.resize(header_width_);
            }
            table.rows.push_back(std::move(record));
            table.row_lines.push_back(records_);
            record = QStringList();
        }
        return true;
    }

    // read_rows() turns this on; parse_delimited_text() does not and so rejects rows with even an
    // empty extra field.
    void tolerate_empty_extras() { tolerate_empty_extras_ = true; }
    bool tolerates_empty_extras() const { return tolerate_empty_extras_; }
    // Takes over the failure of a piece, because read_rows() asks only the main reader for the
    // cause and line.
    void fail_at(Failure failure, int line, bool unterminated) {
        failure_ = failure;
        failure_line_ = line;
        last_unterminated_ = unterminated;
    }
    void set_last_unterminated(bool unterminated) { last_unterminated_ = unterminated; }

private:
    QChar separator_;
    bool have_header_ = false;
    bool tolerate_empty_extras_ = false;
    // Whether the last record ended with the text instead of a line end; read_rows() uses it to
    // recognise a file that was cut off.
    bool last_unterminated_ = false;
    qsizetype header_width_ = 0;
    qsizetype row_capacity_ = 0;
    int records_ = 0;
    Failure failure_ = Failure::none;
    int failure_line_ = 0;
    QString field_;
    // One per header column, and empty until the header is known.
    std::vector<ColumnInterner> interners_;
};

// Likely record starts that cut [begin, end) into about `pieces` equal
// pieces: the first line end after each cut with an even number of quotes
// before it (from `begin`, a record start). Only guesses (text after a closing
// quote may hold quotes too); the caller checks them.
std::vector<const QChar*> guess_record_starts(const QChar* begin, const QChar* end, int pieces) {
    // `q` and `inside` carry on from cut to cut, so the text is scanned only once and the quote
    // count always starts from `begin`. A doubled quote flips `inside` twice and so changes
    // nothing.
    std::vector<const QChar*> starts;
    bool inside = false;
    const QChar* q = begin;
    for (int piece = 1; piece < pieces; ++piece) {
        const QChar* cut = begin + (end - begin) * piece / pieces;
        // Does nothing if the previous search already went past this cut, as after a very long
        // record; the next start then lies after the previous one all the same.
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
        // If no record starts after this cut, none will after the later cuts either.
        if (!start || start >= end) break;
        starts.push_back(start);
    }
    return starts;
}

// The calling thread reads the first piece, so at most three threads are started.
constexpr int PARSE_PIECES = 4;

// Reads on from `p` (after the header) in pieces at once, each from a guessed
// record start. A piece counts only if the reading before it ended exactly at
// its start; `p` ends where the counted reading ended, and the caller reads
// on from there. false: the text is no table.
bool read_in_pieces(RecordReader& reader, const QChar*& p, const QChar* end, ImportTable& table) {
    const std::vector<const QChar*> starts = guess_record_starts(p, end, PARSE_PIECES);
    // Nothing has been read and `p` is unchanged, so the caller reads the whole text in order.
    if (starts.empty()) return true;
    // `at` begins at the guessed start and ends where the reading of this piece stopped. Each
    // thread touches only its own Piece.
    struct Piece {
        RecordReader reader;
        ImportTable table;
        const QChar* at;
        bool ok = false;
    };
    std::vector<Piece> pieces;
    // All pieces are in place before the first thread starts, because the threads hold references
    // to the elements.
    pieces.reserve(starts.size());
    for (const QChar* start : starts) pieces.push_back(Piece{reader.continuation(), {}, start});
    for (Piece& piece : pieces) {
        if (reader.tolerates_empty_extras()) piece.reader.tolerate_empty_extras();
    }
    bool first_ok = false;
    {
        // Declared after `pieces` and in a block of its own: the jthreads join when the block is
        // left, also by an exception, so no thread outlives the data it writes and the results are
        // read only after all have finished.
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < pieces.size(); ++i) {
            // Each piece stops at the guessed start of the next, even if that one gets no thread;
            // the reading is then continued from there.
            const QChar* stop = i + 1 < starts.size() ? starts[i + 1] : end;
            try {
                threads.emplace_back([&piece = pieces[i], stop, end] {
                    piece.ok = piece.reader.read(piece.at, end, stop, piece.table);
                });
            } catch (const std::system_error&) {
                // No more threads to be had: the rest is read on in order.
                pieces.erase(pieces.begin() + qsizetype(i), pieces.end());
                // Erasing at the end leaves the earlier elements where they are, so the references
                // held by running threads stay valid.
                break;
            }
        }
        first_ok = reader.read(p, end, starts.front(), table);
    }  // joined
    if (!first_ok) return false;
    int records = reader.records();
    // Comparing `p` with the guess is what makes guessing harmless. With starts at 1000, 2000 and
    // 3000, a first reading that ends at 1000 makes piece 0 count; if piece 0 ends at 2040, pieces
    // 1 and 2 are dropped along with any failure in them, and the caller goes on from 2040.
    for (size_t i = 0; i < pieces.size() && p == starts[i]; ++i) {
        Piece& piece = pieces[i];
        if (!piece.ok) {
            reader.fail_at(piece.reader.failure(), records + piece.reader.failure_line(),
                           piece.reader.last_unterminated());
            return false;
        }
        table.rows.reserve(table.rows.size() + piece.table.rows.size());
        for (QStringList& row : piece.table.rows) table.rows.push_back(std::move(row));
        for (int line : piece.table.row_lines) table.row_lines.push_back(records + line);
        records += piece.reader.records();
        // The main reader is kept up to date after each piece, so that a later read() goes on with
        // the right line numbers.
        reader.set_records(records);
        reader.set_last_unterminated(piece.reader.last_unterminated());
        p = piece.at;
    }
    return true;
}

}  // namespace

// Takes the first non-blank record as the header, whatever it contains. There is no table if the
// text has no such record, a quote is left open or a row has more fields than the header. Texts of
// at least `parallel_from` characters are read in pieces after the header.
std::optional<ImportTable> parse_delimited_text(const QString& text, QChar separator, qsizetype parallel_from) {
    ImportTable table;
    RecordReader reader(separator);
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    if (text.size() >= parallel_from) {
        if (!reader.read(p, end, p, table)) return std::nullopt;  // up to the header
        if (reader.have_header() && !read_in_pieces(reader, p, end, table)) return std::nullopt;
    }
    // Reads everything in a short text and, in a long one, whatever the pieces left over; at the
    // end of the text it returns at once.
    if (!reader.read(p, end, end, table)) return std::nullopt;
    if (!reader.have_header()) return std::nullopt;
    return table;
}

void check_statement_file(const QString& path) {
    const QFileInfo info(path);
    // Found by its bytes on the disk: a name that is no UTF-8 reaches us decoded lossily.
    const std::optional<native_paths::Status> status = native_paths::status(path);
    if (!status) throw ImportErrorFriendly(QStringLiteral("Die ausgewählte Datei wurde nicht gefunden."));
    if (status->is_dir || !status->is_file) {
        throw ImportErrorFriendly(QStringLiteral("„%1“ ist keine gewöhnliche Datei (z. B. ein Ordner oder ein "
                                                 "Gerät) und kann nicht importiert werden.")
                                      .arg(info.fileName()));
    }
    const QString suffix = info.suffix().toLower();
    const bool workbook = suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") ||
                          suffix == QLatin1String("xltx") || suffix == QLatin1String("xltm");
    const bool bank_statement = suffix == QLatin1String("xml") || suffix == QLatin1String("zip") ||
                                suffix == QLatin1String("sta") || suffix == QLatin1String("mt940");
    // By the size on the disk, before a byte is read.
    const qint64 limit = workbook ? MAX_WORKBOOK_BYTES : bank_statement ? MAX_BANK_STATEMENT_BYTES : MAX_CSV_BYTES;
    if (status->size > limit) {
        throw ImportErrorFriendly(QStringLiteral("Die Datei „%1“ ist größer als %2 MB und wird nicht eingelesen. "
                                                 "Bitte exportieren Sie einen kürzeren Zeitraum.")
                                      .arg(info.fileName(), formatting::format_number(double(limit >> 20))));
    }
}

namespace {

QString read_error_text(QFileDevice::FileError error) {
    switch (error) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("Keine Berechtigung zum Lesen.");
    case QFileDevice::OpenError:
        return QStringLiteral("Die Datei lässt sich nicht öffnen.");
    case QFileDevice::ReadError:
        return QStringLiteral("Beim Lesen ist ein Fehler des Datenträgers aufgetreten.");
    case QFileDevice::ResourceError:
        return QStringLiteral("Nicht genügend Systemressourcen.");
    default:
        return QStringLiteral("Unbekannter Fehler beim Lesen.");
    }
}

}  // namespace

// Checks the path before opening it, so that a folder or an oversized file is refused without
// reading anything.
QByteArray read_statement_bytes(const QString& path) {
    check_statement_file(path);
    QFile file;
    auto refuse = [&](QFileDevice::FileError error) {
        throw ImportErrorFriendly(QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden: %2")
                                      .arg(QFileInfo(path).fileName(), read_error_text(error)));
    };
    // NoError is 0, so the branch is entered only for a real error.
    if (const QFileDevice::FileError error = native_paths::open_for_reading(file, path)) refuse(error);
    QByteArray bytes = file.readAll();
    // readAll() has no error result of its own; without this check, the part read before a fault
    // would pass for the whole file.
    if (file.error() != QFileDevice::NoError) refuse(file.error());
    return bytes;
}

namespace {

// Blank lines count towards this limit too, since it is compared with the reader's record count.
constexpr int HEADER_SEARCH_RECORDS = 40;
constexpr int SAMPLE_ROWS = 10;

QString open_quote_message(int line) {
    return QStringLiteral(
               "Zeile %1: Die Datei endet innerhalb eines Feldes in Anführungszeichen. Vermutlich ist sie "
               "unvollständig oder beschädigt.")
        .arg(line);
}

// Used only to recognise rows, with default options; a cell that parse_date() refuses by throwing
// is simply not a date.
bool is_date_cell(const QString& cell) {
    try {
        return parse_date(cell, ImportOptions{}).has_value();
    } catch (const ImportErrorFriendly&) {
        return false;
    }
}

// Accepts digits with commas, points, signs and spaces: "-1.234,56" passes, while "12,50 EUR", "-"
// and an empty cell do not.
bool looks_like_amount(const QString& cell) {
    const QString t = text::trim(cell);
    if (t.isEmpty()) return false;
    bool digit = false;
    for (QChar c : t) {
        if (c.isDigit())
            digit = true;
        else if (!(c == u',' || c == u'.' || c == u'-' || c == u'+' || c == u' '))
            return false;
    }
    return digit;
}

// A record read before any header, with its line.
struct Record {
    QStringList cells;
    int line = 0;
};

// The record's width without empty cells at its end (a trailing separator).
qsizetype used_width(const QStringList& cells) {
    // The cells "a", "b", "" and " " give 2. Blank cells before a filled one still count.
    qsizetype width = cells.size();
    while (width > 0 && text::is_blank(cells[width - 1])) --width;
    return width;
}

bool is_balance_row(const QStringList& cells) {
    // The first non-blank cell alone decides; a row of blank cells is not a balance row.
    for (const QString& cell : cells) {
        if (!text::is_blank(cell)) return is_balance_line_word(cell);
    }
    return false;
}

// One decoding and separator: a table, or the first records when no header was found.
struct Attempt {
    bool open_quote = false;
    int open_quote_line = 0;
    std::optional<ImportTable> table;
    // Non-blank records in order of appearance. Records read before an open quote stay here, so
    // the attempt can still turn out to be the most regular one.
    std::vector<Record> records;
    QChar separator;
    // Kept because read_unknown_layout() reads the rows from the text again. QString shares its
    // data, so the copies in the attempts do not multiply the memory.
    QString text;
};

// Reads the rows after a header (or from the first row of a headerless file):
// `p` stands after `records` records of the text.
ImportTable read_rows(const QString& text, const QChar* p, QChar separator, const QStringList& header, int records) {
    ImportTable table;
    table.columns = header;
    RecordReader reader(separator);
    reader.start_after_header(header, records);
    // Has to come before read_in_pieces(), which passes the setting on to its pieces.
    reader.tolerate_empty_extras();
    const QChar* const end = text.constData() + text.size();
    bool ok = true;
    // Leaves `p` where the joined pieces end; the read() below completes the rest, or does all the
    // work for a shorter text.
    if (end - p >= PARALLEL_PARSE_FROM) ok = read_in_pieces(reader, p, end, table);
    if (ok) ok = reader.read(p, end, end, table);
    if (!ok) {
        if (reader.failure() == RecordReader::Failure::open_quote) {
            throw ImportErrorFriendly(open_quote_message(reader.failure_line()));
        }
        throw ImportErrorFriendly(QStringLiteral("Zeile %1: Die Zeile hat mehr Felder als die Kopfzeile (%2). Bitte "
                                                 "prüfen Sie das Trennzeichen.")
                                      .arg(reader.failure_line())
                                      .arg(header.size()));
    }
    // A last record without line end and with too few fields was cut off.
    if (reader.last_unterminated() && !table.rows.empty() && table.rows.back().size() < used_width(header) &&
        !is_balance_row(table.rows.back())) {
        // With a header of five used columns, a last row of two fields without a line end is
        // refused. A header `a;b;c;` has only three used columns, so a last row of three fields is
        // complete. Balance rows are exempt, since they may be short.
        throw ImportErrorFriendly(QStringLiteral("Zeile %1: Die letzte Zeile endet vorzeitig (%2 von %3 Feldern). "
                                                 "Vermutlich ist die Datei unvollständig.")
                                      .arg(table.row_lines.back())
                                      .arg(table.rows.back().size())
                                      .arg(used_width(header)));
    }
    return table;
}

// The first records of the text, read once: the header is chosen among them.
struct FirstRecords {
    std::vector<Record> records;      // without blank lines
    std::vector<const QChar*> after;  // per record: where the text goes on
    std::vector<int> records_after;   // per record: the records read up to its end
    bool open_quote = false;
    int open_quote_line = 0;
};

FirstRecords read_first_records(const QString& text, QChar separator) {
    FirstRecords first;
    RecordReader scan(separator);
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    QStringList cells;
    while (p < end && scan.records() < HEADER_SEARCH_RECORDS) {
        bool blank = false;
        if (!scan.next_record(p, end, cells, blank)) {
            first.open_quote = true;
            first.open_quote_line = scan.records() + 1;
            return first;
        }
        if (blank) continue;
        first.records.push_back(Record{cells, scan.records()});
        first.after.push_back(p);
        first.records_after.push_back(scan.records());
    }
    return first;
}

constexpr size_t SAMPLE_BELOW_HEADER = 20;

// The records below record `at` that may be bookings: what the header's words are checked against.
std::vector<QStringList> sample_below(const std::vector<Record>& records, size_t at) {
    std::vector<QStringList> sample;
    for (size_t i = at + 1; i < records.size() && sample.size() < SAMPLE_BELOW_HEADER; ++i) {
        const QStringList& cells = records[i].cells;
        if (used_width(cells) < 2 || is_balance_row(cells)) continue;
        sample.push_back(cells);
    }
    return sample;
}

struct HeaderChoice {
    size_t index = 0;
    HeaderMapping mapping;
};

// The header is the record that maps most fields, among the first records;
// of equal ones the first.
std::optional<HeaderChoice> choose_header(const std::vector<Record>& records) {
    std::optional<HeaderChoice> best;
    int best_count = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        int filled = 0, numeric = 0;
        for (const QString& cell : records[i].cells) {
            if (text::is_blank(cell)) continue;
            ++filled;
            // Dates and amounts begin with a digit or a sign; header names ("Spalte 3") with a letter.
            const QChar first = text::trim_left(cell).front();
            if (first.isDigit() || first == u'-' || first == u'+') ++numeric;
        }
        if (filled < 3) continue;            // a date, an amount and a description at least
        if (numeric * 3 > filled) continue;  // a booking's dates and amounts, not a header
        HeaderMapping mapping = map_header(records[i].cells, sample_below(records, i));
        if (!mapping.is_header() || mapping.mapped_count() <= best_count) continue;
        best_count = mapping.mapped_count();
        best = HeaderChoice{i, std::move(mapping)};
    }
    return best;
}

Attempt read_attempt(const QString& text, QChar separator, const ImportOptions& options) {
    Attempt attempt;
    attempt.separator = separator;
    attempt.text = text;
    FirstRecords first = read_first_records(text, separator);
    const std::optional<HeaderChoice> choice = choose_header(first.records);
    if (choice) {
        const size_t at = choice->index;
        ImportTable table =
            read_rows(text, first.after[at], separator, first.records[at].cells, first.records_after[at]);
        std::vector<QStringList> preamble;
        for (size_t i = 0; i < at; ++i) preamble.push_back(std::move(first.records[i].cells));
        std::vector<TableSection> sections = split_off_sections(table);
        finish_statement_table(table, choice->mapping, preamble, options);
        // Each later table read under its own header, into the same account.
        for (TableSection& section : sections) {
            const size_t sampled = std::min(section.rows.rows.size(), SAMPLE_BELOW_HEADER);
            const std::vector<QStringList> sample(section.rows.rows.begin(),
                                                  section.rows.rows.begin() + qsizetype(sampled));
            finish_statement_table(section.rows, map_header(section.header, sample), {}, options);
            append_section(table, section.rows);
        }
        table.header_line = first.records_after[at];
        attempt.table = std::move(table);
        return attempt;
    }
    attempt.open_quote = first.open_quote;
    attempt.open_quote_line = first.open_quote_line;
    attempt.records = std::move(first.records);
    return attempt;
}

// The records of the most regular attempt, for a file without a known header.
const Attempt* most_regular(const std::vector<Attempt>& attempts, qsizetype& width) {
    // Points into `attempts`, which has to outlive the result. It stays null, and `width`
    // unchanged, when no record has at least two fields.
    const Attempt* best = nullptr;
    int best_count = 0;
    for (const Attempt& a : attempts) {
        std::map<qsizetype, int> counts;
        for (const Record& r : a.records) ++counts[r.cells.size()];
        for (const auto& [w, count] : counts) {
            // Strictly greater, so that the earlier attempt wins a tie: 12 records of five fields
            // with ";" stay ahead of 12 records of two fields with ",". Within one attempt the
            // smaller width wins, as the map is ordered.
            if (w >= 2 && count > best_count) {
                best = &a;
                best_count = count;
                width = w;
            }
        }
    }
    return best;
}

// The record that names most fields, though not all a header needs, with
// the attempt it was read in: the assignment step opens on it, not on a
// preamble. Nothing when no record names two fields.
const Attempt* best_partial_header(const std::vector<Attempt>& attempts, size_t& index) {
    const Attempt* best = nullptr;
    int best_count = 1;
    for (const Attempt& a : attempts) {
        for (size_t i = 0; i < a.records.size(); ++i) {
            if (used_width(a.records[i].cells) < 2) continue;
            // A record with a date is a booking, never a header.
            bool dated = false;
            for (const QString& cell : a.records[i].cells) dated = dated || is_date_cell(cell);
            if (dated) continue;
            const int count = map_header(a.records[i].cells, sample_below(a.records, i)).mapped_count();
            if (count > best_count) {
                best = &a;
                best_count = count;
                index = i;
            }
        }
    }
    return best;
}

// `first`: the record taken as header (or, without one, the first row).
ImportTable read_unknown_layout(const Attempt& attempt, size_t first, const ImportOptions& options,
                                const AssignmentLookup& lookup) {
    const qsizetype width = attempt.records[first].cells.size();
    const Record& candidate = attempt.records[first];
    bool headerless = false;
    for (const QString& cell : candidate.cells) headerless = headerless || is_date_cell(cell);
    std::vector<QStringList> data;
    for (size_t i = headerless ? first : first + 1; i < attempt.records.size(); ++i) {
        const QStringList& cells = attempt.records[i].cells;
        if (cells.size() != width || is_balance_row(cells)) continue;
        bool date = false, amount = false;
        for (const QString& cell : cells) {
            date = date || is_date_cell(cell);
            amount = amount || looks_like_amount(cell);
        }
        if (date && amount) data.push_back(cells);
    }
    if (data.empty()) {
        if (!headerless) {
            const HeaderMapping m = map_header(candidate.cells);
            const bool any = m.has_date() || m.has_amount() || m.has_description();
            if (any) {
                // Every field has its column, but no row below reads as a booking.
                const QString missing = missing_field_message(candidate.cells);
                throw ImportErrorFriendly(
                    missing.isEmpty()
                        ? QStringLiteral("Unter der Kopfzeile steht keine Zeile mit lesbarem Datum und Betrag.")
                        : missing);
            }
        }
        // Account lines (an IBAN, a balance) without bookings below them.
        bool statement_like = false;
        for (const Record& r : attempt.records) {
            for (const QString& cell : r.cells) {
                statement_like = statement_like || is_balance_line_word(cell) || !find_iban(cell).isEmpty();
            }
        }
        if (!statement_like) throw ImportErrorFriendly(CSV_FAILURE);
        throw ImportErrorFriendly(QStringLiteral(
            "In der Datei wurden weder eine Kopfzeile mit Buchungsdatum, Betrag und Beschreibung noch Buchungszeilen "
            "gefunden."));
    }
    const QStringList header = headerless ? QStringList() : candidate.cells;
    const QString key = column_assignment_key(header, int(width));
    const std::optional<ColumnAssignment> assignment = lookup ? lookup(key) : std::nullopt;
    if (!assignment || assignment->fields.size() != width) {
        AssignmentSample sample;
        sample.key = key;
        sample.column_count = int(width);
        sample.header_line = headerless ? 0 : candidate.line;
        sample.header = header;
        for (size_t i = 0; i < data.size() && i < SAMPLE_ROWS; ++i) sample.rows.push_back(data[i]);
        if (headerless) {
            sample.message = QStringLiteral("Die Datei hat keine Kopfzeile. Bitte ordnen Sie die Spalten zu.");
            sample.suggestion.fields = QStringList(QList<QString>(width));
        } else {
            sample.message = missing_field_message(header);
            if (sample.message.isEmpty()) {
                sample.message = QStringLiteral("Die Spalten der Datei wurden nicht erkannt. Bitte ordnen Sie sie zu.");
            }
            // The best guess of every column, checked against the rows below.
            const HeaderMapping m = map_header(header, data);
            sample.suggestion.fields = m.internal;
            if (m.debit >= 0) sample.suggestion.fields[m.debit] = QStringLiteral("debit");
            if (m.credit >= 0) sample.suggestion.fields[m.credit] = QStringLiteral("credit");
            for (QString& f : sample.suggestion.fields) {
                bool offered = false;
                for (const auto& [value, label] : ASSIGNABLE_FIELDS) offered = offered || value == f;
                if (!offered) f.clear();
            }
        }
        throw ColumnAssignmentNeeded(sample);
    }
    // Read again from the start up to the first row.
    RecordReader scan(attempt.separator);
    const QChar* p = attempt.text.constData();
    const QChar* const end = p + attempt.text.size();
    QStringList cells;
    const int rows_from = headerless ? candidate.line - 1 : candidate.line;
    while (scan.records() < rows_from) {
        bool blank = false;
        if (!scan.next_record(p, end, cells, blank)) break;  // read before without fault
    }
    QStringList columns = header;
    for (qsizetype c = columns.size(); c < width; ++c) columns.append(QStringLiteral("Spalte %1").arg(c + 1));
    ImportTable table = read_rows(attempt.text, p, attempt.separator, columns, scan.records());
    HeaderMapping mapping;
    mapping.layout = &BANK_LAYOUTS.back();
    mapping.internal = QStringList(QList<QString>(width));
    for (qsizetype c = 0; c < width; ++c) {
        const QString& f = assignment->fields[c];
        if (f == QLatin1String("debit"))
            mapping.debit = int(c);
        else if (f == QLatin1String("credit"))
            mapping.credit = int(c);
        else
            mapping.internal[c] = f;
    }
    std::vector<QStringList> preamble;
    for (size_t i = 0; i < first; ++i) preamble.push_back(attempt.records[i].cells);
    finish_statement_table(table, mapping, preamble, options);
    table.layout_name = ASSIGNED_LAYOUT_NAME;
    table.header_line = headerless ? 0 : candidate.line;
    return table;
}

// What was used: a file without byte order mark read by the first UTF-8 candidate is plain UTF-8.
QString reported_encoding(const QByteArray& bytes, const QString& encoding) {
    if (encoding == QLatin1String("utf-8-sig") && !bytes.startsWith("\xEF\xBB\xBF")) return QStringLiteral("utf-8");
    return encoding;
}

QStringList separators_to_try(const QString& configured) {
    // A configured separator comes first; a bank file that plainly uses
    // another one is still read.
    QStringList list = candidate_separators(configured);
    // A configured "|" gives the order "|", ";", ",", tab; no separator is tried twice.
    for (const QString& s : candidate_separators(QStringLiteral("auto"))) {
        if (!list.contains(s)) list.append(s);
    }
    return list;
}

}  // namespace

ImportTable read_csv_bytes(const QByteArray& bytes, const ImportOptions& options, const AssignmentLookup& lookup) {
    std::vector<Attempt> attempts;
    QString detected_encoding;
    for (const QString& encoding : encodings_to_try(bytes, options.encoding)) {
        const std::optional<QString> decoded = decode_text(bytes, encoding);
        if (!decoded) continue;
        for (const QString& separator : separators_to_try(options.separator)) {
            if (separator.size() != 1) continue;  // only one-character separators exist
            Attempt attempt = read_attempt(*decoded, separator.front(), options);
            if (attempt.table) {
                attempt.table->detected_encoding = reported_encoding(bytes, encoding);
                attempt.table->detected_separator = separator;
                return std::move(*attempt.table);
            }
            attempts.push_back(std::move(attempt));
        }
        detected_encoding = reported_encoding(bytes, encoding);
        // The first encoding that decodes decides the file's shape; later ones
        // only differ in letters.
        break;
    }
    if (attempts.empty()) throw ImportErrorFriendly(CSV_FAILURE);
    size_t header_index = 0;
    if (const Attempt* named = best_partial_header(attempts, header_index)) {
        ImportTable table = read_unknown_layout(*named, header_index, options, lookup);
        table.detected_encoding = detected_encoding;
        table.detected_separator = QString(named->separator);
        return table;
    }
    qsizetype width = 0;
    const Attempt* regular = most_regular(attempts, width);
    if (!regular) {
        for (const Attempt& a : attempts) {
            if (a.open_quote) throw ImportErrorFriendly(open_quote_message(a.open_quote_line));
        }
        throw ImportErrorFriendly(CSV_FAILURE);
    }
    // Without any named field: the first record of the usual width.
    size_t first = 0;
    while (regular->records[first].cells.size() != width) ++first;
    ImportTable table = read_unknown_layout(*regular, first, options, lookup);
    table.detected_encoding = detected_encoding;
    table.detected_separator = QString(regular->separator);
    return table;
}

// Without a lookup, a file with an unknown layout is never read with a stored assignment; the
// caller gets ColumnAssignmentNeeded instead.
ImportTable read_csv_bytes(const QByteArray& bytes, const ImportOptions& options) {
    return read_csv_bytes(bytes, options, AssignmentLookup());
}

StatementHead read_statement_head(const QString& path, const ImportOptions& options) {
    const QByteArray bytes = read_statement_bytes(path);
    for (const QString& encoding : encodings_to_try(bytes, options.encoding)) {
        const std::optional<QString> decoded = decode_text(bytes, encoding);
        if (!decoded) continue;
        for (const QString& separator : separators_to_try(options.separator)) {
            if (separator.size() != 1) continue;
            const FirstRecords first = read_first_records(*decoded, separator.front());
            const std::optional<HeaderChoice> choice = choose_header(first.records);
            if (!choice) continue;
            const HeaderMapping& mapping = choice->mapping;
            StatementHead head;
            head.layout_name = mapping.layout->name;
            head.encoding = reported_encoding(bytes, encoding);
            head.separator = separator;
            head.header_line = first.records_after[choice->index];
            const std::vector<QStringList> rows = sample_below(first.records, choice->index);
            if (mapping.own_iban >= 0 && !rows.empty()) head.own_iban = find_iban(rows.front().value(mapping.own_iban));
            for (size_t i = 0; i < choice->index && head.own_iban.isEmpty(); ++i) {
                for (const QString& cell : first.records[i].cells) {
                    if (head.own_iban.isEmpty()) head.own_iban = find_iban(cell);
                }
            }
            return head;
        }
        break;
    }
    // No known header: the whole reading says whether an assignment applies.
    const ImportTable table = read_csv_robust(path, options);
    return StatementHead{table.layout_name, table.own_iban, table.detected_encoding, table.detected_separator,
                         table.header_line};
}

ImportTable read_csv_robust(const QString& path, const ImportOptions& options) {
    return read_csv_robust(read_statement_bytes(path), options);
}

// The entry that uses stored column assignments: the lookup loads them by the key built from the
// header and the number of columns.
ImportTable read_csv_robust(const QByteArray& bytes, const ImportOptions& options) {
    return read_csv_bytes(bytes, options, [](const QString& key) { return load_column_assignment(key); });
}

}  // namespace import_service
