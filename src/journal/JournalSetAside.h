#pragma once
// Moving a damaged journal out of the way, with the write-ahead log and shared-memory
// files that belong to it, so a new journal can start under the usual name while the old
// one stays for whoever wants to look into it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace jetdesk {

// SQLite's companion files of a database: its write-ahead log and its shared-memory index.
inline constexpr const char* kWalSuffix = "-wal";
inline constexpr const char* kShmSuffix = "-shm";

// `journal` + ".corrupt-YYYYMMDD-HHMMSS" in local time at `nowMs` (ms since the epoch); a
// "-2", "-3", ... follows when that name is taken.
std::filesystem::path SetAsidePath(const std::filesystem::path& journal, int64_t nowMs);

// Renames `journal` to `setAside`, and its -wal and -shm files, where present, to the same
// name with their suffix. Returns false, with the system's words in `error`, when one of
// them could not be moved; a new journal must then not be started beside a stale log.
bool SetAside(const std::filesystem::path& journal, const std::filesystem::path& setAside,
              std::string& error);

// `path` with SQLite's companion suffix appended.
std::filesystem::path CompanionOf(const std::filesystem::path& path, const char* suffix);

}  // namespace jetdesk
