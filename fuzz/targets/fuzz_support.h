#pragma once
// Shared bits of the fuzz targets: turning the first input bytes into option
// choices, and a check that stops the run with a readable reason.
#include "app/import_service/import_options.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// An invariant of the reader failed: print why and abort, so libFuzzer keeps the input.
[[noreturn]] inline void violated(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "FUZZ INVARIANT VIOLATED: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                        \
    do {                                                \
        if (!(cond)) ::fuzz::violated(#cond, (detail)); \
    } while (0)

// Reads the input front to back: option bytes first, then the payload.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The next byte, 0 once the input is used up.
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // One entry of `choices`, picked by the next byte.
    QString pick(const QStringList& choices) { return choices[byte() % choices.size()]; }
    QByteArray rest() const { return QByteArray(reinterpret_cast<const char*>(data_ + pos_), qsizetype(size_ - pos_)); }
    // The rest as text: UTF-8 normally, raw UTF-16 (lone surrogates included,
    // as an _xD800_ escape in a workbook can give) when `utf16` is set.
    QString rest_text(bool utf16) const {
        const QByteArray bytes = rest();
        if (!utf16) return QString::fromUtf8(bytes);
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Every stored option value, plus values a damaged setting can hold.
inline const QStringList ENCODINGS = {QStringLiteral("auto"),   QStringLiteral("utf-8-sig"), QStringLiteral("utf-8"),
                                      QStringLiteral("cp1252"), QStringLiteral("latin1"),    QStringLiteral("utf-16")};
inline const QStringList SEPARATORS = {QStringLiteral("auto"), QStringLiteral(";"), QStringLiteral(","),
                                       QStringLiteral("\t"),   QStringLiteral("|"), QString(),
                                       QStringLiteral(";;")};
inline const QStringList DECIMALS = {QStringLiteral("auto"), QStringLiteral(","), QStringLiteral("."), QString(),
                                     QStringLiteral("x")};
inline const QStringList THOUSANDS = {QStringLiteral("auto"),     QString(),
                                      QStringLiteral("."),        QStringLiteral(","),
                                      QStringLiteral("space"),    QStringLiteral("apostrophe"),
                                      QStringLiteral("unbekannt")};
inline const QStringList DATE_FORMATS = {QStringLiteral("auto"),       QStringLiteral("dd.mm.yyyy"),
                                         QStringLiteral("dd.mm.yy"),   QStringLiteral("yyyy-mm-dd"),
                                         QStringLiteral("mm/dd/yyyy"), QStringLiteral("unbekannt")};

}  // namespace fuzz
