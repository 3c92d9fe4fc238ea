#pragma once
// A plot file sent from another desk, put into the work folder the way Add files puts a
// copy there: under its own name, or "_N" added when that is taken, never over a file; a
// name too long for the file system loses the end of the part before its extension.
// The bytes go to a hidden temporary file first and get their name only when they are
// whole and pass the reader's text check, so the queue never lists half a file or junk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FilePlacement.h"

namespace jetdesk {

// Longest name a file of the work folder may have, bytes (what a Linux file system takes);
// an upload's name is cut to it, "_N" included.
inline constexpr size_t kMaxUploadNameBytes = 255;
// Temporary files of uploads begin with this; no plot-file pattern takes them.
inline constexpr const char* kUploadTemporaryPrefix = ".jetdesk-upload-";

// Why an upload was refused.
enum class UploadRefusal : uint8_t {
  kNone,          // not refused
  kBadName,       // no usable name (empty, "..", hidden, a character it may not hold)
  kWrongKind,     // not a name the work folder's scan lists (*.plt, *.hpgl, …)
  kNoWorkFolder,  // the work folder is not set or the temporary file cannot be made there
  kTooLarge,      // more bytes than allowed
  kNotPlotText,   // the bytes are not plot-file text (pictures, archives, random data)
  kWriteFailed,   // writing or naming the file failed
};

// The name an upload is kept under: what follows the last '/' or '\' of `given`; nothing
// when that is empty, "." or "..", begins with '.', is not UTF-8 or holds a character that
// would show it as another name or as none: a control character (C0, DEL, C1), a mark
// that turns the direction of the text, a character of no width.
std::optional<std::string> UploadName(std::string_view given);

class PlotUpload {
 public:
  // An upload called `givenName` into `workDirectory`, of at most `maxBytes` bytes. The
  // name is checked and the temporary file made at once: refusal() tells.
  PlotUpload(const std::string& workDirectory, std::string_view givenName, uint64_t maxBytes);
  // A temporary file not placed is removed.
  ~PlotUpload();
  PlotUpload(const PlotUpload&) = delete;
  PlotUpload& operator=(const PlotUpload&) = delete;

  // Adds the next bytes. False once refused (too large, a write error): the temporary file
  // is then gone and the rest need not be read.
  bool Append(std::string_view bytes);
  // The bytes are all there: checked, then named. The full path of the file in the work
  // folder; empty when refused.
  std::string Finish();

  UploadRefusal refusal() const { return refusal_; }
  // Why, in words for the user; empty when not refused.
  const std::string& refusalText() const { return refusalText_; }
  // The name asked for, once reduced to its last component.
  const std::string& name() const { return name_; }

 private:
  void Refuse(UploadRefusal refusal, std::string text);

  std::string workDirectory_;   // where the file goes
  std::string name_;            // the name asked for, reduced
  uint64_t maxBytes_ = 0;       // most bytes taken
  uint64_t receivedBytes_ = 0;  // bytes taken so far
  TemporaryFile temporary_;     // the bytes so far; closed once finished or refused
  UploadRefusal refusal_ = UploadRefusal::kNone;
  std::string refusalText_;  // see refusalText()
};

}  // namespace jetdesk
