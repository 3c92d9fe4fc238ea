// What a program that prints uses alone: a second program on its work folder or its USB
// plotter is refused with a message that names the holder; other folders, other plotters
// and virtual plotters are free; the lock file left in the folder is never a plot file.

#include "queue/ExclusiveUse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "queue/WorkDirectory.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;
using Taken = UseRefusal::Taken;

// Ids of no real plotter, and of no other run of these tests on the machine.
PlotterUsbIds TestPlotter(uint16_t vendor) {
  return {vendor, static_cast<uint16_t>(::getpid())};
}

TEST(ExclusiveUse, ASecondProgramIsRefusedWhatTheFirstHolds) {
  test::TempDir dir;
  const fs::path a = dir.path() / "a";
  const fs::path b = dir.path() / "b";
  fs::create_directory(a);
  fs::create_directory(b);
  const PlotterUsbIds x = TestPlotter(0xfe01);
  const PlotterUsbIds y = TestPlotter(0xfe02);
  const ExclusiveUse first({a.string(), x});
  ASSERT_FALSE(first.Refusal());

  struct Case {
    const char* name;
    std::string folder;                    // the second program's work folder
    std::optional<PlotterUsbIds> plotter;  // its USB plotter; nothing: a virtual one
    std::optional<Taken> refused;          // what it is refused; nothing: it may start
  };
  const Case cases[] = {
      {"same folder, virtual plotter", a.string(), std::nullopt, Taken::kWorkFolder},
      {"same folder, other plotter", a.string() + "/", y, Taken::kWorkFolder},
      {"other folder, same plotter", b.string(), x, Taken::kPlotter},
      {"no folder, same plotter", "", x, Taken::kPlotter},
      {"other folder, other plotter", b.string(), y, std::nullopt},
      {"other folder, virtual plotter", b.string(), std::nullopt, std::nullopt},
      {"missing folder", (dir.path() / "missing").string(), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExclusiveUse second({c.folder, c.plotter});
    ASSERT_EQ(second.Refusal().has_value(), c.refused.has_value());
    if (!c.refused) continue;
    const UseRefusal& refusal = *second.Refusal();
    EXPECT_EQ(refusal.taken, *c.refused);
    EXPECT_EQ(refusal.holder.pid, ::getpid());
    if (refusal.taken == Taken::kWorkFolder) {
      EXPECT_EQ(refusal.workDirectory, c.folder);
    } else {
      EXPECT_EQ(refusal.plotter, x);
    }
  }
}

TEST(ExclusiveUse, RefusalsNameTheHolder) {
  struct Case {
    UseRefusal refusal;
    const char* message;  // the window's
    const char* console;  // jetdesk-cli's
  };
  const Case cases[] = {
      {{Taken::kWorkFolder, "/srv/plots", {}, {"jetdesk-cli", 812, "cutter", ""}},
       "工作目录 /srv/plots 已由其他程序使用：jetdesk-cli（进程 812，用户 cutter）。",
       "work folder /srv/plots is in use by another program: jetdesk-cli (process 812, user "
       "cutter)"},
      {{Taken::kWorkFolder, "/srv/plots", {}, {"Jetdesk", 77, "ann", "plotter-pc"}},
       "工作目录 /srv/plots 已由计算机 plotter-pc 上的其他程序使用：Jetdesk（进程 77，用户 ann）。",
       "work folder /srv/plots is in use by another program on plotter-pc: Jetdesk (process 77, "
       "user ann)"},
      {{Taken::kPlotter, "", {0x1209, 0x4a44}, {"Jetdesk", 77, "ann", ""}},
       "绘图仪已由其他程序使用：Jetdesk（进程 77，用户 ann）。",
       "the plotter 1209:4a44 is in use by another program: Jetdesk (process 77, user ann)"},
      {{Taken::kPlotter, "", {0x1209, 0x4a44}, {}},
       "绘图仪已由其他程序使用：?（进程 ?，用户 ?）。",
       "the plotter 1209:4a44 is in use by another program: ? (process ?, user ?)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalMessage(c.refusal), c.message);
    EXPECT_EQ(RefusalConsoleText(c.refusal), c.console);
  }
}

TEST(ExclusiveUse, TheLockFileInTheFolderIsNoPlotFile) {
  test::TempDir dir;
  const ExclusiveUse use({dir.path().string(), std::nullopt});
  ASSERT_TRUE(fs::exists(dir.path() / kWorkFolderLockFileName));
  EXPECT_EQ(FindPlotFiles(dir.path().string(), ScanPatterns()), std::vector<std::string>{});
  EXPECT_EQ(FindPlotFiles(dir.path().string(), StartupPatterns()), std::vector<std::string>{});
}

// Each emulated bus (umockdev's testbed) has plotters of its own, so programs tested in
// parallel on emulated plotters with the same ids never meet.
TEST(ExclusiveUse, APlotterOnAnEmulatedBusIsThatBussAlone) {
  const char* before = std::getenv("UMOCKDEV_DIR");
  const std::string kept = before != nullptr ? before : "";
  const PlotterUsbIds ids{0x1209, 0x4a44};
  ::unsetenv("UMOCKDEV_DIR");
  const std::string machines = PlotterLockName(ids);
  ::setenv("UMOCKDEV_DIR", "/tmp/umockdev.A1", 1);
  const std::string first = PlotterLockName(ids);
  ::setenv("UMOCKDEV_DIR", "/tmp/umockdev.B2", 1);
  const std::string second = PlotterLockName(ids);
  if (before != nullptr) {
    ::setenv("UMOCKDEV_DIR", kept.c_str(), 1);
  } else {
    ::unsetenv("UMOCKDEV_DIR");
  }
  EXPECT_NE(machines, first);
  EXPECT_NE(machines, second);
  EXPECT_NE(first, second);
  EXPECT_NE(PlotterLockName(ids), PlotterLockName({0x1209, 0x4a45}));
}

}  // namespace
}  // namespace jetdesk
