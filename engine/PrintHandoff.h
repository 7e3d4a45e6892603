#pragma once

#include "engine/NoisePrint.h"

#include <cstddef>
#include <string>

// The noise print the application hands to the microphone plug-in: a small text file in the
// user's data folder, written atomically by the application and read by the plug-in when it is
// created or activated. The plug-in runs inside the sound server, so a file that is missing,
// cut off or damaged must be refused whole and never crash or half-load.
//
// Format (UTF-8, '\n' line ends):
//   VOQ-VELN noise print 1
//   name=<preset name>
//   128 lines, each one power value (finite, not negative)
namespace printhandoff
{
inline constexpr std::size_t maxFileBytes = 16384;
inline constexpr std::size_t maxNameBytes = 256;

// The file text for a print and the name of the preset it was learned with. Control
// characters in the name become spaces and it is cut to maxNameBytes (at a UTF-8 boundary).
std::string encode (const noiseprint::Points& points, const std::string& presetName);

// Parses file text. On success fills points and name and returns true; otherwise leaves
// both untouched, says why in error and returns false.
bool decode (const char* data, std::size_t size, noiseprint::Points& points, std::string& name,
             std::string& error);

// $XDG_DATA_HOME/voq-veln/microphone-print.txt, or ~/.local/share/... when XDG_DATA_HOME is
// unset or not absolute; empty when there is no home folder either.
std::string defaultPath();

// Reads the file at path (absolute) through readFileBounded (base/SafeFiles.h) and decodes
// it; a file larger than maxFileBytes, a folder, a device or a pipe is refused without waiting.
bool readFile (const std::string& path, noiseprint::Points& points, std::string& name,
               std::string& error);
}
