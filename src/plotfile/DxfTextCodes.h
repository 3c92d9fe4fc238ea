#pragma once
// The plain lines of DXF text values: MTEXT formatting codes and the %% codes of TEXT
// turned into the characters they stand for.

#include <string>
#include <string_view>
#include <vector>

namespace jetdesk {

// The lines of an MTEXT value ("\P" breaks a line; format codes and braces go; "\~",
// "\\", "\{", "\}" and "\U+XXXX" become their characters; a stacked fraction "\Sa^b;"
// becomes "a/b").
std::vector<std::string> MTextLines(std::string_view value);

// A TEXT value with "%%d", "%%p", "%%c" and "%%%" as their characters and the underline
// and overline switches ("%%u", "%%o") removed.
std::string PlainText(std::string_view value);

}  // namespace jetdesk
