#pragma once
// Makes a folder unwritable for a test: by its permission bits, or for root
// (whom permission bits do not bind) by the immutable attribute. Undone when
// it goes out of scope. locked() is false where neither works, and always on
// Windows, where a folder's permission bits do not stop writes.
#include "support/process_info.h"

#include <QFile>
#include <QProcess>
#include <QString>

namespace test_support {

class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : path_(path) {
#if defined(Q_OS_UNIX)
        if (!running_as_root()) {
            locked_ = QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            locked_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
        }
#endif
    }
    ~LockedFolder() {
        if (!locked_) return;
        if (!running_as_root()) {
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        }
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    bool locked() const { return locked_; }

private:
    QString path_;
    bool locked_ = false;
};

}  // namespace test_support
