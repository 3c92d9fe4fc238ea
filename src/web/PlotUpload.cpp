#include "web/PlotUpload.h"

#include <algorithm>
#include <filesystem>

#include "plotfile/HpglReader.h"
#include "queue/WorkDirectory.h"

namespace jetdesk {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < kFirstPrintable || byte == kDelete;
  });
}

bool IsPlotFileName(std::string_view name) {
  const std::vector<std::string>& patterns = ScanPatterns();
  return std::any_of(patterns.begin(), patterns.end(), [name](const std::string& pattern) {
    return MatchesPlotPattern(name, pattern);
  });
}

}  // namespace

std::optional<std::string> UploadName(std::string_view given) {
  const size_t separator = given.find_last_of("/\\");
  const std::string_view name =
      separator == std::string_view::npos ? given : given.substr(separator + 1);
  if (name.empty() || name.front() == '.' || name.size() > kMaxUploadNameBytes ||
      HasControlByte(name)) {
    return std::nullopt;
  }
  return std::string(name);
}

PlotUpload::PlotUpload(const std::string& workDirectory, std::string_view givenName,
                       uint64_t maxBytes)
    : workDirectory_(workDirectory), maxBytes_(maxBytes) {
  const std::optional<std::string> name = UploadName(givenName);
  if (!name) {
    Refuse(UploadRefusal::kBadName, "文件名无效");
    return;
  }
  name_ = *name;
  if (!IsPlotFileName(name_)) {
    Refuse(UploadRefusal::kWrongKind, "不是打印文件类型");
    return;
  }
  if (workDirectory_.empty()) {
    Refuse(UploadRefusal::kNoWorkFolder, "未设置工作目录");
    return;
  }
  temporary_ = CreateTemporaryFile(workDirectory_, kUploadTemporaryPrefix);
  if (!temporary_.file) Refuse(UploadRefusal::kNoWorkFolder, "无法写入工作目录");
}

PlotUpload::~PlotUpload() {
  temporary_.file.reset();
  if (!temporary_.path.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_.path, ignored);
  }
}

void PlotUpload::Refuse(UploadRefusal refusal, std::string text) {
  refusal_ = refusal;
  refusalText_ = std::move(text);
  temporary_.file.reset();
  if (!temporary_.path.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_.path, ignored);
    temporary_.path.clear();
  }
}

bool PlotUpload::Append(std::string_view bytes) {
  if (refusal_ != UploadRefusal::kNone) return false;
  receivedBytes_ += bytes.size();
  if (receivedBytes_ > maxBytes_) {
    Refuse(UploadRefusal::kTooLarge, "文件太大");
    return false;
  }
  if (!bytes.empty() &&
      std::fwrite(bytes.data(), 1, bytes.size(), temporary_.file.get()) != bytes.size()) {
    Refuse(UploadRefusal::kWriteFailed, "写入文件出错");
    return false;
  }
  return true;
}

std::string PlotUpload::Finish() {
  if (refusal_ != UploadRefusal::kNone) return {};
  if (std::fflush(temporary_.file.get()) != 0 || std::fclose(temporary_.file.release()) != 0) {
    Refuse(UploadRefusal::kWriteFailed, "写入文件出错");
    return {};
  }
  std::string why;
  if (!PlotFileIsText(temporary_.path.string(), why)) {
    Refuse(UploadRefusal::kNotPlotText, why);
    return {};
  }
  const std::string placed =
      PlaceUnderFreeName(workDirectory_, name_, [this](const std::string& target) {
        switch (RenameWithoutReplacing(temporary_.path, target)) {
          case RenameResult::kRenamed:
            return NamePlacement::kPlaced;
          case RenameResult::kNameTaken:
            return NamePlacement::kNameTaken;
          case RenameResult::kFailed:
            break;
        }
        return NamePlacement::kFailed;
      });
  if (placed.empty()) {
    Refuse(UploadRefusal::kWriteFailed, "写入文件出错");
    return {};
  }
  temporary_.path.clear();
  return placed;
}

}  // namespace jetdesk
