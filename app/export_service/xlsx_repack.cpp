/*
 * Copies a zip into an output device entry by entry and puts ready-compressed row data where the
 * sheets hold markers. libzip only reads the source; local headers and the central directory are
 * built here byte by byte. For an entry the CRC and sizes are settled first, then
 * Writer::local_header runs, then the data follows, and the filled Entry is kept for
 * Writer::central_directory, which has to come last. Source problems and archives beyond the
 * 32-bit limits throw, while a failed write comes back as an error number.
 */
#include "app/export_service/xlsx_repack.h"

#include "app/export_service/xlsx_writer.h"

#include <QFile>
#include <QIODevice>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace export_service::xlsx {
namespace {

// As the library writes them: 1980-01-01 00:00, deflate "normal", no extras.
constexpr std::uint16_t DOS_TIME = 0;
// Packed as years since 1980, month, day: 0, 1 and 1 give 33.
constexpr std::uint16_t DOS_DATE = (0 << 9) | (1 << 5) | 1;
constexpr std::uint16_t VERSION_NEEDED = 20;
// A 32-bit field holding this very value means "see the zip64 record", so the checks below refuse
// it with >= and not just larger values.
constexpr std::uint64_t LIMIT_32 = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void fail_reading(const char* what) { fail_building(QStringLiteral("repack"), what); }

// Zip fields are little-endian whatever the machine: put32 of 0x04034b50 gives the bytes 50 4B 03
// 04, the "PK" at the start of an entry.
void put16(std::string& out, std::uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// What the central directory repeats about an entry. The offset is filled in by
// Writer::local_header, so an Entry may be stored in the list only after that call.
struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// Closes the source on every way out, exceptions included. It was opened read-only, so discarding
// loses nothing.
struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

// The size must match the flags: the uncompressed size with 0, the compressed size with
// ZIP_FL_COMPRESSED. A short read throws, so a caller gets the full data or none.
std::string read_entry(zip_t* zip, zip_uint64_t index, zip_uint64_t size, zip_flags_t flags) {
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip, index, flags), zip_fclose);
    if (!file) fail_reading("entry cannot be opened");
    std::string data(size, '\0');
    if (size > 0 && zip_fread(file.get(), data.data(), size) != zip_int64_t(size)) fail_reading("entry cannot be read");
    return data;
}

// Counts the bytes it has written, and these counts become the offsets in the archive. It must
// therefore start at the beginning of the output and be the only one writing to it.
class Writer {
public:
    explicit Writer(QIODevice& out) : out_(out) {}

    bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
    bool write(const char* data, std::uint64_t size) {
        if (size == 0) return true;
        // Cleared so that a stale value is not taken for the cause of this failure. When the
        // device leaves errno at 0, EIO stands in, because repack_with_parts returns error() and 0
        // there means success.
        errno = 0;
        if (out_.write(data, qint64(size)) != qint64(size)) {
            if (error_ == 0) error_ = errno ? errno : EIO;
            return false;
        }
        offset_ += size;
        return true;
    }
    // CRC and both sizes must be final before this call: the flags are 0, so no data descriptor
    // after the data could supply them later. The device is only appended to, so nothing is
    // patched afterwards.
    bool local_header(Entry& entry) {
        if (entry.compressed >= LIMIT_32 || entry.size >= LIMIT_32 || offset_ >= LIMIT_32) {
            fail_reading("entry too large for a zip without zip64");
        }
        entry.offset = offset_;
        std::string header;
        put32(header, 0x04034b50);
        put16(header, VERSION_NEEDED);
        put16(header, 0);  // flags
        put16(header, entry.method);
        put16(header, DOS_TIME);
        put16(header, DOS_DATE);
        put32(header, entry.crc);
        put32(header, std::uint32_t(entry.compressed));
        put32(header, std::uint32_t(entry.size));
        put16(header, std::uint16_t(entry.name.size()));
        put16(header, 0);  // extra field
        header += entry.name;
        return write(header);
    }
    // Called once, after the last entry's data. The end record needs the position where the
    // directory begins and its length, so both are taken before the record is added to the same
    // buffer.
    bool central_directory(const std::vector<Entry>& entries) {
        const std::uint64_t start = offset_;
        std::string directory;
        for (const Entry& entry : entries) {
            put32(directory, 0x02014b50);
            put16(directory, 0);  // made by: MS-DOS
            put16(directory, VERSION_NEEDED);
            put16(directory, 0);
            put16(directory, entry.method);
            put16(directory, DOS_TIME);
            put16(directory, DOS_DATE);
            put32(directory, entry.crc);
            put32(directory, std::uint32_t(entry.compressed));
            put32(directory, std::uint32_t(entry.size));
            put16(directory, std::uint16_t(entry.name.size()));
            put16(directory, 0);  // extra field
            put16(directory, 0);  // comment
            put16(directory, 0);  // disk
            put16(directory, 1);  // internal attributes: text
            put32(directory, 0);  // external attributes
            put32(directory, std::uint32_t(entry.offset));
            directory += entry.name;
        }
        const std::uint64_t directory_size = directory.size();
        // The entry count has 16 bits and 0xFFFF is again the zip64 sign. The entries' own sizes
        // and offsets were already checked in local_header.
        if (start + directory_size >= LIMIT_32 || entries.size() >= 0xFFFF) {
            fail_reading("archive too large for a zip without zip64");
        }
        put32(directory, 0x06054b50);
        put16(directory, 0);  // this disk
        put16(directory, 0);  // the directory's disk
        put16(directory, std::uint16_t(entries.size()));
        put16(directory, std::uint16_t(entries.size()));
        put32(directory, std::uint32_t(directory_size));
        put32(directory, std::uint32_t(start));
        put16(directory, 0);  // comment
        return write(directory);
    }

