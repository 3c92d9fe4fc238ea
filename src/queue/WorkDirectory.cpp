#include "queue/WorkDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

constexpr char kAnyRun = '*';
constexpr char kAnyChar = '?';
// Bytes read and written at a time when copying a file.
constexpr size_t kCopyChunkBytes = 64 * 1024;

// ASCII letters in upper case, everything else unchanged. Upper rather than lower case
// because NTFS orders names by their upper-case form ("A_B" after "AAB").
unsigned char FoldCase(char c) {
  auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool SameLetter(char a, char b) {
  return FoldCase(a) == FoldCase(b);
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter);
}

// Index just past the UTF-8 character that starts at `pos`, so that '?' takes a whole
// character and '*' never stops inside one.
size_t NextCharacter(std::string_view text, size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

// Whole-name wildcard match. On a mismatch the last '*' seen takes one more character and
// the rest of the pattern is tried again from there; earlier '*'s never need to give back.
bool MatchesWildcards(std::string_view name, std::string_view pattern) {
  size_t n = 0;
  size_t p = 0;
  size_t afterStar = std::string_view::npos;  // pattern index after the last '*' seen
  size_t starTakes = 0;                       // name index where that '*' ends so far
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == kAnyRun) {
      afterStar = ++p;
      starTakes = n;
    } else if (p < pattern.size() && pattern[p] == kAnyChar) {
      ++p;
      n = NextCharacter(name, n);
    } else if (p < pattern.size() && SameLetter(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (afterStar == std::string_view::npos) {
      return false;
    } else {
      p = afterStar;
      n = starTakes = NextCharacter(name, starTakes);
    }
  }
  while (p < pattern.size() && pattern[p] == kAnyRun) ++p;
  return p == pattern.size();
}

// Extension of a short (8.3) name, in characters.
constexpr size_t kShortExtensionChars = 3;

// The extension of a pattern "*.xyz" whose extension is a short name's, without
// wildcards; empty for any other pattern.
std::string_view ShortExtensionOf(std::string_view pattern) {
  constexpr std::string_view kAnyBase = "*.";
  if (pattern.size() != kAnyBase.size() + kShortExtensionChars || !pattern.starts_with(kAnyBase))
    return {};
  std::string_view extension = pattern.substr(kAnyBase.size());
  return extension.find_first_of("*?.") == std::string_view::npos ? extension : std::string_view();
}

// Whether the short name of `name` matches a pattern "*.xyz". A name whose extension is
// longer than three characters gets a short name with the first three of them; a name
// starting with its only '.' has no extension in its short name.
bool MatchesShortName(std::string_view name, std::string_view pattern) {
  std::string_view wanted = ShortExtensionOf(pattern);
  size_t dot = name.rfind('.');
  if (wanted.empty() || dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  return extension.size() > wanted.size() &&
         EqualsFolded(extension.substr(0, wanted.size()), wanted);
}

// NTFS order: names compared without case, then byte by byte so the order is total.
bool NameBefore(const std::string& a, const std::string& b) {
  auto folded = [](char x, char y) { return FoldCase(x) < FoldCase(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  return a < b;
}

// Names of the regular files directly in `directory`, in NTFS order; none when it cannot
// be read.
std::vector<std::string> ListFileNames(const std::string& directory) {
  std::vector<std::string> names;
  if (directory.empty()) return names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

std::vector<std::string> WithoutPattern(const std::vector<std::string>& patterns,
                                        std::string_view dropped) {
  std::vector<std::string> kept;
  for (const std::string& pattern : patterns)
    if (pattern != dropped) kept.push_back(pattern);
  return kept;
}

// `name` itself for n = 0; otherwise "_n" inserted before its last '.', or appended
// when it has none.
std::string NumberedName(const std::string& name, int n) {
  if (n == 0) return name;
  const size_t dot = name.rfind('.');
  std::string numbered = name.substr(0, dot);
  numbered += '_';
  numbered += std::to_string(n);
  if (dot != std::string::npos) numbered.append(name, dot);
  return numbered;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Copies the rest of `in` to `out`; false on a read or write error.
bool CopyBytes(std::FILE* in, std::FILE* out) {
  std::vector<char> buffer(kCopyChunkBytes);
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) return false;
    if (got < buffer.size()) return std::ferror(in) == 0;
  }
}

NamePlacement CopyToNewFile(std::FILE* in, const std::string& target) {
  std::FILE* out = std::fopen(target.c_str(), "wbx");
  if (out == nullptr) return errno == EEXIST ? NamePlacement::kNameTaken : NamePlacement::kFailed;
  bool copied = CopyBytes(in, out);
  copied = std::fclose(out) == 0 && copied;
  if (copied) return NamePlacement::kPlaced;
  // A partial plot file would be listed and printed by the next scan.
  std::error_code ignored;
  fs::remove(target, ignored);
  return NamePlacement::kFailed;
}

}  // namespace

FolderState StateOfWorkDirectory(const std::string& workDirectory) {
  if (workDirectory.empty()) return FolderState::kUnset;
  std::error_code error;
  const fs::file_status status = fs::status(workDirectory, error);
  if (status.type() == fs::file_type::not_found) return FolderState::kMissing;
  if (status.type() != fs::file_type::directory) return FolderState::kNotAFolder;
  fs::directory_iterator listing(workDirectory, error);
  return error ? FolderState::kUnreadable : FolderState::kReady;
}

std::string WorkDirectoryNotice(FolderState state, const std::string& workDirectory) {
  switch (state) {
    case FolderState::kUnset:
      return "未设置工作目录，不监视任何文件夹";
    case FolderState::kReady:
      return "监视工作目录：" + workDirectory;
    case FolderState::kMissing:
      return "工作目录不存在：" + workDirectory;
    case FolderState::kNotAFolder:
      return "工作目录不是文件夹：" + workDirectory;
    case FolderState::kUnreadable:
      return "工作目录无法读取：" + workDirectory;
  }
  return {};
}

const std::vector<std::string>& ScanPatterns() {
  static const std::vector<std::string> patterns = {"*.plt", "*.spl", "*.hpg", "*.pla", "*.hpgl",
                                                    "*.prt", "*.PRT", "*.pmd", "*.0**", "*.dxf"};
  return patterns;
}

const std::vector<std::string>& StartupPatterns() {
  static const std::vector<std::string> patterns = WithoutPattern(ScanPatterns(), "*.prt");
  return patterns;
}

bool MatchesPlotPattern(std::string_view name, std::string_view pattern) {
  return MatchesWildcards(name, pattern) || MatchesShortName(name, pattern);
}

std::string DirectoryPrefix(const std::string& workDirectory) {
  constexpr char kSeparator = fs::path::preferred_separator;
  if (workDirectory.empty() || workDirectory.back() == kSeparator) return workDirectory;
  return workDirectory + kSeparator;
}

std::vector<std::string> FindPlotFiles(const std::string& workDirectory,
                                       const std::vector<std::string>& patterns) {
  const std::vector<std::string> names = ListFileNames(workDirectory);
  const std::string prefix = DirectoryPrefix(workDirectory);
  std::vector<bool> listed(names.size(), false);
  std::vector<std::string> paths;
  for (const std::string& pattern : patterns) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (listed[i] || !MatchesPlotPattern(names[i], pattern)) continue;
      listed[i] = true;
      paths.push_back(prefix + names[i]);
    }
  }
  return paths;
}

std::string CopyIntoWorkDirectory(const std::string& source, const std::string& workDirectory) {
  return CopyIntoWorkDirectory(source, workDirectory, fs::path(source).filename().string());
}

std::string CopyIntoWorkDirectory(const std::string& source, const std::string& workDirectory,
                                  const std::string& name) {
  std::error_code error;
  if (workDirectory.empty() || name.empty() || !fs::is_regular_file(source, error)) return {};
  OpenFile in(std::fopen(source.c_str(), "rb"));
  if (!in) return {};
  return PlaceUnderFreeName(workDirectory, name, [&in](const std::string& target) {
    return CopyToNewFile(in.get(), target);
  });
}

std::string PlaceUnderFreeName(const std::string& workDirectory, const std::string& name,
                               const std::function<NamePlacement(const std::string&)>& place) {
  if (workDirectory.empty() || name.empty()) return {};
  const std::string prefix = DirectoryPrefix(workDirectory);
  for (int n = 0; n < std::numeric_limits<int>::max(); ++n) {
    std::string target = prefix + NumberedName(name, n);
    const NamePlacement result = place(target);
    if (result == NamePlacement::kPlaced) return target;
    if (result == NamePlacement::kFailed) return {};
  }
  return {};
}

}  // namespace jetdesk
