#pragma once
// One row of the print queue: the five texts of its columns, and a note for the row's tool
// tip. Every decision of the queue compares the status text with the three statuses below.

#include <string>
#include <string_view>

#include "config/PrintConfig.h"
#include "raster/JobGeometry.h"

namespace jetdesk {

inline constexpr std::string_view kStatusWaiting = "等待打印";  // will be printed
inline constexpr std::string_view kStatusPrinting = "打印中";   // printing now
inline constexpr std::string_view kStatusHeld = "不打印";       // will not be printed
inline constexpr std::string_view kNotMeasured = "* * *";       // size column before measuring
inline constexpr std::string_view kOneCopy = "1";               // copies of a new entry

struct QueueEntry {
  std::string status;         // kStatusWaiting, kStatusPrinting or kStatusHeld
  std::string path;           // full path of the plot file; identifies the entry
  std::string copies;         // copies still to print, decimal text
  std::string size;           // kNotMeasured, or the width and length text
  std::string remark;         // empty, or the start position text
  std::string printedBefore;  // empty, or the notice that the same content printed
                              // completely lately (kPrintedBeforeFormat); in no column:
                              // the row's tool tip shows it

  // A new entry for `path` with status `status`, one copy, not measured, no remark.
  static QueueEntry New(std::string_view status, std::string path);
  bool operator==(const QueueEntry&) const = default;
};

// The integer value of a copies text: leading blanks, sign and digits, at most
// `maxChars` characters read; text that is not a number counts as 0.
int CopiesOf(const std::string& copies, size_t maxChars = 32);

// "宽度=%0.4f(M), 长度=%0.4f(M)" for a slot's geometry, divided by the scale factors.
std::string SizeText(const JobGeometry& geometry, const PrintConfig& config);

// "从%.2f厘米处开始" for a start position in centimetres.
std::string RemarkForStart(float startCm);
// The centimetres of a start remark (read with "从%f厘米处开始"); 0 when it is empty or
// does not hold one.
float StartCmOfRemark(const std::string& remark);

// The centimetres typed into the position dialog: a decimal number at the start of the
// text (at most 259 characters are read); 0 when it does not begin with a number.
float PositionFromText(std::string_view text);

}  // namespace jetdesk
