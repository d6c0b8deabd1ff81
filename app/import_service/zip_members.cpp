/*
 * Unpacks a zip archive held in memory into a list of names and contents, sorted by name. Entries
 * are read one after another against a single byte budget for the whole archive, so many small
 * members are bounded like one large one. Any problem ends in an exception, with a separate type
 * for an encrypted member, so a caller gets the full list or nothing.
 */
#include "app/import_service/zip_members.h"

#include "app/import_service/csv_reader.h"
#include "app/import_service/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace import_service {

namespace {

[[noreturn]] void fail(const char* why) { throw ZipMembersError(why); }

struct ArchiveCloser {
    // Closes the archive without writing changes back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Folder entries and the extra data macOS adds hold no statement.
bool is_skipped(const QString& name) {
    return name.endsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("__MACOSX/"));
}

}  // namespace

std::vector<ZipMember> read_zip_members(const QByteArray& archive_bytes) {
    // Unpacked no larger than a statement file may be on the disk.
    const qint64 max_bytes = MAX_BANK_STATEMENT_BYTES;
    zip_error_t error;
    zip_error_init(&error);
    // The buffer stays owned by the caller; the source must not free it.
    zip_source_t* source =
        zip_source_buffer_create(archive_bytes.constData(), zip_uint64_t(archive_bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        fail("zip source");
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        // Only a successful open hands the source to the archive; after a failed one it must be
        // freed here.
        zip_source_free(source);
        fail("not a zip");
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > MAX_ZIP_MEMBERS) fail("member count");

    std::vector<ZipMember> members;
    qint64 bytes_read = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &st) != 0) fail("stat");
        if (!(st.valid & ZIP_STAT_NAME) || !st.name) fail("member name");
        const QString name = QString::fromUtf8(st.name);
        // Comes before the encryption check, so a skipped entry cannot cause a refusal, though it
        // counts towards the member limit.
        if (is_skipped(name)) continue;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            throw ZipMemberEncrypted(name);
        }
        // Never negative, as the read loop throws once the total passes the limit; the unsigned
        // cast below depends on it.
        const qint64 budget = max_bytes - bytes_read;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(budget)) fail("too large");
        zip_file_t* file = zip_fopen_index(archive.get(), zip_uint64_t(index), 0);
        if (!file) fail("open member");
        ZipMember member;
        member.name = name;
        // The declared size may lie (counted below); reserve no more than a usual member.
        if (st.valid & ZIP_STAT_SIZE) member.bytes.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 16u << 20)));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                zip_fclose(file);
                fail("read member");
            }
            if (n == 0) break;
            // Counted before appending, so the bytes that break the limit are not stored.
            bytes_read += n;
            if (bytes_read > max_bytes) {
                zip_fclose(file);
                fail("too large");
            }
            member.bytes.append(buffer, qsizetype(n));
        }
        if (zip_fclose(file) != 0) fail("damaged member");
        members.push_back(std::move(member));
    }
    // Makes the result independent of the order inside the archive; members with equal names may
    // come in either order.
    std::sort(members.begin(), members.end(), [](const ZipMember& a, const ZipMember& b) { return a.name < b.name; });
    return members;
}

}  // namespace import_service
