/*
 * Compresses a whole text in memory into one gzip string. A Deflater owns the zlib stream and ends
 * it on every return path, while the loop in gzipBytes feeds it input and grows the output until
 * zlib reports the end of the stream.
 */
#include "base/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

// zlib's window bits for the deflate stream wrapped in a gzip header and trailer.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

// A deflate stream that ends with it.
class Deflater {
public:
    Deflater() {
        m_ready = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits,
                               kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    // zlib's internal state points back at its z_stream, so a copy would not work and would end
    // the same state twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return m_ready; }
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

Result<std::string> gzipBytes(std::string_view bytes) {
    Deflater deflater;
    if (!deflater.ready())
        return Error{"Could not start compressing."};
    z_stream& stream = deflater.stream();
    // zlib counts in 32 bits: a larger input is handed over in parts.
    constexpr std::size_t kMaxPart = std::numeric_limits<uInt>::max();
    std::string out;
    out.resize(deflateBound(&stream, static_cast<uLong>(std::min(bytes.size(), kMaxPart))) + 64);
    std::size_t produced = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // `bytes` holds only what zlib has not been handed yet. Once it is empty, each call passes
        // Z_FINISH until the stream ends; an empty input starts there and still gets a header and
        // trailer.
        if (stream.avail_in == 0 && !bytes.empty()) {
            const std::size_t part = std::min(bytes.size(), kMaxPart);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            stream.avail_in = static_cast<uInt>(part);
            bytes.remove_prefix(part);
        }
        if (produced == out.size())
            out.resize(out.size() * 2);
        const std::size_t room = std::min(out.size() - produced, kMaxPart);
        // Set anew each round, since growing `out` may move its buffer.
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        status = deflate(&stream, bytes.empty() ? Z_FINISH : Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Z_BUF_ERROR only means that no progress was possible this time.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return Error{"Could not compress the bytes."};
    }
    out.resize(produced);
    return out;
}
