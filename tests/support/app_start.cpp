/*
 * Runs the executable as a child process with three variables laid over the inherited environment
 * and condenses its end into a Result; a failed start or a hang returns the defaults, without any
 * captured output.
 */
#include "support/app_start.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace app_start {

Result run(const QString& executable, const QString& local_app_data) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCALAPPDATA"), local_app_data);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SALDARIUM_NONINTERACTIVE_ERRORS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(executable, {});
    Result result;
    if (!process.waitForStarted(30000)) return result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // An exit code has no meaning after a crash, so a crash becomes -1, while its stderr is still
    // kept.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.error_output = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace app_start
