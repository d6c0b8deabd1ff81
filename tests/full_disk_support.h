#pragma once
// A full disk without root: RLIMIT_FSIZE makes every write past the limit
// fail as on a full disk (SIGXFSZ ignored, so the write just returns an error).
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace full_disk {

// Runs the harness as a child whose files cannot grow past max_bytes; gives
// the last line of stdout and stderr together and the exit code.
struct ChildResult {
    int exit_code = -1;
    QString output;
};

inline ChildResult run_bench_limited(const QStringList& args, qint64 max_bytes) {
    QProcess p;
    p.setProgram(QStringLiteral(SALDARIUM_BENCH_EXE));
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::MergedChannels);
#if defined(Q_OS_UNIX)
    p.setChildProcessModifier([max_bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            rlim_t(max_bytes), rlim_t(max_bytes)
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
#else
    Q_UNUSED(max_bytes);
#endif
    p.start();
    ChildResult result;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return result;
    }
    result.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The last line: Qt may warn about the environment before.
    result.output = QString::fromUtf8(p.readAll()).trimmed().section(QLatin1Char('\n'), -1);
    return result;
}

// The same inside this process for the lifetime of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 max_bytes) {
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit limit = old_;
        limit.rlim_cur = rlim_t(max_bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old_ {};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace full_disk
