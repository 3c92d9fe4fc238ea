#pragma once
// The texts a queue entry shows in the queue's columns, the row's tool tip and the
// service's log: made here from the entry's numbers, at the edge, and read back nowhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "queue/QueueEntry.h"

namespace jetdesk {

inline constexpr std::string_view kStatusWaitingText = "等待打印";  // EntryStatus::kWaiting
inline constexpr std::string_view kStatusPrintingText = "打印中";   // EntryStatus::kPrinting
inline constexpr std::string_view kStatusHeldText = "不打印";       // EntryStatus::kHeld
inline constexpr std::string_view kNotMeasured = "* * *";           // size column before measuring

// The status column's text.
std::string_view StatusText(EntryStatus status);
// A word for the status in logs and machine-readable output: "waiting", "printing", "held".
std::string_view StatusWord(EntryStatus status);
// "宽度=%0.4f(M), 长度=%0.4f(M)", or kNotMeasured.
std::string SizeText(const std::optional<MeasuredSize>& size);
// "从%.2f厘米处开始", or empty without a start position.
std::string RemarkText(const std::optional<float>& startCm);
// "从%.2f厘米处开始" for a start position in centimetres.
std::string RemarkForStart(float startCm);
// The notice of a content printed before, or empty.
std::string PrintedBeforeText(const std::optional<int64_t>& printedBeforeMs);

// The queue's columns, in order.
enum class EntryColumn : uint8_t { kStatus, kFile, kCopies, kSize, kRemark };
// The columns' titles, in the same order.
inline constexpr std::string_view kColumnTitles[] = {"是否打印", "文件全名", "打印份数", "尺寸",
                                                     "备注"};
// The text `entry` shows in `column`.
std::string ColumnText(const QueueEntry& entry, EntryColumn column);

}  // namespace jetdesk
