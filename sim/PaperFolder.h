#pragma once
// The virtual plotter's papers kept in a folder, one picture per job: FILE-COPY.png,
// where FILE is the plot file's whole name and COPY counts the jobs of that file from 1.

#include <filesystem>
#include <map>
#include <string>

namespace jetdesk {

class VirtualPlotter;

// Where the paper of a plot file's `copy`-th job goes in `folder`. The name is the plot
// file's name as the file system has it (after the last '/'): a backslash is part of a
// Linux file name, so "a\b.plt" and "b.plt" never share a paper.
std::filesystem::path PaperPathFor(const std::filesystem::path& folder, const std::string& plotFile,
                                   int copy);

class PaperFolder {
 public:
  PaperFolder(VirtualPlotter& plotter, std::filesystem::path folder)
      : plotter_(plotter), folder_(std::move(folder)) {}

  // Writes the paper of the job of `plotFile` that has just ended. False with `error`
  // (naming the picture) when it cannot be written.
  bool JobEnded(const std::string& plotFile, std::string& error);

 private:
  VirtualPlotter& plotter_;            // whose paper is the last job's until the next starts
  std::filesystem::path folder_;       // where the pictures go
  std::map<std::string, int> jobsOf_;  // jobs ended so far, by plot file
};

}  // namespace jetdesk