    int error() const { return error_; }

private:
    QIODevice& out_;
    std::uint64_t offset_ = 0;
    int error_ = 0;
};

// The sheet's XML split at its markers: text, part, text, part, ..., text.
struct Split {
    std::vector<std::string_view> texts;
    std::vector<const StreamedPart*> parts;
};

// Takes the nearest marker of any part in each round, so the order in the XML counts and not the
// order of the list: "a M1 b M0 c" gives the texts a, b, c and the parts 1, 0. There is one text
// more than parts, and texts may be empty. The results point into xml and parts, which must
// outlive them.
Split split_at_markers(std::string_view xml, const std::vector<StreamedPart>& parts) {
    Split split;
    std::size_t from = 0;
    while (true) {
        std::size_t best = std::string_view::npos;
        const StreamedPart* found = nullptr;
        for (const StreamedPart& part : parts) {
            const std::size_t at = xml.find(part.marker, from);
            if (at < best) {
                best = at;
                found = &part;
            }
        }
        // A marker that is not found gives npos, which is not below best, so found stays null once
        // no marker is left.
        if (!found) break;
        split.texts.push_back(xml.substr(from, best - from));
        split.parts.push_back(found);
        from = best + found->marker.size();
    }
    split.texts.push_back(xml.substr(from));
    return split;
}

}  // namespace

// The closing control character keeps numbers apart: without it the marker of part 1 would also
// match at the start of the marker of part 10.
std::string streamed_part_marker(int id) { return "\x01rows:" + std::to_string(id) + "\x01"; }

int repack_with_parts(const QString& library_file, QIODevice& out, const std::vector<StreamedPart>& parts) {
    Archive archive;
    int error = 0;
    archive.zip = zip_open(QFile::encodeName(library_file).constData(), ZIP_RDONLY, &error);
    if (!archive.zip) fail_reading("library file cannot be opened");
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    Writer writer(out);
    std::vector<Entry> entries;
    std::size_t parts_placed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.zip, zip_uint64_t(i), 0, &st) != 0) fail_reading("entry cannot be read");
        Entry entry;
        entry.name = st.name;
        entry.method = std::uint16_t(st.comp_method);
        // Only worksheet entries can hold markers, so other entries are not decompressed for a
        // search.
        const bool sheet = entry.name.rfind("xl/worksheets/sheet", 0) == 0 && !parts.empty();
        if (sheet) {
            const std::string xml = read_entry(archive.zip, zip_uint64_t(i), st.size, 0);
            const Split split = split_at_markers(xml, parts);
            // A sheet without a marker falls through to the plain copy below.
            if (!split.parts.empty()) {
                parts_placed += split.parts.size();
                std::vector<DeflatedPiece> texts;
                // Set whatever method the source used, since the pieces spliced in are deflate
                // data.
                entry.method = ZIP_CM_DEFLATE;
                std::uint64_t size = 0;
                std::uint32_t crc = 0;
                for (std::size_t t = 0; t < split.texts.size(); ++t) {
                    // Back-references in a text reach into the raw data just before it, which is
                    // the end of the part it follows. The first text has nothing before it. Only
                    // the last text ends the stream; an earlier end would make readers stop before
                    // the remaining rows.
                    const std::string_view before =
                        t == 0 ? std::string_view() : std::string_view(split.parts[t - 1]->tail);
                    texts.push_back(deflate_piece(split.texts[t], before, t + 1 == split.texts.size()));
                }
                // Totals in stream order, because a combined CRC depends on it: with one marker
                // that is text 0, the pieces of part 0, text 1. The writing loop below must keep
                // the same order.
                for (std::size_t t = 0; t < split.texts.size(); ++t) {
                    combine(crc, size, texts[t]);
                    entry.compressed += texts[t].bytes.size();
                    if (t < split.parts.size()) {
                        for (const DeflatedPiece& piece : split.parts[t]->pieces) {
                            combine(crc, size, piece);
                            entry.compressed += piece.bytes.size();
                        }
                    }
                }
                entry.crc = crc;
                entry.size = size;
                if (!writer.local_header(entry)) return writer.error();
                for (std::size_t t = 0; t < split.texts.size(); ++t) {
                    if (!writer.write(texts[t].bytes)) return writer.error();
                    if (t < split.parts.size()) {
                        for (const DeflatedPiece& piece : split.parts[t]->pieces) {
                            if (!writer.write(piece.bytes)) return writer.error();
                        }
                    }
                }
                entries.push_back(entry);
                continue;
            }
        }
        entry.crc = st.crc;
        entry.size = st.size;
        entry.compressed = st.comp_size;
        // The compressed bytes are taken as they are, so the CRC, sizes and method from the source
        // still describe them.
        const std::string raw = read_entry(archive.zip, zip_uint64_t(i), st.comp_size, ZIP_FL_COMPRESSED);
        if (!writer.local_header(entry) || !writer.write(raw)) return writer.error();
        entries.push_back(entry);
    }
    // Every part exactly once, or rows would be lost or doubled.
    if (parts_placed != parts.size()) fail_reading("streamed rows without their place in a sheet");
    return writer.central_directory(entries) ? 0 : writer.error();
}

}  // namespace export_service::xlsx
