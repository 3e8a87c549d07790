#pragma once
// Reading a whole file that the game was given (a scene, a script): only a regular file,
// and only up to a size, so that a folder, a FIFO or a device can neither hang the game
// nor be read without end.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace truant {

// Reads `file` into `text`. On failure returns false and `reason` says why, as the end of
// "cannot read FILE: ..." ("No such file or directory", "it is a folder, not a regular file",
// "it is larger than 64 MiB").
bool readTextFile(const std::filesystem::path& file, size_t maxBytes, std::string& text, std::string& reason);

// "a folder", "a FIFO", "a character device", ... for a file that is not a regular file.
const char* fileKindName(mode_t mode);

// "64 MiB", "512 KiB", "100 bytes".
std::string byteSizeText(size_t bytes);

}  // namespace truant
