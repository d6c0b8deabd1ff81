#pragma once
// Deflate for large sheet XML, in pieces compressed on worker threads. Each
// piece ends on a byte boundary (a sync flush), so the pieces joined in order
// are one raw deflate stream, as a zip entry holds it.
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <string_view>
#include <vector>

namespace export_service::xlsx {

struct DeflatedPiece {
    std::string bytes;  // raw deflate data
    std::uint32_t crc = 0;
    std::uint64_t raw_size = 0;
};

// False in a build without zlib: then nothing here can compress.
bool deflate_available();

// `dictionary`: the data just before `raw` in the stream (its last 32 KiB are
// used). `last` ends the stream. Throws std::runtime_error (German) on failure.
DeflatedPiece deflate_piece(std::string_view raw, std::string_view dictionary, bool last);

// Appends the CRC and size of `piece` to `crc`/`size` of the data before it.
void combine(std::uint32_t& crc, std::uint64_t& size, const DeflatedPiece& piece);

// Raw data appended in order, compressed in the background, none of it last.
class ChunkedDeflate {
public:
    ChunkedDeflate();
    ~ChunkedDeflate();
    ChunkedDeflate(const ChunkedDeflate&) = delete;
    ChunkedDeflate& operator=(const ChunkedDeflate&) = delete;

    void append(std::string raw);
    // Waits for the pieces still being compressed; rethrows their failure.
    std::vector<DeflatedPiece> take();
    // The last 32 KiB of the raw data appended so far.
    const std::string& tail() const { return tail_; }

private:
    void collect_oldest();

    std::deque<std::future<DeflatedPiece>> running_;
    std::vector<DeflatedPiece> done_;
    std::string tail_;
    unsigned max_running_;
};

}  // namespace export_service::xlsx
