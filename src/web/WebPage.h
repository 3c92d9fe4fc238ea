#pragma once
// The page at "/": its files served from the program itself.

#include "web/WebRouter.h"

namespace jetdesk {

// The Content-Type of a page file by its extension; bytes for any other.
const char* PageContentType(std::string_view path);
// Adds GET of every page file (and "/" for "/index.html") to `router`; any other path under
// "/" is not found.
void AddWebPage(WebRouter& router);

}  // namespace jetdesk
