#pragma once
// SHA-256 for the file and duplicate hashes. Uses the processor's SHA
// instructions where present (the import hashes every booking and the whole
// file); elsewhere QCryptographicHash. Both give the same digest.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

namespace import_service::sha256 {

using Digest = std::array<std::uint8_t, 32>;

Digest digest(QByteArrayView data);
// 64 lower-case hexadecimal characters.
void to_hex(const Digest& d, char out[64]);
QString hex(QByteArrayView data);

// Whether the processor path is in use (for the bench and the tests).
bool uses_cpu_instructions();
// The digest through QCryptographicHash, whatever the processor offers.
Digest digest_portable(QByteArrayView data);

}  // namespace import_service::sha256
