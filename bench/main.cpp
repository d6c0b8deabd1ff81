// saldarium_bench: headless harness for benchmarks and batch checks. It works
// on the data folder given by LOCALAPPDATA, like the application.
#include "bench/bench.h"
#include "bench/halt_point.h"

#include "app/native_paths.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>
#endif
#include <map>

namespace bench {
namespace {

struct Entry {
    QString usage;
    Command command;
};

std::map<QString, Entry>& registry() {
    static std::map<QString, Entry> commands;
    return commands;
}

int print_help() {
    QTextStream out(stdout);
    out << "usage: saldarium_bench COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& [name, entry] : registry()) out << "  " << entry.usage << "\n";
    out << "  --help\n";
    return 0;
}

}  // namespace

Registration::Registration(const QString& name, const QString& usage, Command command) {
    registry()[name] = Entry{usage, std::move(command)};
}

std::optional<QString> option(const QStringList& args, const QString& name) {
    const int i = int(args.indexOf(name));
    if (i < 0 || i + 1 >= args.size()) return std::nullopt;
    return args.at(i + 1);
}

bool has_flag(const QStringList& args, const QString& name) { return args.contains(name); }

QStringList positional(const QStringList& args, const QStringList& options_with_value) {
    QStringList result;
    for (int i = 0; i < args.size(); ++i) {
        if (options_with_value.contains(args.at(i))) {
            ++i;
        } else if (!args.at(i).startsWith(QLatin1String("--"))) {
            result << args.at(i);
        }
    }
    return result;
}

void print_line(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString ms_field(qint64 elapsed_ms) { return QStringLiteral("ms=%1").arg(elapsed_ms); }

QString plain_amount(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace bench

int main(int argc, char** argv) {
#if defined(Q_OS_WIN)
    // Lines end in LF on every system; a reader never sees CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Offscreen unless the caller chose a platform: the harness never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#if defined(Q_OS_WIN)
    QStringList args = app.arguments().mid(1);
#else
    // From the bytes: a file name that is no UTF-8 must still open.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << native_paths::from_native(QByteArray(argv[i]));
#endif
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        return bench::print_help();
    }
    // Without LOCALAPPDATA the data folder would be the user's own
    // (~/.local/share/Saldarium); a benchmark must never write there.
    if (qEnvironmentVariableIsEmpty("LOCALAPPDATA")) {
        std::fputs(
            "saldarium_bench: LOCALAPPDATA is not set; point it at a folder for this run "
            "(export LOCALAPPDATA=$(mktemp -d))\n",
            stderr);
        return 2;
    }
    bench::install_halt_point();
    const QString name = args.takeFirst();
    auto it = bench::registry().find(name);
    if (it == bench::registry().end()) {
        std::fprintf(stderr, "unknown command: %s\n", qPrintable(name));
        bench::print_help();
        return 2;
    }
    return it->second.command(args);
}
