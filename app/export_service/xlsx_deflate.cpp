#include "app/export_service/xlsx_deflate.h"

#include <QString>

// zlib is used only where the build links it (SALDARIUM_HAVE_ZLIB); without
// it the row stream writes into the sheet's row file and the library compresses.
#ifdef SALDARIUM_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace export_service::xlsx {
namespace {

constexpr std::size_t WINDOW = 32 * 1024;

[[noreturn]] void fail_compressing() {
    throw std::runtime_error(
        QStringLiteral("Die Excel-Datei konnte nicht aufgebaut werden (Fehler beim Komprimieren).").toStdString());
}

std::string last_window(std::string_view data) {
    return std::string(data.substr(data.size() - std::min(data.size(), WINDOW)));
}

}  // namespace

#ifdef SALDARIUM_HAVE_ZLIB
bool deflate_available() { return true; }

DeflatedPiece deflate_piece(std::string_view raw, std::string_view dictionary, bool last) {
    // Not the library's level 6: sheet XML comes out about 3 % larger for a
    // third less work, and compressing is the bulk of a large export's.
    constexpr int level = 5;
    z_stream z{};
    // Raw deflate (no zlib header), the library's memory setting.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        fail_compressing();
    }
    DeflatedPiece piece;
    const std::string_view window = dictionary.substr(dictionary.size() - std::min(dictionary.size(), WINDOW));
    if (!window.empty() &&
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(window.data()), uInt(window.size())) != Z_OK) {
        deflateEnd(&z);
        fail_compressing();
    }
    piece.bytes.resize(deflateBound(&z, uLong(raw.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.bytes.data());
    z.avail_out = uInt(piece.bytes.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
    piece.bytes.resize(piece.bytes.size() - z.avail_out);
    piece.bytes.shrink_to_fit();  // about a tenth of the room reserved; many pieces are kept
    deflateEnd(&z);
    if (!complete) fail_compressing();
    piece.crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size())));
    piece.raw_size = raw.size();
    return piece;
}

void combine(std::uint32_t& crc, std::uint64_t& size, const DeflatedPiece& piece) {
    crc = std::uint32_t(crc32_combine(crc, piece.crc, z_off_t(piece.raw_size)));
    size += piece.raw_size;
}
#else
bool deflate_available() { return false; }

DeflatedPiece deflate_piece(std::string_view, std::string_view, bool) { fail_compressing(); }

void combine(std::uint32_t&, std::uint64_t&, const DeflatedPiece&) { fail_compressing(); }
#endif

ChunkedDeflate::ChunkedDeflate() : max_running_(std::max(2u, std::thread::hardware_concurrency())) {}

ChunkedDeflate::~ChunkedDeflate() {
    for (auto& piece : running_) piece.wait();
}

void ChunkedDeflate::append(std::string raw) {
    if (raw.empty()) return;
    if (running_.size() >= max_running_) collect_oldest();
    std::string dictionary = std::move(tail_);
    tail_ = last_window(raw);
    running_.push_back(std::async(std::launch::async, [raw = std::move(raw), dictionary = std::move(dictionary)] {
        return deflate_piece(raw, dictionary, false);
    }));
}

void ChunkedDeflate::collect_oldest() {
    std::future<DeflatedPiece> oldest = std::move(running_.front());
    running_.pop_front();
    done_.push_back(oldest.get());
}

std::vector<DeflatedPiece> ChunkedDeflate::take() {
    while (!running_.empty()) collect_oldest();
    return std::move(done_);
}

}  // namespace export_service::xlsx
