/*
 * Computes SHA-256 digests along one of two paths. digest asks cpu_has_sha, whose answer is worked
 * out once and kept, and calls digest_cpu when the processor has the instructions, otherwise
 * digest_portable, which leaves the work to QCryptographicHash. digest_cpu sends the whole 64-byte
 * blocks of the input straight to compress_blocks and then one or two padded blocks from a local
 * buffer, with the eight-word state carried from the first call to the second. hex chains digest
 * and to_hex into text.
 */
#include "app/import_service/sha256.h"

#include <QCryptographicHash>

#include <cstring>

// The SHA extensions of x86-64: GCC and Clang enable the instructions per
// function; MSVC allows the intrinsics anywhere and asks CPUID its own way.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SALDARIUM_SHA_X86 1
#define SALDARIUM_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#include <cpuid.h>
#include <immintrin.h>
#elif defined(_MSC_VER) && defined(_M_X64)
#define SALDARIUM_SHA_X86 1
#define SALDARIUM_SHA_TARGET
#include <immintrin.h>
#include <intrin.h>
#endif

namespace import_service::sha256 {

namespace {

#ifdef SALDARIUM_SHA_X86

// compress_blocks reads this table four words at a time with the aligned load _mm_load_si128,
// which can fault on an address that is not a multiple of 16.
alignas(16) constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// state[0..7] = a..h. Processes `blocks` blocks of 64 bytes.
SALDARIUM_SHA_TARGET void compress_blocks(std::uint32_t state[8], const std::uint8_t* data, size_t blocks) {
    // Reverses the bytes inside each 32-bit lane, because SHA-256 reads message words big-endian
    // and x86 loads them little-endian: the bytes 61 62 63 80 become the word 0x61626380.
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The round instructions want the state as ABEF and CDGH.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));         // DCBA
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));  // HGFE
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                             // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                       // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                               // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                    // CDGH

    for (size_t b = 0; b < blocks; ++b, data += 64) {
        // The state before the block is kept, since SHA-256 adds it to the result of the 64 rounds
        // below.
        const __m128i abef = state0;
        const __m128i cdgh = state1;
        // A ring of the last four groups of four message words. For i = 5, cur is w[1] and still
        // holds group 1, while prev1, prev2 and prev3 are groups 4, 3 and 2; cur is then
        // overwritten with group 5.
        __m128i w[4];
        for (int i = 0; i < 16; ++i) {
            __m128i& cur = w[i & 3];
            if (i < 4) {
                cur = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byte_swap);
            } else {
                // Words 4i..4i+3 from the four groups before them.
                const __m128i prev1 = w[(i + 3) & 3];
                const __m128i prev2 = w[(i + 2) & 3];
                const __m128i prev3 = w[(i + 1) & 3];
                __m128i next = _mm_sha256msg1_epu32(cur, prev3);
                // The shifted pair supplies the words seven places back: for i = 4 these are words
                // 9 to 12, three from prev2 and one from prev1. This sum must be in place before
                // msg2 runs, because msg2 derives the last two new words from the first two.
                next = _mm_add_epi32(next, _mm_alignr_epi8(prev1, prev2, 4));
                cur = _mm_sha256msg2_epu32(next, prev1);
            }
            __m128i msg = _mm_add_epi32(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(K + 4 * i)));
            // Each call does two rounds with the low two words of msg and returns the new ABEF,
            // while the old ABEF serves as the new CDGH. So the two variables swap roles here and
            // are back in their places after the second call; 0x0E brings the upper two words down
            // for it.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        }
        state0 = _mm_add_epi32(state0, abef);
        state1 = _mm_add_epi32(state1, cdgh);
    }

    // Undoes the reordering from the start, so that the caller gets a..h in plain order and can
    // pass the state in again.
    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}

