#include "UmockdevPreload.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace wirebridge::testing {

void EnterMockEnvironment(char** argv) {
  constexpr const char* kPreload = "libumockdev-preload.so.0";
  const char* existing = std::getenv("LD_PRELOAD");
  if (existing != nullptr && std::strstr(existing, kPreload) != nullptr) return;
  std::string preload = kPreload;
  if (existing != nullptr && *existing) preload += std::string(":") + existing;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  // The preload comes before the sanitizer's runtime; tell it that this is wanted,
  // keeping whatever else the caller asked of it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanOptions = "verify_asan_link_order=0";
  if (asan != nullptr && *asan) asanOptions = std::string(asan) + ":" + asanOptions;
  setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::perror("re-executing under umockdev");
  std::exit(EXIT_FAILURE);
}

}  // namespace wirebridge::testing
