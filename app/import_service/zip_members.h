#pragma once
// Every file inside a ZIP archive, read through libzip with the workbook
// reader's bounds on the uncompressed size, so a zip bomb ends in an error.
#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

namespace import_service {

class ZipMembersError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A member that only a password opens.
class ZipMemberEncrypted : public ZipMembersError {
public:
    explicit ZipMemberEncrypted(const QString& member_name)
        : ZipMembersError("encrypted member"), member(member_name) {}
    QString member;
};

struct ZipMember {
    QString name;
    QByteArray bytes;
};

// Most members an archive may have; folders count too.
inline constexpr qint64 MAX_ZIP_MEMBERS = 10000;

// The files of the archive (folders and the "__MACOSX/" resource copies
// left out), sorted by name. Throws ZipMembersError (ZipMemberEncrypted for
// a member with a password).
std::vector<ZipMember> read_zip_members(const QByteArray& archive_bytes);

}  // namespace import_service
