/*
 * Serves the page's files, built into the program, through one GET prefix route on "/": the path
 * must equal a listed file's path exactly, and its extension picks the Content-Type.
 */
#include "web/WebPage.h"

#include "web/PageFiles.h"

namespace jetdesk {
namespace {

constexpr std::string_view kIndex = "/index.html";

}  // namespace

const char* PageContentType(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

void AddWebPage(WebRouter& router) {
  router.AddPrefix(
      "GET", "/", Answer([](const WebRequest& request) {
        // Only the bare "/" stands for the index; "/index" or "/docs/" matches no file and gets
        // 404.
        const std::string_view path = request.path == "/" ? kIndex : std::string_view(request.path);
        for (const PageFile& file : PageFiles()) {
          if (file.path == path) {
            return WebResponse{kHttpOk, PageContentType(path), std::string(file.bytes), {}, {}};
          }
        }
        return ErrorResponse(kHttpNotFound, "no such resource");
      }));
}

}  // namespace jetdesk
