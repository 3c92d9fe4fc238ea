// web-token: the secret the web page asks for before it changes anything.

#include <cstdio>

#include "Commands.h"
#include "web/WebToken.h"

namespace jetdesk::cli {

int RunWebToken(const WebTokenOptions& webToken) {
  const std::filesystem::path path = DefaultWebTokenPath();
  const std::optional<std::string> token = webToken.renew ? RenewWebToken(path) : WebTokenAt(path);
  if (!token) {
    std::fprintf(stderr, "jetdesk-cli: web-token: cannot write %s\n", path.c_str());
    return kExitFailed;
  }
  std::printf("%s\n", token->c_str());
  return std::ferror(stdout) ? kExitFailed : kExitOk;
}

}  // namespace jetdesk::cli
