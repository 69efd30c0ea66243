#pragma once

#include "playfield/playfield.h"

#include <string>

namespace zumbrel::script {

// Writes the playfield raster as an 8-bit RGB PNG image; returns an error text, empty on success.
std::string writePlayfieldPng(const Playfield& playfield, const std::string& file);

} // namespace zumbrel::script
