#include "platform/IniProfile.h"

// SimpleIni is used header-only, with UTF-8 kept as bytes (no wide conversion).
#define SI_IMPLEMENTATION
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/TextCodec.h"

namespace jetdesk {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

// Reads the whole file. Returns false only when the file exists but cannot be read, or
// is not a plain file: a FIFO would hold a blocking open, or a read, until someone writes.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// Creates a fresh temporary file beside `target`; -1 when none can be made.
int CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& tempPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = target;
    tempPath += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // 0666 lets the umask decide, as for any new file; an existing file's mode is copied.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself durable; failure here does not undo the save.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Replaces `target` with `bytes` through a temporary file and a rename.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path tempPath;
  int fd = CreateTempBeside(target, tempPath);
  if (fd < 0) return false;
  struct stat old {};
  bool ok = true;
  if (::stat(target.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  SyncFolder(target.parent_path());
  return true;
}

}  // namespace

struct IniProfile::Impl {
  std::filesystem::path path;           // the file as given
  std::filesystem::path target;         // the file a save replaces (a symbolic link followed)
  CSimpleIniA ini{true, false, false};  // UTF-8, one value per key, no multi-line values
  bool readFailed = false;              // the file exists but could not be read
};

IniProfile::IniProfile(std::filesystem::path path) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
  impl_->ini.SetSpaces(false);
  std::error_code ec;
  impl_->target = std::filesystem::is_symlink(impl_->path, ec)
                      ? std::filesystem::weakly_canonical(impl_->path, ec)
                      : impl_->path;
  if (ec) impl_->target = impl_->path;
  std::string bytes;
  if (!ReadWholeFile(impl_->path, bytes)) {
    impl_->readFailed = true;
    return;
  }
  if (!bytes.empty() && impl_->ini.LoadData(bytes) < 0) {
    impl_->ini.Reset();
    impl_->readFailed = true;
  }
}

IniProfile::~IniProfile() = default;
IniProfile::IniProfile(IniProfile&&) noexcept = default;
IniProfile& IniProfile::operator=(IniProfile&&) noexcept = default;

std::string IniProfile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
  const char* value = impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str());
  return Utf8Prefix(value ? std::string_view(value) : fallback, kMaxProfileValueChars);
}

int32_t IniProfile::ReadInt(std::string_view section, std::string_view key,
                            int32_t fallback) const {
  const char* value = impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str());
  return value ? ParseIntText(value) : fallback;
}

void IniProfile::WriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
  std::string oneLine(value);
  for (char& c : oneLine) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  impl_->ini.SetValue(std::string(section).c_str(), std::string(key).c_str(), oneLine.c_str());
}

bool IniProfile::Flush() {
  if (impl_->readFailed) return false;
  std::string bytes;
  if (impl_->ini.Save(bytes) < 0) return false;
  return ReplaceFileAtomically(impl_->target, bytes);
}

bool IniProfile::ReadFailed() const {
  return impl_->readFailed;
}

const std::filesystem::path& IniProfile::path() const {
  return impl_->path;
}

int32_t ParseIntText(std::string_view text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Accumulate as a magnitude and stop growing once past the range, so any number of
  // digits reads without overflow.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(std::min(magnitude, kLimit - 1));
}

float ParseRealText(std::string_view text) {
  text = SkipBlanks(text);
  // from_chars takes a leading minus but no plus.
  if (!text.empty() && text[0] == '+' && (text.size() < 2 || text[1] != '-')) {
    text.remove_prefix(1);
  }
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
    return 0.0f;
  }
  auto narrowed = static_cast<float>(value);
  return std::isfinite(narrowed) ? narrowed : 0.0f;
}

}  // namespace jetdesk
