#pragma once
// The JSON API of the print room, version 1, on a WebRouter:
//   GET  /api/v1/queue     the queue's column titles, its commands (word and the context
//                          menu's title) and entries in print order
//   GET  /api/v1/history   jobs of the journal, newest first (since, file, limit)
//   GET  /api/v1/totals    paper, ink and jobs per local day (since, until)
//   POST /api/v1/files     a plot file into the work folder (name; the body is the file)
//   POST /api/v1/queue/ID/print, hold, add-copy, remove-copy, delete
//                          the context menu's commands, run by the service soon (202)
//   POST /api/v1/queue/ID/start?cm=X
//                          "从指定位置打印" with X centimetres (202)
//   GET  /api/v1/queue/ID/preview.png?width=W&mode=drawing|print
//                          the entry as the preview pane draws it, W pixels across
//   POST /api/v1/history/JOBID/reprint
//                          the job's file back into the work folder (202; 409: gone)
//   GET  /api/v1/job       the running job, or null
//   GET  /api/v1/status    the plotter, the status bar's texts, the job's state, the version
//   GET  /api/v1/events    server-sent events: hello, then the queue's rows, the job's
//                          progress and end, and a keep-alive comment

#include <cstdint>

#include "queue/RowEvents.h"
#include "web/HistoryJson.h"
#include "web/PrintRoom.h"
#include "web/WebRouter.h"

namespace jetdesk {

// Most jobs one history request returns.
inline constexpr int32_t kMaxHistoryLimit = 1000;

// What the API needs besides the room.
struct WebApiSettings {
  uint64_t maxUploadBytes = 0;  // largest plot file taken by upload, bytes
};

// An entry: id, file, status (a word), statusText (the window's column), copies, size
// ({widthM, lengthM}, null before it is measured), sizeText, remark, startCm (where
// printing starts or resumes, null for the beginning), printedBefore (the tool tip's
// notice, or empty).
OrderedJson EntryJson(const QueueRow& row);

// Adds the API's routes to `router`; `room` must outlive it.
void AddWebApi(WebRouter& router, PrintRoom& room, const WebApiSettings& settings);

}  // namespace jetdesk
