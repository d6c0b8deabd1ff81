#pragma once
// Subcommand registry of saldarium_bench. Each bench/cmd_*.cpp registers its
// commands with a static Registration, so adding a command touches no shared file.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bench {

using Command = std::function<int(const QStringList& args)>;

struct Registration {
    Registration(const QString& name, const QString& usage, Command command);
};

// "--name value" options; flags without a value are found with has_flag().
std::optional<QString> option(const QStringList& args, const QString& name);
bool has_flag(const QStringList& args, const QString& name);
// Arguments that are neither options nor option values, in order.
QStringList positional(const QStringList& args, const QStringList& options_with_value);
// Prints one line to stdout (UTF-8).
void print_line(const QString& line);
// An amount in whole cents as the harness prints amounts: "-1234.50".
QString plain_amount(qint64 cents);
// Milliseconds since `start` (from QElapsedTimer), as "ms=T".
QString ms_field(qint64 elapsed_ms);

}  // namespace bench
