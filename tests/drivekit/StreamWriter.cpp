// A command for the runner's tests: writes blocks of bytes to its standard output or error
// in the order its arguments give, e.g. "err:200000 out:10" ('e' bytes to stderr, then 'o'
// bytes to stdout), then exits with status 0.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool toOutput = argument.starts_with("out:");
    std::FILE* stream = toOutput ? stdout : stderr;
    const std::string block(std::strtoul(argv[i] + 4, nullptr, 10), toOutput ? 'o' : 'e');
    std::fwrite(block.data(), 1, block.size(), stream);
    std::fflush(stream);
  }
  return 0;
}
