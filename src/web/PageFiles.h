#pragma once
// The web page's files (HTML, CSS, JavaScript), built into the program from src/web/page.

#include <string_view>
#include <vector>

namespace jetdesk {

struct PageFile {
  std::string_view path;   // as the browser asks for it, "/index.html"
  std::string_view bytes;  // the file's content
};

// Every file of the page.
const std::vector<PageFile>& PageFiles();

}  // namespace jetdesk
