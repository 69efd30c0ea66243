/*
 * Unpacks each playfield pixel into three bytes and hands the whole raster to libpng's simplified
 * writer.
 */
#include "shells/script/png_writer.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace zumbrel::script {

std::string writePlayfieldPng(const Playfield& playfield, const std::string& file) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(playfield.pixels().size() * 3);
    for (const Colour colour : playfield.pixels()) {
        // Red sits in the lowest byte, so 0x0000FF becomes 255, 0, 0.
        rgb.push_back(static_cast<std::uint8_t>(colour & 0xFF));
        rgb.push_back(static_cast<std::uint8_t>((colour >> 8) & 0xFF));
        rgb.push_back(static_cast<std::uint8_t>((colour >> 16) & 0xFF));
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(playfield.rasterWidth());
    image.height = static_cast<png_uint_32>(playfield.rasterHeight());
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means rows packed without padding, as built above.
    const int written = png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr);
    // The message lives inside the image structure, so it is copied out before the release.
    const std::string error = written != 0 ? std::string() : std::string(image.message);
    png_image_free(&image);
    return error;
}

} // namespace zumbrel::script
