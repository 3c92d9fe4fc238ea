/*
 * Builds the journal's Chinese texts for the log and the print queue, with local times formatted
 * through localtime_r and put_time, and paths, reasons and system error words slotted in.
 */
#include "journal/JournalTexts.h"

#include <cstring>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace jetdesk {
namespace {

constexpr int64_t kMsPerSecond = 1000;

}  // namespace

std::string LocalTimeText(int64_t epochMs, const char* format) {
  // Integer division drops the milliseconds: 1500 ms becomes second 1.
  const auto seconds = static_cast<std::time_t>(epochMs / kMsPerSecond);
  std::tm local{};
  // When the time cannot be converted the text is empty, and callers put an empty slot in their
  // sentence.
  if (localtime_r(&seconds, &local) == nullptr) return {};
  std::ostringstream text;
  text << std::put_time(&local, format);
  return text.str();
}

std::string PrintedBeforeNotice(int64_t endedMs) {
  std::string text = kPrintedBeforeFormat;
  // Replaces the two characters of the constant's %s with a minute-precision time; this relies on
  // the format holding that marker.
  text.replace(text.find("%s"), 2, LocalTimeText(endedMs, "%Y-%m-%d %H:%M"));
  return text;
}

std::string SetAsideNotice(const std::filesystem::path& setAside, std::string_view why) {
  return "作业日志已损坏（" + std::string(why) + "），已改名为 " + setAside.string() +
         "，并新建作业日志";
}

std::string NotRecordingNotice(const std::filesystem::path& journal, std::string_view why) {
  return "作业日志无法使用，本次运行不记录作业：" + journal.string() + "（" + std::string(why) +
         "）";
}

std::string AndThen(const std::string& first, std::string_view then) {
  // The notes are joined with a full-width semicolon; an empty first gives `then` alone, so no
  // separator leads.
  return first.empty() ? std::string(then) : first + "；" + std::string(then);
}

std::string FolderRefusedReason(const std::filesystem::path& folder, int error) {
  return "无法建立文件夹 " + folder.string() + "：" + std::strerror(error);
}

std::string NewerJournalReason(int version) {
  return "由较新版本的程序写成，版本 " + std::to_string(version);
}

}  // namespace jetdesk
