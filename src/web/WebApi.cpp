/*
 * Registers the /api/v1/ routes and turns each request into an answer through a PrintRoom. Queue,
 * job, status and events answer at once from the room. History, totals, previews, reprints and
 * finished uploads run on the room's thread and answer later through a LateAnswer, or get 503 when
 * the room is full. Queue commands run on the service's thread and answer later with 200, 409 or
 * 404. Entry paths are split into id and word, and the entry must be in the listing when the
 * request arrives.
 */
#include "web/WebApi.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "queue/EntryTexts.h"
#include "queue/PrintQueue.h"
#include "queue/QueueCommands.h"
#include "web/PlotUpload.h"

namespace jetdesk {
namespace {

constexpr const char* kApi = "/api/v1/";
constexpr const char* kPngType = "image/png";
constexpr const char* kEventStreamType = "text/event-stream";
// Said of a command the entry's state refuses where the window says nothing.
constexpr const char* kRefusedWhilePrinting = "not while the entry prints";
// Width of a preview when the page names none, pixels.
constexpr int kDefaultPreviewWidth = 800;

// Status defaults to 200; the last two fields are left empty, so the answer carries a body and
// neither a late answer nor a stream.
WebResponse JsonResponse(const OrderedJson& json, unsigned status = kHttpOk) {
  return WebResponse{status, kJsonType, JsonText(json), {}, {}};
}

// The integer query argument `name`: `fallback` when absent, nothing when not a number.
std::optional<int64_t> IntegerArgument(const WebRequest& request, const std::string& name,
                                       int64_t fallback) {
  // Example: "12x" stops from_chars at 'x', so end falls short and the result is nothing; an
  // absent argument gives the fallback.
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

// The entry id and the word after it of a path "PREFIX/ID/WORD"; nothing when it has no
// such shape.
std::optional<std::pair<uint64_t, std::string_view>> IdAndWord(std::string_view path,
                                                               std::string_view prefix) {
  // Example: prefix "/api/v1/queue/" and path "/api/v1/queue/42/hold" give rest "42/hold", id 42
  // and word "hold". Here "/api/v1/queue//hold" (slash at 0) and "/api/v1/queue/42" (no slash)
  // give nothing, while "42/hold/x" gives the word "hold/x", which no command matches.
  const std::string_view rest = path.substr(prefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  uint64_t id = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + slash, id);
  if (slash == 0 || error != std::errc() || end != rest.data() + slash) return std::nullopt;
  return std::make_pair(id, rest.substr(slash + 1));
}

// The listed entry `id`; nothing when it is not listed.
std::optional<QueueRow> ListedEntry(const PrintRoom& room, uint64_t id) {
  // A linear scan over a fresh copy of the listing, so the row can be moved out.
  for (QueueRow& row : room.QueueListing()) {
    if (static_cast<uint64_t>(row.id) == id) return std::move(row);
  }
  return std::nullopt;
}

// The commands by the last word of their path, /api/v1/queue/ID/WORD, with the context
// menu's item each stands for.
struct CommandWord {
  std::string_view word;
  EntryCommand command;
  int menuCommand;  // QueueCommand of the context menu's item
};
// The order here is the order of the commands in the queue answer and in each entry's enabled
// list; "hold" stands for the menu's cancel item.
constexpr CommandWord kCommandWords[] = {
    {"print", EntryCommand::kPrint, kCommandPrint},
    {"hold", EntryCommand::kHold, kCommandCancel},
    {"add-copy", EntryCommand::kAddCopy, kCommandAddCopy},
    {"remove-copy", EntryCommand::kRemoveCopy, kCommandRemoveCopy},
    {"delete", EntryCommand::kDelete, kCommandDelete},
};

// The word of "从指定位置打印", /api/v1/queue/ID/start?cm=X.
constexpr std::string_view kStartWord = "start";

// The context menu's text of `menuCommand` without its mnemonic ("打印(&P)" gives "打印").
std::string MenuTitle(int menuCommand) {
  // Example: "Print(&P)" has "(&" at 5 and ')' at 8, so 8 − 5 + 1 = 4 characters are erased,
  // leaving "Print". A command with no menu item gives an empty title.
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

// The words of the commands the context menu enables for `entry`, as the window's menu
// does, and "start" where a start position may be given.
OrderedJson EnabledCommandsJson(const QueueEntry& entry) {
  // The entry is presented to the menu's rule as a one-row selection at row 0.
  QueueSelection selection;
  selection.row = 0;
  selection.rowCount = 1;
  selection.printing = entry.status == EntryStatus::kPrinting;
  // A printing entry's job is in progress or about to be.
  selection.jobInProgress = selection.printing;
  OrderedJson words = OrderedJson::array();
  for (const CommandWord& c : kCommandWords) {
    if (ContextMenuEnabled(c.menuCommand, selection)) words.push_back(c.word);
  }
  // "start" is appended after the menu's words when StartPositionAllowed accepts the status,
  // independent of the menu.
  if (StartPositionAllowed(entry.status)) words.push_back(kStartWord);
  return words;
}

OrderedJson CommandsJson() {
  OrderedJson commands = OrderedJson::array();
  for (const CommandWord& c : kCommandWords) {
    commands.push_back({{"word", c.word}, {"title", MenuTitle(c.menuCommand)}});
  }
  return commands;
}

// The column titles and command titles go with every listing, so the page draws them from the
// answer.
WebResponse QueueAnswer(const PrintRoom& room) {
  OrderedJson entries = OrderedJson::array();
  for (const QueueRow& row : room.QueueListing()) entries.push_back(EntryJson(row));
  OrderedJson json;
  json["columns"] = kColumnTitles;
  json["commands"] = CommandsJson();
  json["entries"] = std::move(entries);
  return JsonResponse(json);
}

// An answer that comes from the room's thread; 503 at once when the room has too much to do.
WebResponse LateFromRoom(const std::function<bool(std::shared_ptr<LateAnswer>)>& ask) {
  // `ask` hands `late` to the room. When it returns false, `late` is dropped and 503 is answered
  // at once; otherwise the response has no body and carries only `late`.
  auto late = std::make_shared<LateAnswer>();
  if (!ask(late)) return ErrorResponse(kHttpUnavailable, "busy; try again shortly");
  WebResponse response;
  response.late = std::move(late);
  return response;
}

WebResponse HistoryAnswer(PrintRoom& room, const WebRequest& request) {
  // `since` defaults to 0 and `limit` to HistoryFilter's default. The limit is checked against
  // 1..kMaxHistoryLimit before it is narrowed to int32_t.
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
  // Capturing room and filter by reference holds only because History is called before this
  // function returns; the reply callback keeps `late` alive on its own.
  return LateFromRoom([&room, &filter](std::shared_ptr<LateAnswer> late) {
    return room.History(filter, [late](std::vector<JobRow> rows) {
      OrderedJson jobs = OrderedJson::array();
      for (const JobRow& row : rows) jobs.push_back(JobJson(row));
      OrderedJson json;
      json["jobs"] = std::move(jobs);
      late->Give(JsonResponse(json));
    });
  });
}

WebResponse TotalsAnswer(PrintRoom& room, const WebRequest& request) {
  const std::optional<int64_t> since = IntegerArgument(request, "since", 0);
  // `until` defaults to the largest int64_t; `since` after `until` is not refused here.
  const std::optional<int64_t> until =
      IntegerArgument(request, "until", std::numeric_limits<int64_t>::max());
  if (!since || !until) return ErrorResponse(kHttpBadRequest, "since, until: ms since the epoch");
  return LateFromRoom([&room, since, until](std::shared_ptr<LateAnswer> late) {
    return room.DailyTotals(*since, *until, [late](std::vector<DayTotals> totals) {
      OrderedJson days = OrderedJson::array();
      for (const DayTotals& day : totals) days.push_back(DayJson(day));
      OrderedJson json;
      json["days"] = std::move(days);
      late->Give(JsonResponse(json));
    });
  });
}

// Maps each upload refusal to an HTTP status; a write failure, and any value not listed, gives
// 500.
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

// Why `upload` was refused, as an answer.
WebResponse UploadRefused(const PlotUpload& upload) {
  return ErrorResponse(UploadStatus(upload.refusal()), upload.refusalText());
}

// An upload: the body streams into the work folder's temporary file as it arrives; the
// whole file is synced, checked and renamed into place on the room's thread.
class UploadHandler final : public RequestHandler {
 public:
  // The PlotUpload is made at once with the work folder as it is now and the "name" argument,
  // which is empty when absent. A refusal found then is answered by Start before any body is read.
  UploadHandler(PrintRoom& room, const WebRequest& request, uint64_t maxBytes)
      : room_(room),
        upload_(std::make_unique<PlotUpload>(room.WorkFolder(), NameOf(request), maxBytes)) {}

  // Nothing means: go on and read the body.
  std::optional<WebResponse> Start() override {
    if (upload_->refusal() == UploadRefusal::kNone) return std::nullopt;
    return UploadRefused(*upload_);
  }

  // Each piece is appended as it arrives; a false from Append ends the request with the refusal.
  std::optional<WebResponse> TakeBody(std::string_view piece) override {
    if (upload_->Append(piece)) return std::nullopt;
    return UploadRefused(*upload_);
  }

  WebResponse Finish() override {
    return LateFromRoom([this](std::shared_ptr<LateAnswer> late) {
      // Ownership moves from upload_ into a shared_ptr that the room's task holds, so upload_ is
      // empty afterwards. If RunAside refuses, the task and the upload are dropped and 503 is
      // answered.
      std::shared_ptr<PlotUpload> upload = std::move(upload_);
      return room_.RunAside([upload, late] {
        // An empty name means the upload was refused at the end; otherwise the placed name is
        // answered with 201.
        const std::string placed = upload->Finish();
        if (placed.empty()) {
          late->Give(UploadRefused(*upload));
          return;
        }
        OrderedJson json;
        json["file"] = placed;
        late->Give(JsonResponse(json, kHttpCreated));
      });
    });
  }

 private:
  static std::string NameOf(const WebRequest& request) {
    const auto name = request.query.find("name");
    return name == request.query.end() ? std::string() : name->second;
  }

  PrintRoom& room_;
  std::unique_ptr<PlotUpload> upload_;  // the file on its way; handed on when whole
};

// The answer to command `word` on entry `id` once the service has run it: 200, 409 with
// the reason the window would show, or 404 when the entry has gone meanwhile.
WebResponse OutcomeAnswer(uint64_t id, std::string_view word, const CommandOutcome& outcome) {
  switch (outcome.result) {
    case CommandResult::kDone: {
      OrderedJson json;
      json["id"] = id;
      json["command"] = word;
      return JsonResponse(json);
    }
    case CommandResult::kRefused:
      // A refusal with no reason of its own gets the fixed while-printing text.
      return ErrorResponse(kHttpConflict,
                           outcome.reason.empty() ? kRefusedWhilePrinting : outcome.reason);
    case CommandResult::kGone:
      break;
  }
  return ErrorResponse(kHttpNotFound, "no such entry");
}

// An answer that comes once the service's thread has run a command.
WebResponse LateFromService(uint64_t id, std::string_view word,
                            const std::function<void(CommandDone)>& run) {
  auto late = std::make_shared<LateAnswer>();
  // `run` is called before this function returns. The word is copied into a std::string because
  // the callback runs later on the service's thread, when the view's storage may be gone.
  run([late, id, word = std::string(word)](const CommandOutcome& outcome) {
    late->Give(OutcomeAnswer(id, word, outcome));
  });
  WebResponse response;
  response.late = std::move(late);
  return response;
}

// POST /api/v1/queue/ID/start?cm=X: the position dialog's "打印" with X centimetres.
WebResponse StartAnswer(PrintRoom& room, const WebRequest& request, const QueueRow& row) {
  const auto cm = request.query.find("cm");
  // A missing or unparsable cm stays −1 and is refused below.
  double value = -1;
  if (cm != request.query.end()) {
    const std::string& text = cm->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) value = -1;
  }
  // isfinite rejects "inf" and "nan", which from_chars accepts. The upper bound keeps the cast to
  // float in range: "12.5" becomes 12.5f, and "1e39" is refused.
  if (!std::isfinite(value) || value < 0 || value > double{std::numeric_limits<float>::max()}) {
    return ErrorResponse(kHttpBadRequest, "cm: a start position of 0 or more centimetres");
  }
  const auto startCm = static_cast<float>(value);
  const EntryId id = row.id;
  return LateFromService(
      static_cast<uint64_t>(id), "start",
      [&room, id, startCm](CommandDone done) { room.StartAt(id, startCm, std::move(done)); });
}

// POST /api/v1/queue/ID/WORD: 200 once the service has run it, 409 when the entry's state
// refuses it, 404 for an entry not listed or a word no command has.
WebResponse CommandAnswer(PrintRoom& room, const WebRequest& request, std::string_view prefix) {
  // The entry is checked before the word. An unlisted id with any word gives "no such entry", and
  // a listed id with an unknown word gives "no such entry or command".
  const auto idAndWord = IdAndWord(request.path, prefix);
  const std::optional<QueueRow> row =
      idAndWord ? ListedEntry(room, idAndWord->first) : std::nullopt;
  if (!row) return ErrorResponse(kHttpNotFound, "no such entry");
  const std::string_view word = idAndWord->second;
  if (word == kStartWord) return StartAnswer(room, request, *row);
  const auto command = std::find_if(std::begin(kCommandWords), std::end(kCommandWords),
                                    [word](const CommandWord& c) { return c.word == word; });
  if (command == std::end(kCommandWords)) {
    return ErrorResponse(kHttpNotFound, "no such entry or command");
  }
  const EntryId id = row->id;
  // `command` points into the static table, so it stays valid when the service's thread runs the
  // lambda.
  return LateFromService(idAndWord->first, word, [&room, command, id](CommandDone done) {
    room.Command(command->command, id, std::move(done));
  });
}

// GET /api/v1/queue/ID/preview.png?width=W&mode=drawing|print
WebResponse PreviewAnswer(PrintRoom& room, const WebRequest& request, std::string_view prefix) {
  const auto idAndWord = IdAndWord(request.path, prefix);
  // Only the word "preview.png" is served under the queue prefix for GET.
  if (!idAndWord || idAndWord->second != "preview.png") {
    return ErrorResponse(kHttpNotFound, "no such resource");
  }
  const auto widthArgument = request.query.find("width");
  int width = kDefaultPreviewWidth;
  if (widthArgument != request.query.end()) {
    const std::string& text = widthArgument->second;
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return ErrorResponse(kHttpBadRequest, "width: a number of pixels");
    // Longer than any width: the largest.
    width = text.size() > 5 ? kMaxPreviewWidth : std::stoi(text);
  }
  PreviewAsk ask;
  ask.width = std::clamp(width, kMinPreviewWidth, kMaxPreviewWidth);
  const auto mode = request.query.find("mode");
  // An absent mode or "drawing" keeps the default kind, "print" selects kPrint, and any other
  // value is refused with 400.
  if (mode != request.query.end() && mode->second != "drawing") {
    if (mode->second != "print") return ErrorResponse(kHttpBadRequest, "mode: drawing or print");
    ask.kind = PreviewKind::kPrint;
  }
  // The entry is looked up only after the arguments have been checked, so bad arguments get 400
  // even for an unlisted entry.
  const std::optional<QueueRow> row = ListedEntry(room, idAndWord->first);
  if (!row) return ErrorResponse(kHttpNotFound, "no such entry");
  ask.file = row->entry.path;
  ask.startCm = row->entry.startCm;
  // `ask` is captured by reference because DrawPreview is called before this function returns. An
  // empty PNG becomes 422.
  return LateFromRoom([&room, &ask](std::shared_ptr<LateAnswer> late) {
    return room.DrawPreview(ask, [late](std::string png) {
      late->Give(png.empty() ? ErrorResponse(kHttpUnprocessable, "the file cannot be drawn")
                             : WebResponse{kHttpOk, kPngType, std::move(png), {}, {}});
    });
  });
}

// POST /api/v1/history/JOBID/reprint
WebResponse ReprintJobAnswer(PrintRoom& room, const WebRequest& request, std::string_view prefix) {
  const auto idAndWord = IdAndWord(request.path, prefix);
  // Ids above the largest int64_t get 404, so the cast below keeps the value.
  if (!idAndWord || idAndWord->second != "reprint" ||
      idAndWord->first > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return ErrorResponse(kHttpNotFound, "no such job");
  }
  const auto jobId = static_cast<int64_t>(idAndWord->first);
  return LateFromRoom([&room, jobId](std::shared_ptr<LateAnswer> late) {
    // Queued answers 202 with the job id. A job unknown to the journal gives 404, a file that is
    // gone gives 409, and a failure or any value not listed gives 500.
    return room.Reprint(jobId, [late, jobId](ReprintAnswer answer) {
      switch (answer) {
        case ReprintAnswer::kQueued: {
          OrderedJson json;
          json["job"] = jobId;
          late->Give(JsonResponse(json, kHttpAccepted));
          return;
        }
        case ReprintAnswer::kUnknownJob:
          late->Give(ErrorResponse(kHttpNotFound, "no such job"));
          return;
        case ReprintAnswer::kFileGone:
          late->Give(ErrorResponse(kHttpConflict, "the file is gone and was not archived"));
          return;
        case ReprintAnswer::kFailed:
          break;
      }
      late->Give(ErrorResponse(kHttpServerError, "the file cannot be copied into the work folder"));
    });
  });
}

// readOnly reflects whether this request was authorized, and raster is null while no position is
// known.
WebResponse StatusAnswer(const PrintRoom& room, const WebRequest& request) {
  const RoomStatus status = room.Status();
  OrderedJson json;
  json["plotter"] = status.online ? "online" : "offline";
  json["jobState"] = status.jobState;
  json["raster"] = status.rasterKnown ? OrderedJson{{"x", status.rasterX}, {"y", status.rasterY}}
                                      : OrderedJson();
  json["version"] = JETDESK_VERSION;
  json["readOnly"] = !request.authorized;
  return JsonResponse(json);
}

// No body: the router streams from the room's EventStream, which opens with the hello event.
WebResponse EventsAnswer(PrintRoom& room) {
  WebResponse response;
  response.contentType = kEventStreamType;
  response.stream = room.FollowEvents();
  return response;
}

}  // namespace

// size and startCm are null when absent, so every entry carries the same keys. commands lists only
// the words enabled for this entry's status.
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
  json["commands"] = EnabledCommandsJson(entry);
  return json;
}

// Each route captures `room` by reference, so the room must outlive the router. The exact "queue"
// route and the "queue/" prefix are separate: POST under the prefix runs commands, GET serves
// previews, and POST under "history/" reprints.
void AddWebApi(WebRouter& router, PrintRoom& room, const WebApiSettings& settings) {
  const std::string api = kApi;
  router.Add("GET", api + "queue",
             Answer([&room](const WebRequest&) { return QueueAnswer(room); }));
  router.Add("GET", api + "history",
             Answer([&room](const WebRequest& request) { return HistoryAnswer(room, request); }));
  router.Add("GET", api + "totals",
             Answer([&room](const WebRequest& request) { return TotalsAnswer(room, request); }));
  router.Add("GET", api + "job", Answer([&room](const WebRequest&) {
               return JsonResponse(RunningJobJson(room.Job()));
             }));
  router.Add("GET", api + "status",
             Answer([&room](const WebRequest& request) { return StatusAnswer(room, request); }));
  router.Add("GET", api + "events",
             Answer([&room](const WebRequest&) { return EventsAnswer(room); }));
  const std::string entries = api + "queue/";
  router.AddPrefix("POST", entries, Answer([&room, entries](const WebRequest& request) {
                     return CommandAnswer(room, request, entries);
                   }));
  router.AddPrefix("GET", entries, Answer([&room, entries](const WebRequest& request) {
                     return PreviewAnswer(room, request, entries);
                   }));
  const std::string jobs = api + "history/";
  router.AddPrefix("POST", jobs, Answer([&room, jobs](const WebRequest& request) {
                     return ReprintJobAnswer(room, request, jobs);
                   }));
  const uint64_t maxUpload = settings.maxUploadBytes;
  // The upload route takes a handler factory rather than an Answer, so the body can stream in, and
  // it passes maxUpload to the router as well as to the handler.
  router.Add(
      "POST", api + "files",
      [&room, maxUpload](const WebRequest& request) {
        return std::make_unique<UploadHandler>(room, request, maxUpload);
      },
      maxUpload);
}

}  // namespace jetdesk
