/*
 * Builds, finds and prunes the dated database copies in one folder, using the file names as the
 * only record. The name pattern ties the parts together: new_path writes it, time_in_name parses
 * it back, and list skips what does not fit. remove_older deletes by position in that list, so its
 * sort order decides which copies survive.
 */
#include "app/kept_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kept_databases {
namespace {

const QString PREFIX = QStringLiteral("saldarium.vor-wiederherstellung");
const QString TIME_FORMAT = QStringLiteral("yyyyMMdd_HHmmss");

// The time in a kept name; invalid for the single name earlier versions used.
QDateTime time_in_name(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^saldarium\\.vor-wiederherstellung\\.(\\d{8}_\\d{6})(_\\d+)?\\.db$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) return {};
    // Group 1 excludes the "_2" suffix, so copies from one second share a time. Digits that form
    // no date, such as month 13, give an invalid time.
    return QDateTime::fromString(match.captured(1), TIME_FORMAT);
}

}  // namespace

// Only tests for existence and creates nothing; the name stays free until the caller writes the
// file.
QString new_path(const QString& data_dir, const QDateTime& when) {
    const QString stamp = when.toString(TIME_FORMAT);
    const QDir dir(data_dir);
    QString path = dir.filePath(QStringLiteral("%1.%2.db").arg(PREFIX, stamp));
    // Two restores within one second each keep their own file.
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = dir.filePath(QStringLiteral("%1.%2_%3.db").arg(PREFIX, stamp).arg(n));
    }
    return path;
}

std::vector<KeptDatabase> list(const QString& data_dir) {
    std::vector<KeptDatabase> kept;
    const QDir dir(data_dir);
    const QString legacy = PREFIX + QStringLiteral(".db");
    for (const QFileInfo& info : dir.entryInfoList({PREFIX + QStringLiteral("*.db")}, QDir::Files)) {
        QDateTime when = time_in_name(info.fileName());
        if (!when.isValid()) {
            // The wildcard also matches unrelated names; skipping them here keeps them from
            // remove_older.
            if (info.fileName() != legacy) continue;
            when = info.lastModified();
        }
        kept.push_back({info.absoluteFilePath(), when});
    }
    std::sort(kept.begin(), kept.end(), [](const KeptDatabase& a, const KeptDatabase& b) {
        if (a.replaced_at != b.replaced_at) return a.replaced_at > b.replaced_at;
        // '_' sorts above '.', so "…_2.db" precedes "….db" and counts as newer.
        return a.path > b.path;  // "_2" after the first of the same second
    });
    return kept;
}

QStringList remove_older(const QString& data_dir, int keep) {
    QStringList removed;
    const std::vector<KeptDatabase> kept = list(data_dir);
    // With keep 5 and seven copies, indexes 5 and 6 go; a negative keep acts as 0 and removes all.
    for (std::size_t i = std::size_t(std::max(keep, 0)); i < kept.size(); ++i) {
        // A copy that cannot be deleted is left out of the result and does not stop the loop.
        if (QFile::remove(kept[i].path)) removed << kept[i].path;
    }
    return removed;
}

}  // namespace kept_databases
