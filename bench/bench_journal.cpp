// The job journal's cost on a real disk: what a job with its progress adds in time and
// bytes, one progress write against one wait for the disk, and opening a journal of a
// hundred thousand jobs at start-up, whole and after a run that did not close it. Also the
// hashing of a plot file's bytes, done once per job.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "journal/JobJournal.h"
#include "journal/Sha256.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// Progress writes of a typical job: one per accepted frame.
constexpr int kProgressPerJob = 30;
// Jobs in the long journal that start-up must open quickly.
constexpr int kLongJournalJobs = 100'000;
// A large plot file, bytes.
constexpr size_t kPlotFileBytes = 50'000'000;
constexpr int64_t kStartMs = 1'709'307'000'000;
constexpr double kBytesPerMegabyte = 1e6;

// A folder of the benchmark's own on the disk the journal would live on, removed at exit.
const fs::path& DiskFolder() {
  struct Folder {
    fs::path path =
        fs::temp_directory_path() / ("jetdesk-bench-journal-" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
  };
  static const Folder folder;
  return folder.path;
}

// Bytes the process has read or written through system calls so far ("rchar"/"wchar").
uint64_t IoBytes(const char* field) {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == std::string(field) + ":") return value;
  }
  return 0;
}

JobStart JobNumber(int i) {
  JobStart job;
  job.filePath = "/home/ann/work/marker-" + std::to_string(i) + ".plt";
  job.contentHash = Sha256Hex(job.filePath);
  job.fileBytes = 52'428'800;
  job.fileModifiedNs = 1'709'307'005'123'456'789;
  job.copies = 1;
  job.startedMs = kStartMs + int64_t{i} * 600'000;
  job.bandsTotal = 400;
  job.bandHeightUnits = 500;
  job.paperM = 20.0;
  return job;
}

JobProgress ProgressAt(int band) {
  return {band, band / 4, 0, {int64_t{band} * 1'000'000, int64_t{band} * 900'000, 0, 0}};
}

// Begin, 30 progress writes, finish: what one job costs the print thread and the disk.
void BM_JobWithProgress(benchmark::State& state) {
  const fs::path path = DiskFolder() / "per-job.sqlite";
  fs::remove(path);
  int jobs = 0;
  uint64_t written = 0;
  {
    JobJournal journal = JobJournal::Open(path, kStartMs);
    if (!journal.Recording()) return state.SkipWithError(journal.OpenNotice().c_str());
    const uint64_t writtenBefore = IoBytes("wchar");
    for (auto _ : state) {
      const int64_t id = journal.BeginJob(JobNumber(jobs));
      for (int step = 1; step <= kProgressPerJob; ++step)
        journal.RecordProgress(id, ProgressAt(step));
      journal.FinishJob(id, JobResult::kCompleted, "", kStartMs, ProgressAt(kProgressPerJob));
      ++jobs;
    }
    written = IoBytes("wchar") - writtenBefore;
  }
  // Closed: the log is copied into the file and removed, so the file's size is what stays.
  state.counters["file_bytes_per_job"] = static_cast<double>(fs::file_size(path)) / jobs;
  state.counters["written_bytes_per_job"] = static_cast<double>(written) / jobs;
}
BENCHMARK(BM_JobWithProgress)->Unit(benchmark::kMicrosecond);

// One progress write, against the least a write that waits for the disk costs.
void BM_RecordProgress(benchmark::State& state) {
  const fs::path path = DiskFolder() / "progress.sqlite";
  fs::remove(path);
  JobJournal journal = JobJournal::Open(path, kStartMs);
  const int64_t id = journal.BeginJob(JobNumber(0));
  int band = 0;
  for (auto _ : state) journal.RecordProgress(id, ProgressAt(++band));
}
BENCHMARK(BM_RecordProgress)->Unit(benchmark::kMicrosecond);

void BM_DiskSyncedWrite(benchmark::State& state) {
  const fs::path path = DiskFolder() / "synced.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string page(4096, 'x');
  for (auto _ : state) {
    if (::pwrite(fd, page.data(), page.size(), 0) < 0 || ::fdatasync(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  ::close(fd);
}
BENCHMARK(BM_DiskSyncedWrite)->Unit(benchmark::kMicrosecond);

// A journal of kLongJournalJobs finished jobs on the disk, made once. It is written in
// memory (where waiting for the disk costs nothing) and then copied.
const fs::path& LongJournal() {
  static const fs::path path = [] {
    const fs::path scratch =
        fs::path("/dev/shm") / ("jetdesk-bench-journal-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    {
      JobJournal journal = JobJournal::Open(scratch / "long.sqlite", kStartMs);
      for (int i = 0; i < kLongJournalJobs; ++i) {
        const JobStart job = JobNumber(i);
        const int64_t id = journal.BeginJob(job);
        journal.FinishJob(id, JobResult::kCompleted, "", job.startedMs + 540'000, ProgressAt(400));
      }
    }
    const fs::path onDisk = DiskFolder() / "long.sqlite";
    fs::copy_file(scratch / "long.sqlite", onDisk, fs::copy_options::overwrite_existing);
    fs::remove_all(scratch);
    return onDisk;
  }();
  return path;
}

// Start-up: open the long journal (and, in the second, end what a previous run left
// running, as the print service does first).
void OpenLongJournal(benchmark::State& state, bool abandonUnfinished) {
  const fs::path& path = LongJournal();
  uint64_t read = 0;
  for (auto _ : state) {
    const uint64_t readBefore = IoBytes("rchar");
    JobJournal journal = JobJournal::Open(path, kStartMs);
    if (!journal.Recording()) return state.SkipWithError(journal.OpenNotice().c_str());
    if (abandonUnfinished) benchmark::DoNotOptimize(journal.AbandonUnfinished(kStartMs));
    read += IoBytes("rchar") - readBefore;
  }
  state.counters["jobs"] = kLongJournalJobs;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / kBytesPerMegabyte;
  state.counters["read_bytes_per_open"] =
      benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(OpenLongJournal, open, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenLongJournal, open_and_abandon_unfinished, true)
    ->Unit(benchmark::kMillisecond);

// Opening while a log is present, as after a run that was killed: every page is checked.
void BM_OpenLongJournalAfterUncleanEnd(benchmark::State& state) {
  const fs::path& path = LongJournal();
  // Another program with the journal open keeps a log beside it, as a killed run leaves one.
  JobJournal other = JobJournal::Open(path, kStartMs);
  other.RecordProgress(other.BeginJob(JobNumber(kLongJournalJobs)), ProgressAt(1));
  for (auto _ : state) {
    JobJournal journal = JobJournal::Open(path, kStartMs);
    if (!journal.Recording()) return state.SkipWithError(journal.OpenNotice().c_str());
  }
  state.counters["jobs"] = kLongJournalJobs;
}
BENCHMARK(BM_OpenLongJournalAfterUncleanEnd)->Unit(benchmark::kMillisecond);

void BM_Sha256(benchmark::State& state) {
  std::string bytes(kPlotFileBytes, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
  for (auto _ : state) benchmark::DoNotOptimize(Sha256Hex(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace jetdesk
