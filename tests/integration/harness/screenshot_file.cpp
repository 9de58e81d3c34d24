/*
 * Encodes a screenshot as a PNG in memory and writes it to the screenshot folder. png_of lays out
 * the raw rows, compresses them with zlib and wraps header, data and end marker with put_chunk,
 * which relies on put_u32 for the byte order.
 */
#include "harness/screenshot_file.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

namespace vortixa::integration {
namespace {

void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    // PNG integers are big-endian, so the highest byte goes first: 640 becomes 0, 0, 2, 128.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_chunk(std::vector<unsigned char>& out, const char (&type)[5], const std::vector<unsigned char>& data) {
    // The length counts the data alone, whereas the checksum below covers the type and the data;
    // hence the start offset is taken after the length is written.
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const size_t start = out.size();
    // Copying four of the five characters leaves out the literal's terminating zero.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

std::vector<unsigned char> png_of(const Screenshot& shot) {
    std::vector<unsigned char> header;
    put_u32(header, static_cast<std::uint32_t>(shot.width));
    put_u32(header, static_cast<std::uint32_t>(shot.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits per channel, RGB, deflate, no filter, no interlace
    std::vector<unsigned char> rows;
    rows.reserve(size_t(shot.height) * (size_t(shot.width) * 3 + 1));
    for (int row = 0; row < shot.height; ++row) {
        // Every row starts with a filter-type byte, 0 for unfiltered, which is the extra 1 per row
        // in the reserved size.
        rows.push_back(0);
        for (int column = 0; column < shot.width; ++column) {
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x123456 gives 0x12,
            // 0x34, 0x56.
            const unsigned pixel = shot.pixels[size_t(row * shot.width + column)];
            rows.insert(rows.end(), {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                     static_cast<unsigned char>(pixel)});
        }
    }
    // compressBound is the worst case. compress replaces packed_size with the number of bytes it
    // used, and the resize drops the unused tail.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packed_size);
    compress(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(packed_size);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});
    return file;
}

}  // namespace

std::filesystem::path screenshot_folder() {
    const std::filesystem::path folder = VORTIXA_SCREENSHOT_DIR;
    std::error_code ignored;
    // An error here is not reported at once; keep_screenshot notices it when the file cannot be
    // opened.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::filesystem::path keep_screenshot(const Screenshot& shot, const std::string& name) {
    const auto path = screenshot_folder() / (name + ".png");
    const auto bytes = png_of(shot);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        std::cerr << "could not write the screenshot " << path << "\n";
    return path;
}

}  // namespace vortixa::integration
