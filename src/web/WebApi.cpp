#include "web/WebApi.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "queue/EntryTexts.h"
#include "queue/QueueCommands.h"
#include "web/PlotUpload.h"

namespace jetdesk {
namespace {

constexpr const char* kApi = "/api/v1/";

WebResponse JsonResponse(const OrderedJson& json, unsigned status = kHttpOk) {
  return WebResponse{status, kJsonType, JsonText(json)};
}

// The integer query argument `name`: `fallback` when absent, nothing when not a number.
std::optional<int64_t> IntegerArgument(const WebRequest& request, const std::string& name,
                                       int64_t fallback) {
  const auto found = request.query.find(name);
  if (found == request.query.end()) return fallback;
  const std::string& text = found->second;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The commands by the last word of their path, /api/v1/queue/ID/WORD, with the context
// menu's item each stands for.
struct CommandWord {
  std::string_view word;
  EntryCommand command;
  int menuCommand;  // QueueCommand of the context menu's item
};
constexpr CommandWord kCommandWords[] = {
    {"print", EntryCommand::kPrint, kCommandPrint},
    {"hold", EntryCommand::kHold, kCommandCancel},
    {"add-copy", EntryCommand::kAddCopy, kCommandAddCopy},
    {"remove-copy", EntryCommand::kRemoveCopy, kCommandRemoveCopy},
    {"delete", EntryCommand::kDelete, kCommandDelete},
};

// The context menu's text of `menuCommand` without its mnemonic ("打印(&P)" gives "打印").
std::string MenuTitle(int menuCommand) {
  for (const MenuItem& item : kQueueContextMenu) {
    if (item.command != menuCommand) continue;
    std::string title = item.text;
    const size_t mnemonic = title.find("(&");
    return mnemonic == std::string::npos
               ? title
               : title.erase(mnemonic, title.find(')', mnemonic) - mnemonic + 1);
  }
  return {};
}

OrderedJson CommandsJson() {
  OrderedJson commands = OrderedJson::array();
  for (const CommandWord& c : kCommandWords) {
    commands.push_back({{"word", c.word}, {"title", MenuTitle(c.menuCommand)}});
  }
  return commands;
}

WebResponse QueueAnswer(const PrintRoom& room) {
  OrderedJson entries = OrderedJson::array();
  for (const QueueRow& row : room.QueueListing()) entries.push_back(EntryJson(row));
  OrderedJson json;
  json["columns"] = kColumnTitles;
  json["commands"] = CommandsJson();
  json["entries"] = std::move(entries);
  return JsonResponse(json);
}

WebResponse HistoryAnswer(const PrintRoom& room, const WebRequest& request) {
  const std::optional<int64_t> since = IntegerArgument(request, "since", 0);
  const std::optional<int64_t> limit = IntegerArgument(request, "limit", HistoryFilter{}.limit);
  if (!since || !limit || *limit < 1 || *limit > kMaxHistoryLimit) {
    return ErrorResponse(kHttpBadRequest, "since: ms since the epoch; limit: 1 to " +
                                              std::to_string(kMaxHistoryLimit));
  }
  HistoryFilter filter;
  filter.sinceMs = *since;
  filter.limit = static_cast<int32_t>(*limit);
  const auto file = request.query.find("file");
  if (file != request.query.end()) filter.namePattern = file->second;
  OrderedJson jobs = OrderedJson::array();
  for (const JobRow& row : room.History(filter)) jobs.push_back(JobJson(row));
  OrderedJson json;
  json["jobs"] = std::move(jobs);
  return JsonResponse(json);
}

WebResponse TotalsAnswer(const PrintRoom& room, const WebRequest& request) {
  const std::optional<int64_t> since = IntegerArgument(request, "since", 0);
  const std::optional<int64_t> until =
      IntegerArgument(request, "until", std::numeric_limits<int64_t>::max());
  if (!since || !until) return ErrorResponse(kHttpBadRequest, "since, until: ms since the epoch");
  OrderedJson days = OrderedJson::array();
  for (const DayTotals& day : room.DailyTotals(*since, *until)) days.push_back(DayJson(day));
  OrderedJson json;
  json["days"] = std::move(days);
  return JsonResponse(json);
}

unsigned UploadStatus(UploadRefusal refusal) {
  switch (refusal) {
    case UploadRefusal::kNone:
      return kHttpCreated;
    case UploadRefusal::kBadName:
      return kHttpBadRequest;
    case UploadRefusal::kWrongKind:
      return kHttpUnsupportedType;
    case UploadRefusal::kNoWorkFolder:
      return kHttpConflict;
    case UploadRefusal::kTooLarge:
      return kHttpTooLarge;
    case UploadRefusal::kNotPlotText:
      return kHttpUnprocessable;
    case UploadRefusal::kWriteFailed:
      break;
  }
  return kHttpServerError;
}

// An upload: the body streams into the work folder's temporary file as it arrives.
class UploadHandler final : public RequestHandler {
 public:
  UploadHandler(const std::string& workFolder, const WebRequest& request, uint64_t maxBytes)
      : upload_(workFolder, NameOf(request), maxBytes) {}

  std::optional<WebResponse> Start() override {
    if (upload_.refusal() == UploadRefusal::kNone) return std::nullopt;
    return Refusal();
  }

  std::optional<WebResponse> TakeBody(std::string_view piece) override {
    if (upload_.Append(piece)) return std::nullopt;
    return Refusal();
  }

  WebResponse Finish() override {
    const std::string placed = upload_.Finish();
    if (placed.empty()) return Refusal();
    OrderedJson json;
    json["file"] = placed;
    return JsonResponse(json, kHttpCreated);
  }

 private:
  static std::string NameOf(const WebRequest& request) {
    const auto name = request.query.find("name");
    return name == request.query.end() ? std::string() : name->second;
  }
  WebResponse Refusal() const {
    return ErrorResponse(UploadStatus(upload_.refusal()), upload_.refusalText());
  }

  PlotUpload upload_;  // the file on its way
};

// POST /api/v1/queue/ID/WORD: 202 once handed to the service, 404 for an entry not listed
// or a word no command has.
WebResponse CommandAnswer(PrintRoom& room, const WebRequest& request, std::string_view prefix) {
  const std::string_view rest = std::string_view(request.path).substr(prefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return ErrorResponse(kHttpNotFound, "no such entry");
  uint64_t id = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + slash, id);
  if (error != std::errc() || end != rest.data() + slash) {
    return ErrorResponse(kHttpNotFound, "no such entry");
  }
  const std::string_view word = rest.substr(slash + 1);
  const auto command = std::find_if(std::begin(kCommandWords), std::end(kCommandWords),
                                    [word](const CommandWord& c) { return c.word == word; });
  const std::vector<QueueRow> rows = room.QueueListing();
  const bool listed = std::any_of(rows.begin(), rows.end(), [id](const QueueRow& row) {
    return static_cast<uint64_t>(row.id) == id;
  });
  if (command == std::end(kCommandWords) || !listed) {
    return ErrorResponse(kHttpNotFound, "no such entry or command");
  }
  room.Command(command->command, static_cast<EntryId>(id));
  OrderedJson json;
  json["id"] = id;
  json["command"] = word;
  return JsonResponse(json, kHttpAccepted);
}

}  // namespace

OrderedJson EntryJson(const QueueRow& row) {
  const QueueEntry& entry = row.entry;
  OrderedJson json;
  json["id"] = static_cast<uint64_t>(row.id);
  json["file"] = entry.path;
  json["status"] = StatusWord(entry.status);
  json["statusText"] = StatusText(entry.status);
  json["copies"] = entry.copies;
  if (entry.size) {
    json["size"] = {{"widthM", entry.size->widthM}, {"lengthM", entry.size->lengthM}};
  } else {
    json["size"] = nullptr;
  }
  json["sizeText"] = SizeText(entry.size);
  json["remark"] = RemarkText(entry.startCm);
  json["startCm"] = entry.startCm ? OrderedJson(*entry.startCm) : OrderedJson();
  json["printedBefore"] = PrintedBeforeText(entry.printedBeforeMs);
  return json;
}

void AddWebApi(WebRouter& router, PrintRoom& room, const WebApiSettings& settings) {
  const std::string api = kApi;
  router.Add("GET", api + "queue",
             Answer([&room](const WebRequest&) { return QueueAnswer(room); }));
  router.Add("GET", api + "history",
             Answer([&room](const WebRequest& request) { return HistoryAnswer(room, request); }));
  router.Add("GET", api + "totals",
             Answer([&room](const WebRequest& request) { return TotalsAnswer(room, request); }));
  const std::string commands = api + "queue/";
  router.AddPrefix("POST", commands, Answer([&room, commands](const WebRequest& request) {
                     return CommandAnswer(room, request, commands);
                   }));
  const uint64_t maxUpload = settings.maxUploadBytes;
  router.Add(
      "POST", api + "files",
      [&room, maxUpload](const WebRequest& request) {
        return std::make_unique<UploadHandler>(room.WorkFolder(), request, maxUpload);
      },
      maxUpload);
}

}  // namespace jetdesk
