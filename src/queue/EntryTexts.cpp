/*
 * Turns a queue entry's status, measured size, start position and printed-before time into the
 * strings its row and the logs show. ColumnText picks one of these by column. Each switch sends
 * kHeld, and any value it does not name, to the held text.
 */
#include "queue/EntryTexts.h"

#include <cstdio>

#include "journal/JournalTexts.h"

namespace jetdesk {

std::string_view StatusText(EntryStatus status) {
  switch (status) {
    case EntryStatus::kWaiting:
      return kStatusWaitingText;
    case EntryStatus::kPrinting:
      return kStatusPrintingText;
    case EntryStatus::kHeld:
      break;
  }
  return kStatusHeldText;
}

std::string_view StatusWord(EntryStatus status) {
  switch (status) {
    case EntryStatus::kWaiting:
      return "waiting";
    case EntryStatus::kPrinting:
      return "printing";
    case EntryStatus::kHeld:
      break;
  }
  return "held";
}

std::string SizeText(const std::optional<MeasuredSize>& size) {
  // Before measuring, the column shows kNotMeasured rather than zeros.
  if (!size) return std::string(kNotMeasured);
  char text[128];
  std::snprintf(text, sizeof text, "宽度=%0.4f(M), 长度=%0.4f(M)", size->widthM, size->lengthM);
  return text;
}

std::string RemarkForStart(float startCm) {
  char text[96];
  // A start of 12.5 cm gives "从12.50厘米处开始". Text longer than the buffer is cut short by snprintf
  // and does not overflow it.
  std::snprintf(text, sizeof text, "从%.2f厘米处开始", static_cast<double>(startCm));
  return text;
}

std::string RemarkText(const std::optional<float>& startCm) {
  return startCm ? RemarkForStart(*startCm) : std::string();
}

std::string PrintedBeforeText(const std::optional<int64_t>& printedBeforeMs) {
  return printedBeforeMs ? PrintedBeforeNotice(*printedBeforeMs) : std::string();
}

std::string ColumnText(const QueueEntry& entry, EntryColumn column) {
  switch (column) {
    case EntryColumn::kStatus:
      return std::string(StatusText(entry.status));
    case EntryColumn::kFile:
      return entry.path;
    case EntryColumn::kCopies:
      return std::to_string(entry.copies);
    case EntryColumn::kSize:
      return SizeText(entry.size);
    case EntryColumn::kRemark:
      break;
  }
  // The remark column shows only the start position; printedBeforeMs appears in no column here.
  return RemarkText(entry.startCm);
}

}  // namespace jetdesk
