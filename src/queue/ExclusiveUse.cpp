/*
 * Claims the configured work folder and then the USB plotter for this program's lifetime. It
 * records in a UseRefusal which of the two another program already holds, and who that program is.
 * RefusalMessage and RefusalConsoleText turn that refusal into the window's text and the console's
 * text. Any detail not learnt about the holder is filled with "?".
 */
#include "queue/ExclusiveUse.h"

#include <cstdlib>

namespace jetdesk {
namespace {

// Said in place of what could not be learnt about a holder.
constexpr const char* kUnknown = "?";

struct HolderWords {
  std::string program;  // the program's name
  std::string pid;      // its process id
  std::string user;     // its user
};

// A pid of zero or below, or an empty name, becomes kUnknown. A holder of whom nothing was learnt
// therefore reads "? (process ?, user ?)".
HolderWords WordsOf(const LockHolder& holder) {
  return {holder.program.empty() ? kUnknown : holder.program,
          holder.pid > 0 ? std::to_string(holder.pid) : kUnknown,
          holder.user.empty() ? kUnknown : holder.user};
}

}  // namespace

std::string RefusalMessage(const UseRefusal& refusal) {
  const HolderWords words = WordsOf(refusal.holder);
  const std::string who = words.program + "（进程 " + words.pid + "，用户 " + words.user + "）。";
  if (refusal.taken == UseRefusal::Taken::kPlotter) return "绘图仪已由其他程序使用：" + who;
  const std::string& host = refusal.holder.host;
  // The host is named only when the lock recorded one. An empty host drops the whole "on computer"
  // phrase.
  const std::string where = host.empty() ? "" : "计算机 " + host + " 上的";
  return "工作目录 " + refusal.workDirectory + " 已由" + where + "其他程序使用：" + who;
}

std::string RefusalConsoleText(const UseRefusal& refusal) {
  const HolderWords words = WordsOf(refusal.holder);
  const std::string who = words.program + " (process " + words.pid + ", user " + words.user + ")";
  if (refusal.taken == UseRefusal::Taken::kPlotter)
    return "the plotter " + UsbIdsText(refusal.plotter) + " is in use by another program: " + who;
  const std::string& host = refusal.holder.host;
  const std::string where = host.empty() ? "" : " on " + host;
  return "work folder " + refusal.workDirectory + " is in use by another program" + where + ": " +
         who;
}

std::string PlotterLockName(PlotterUsbIds ids) {
  std::string name = "jetdesk-plotter-" + UsbIdsText(ids);
  const char* emulatedBus = std::getenv("UMOCKDEV_DIR");
  // An unset or empty UMOCKDEV_DIR leaves the plain name, so only a plotter on an emulated bus
  // gets a name of its own.
  if (emulatedBus != nullptr && *emulatedBus != '\0') name += std::string("@") + emulatedBus;
  return name;
}

ExclusiveUse::ExclusiveUse(const UseRequest& request) {
  if (!request.workDirectory.empty()) {
    folder_.emplace(request.workDirectory);
    if (folder_->HeldByOther()) {
      refusal_ =
          UseRefusal{UseRefusal::Taken::kWorkFolder, request.workDirectory, {}, folder_->Holder()};
      // Returning here leaves plotter_ empty: a program refused the folder never takes the
      // plotter.
      return;
    }
  }
  if (request.usbPlotter) {
    plotter_.emplace(PlotterLockName(*request.usbPlotter));
    if (plotter_->HeldByOther()) {
      refusal_ =
          UseRefusal{UseRefusal::Taken::kPlotter, {}, *request.usbPlotter, plotter_->Holder()};
    }
  }
}

}  // namespace jetdesk
