#pragma once
// A job ready to print: the placed drawing cut into bands, its geometry and plan, and the
// settings it was prepared with. Made whole by the preparation and then handed, as a
// value, to the print thread, which alone reads it until the job has ended; a settings
// change therefore reaches the plotter with the next job and never in the middle of one.

#include <string>

#include "config/PrintConfig.h"
#include "plotfile/PlotDrawing.h"
#include "raster/BandLists.h"
#include "raster/EntryId.h"
#include "raster/JobGeometry.h"
#include "raster/JobPlan.h"

namespace jetdesk {

struct PreparedJob {
  EntryId entry = EntryId::kNone;  // the queue entry it prints; kNone outside the queue
  std::string path;      // plot file it was read from (UTF-8); its name goes on the leader
  PrintConfig config;    // the settings it was prepared with, and prints with
  PlotDrawing drawing;   // the placed drawing; its strokes are in `bands` unless kept
  JobGeometry geometry;  // band and raster geometry
  JobPlan plan;          // cartridges, firing slots and packing
  BandLists bands;       // the strokes by band
  bool tooWide = false;  // wider than MAXWIDTH, so placed in strips
};

}  // namespace jetdesk
