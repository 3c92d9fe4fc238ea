#pragma once
// Checks of the command line made before any work starts, so that a mistake is reported
// at once instead of after a whole job, or not at all.

#include <filesystem>
#include <string>

namespace jetdesk::cli {

// Why `text` is not a start position (a finite number of centimetres, 0 or more); empty
// when it is one.
std::string StartPositionError(const std::string& text);

// Whether the configuration at `path` can be used. A path given with --config
// (`given`) must exist; the default one beside the program may be missing (defaults
// apply). One that exists must be a readable plain file. False, reported on stderr,
// otherwise.
bool ConfigFileUsable(const std::filesystem::path& path, bool given);

// Whether a file can be written at `path` (it is created and removed again when it did not
// exist). False, reported on stderr with the `option` that named it, otherwise.
bool OutputWritable(const std::string& path, const char* option);

}  // namespace jetdesk::cli
