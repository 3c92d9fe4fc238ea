/*
 * Picks a free name for a damaged journal, then renames the database and its -wal and -shm
 * companions to that name so the companions keep following their database. SetAsidePath builds the
 * name from the local time. SetAside moves the files in order and stops at the first that fails.
 */
#include "journal/JournalSetAside.h"

#include <array>
#include <system_error>

#include "journal/JournalTexts.h"

namespace jetdesk {

std::filesystem::path CompanionOf(const std::filesystem::path& path, const char* suffix) {
  std::filesystem::path companion = path;
  companion += suffix;
  return companion;
}

std::filesystem::path SetAsidePath(const std::filesystem::path& journal, int64_t nowMs) {
  std::filesystem::path base = journal;
  // The stamp is the local time at nowMs to the second, so two set-asides within the same second
  // get the same base name.
  base += ".corrupt-" + LocalTimeText(nowMs, "%Y%m%d-%H%M%S");
  std::filesystem::path candidate = base;
  std::error_code ec;
  // A name counts as taken when either the database or its -wal already exists under it; after the
  // bare base the loop tries base-2, base-3 and so on.
  for (int suffix = 2; std::filesystem::exists(candidate, ec) ||
                       std::filesystem::exists(CompanionOf(candidate, kWalSuffix), ec);
       ++suffix) {
    candidate = base;
    candidate += "-" + std::to_string(suffix);
  }
  return candidate;
}

bool SetAside(const std::filesystem::path& journal, const std::filesystem::path& setAside,
              std::string& error) {
  // The database first: should a companion then refuse to move, no new journal is made.
  const std::array<const char*, 3> suffixes = {"", kWalSuffix, kShmSuffix};
  for (const char* suffix : suffixes) {
    const std::filesystem::path from = CompanionOf(journal, suffix);
    std::error_code ec;
    const bool present = std::filesystem::exists(from, ec);
    // A missing file with no error from the check is skipped; an error from exists falls through
    // and is reported like a failed rename.
    if (!present && !ec) continue;
    if (!ec) std::filesystem::rename(from, CompanionOf(setAside, suffix), ec);
    if (ec) {
      error = ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace jetdesk
