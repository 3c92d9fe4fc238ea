/*
 * Sends UserPrompt messages to stderr unless `muted` is set. Each yes/no question is printed with
 * the fixed answer and gets that answer back.
 */
#include "ConsolePrompt.h"

#include <cstdio>

namespace jetdesk::cli {

void ConsolePrompt::ShowMessage(std::string_view text) {
  if (muted) return;
  std::fprintf(stderr, "jetdesk-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

// The question is printed even when `muted` is set, so the automatic answer always shows in the
// log.
bool ConsolePrompt::AskYesNo(std::string_view text) {
  std::fprintf(stderr, "jetdesk-cli: %.*s [%s]\n", static_cast<int>(text.size()), text.data(),
               answer_ ? "yes" : "no");
  return answer_;
}

}  // namespace jetdesk::cli
