#pragma once
// What a program that prints uses alone while it runs: the work folder it serves and the
// USB plotter it prints on. A second program on either would print every plot file twice,
// or talk to the controller in the middle of another's job; it is refused at start, with
// a message that names the program holding what it wanted. The in-process virtual plotter
// is each program's own and is never shared.

#include <optional>
#include <string>

#include "config/PlotterUsbIds.h"
#include "platform/LockHolder.h"
#include "platform/SingleInstance.h"
#include "platform/WorkFolderLock.h"

namespace jetdesk {

// What a program is about to use.
struct UseRequest {
  std::string workDirectory;  // the folder it serves, as configured; empty: none
  // USB ids of the plotter it prints on; nothing: the in-process virtual plotter.
  std::optional<PlotterUsbIds> usbPlotter;
};

// Why a program may not start: what another program holds, and who that is.
struct UseRefusal {
  enum class Taken { kWorkFolder, kPlotter };
  Taken taken = Taken::kWorkFolder;  // what the other program holds
  std::string workDirectory;         // the folder, as this program names it (kWorkFolder)
  PlotterUsbIds plotter;             // the plotter's USB ids (kPlotter)
  LockHolder holder;                 // the program that holds it
};

// The window's message for `refusal`, e.g.
// "工作目录 /srv/plots 已由其他程序使用：jetdesk-cli（进程 812，用户 cutter）。"
std::string RefusalMessage(const UseRefusal& refusal);
// The same for the console, in English and without the program's name in front, e.g.
// "work folder /srv/plots is in use by another program: jetdesk-cli (process 812, user
// cutter)".
std::string RefusalConsoleText(const UseRefusal& refusal);

// The machine-wide name the USB plotter with `ids` is held by. A plotter on an emulated
// bus (umockdev's, named by UMOCKDEV_DIR) is that bus's alone.
std::string PlotterLockName(PlotterUsbIds ids);

class ExclusiveUse {
 public:
  // Takes the work folder, then the plotter, and holds them until it goes; stops at the
  // first that another program holds. A folder that cannot be examined (missing, not a
  // folder) is not held and refuses nothing: the print service says what is wrong with it.
  explicit ExclusiveUse(const UseRequest& request);
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;

  // What another program holds; nothing when this one may start.
  const std::optional<UseRefusal>& Refusal() const { return refusal_; }

 private:
  std::optional<WorkFolderLock> folder_;   // the work folder's lock, when one is served
  std::optional<SingleInstance> plotter_;  // the USB plotter's, when one is used
  std::optional<UseRefusal> refusal_;      // what stopped the taking
};

}  // namespace jetdesk
