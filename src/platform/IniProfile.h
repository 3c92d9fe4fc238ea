#pragma once
// Keyed settings in an INI file, read and written the way the settings code expects:
// one key at a time with a default, values of at most 99 characters, section and key
// names matched without regard to ASCII letter case, UTF-8 text.
//
// The file is read once when the object is made; writes collect in memory and reach
// the disk only through Flush, which replaces the file atomically (temporary file in
// the same folder, then rename), so a crash or a full disk never leaves half a file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace jetdesk {

// Longest value a read returns, in characters (code points); longer values are cut.
inline constexpr size_t kMaxProfileValueChars = 99;

class IniProfile {
 public:
  // Reads `path` if it exists. A missing file is an empty profile; a file that exists
  // but cannot be read is also read as empty, and ReadFailed() tells so.
  explicit IniProfile(std::filesystem::path path);
  ~IniProfile();
  IniProfile(IniProfile&&) noexcept;
  IniProfile& operator=(IniProfile&&) noexcept;

  // The value of `key` in `section`, cut to kMaxProfileValueChars; `fallback` (cut the
  // same way) when the key is absent. A key present with an empty value gives "".
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // The value parsed by ParseIntText; `fallback` when the key is absent. Empty or
  // non-numeric values give 0.
  int32_t ReadInt(std::string_view section, std::string_view key, int32_t fallback) const;
  // Sets `key` in `section` to `value` in memory, replacing the key or adding it at the
  // end of its section (a new section goes at the end of the file). Line breaks in
  // `value` become spaces so a value can never split into extra lines.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes the profile to its file atomically. Returns false, leaving the old file as
  // it was, when the write fails or when the existing file could not be read (writing
  // then would drop whatever it holds).
  bool Flush();

  // True when the file exists but could not be read.
  bool ReadFailed() const;
  const std::filesystem::path& path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Parses a decimal integer: leading blanks, an optional sign, then digits up to the first
// other character. No digits gives 0. Values beyond the 32-bit range (any number of
// digits is read) saturate at INT32_MIN or INT32_MAX.
int32_t ParseIntText(std::string_view text);

// Parses a decimal floating-point number after leading blanks, independent of the
// process locale. Gives 0 when there is no number or when it is not a finite 32-bit float
// (inf, nan, beyond the float range).
float ParseRealText(std::string_view text);

}  // namespace jetdesk
