// Export commands: report workbook, PDF report, manual bookings template and
// the chart image, on the data folder given by LOCALAPPDATA.
#include "bench/bench.h"

#include "app/database.h"
#include "app/export_service.h"
#include "app/formatting.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <optional>

namespace {

// Registers four commands that each write one export file and print its path with the time taken.
// A handler first takes the target path from the arguments and ends with code 2 if there is none,
// then reads the options it knows and passes the real work as a lambda to timed(), which prepares
// the database, measures the call and turns exceptions into code 1. The handlers keep nothing
// between calls; what they share is the list below, which has to name each option that is followed
// by a value.
const QStringList OPTIONS_WITH_VALUE = {
    QStringLiteral("--from"),  QStringLiteral("--to"),    QStringLiteral("--level"),     QStringLiteral("--account-id"),
    QStringLiteral("--chart"), QStringLiteral("--scope"), QStringLiteral("--categories")};

// Dates and account stay empty when their option is missing and are passed on that way, so "not
// given" remains distinct from a value. The level has a default instead.
struct Filters {
    std::optional<QString> date_from;
    std::optional<QString> date_to;
    int report_level = 3;
    std::optional<qint64> account_id;
};

Filters read_filters(const QStringList& args) {
    Filters f;
    f.date_from = bench::option(args, QStringLiteral("--from"));
    f.date_to = bench::option(args, QStringLiteral("--to"));
    // The default 3 holds only when the option is missing: "--level 2" gives 2, while text that is
    // not a number gives 0.
    if (auto level = bench::option(args, QStringLiteral("--level"))) f.report_level = level->toInt();
    if (auto account = bench::option(args, QStringLiteral("--account-id"))) f.account_id = account->toLongLong();
    return f;
}

std::optional<QString> target(const QStringList& args) {
    // The list keeps option values from being taken for the file: in "--level 2 out.xlsx" the "2"
    // would otherwise be the first positional argument.
    const QStringList files = bench::positional(args, OPTIONS_WITH_VALUE);
    if (files.isEmpty()) {
        std::fprintf(stderr, "missing FILE\n");
        return std::nullopt;
    }
    return files.first();
}

// Runs one export and prints "path ms=T"; errors go to stderr with exit code 1.
template <typename Fn>
int timed(Fn&& fn) {
    try {
        // Runs before the timer starts, so the time printed covers the export alone.
        database::init_db();
        QElapsedTimer timer;
        timer.start();
        // The lambda is called right here and not stored, so its references to the handler's local
        // variables are still valid.
        const QString path = fn();
        bench::print_line(path + QLatin1Char(' ') + bench::ms_field(timer.elapsed()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

const bench::Registration export_excel(
    QStringLiteral("export-excel"),
    QStringLiteral("export-excel FILE [--from D] [--to D] [--level N] [--account-id ID]"), [](const QStringList& args) {
        const auto file = target(args);
        // Code 2 stands for a wrong call, 1 for an export that failed, so scripts can tell them
        // apart.
        if (!file) return 2;
        const Filters f = read_filters(args);
        return timed([&] {
            return export_service::export_summary_to_excel(*file, f.date_from, f.date_to, f.report_level, f.account_id);
        });
    });

const bench::Registration export_pdf(
    QStringLiteral("export-pdf"),
    QStringLiteral("export-pdf FILE [--chart pie|bar] [--scope all|expense|income] [--categories NAME,...] "
                   "[--from D] [--to D] [--level N] [--account-id ID]"),
    [](const QStringList& args) {
        const auto file = target(args);
        if (!file) return 2;
        const Filters f = read_filters(args);
        const QString kind = bench::option(args, QStringLiteral("--chart")).value_or(QStringLiteral("bar"));
        const QString scope = bench::option(args, QStringLiteral("--scope")).value_or(QStringLiteral("all"));
        std::optional<QStringList> names;
        // "A,B" becomes the two names A and B. Spaces around a comma stay part of the name, and
        // without the option the list stays unset rather than empty.
        if (auto list = bench::option(args, QStringLiteral("--categories"))) names = list->split(QLatin1Char(','));
        return timed([&] {
            return export_service::export_summary_to_pdf(*file, f.date_from, f.date_to, kind, scope, names,
                                                         f.report_level, f.account_id);
        });
    });

const bench::Registration template_command(QStringLiteral("template"), QStringLiteral("template FILE"),
                                           [](const QStringList& args) {
                                               const auto file = target(args);
                                               if (!file) return 2;
                                               // Both lists are built inside the lambda, so after
                                               // init_db(), and their time is part of the result.
                                               return timed([&] {
                                                   return export_service::export_manual_bookings_template(
                                                       *file, export_service::template_category_paths(),
                                                       export_service::template_account_names());
                                               });
                                           });

const bench::Registration chart_png(
    QStringLiteral("chart-png"),
    QStringLiteral("chart-png FILE [--chart pie|bar] [--scope all|expense|income] [--from D] [--to D] [--level N] "
                   "[--account-id ID]"),
    [](const QStringList& args) {
        const auto file = target(args);
        if (!file) return 2;
        const Filters f = read_filters(args);
        const QString kind = bench::option(args, QStringLiteral("--chart")).value_or(QStringLiteral("bar"));
        const QString scope = bench::option(args, QStringLiteral("--scope")).value_or(QStringLiteral("all"));
        return timed([&] {
            const auto rows = reporting::category_summary(f.date_from, f.date_to, f.report_level, f.account_id,
                                                          QStringLiteral("value"));
            const auto chart_rows = export_service::filter_chart_rows(rows, scope);
            // Thrown before the file is opened, so a file that already exists keeps its content.
            // timed() prints the message and returns 1.
            if (chart_rows.empty()) throw std::runtime_error("no chart rows in this period");
            // The rows are prepared for one chart kind; the image below has to be built with the
            // same kind.
            const auto prepared = export_service::prepare_pdf_chart_rows(chart_rows, kind);
            const auto image = export_service::build_chart_image(
                prepared.rows, kind,
                QStringLiteral("Auswertung – ") +
                    formatting::make_period_text(f.date_from ? QVariant(*f.date_from) : QVariant(),
                                                 f.date_to ? QVariant(*f.date_to) : QVariant()));
            QFile out(*file);
            // Opening truncates the file, so it comes only after the image is complete. A write
            // that takes fewer bytes than the image has counts as failed.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(image.png) != image.png.size()) {
                throw std::runtime_error("cannot write the PNG file");
            }
            return *file;
        });
    });

}  // namespace
