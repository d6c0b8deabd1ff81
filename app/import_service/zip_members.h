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

struct ZipMember {
    QString name;
    QByteArray bytes;
};

// Most members an archive may have; folders count too.
inline constexpr qint64 MAX_ZIP_MEMBERS = 10000;

// The files of the archive (folders and the "__MACOSX/" resource copies
// left out), sorted by name. Throws ZipMembersError.
std::vector<ZipMember> read_zip_members(const QByteArray& archive_bytes);

}  // namespace import_service
