#include "web/PlotUpload.h"

#include <algorithm>
#include <filesystem>

#include "platform/TextCodec.h"
#include "plotfile/HpglReader.h"
#include "queue/WorkDirectory.h"

namespace jetdesk {
namespace {

// Characters from `first` to `last`.
struct CharacterRange {
  char32_t first;
  char32_t last;
};

// What a name may not hold. Controls: a listing shows them as something else or nothing.
// The marks that turn the direction of text: "invoice<U+202E>gnp.plt" shows as
// "invoicetlp.png". Characters of no width: two names that look the same. And U+FFFD,
// what bytes that are not UTF-8 decode to: the answer would name another file than the
// one written.
constexpr CharacterRange kRefusedCharacters[] = {
    {0x0000, 0x001F},  // C0 controls
    {0x007F, 0x009F},  // DEL and the C1 controls
    {0x061C, 0x061C},  // Arabic letter mark
    {0x200B, 0x200F},  // zero width space, non-joiner and joiner; left-to-right and
                       // right-to-left marks
    {0x202A, 0x202E},  // direction embeddings, pop, overrides
    {0x2060, 0x2060},  // word joiner
    {0x2066, 0x2069},  // direction isolates
    {0xFEFF, 0xFEFF},  // zero width no-break space
    {0xFFFD, 0xFFFD},  // replacement character
};

bool HoldsRefusedCharacter(std::string_view text) {
  const std::u32string characters = Utf8ToCodePoints(text);
  return std::any_of(characters.begin(), characters.end(), [](char32_t c) {
    return std::any_of(
        std::begin(kRefusedCharacters), std::end(kRefusedCharacters),
        [c](const CharacterRange& range) { return c >= range.first && c <= range.last; });
  });
}

// Whether `byte` continues a UTF-8 character rather than beginning one.
bool ContinuesCharacter(char byte) {
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  return (static_cast<unsigned char>(byte) & kContinuationMask) == kContinuation;
}

// `target`, a path in the work folder whose file name the free-name rule made from `name`
// (`name` itself, or with "_N" before its extension), with that file name cut to
// kMaxUploadNameBytes: the end of the part before the extension goes, on a character's
// boundary; "_N" and the extension stay.
std::string FitToFileSystem(const std::string& target, const std::string& name) {
  const size_t start = target.rfind(std::filesystem::path::preferred_separator) + 1;
  const std::string_view fileName = std::string_view(target).substr(start);
  if (fileName.size() <= kMaxUploadNameBytes) return target;
  const size_t stemBytes = std::min(name.rfind('.'), name.size());
  const size_t tailBytes = fileName.size() - stemBytes;  // "_N" and the extension
  if (tailBytes >= kMaxUploadNameBytes) return target;
  size_t keptBytes = kMaxUploadNameBytes - tailBytes;
  while (keptBytes > 0 && ContinuesCharacter(fileName[keptBytes])) --keptBytes;
  if (keptBytes == 0) return target;
  return target.substr(0, start) + std::string(fileName.substr(0, keptBytes)) +
         std::string(fileName.substr(stemBytes));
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
  if (name.empty() || name.front() == '.' || HoldsRefusedCharacter(name)) return std::nullopt;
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
  std::string placedAt;  // the name the free-name rule gave, fitted to the file system
  const std::string placed =
      PlaceUnderFreeName(workDirectory_, name_, [this, &placedAt](const std::string& target) {
        const std::string fitted = FitToFileSystem(target, name_);
        switch (RenameWithoutReplacing(temporary_.path, fitted)) {
          case RenameResult::kRenamed:
            placedAt = fitted;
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
  return placedAt;
}

}  // namespace jetdesk
