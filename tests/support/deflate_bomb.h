#pragma once

// A ZIP archive that is small on the wire and huge once inflated: one entry, "data.json",
// a JSON object followed by blanks up to `mebibytes` MiB, at about 1 KB of deflate per
// MiB (250 MiB make an archive of some 250 KB). One compressed MiB is made and repeated,
// so a test pays next to nothing for it.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace deflate_bomb {

struct Options {
    std::uint32_t mebibytes = 250;
    // The inflated size the headers declare; none: the true one.
    std::optional<std::uint32_t> declaredSize;
    // One bit of the entry's checksum flipped. Only a reader that inflates the entry to
    // its end can tell (libzip compares the checksum there), so a reader that stops early
    // fails for another reason than a damaged archive.
    bool wrongChecksum = false;
};

inline const std::string head = R"({"divisions": [{"name": "A"}]})";

namespace detail {

// The raw deflate of `in`, ending on a byte boundary with the compressor's memory
// cleared: such blocks can follow one another in any number.
inline std::string deflateBlock(z_stream &z, const std::string &in, int flush)
{
    std::string out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = uInt(in.size());
    char buffer[1 << 16];
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = deflate(&z, flush);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw std::runtime_error("deflate failed");
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
    return out;
}

inline void put16(std::string &s, std::uint32_t v)
{
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}

inline void put32(std::string &s, std::uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

} // namespace detail

inline std::string zip(const Options &o = {})
{
    constexpr std::uint32_t mib = 1u << 20;
    const std::string blanks(mib, ' ');
    std::string first = blanks;
    first.replace(0, head.size(), head);

    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string data = detail::deflateBlock(z, first, Z_FULL_FLUSH);
    const std::string block = detail::deflateBlock(z, blanks, Z_FULL_FLUSH);
    for (std::uint32_t i = 1; i < o.mebibytes; ++i)
        data += block;
    data += detail::deflateBlock(z, std::string(), Z_FINISH);
    deflateEnd(&z);

    const auto crcOf = [](const std::string &s) {
        return crc32(0L, reinterpret_cast<const Bytef *>(s.data()), uInt(s.size()));
    };
    uLong crc = crcOf(first);
    const uLong blanksCrc = crcOf(blanks);
    for (std::uint32_t i = 1; i < o.mebibytes; ++i)
        crc = crc32_combine(crc, blanksCrc, mib);
    if (o.wrongChecksum)
        crc ^= 1;
    const std::uint32_t size = o.declaredSize.value_or(o.mebibytes * mib);

    using detail::put16;
    using detail::put32;
    const std::string name = "data.json";
    auto common = [&](std::string &s) {
        put16(s, 20); // version needed: 2.0, deflate
        put16(s, 0);  // flags
        put16(s, 8);  // deflate
        put16(s, 0);  // time
        put16(s, 0x21); // 1 January 1980
        put32(s, std::uint32_t(crc));
        put32(s, std::uint32_t(data.size()));
        put32(s, size);
        put16(s, std::uint32_t(name.size()));
        put16(s, 0); // extra field
    };
    std::string out;
    put32(out, 0x04034b50);
    common(out);
    out += name;
    out += data;
    const std::uint32_t directoryAt = std::uint32_t(out.size());
    std::string directory;
    put32(directory, 0x02014b50);
    put16(directory, (3u << 8) | 20); // made on Unix
    common(directory);
    put16(directory, 0);               // comment
    put16(directory, 0);               // disk
    put16(directory, 0);               // internal attributes
    put32(directory, 0100644u << 16);  // a regular file
    put32(directory, 0);               // the local header's offset
    directory += name;
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    put32(out, std::uint32_t(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

} // namespace deflate_bomb
