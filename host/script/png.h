// Screenshots: 640x400 8-bit indexed PNG, pixel value = colour number, PLTE = the palette.
#pragma once
#include <string>

#include "machine/display/screen.h"

bool png_write(const std::string& path, const Frame& frame, std::string& error);