bool cpu_has_sha() {
    // The static local runs the CPUID queries on the first call only, and C++ makes its
    // initialisation safe when several threads arrive together.
    static const bool has = [] {
    // CPUID leaf 7, EBX bit 29: the SHA extensions; leaf 1, ECX bits 19 and 9: SSE4.1 and SSSE3.
#if defined(_MSC_VER) && !defined(__clang__)
        int regs[4] = {0, 0, 0, 0};  // EAX, EBX, ECX, EDX
        // Leaf 0 reports the highest leaf the processor knows; leaf 7 means something only if that
        // is at least 7.
        __cpuidex(regs, 0, 0);
        if (regs[0] < 7) return false;
        __cpuidex(regs, 7, 0);
        if (!(unsigned(regs[1]) & (1u << 29))) return false;
        __cpuidex(regs, 1, 0);
        const unsigned c = unsigned(regs[2]);
#else
        unsigned a = 0, b = 0, c = 0, d = 0;
        // __get_cpuid_count checks the highest leaf itself and returns 0 when 7 is beyond it. Leaf
        // 1 has to be queried second, because both calls write c and the test below needs the
        // value from leaf 1.
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 29))) return false;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
#endif
        return (c & (1u << 19)) != 0 && (c & (1u << 9)) != 0;
    }();
    return has;
}

// Call only after cpu_has_sha returned true; on another processor the SHA instructions raise an
// illegal instruction fault.
Digest digest_cpu(QByteArrayView view) {
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const std::uint8_t*>(view.data());
    const size_t size = size_t(view.size());
    const size_t full = size / 64;
    if (full) compress_blocks(state, data, full);
    // Padding: 0x80, zeros, the length in bits as a big-endian 64-bit number.
    std::uint8_t tail[128] = {};
    const size_t rest = size - full * 64;
    // An empty view may carry a null pointer; with size 0 neither this copy nor the block call
    // above touches it.
    if (rest) std::memcpy(tail, data + full * 64, rest);
    tail[rest] = 0x80;
    // The marker byte and the 8 length bytes must fit behind the rest: 55 left-over bytes give
    // exactly 64 and one block, 56 give 65 and need a second.
    const size_t tail_blocks = rest + 1 + 8 <= 64 ? 1 : 2;
    const std::uint64_t bits = std::uint64_t(size) * 8;
    // Writes the length backwards from the last byte of the last block: 3 input bytes are 24 bits,
    // so tail[63] becomes 24 and the seven bytes before it stay 0.
    for (int i = 0; i < 8; ++i) tail[tail_blocks * 64 - 1 - i] = std::uint8_t(bits >> (8 * i));
    compress_blocks(state, tail, tail_blocks);
    Digest out;
    for (int i = 0; i < 8; ++i) {
        // The digest is the state words written big-endian, whatever the byte order of the
        // processor.
        out[size_t(4 * i)] = std::uint8_t(state[i] >> 24);
        out[size_t(4 * i + 1)] = std::uint8_t(state[i] >> 16);
        out[size_t(4 * i + 2)] = std::uint8_t(state[i] >> 8);
        out[size_t(4 * i + 3)] = std::uint8_t(state[i]);
    }
    return out;
}

#endif

}  // namespace

Digest digest_portable(QByteArrayView data) {
    const QByteArray result = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    Digest out;
    std::memcpy(out.data(), result.constData(), out.size());
    return out;
}

bool uses_cpu_instructions() {
#ifdef SALDARIUM_SHA_X86
    return cpu_has_sha();
#else
    return false;
#endif
}

Digest digest(QByteArrayView data) {
#ifdef SALDARIUM_SHA_X86
    if (cpu_has_sha()) return digest_cpu(data);
#endif
    return digest_portable(data);
}

// Fills exactly 64 characters and adds no terminating zero, so callers have to pass the length on,
// as hex does. The high half of a byte comes first: 0xAF gives "af".
void to_hex(const Digest& d, char out[64]) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < d.size(); ++i) {
        out[2 * i] = digits[d[i] >> 4];
        out[2 * i + 1] = digits[d[i] & 0xF];
    }
}

QString hex(QByteArrayView data) {
    char text[64];
    to_hex(digest(data), text);
    return QString::fromLatin1(text, 64);
}

}  // namespace import_service::sha256
