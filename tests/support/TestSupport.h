#pragma once
// Shared helpers for the tests.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/UserPrompt.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk::test {

// A prompt that records every message and answers questions with a fixed reply.
class RecordingPrompt final : public UserPrompt {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool AskYesNo(std::string_view text) override {
    questions.emplace_back(text);
    return answer;
  }
  std::vector<std::string> messages;   // every message shown, in order
  std::vector<std::string> questions;  // every question asked, in order
  bool answer = true;                  // reply to every question
};

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to a file `name` inside the folder and returns its path.
  std::filesystem::path WriteFile(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The same strokes, bit for bit, in the same order.
bool SameStrokes(const SegmentList& a, const SegmentList& b);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

// The folder of third-party plot files beside the project; empty when absent.
std::filesystem::path CorpusDir();
// The project's own source folder.
std::filesystem::path SourceDir();

}  // namespace jetdesk::test
