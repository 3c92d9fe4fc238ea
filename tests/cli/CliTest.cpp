// jetdesk-cli as scripts use it: a mistake ends at once with its exit status and a reason
// on stderr; output lines name values as the program's other faces do.

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// 8000 units along the file's X and 4000 along its Y: 0.2 m along the paper, 0.1 m across.
constexpr std::string_view kRectangle = "IN;PU0,0;PD8000,0,8000,4000,0,4000,0,0;PU;";
// Longest a run may take before it counts as hanging, seconds.
constexpr const char* kHangSeconds = "60";

// One run of the program, with both of its streams read back from files after it ended.
struct CliRun {
  // Also -1 when the program did not exit normally, for example when a signal killed it.
  int status = -1;  // exit status; 124 when it hung
  std::string out;  // stdout
  std::string err;  // stderr
};

// Single-quotes `text` for the shell, and each ' inside becomes '\'' (close, escaped quote,
// reopen). So it's becomes 'it'\''s', and no argument is split or expanded.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Each test gets a fresh temporary folder. dir is declared first, so it exists before the plot
// files are written into it. junk is 100 NUL bytes, which is no plot text.
struct CliFixture {
  test::TempDir dir;
  std::string config = (test::SourceDir() / "samples" / "config.ini").string();
  std::string rectangle = dir.WriteFile("rect.plt", kRectangle).string();
  std::string junk = dir.WriteFile("junk.plt", std::string(100, '\0')).string();

  // Runs the program through the shell under timeout, with stdin from /dev/null so a program that
  // reads input cannot wait on the test. Each run truncates the same two files, so a run reads
  // back only its own output.
  CliRun Run(const std::vector<std::string>& args) const {
    const std::string out = (dir.path() / "stdout").string();
    const std::string err = (dir.path() / "stderr").string();
    std::string command = std::string("timeout ") + kHangSeconds + " " + Quoted(JETDESK_CLI);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
    CliRun run;
    const int raw = std::system(command.c_str());
    // A hang killed by timeout still exits, with 124; a program ended by a signal gives -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = test::ReadFileText(out);
    run.err = test::ReadFileText(err);
    return run;
  }
};

// One command-line mistake and how the program must report it.
struct MistakeCase {
  const char* name;
  std::vector<std::string> args;  // after the program, "{dir}", "{rect}" ... replaced
  int status;                     // exit status
  const char* says;               // part of what stderr says
};

// Gives gtest the case's name in failure messages instead of a dump of its bytes.
void PrintTo(const MistakeCase& c, std::ostream* os) {
  *os << c.name;
}

class CliMistakes : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(CliMistakes, EndAtOnceWithTheirStatusAndReason) {
  CliFixture f;
  // Opening a fifo for reading blocks until a writer opens it. A program that tried to read this
  // pipe would hang until timeout and end with 124, failing the status check.
  ASSERT_EQ(mkfifo((f.dir.path() / "pipe").c_str(), 0600), 0);
  std::vector<std::string> args;
  // The argument is taken by value so the replacements edit a copy.
  for (std::string arg : GetParam().args) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{dir}", f.dir.path().string()},
                              {"{rect}", f.rectangle},
                              {"{junk}", f.junk},
                              {"{config}", f.config}}) {
      // Only the first occurrence of each key in an argument is replaced; "{dir}/absent.ini"
      // becomes the temporary folder's path followed by /absent.ini.
      if (const size_t at = arg.find(key); at != std::string::npos)
        arg.replace(at, key.size(), value);
    }
    args.push_back(arg);
  }
  const CliRun run = f.Run(args);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
  // Empty stdout shows the mistake was caught before any output was written.
  EXPECT_EQ(run.out, "") << "nothing is done before the mistake is reported";
}

// Each case's name becomes its test name, so names keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliMistakes,
    ::testing::Values(
        MistakeCase{"config_named_but_missing",
                    {"--config", "{dir}/absent.ini", "config", "show"},
                    2,
                    "absent.ini"},
        MistakeCase{
            "config_is_a_fifo", {"--config", "{dir}/pipe", "info", "{rect}"}, 2, "cannot read"},
        MistakeCase{"plot_file_is_a_fifo",
                    {"--config", "{config}", "info", "{dir}/pipe"},
                    2,
                    "不是普通文件"},
        MistakeCase{"plot_file_is_not_text",
                    {"--config", "{config}", "render", "{junk}", "--no-output"},
                    2,
                    "cannot be prepared"},
        MistakeCase{
            "start_not_a_number",
            {"--config", "{config}", "render", "{rect}", "--no-output", "--start-cm", "nan"},
            2,
            "start position"},
        MistakeCase{
            "start_before_the_paper",
            {"--config", "{config}", "print", "{rect}", "--virtual-plotter", "--start-cm=-1"},
            2,
            "start position"},
        MistakeCase{"paper_cannot_be_written",
                    {"--config", "{config}", "print", "{rect}", "--virtual-plotter", "--paper",
                     "{dir}/missing/paper.png"},
                    2,
                    "--paper"},
        MistakeCase{"frames_folder_cannot_be_made",
                    {"--config", "{config}", "frames", "{rect}", "-o", "{junk}/frames"},
                    2,
                    "cannot create"},
        MistakeCase{"serve_paper_folder_cannot_be_made",
                    {"--config", "{config}", "serve", "--virtual-plotter", "--work-dir", "{dir}",
                     "--paper-dir", "{junk}/papers"},
                    2,
                    "cannot create"},
        MistakeCase{"emulate_is_told_nothing_of_the_job",
                    {"--config", "{config}", "emulate", "--job", "{rect}", "--", "true"},
                    2,
                    "--job"},
        MistakeCase{"emulate_writes_one_paper_or_a_folder_of_them",
                    {"--config", "{config}", "emulate", "--paper", "{dir}/p.png", "--paper-dir",
                     "{dir}", "--", "true"},
                    2,
                    "excludes"},
        MistakeCase{"unknown_option", {"info", "--bogus", "{rect}"}, 2, "bogus"}),
    [](const auto& param) { return std::string(param.param.name); });

// The virtual plotter is told to end the job. That gives status 1, apart from the 2 of the
// mistakes above.
TEST(Cli, JobEndedByThePlotterSaysWhy) {
  CliFixture f;
  const CliRun run =
      f.Run({"--config", f.config, "print", f.rectangle, "--virtual-plotter", "--faults", "end=1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("NOT COMPLETED"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the plotter ended the job"), std::string::npos) << run.err;
}

// The queue's size column calls the size across the roll the width and the size along
// the paper the length; so does info.
TEST(Cli, InfoNamesSizesAsTheQueueDoes) {
  CliFixture f;
  const CliRun run = f.Run({"--config", f.config, "info", f.rectangle});
  EXPECT_EQ(run.status, 0) << run.err;
  // kRectangle is 0.1 m across the paper and 0.2 m along it, so width is 0.1000m and length
  // 0.2000m, printed with four decimals.
  EXPECT_NE(run.out.find(" width=0.1000m length=0.2000m "), std::string::npos) << run.out;
}

// info tells each file's format, and for a pattern file its convention, style, unit,
// pieces and what it did not draw.
TEST(Cli, InfoNamesEachFilesFormat) {
  CliFixture f;
  const std::string pattern =
      (test::SourceDir() / "tests" / "sim" / "dxf" / "astm-piece.dxf").string();
  const CliRun run = f.Run({"--config", f.config, "info", f.rectangle, pattern});
  EXPECT_EQ(run.status, 0) << run.err;
  // Each file gets a line of its own, naming the file as it was given on the command line.
  EXPECT_NE(run.out.find("format " + f.rectangle + " HP-GL\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("format " + pattern +
                         " DXF-ASTM style=\"SHIRT-12\" unit=inch pieces=2 skipped=none\n"),
            std::string::npos)
      << run.out;
}

// Under emulate, print talks to the plotter through USB and still counts its frames: the
// same number the plotter took.
TEST(Cli, PrintThroughUsbCountsTheFramesThePlotterTook) {
  CliFixture f;
  // emulate runs the command after "--" against its emulated plotter. The inner print writes its
  // frame count to stdout and the emulator writes the count it took to stderr.
  const CliRun run = f.Run({"--config", f.config, "emulate", "--", JETDESK_CLI, "--config",
                            f.config, "print", f.rectangle});
  ASSERT_EQ(run.status, 0) << run.err;
  std::smatch printed;
  std::smatch taken;
  // The minus sign is allowed here so a negative count still matches and then fails the check
  // below, rather than not matching at all.
  ASSERT_TRUE(std::regex_search(run.out, printed, std::regex(" frames=(-?[0-9]+) "))) << run.out;
  ASSERT_TRUE(std::regex_search(run.err, taken, std::regex(" frames=([0-9]+) "))) << run.err;
  EXPECT_EQ(printed[1].str(), taken[1].str());
  EXPECT_GT(std::stoi(printed[1].str()), 0);
}

// A picture was asked for and the program printed nothing: that is no success.
TEST(Cli, EmulateWithoutAJobHasNoPaper) {
  CliFixture f;
  // "true" exits at once without printing, so no job reaches the emulated plotter.
  const CliRun run = f.Run({"--config", f.config, "emulate", "--paper-dir",
                            (f.dir.path() / "papers").string(), "--", "true"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no job was printed"), std::string::npos) << run.err;
}

TEST(WebTokenCli, TheSameTokenUntilRenewedKeptForTheUserAlone) {
  CliFixture f;
  const std::filesystem::path configHome = f.dir.path() / "config-home";
  // The child runs through system() inherit this variable. It is removed before any check can end
  // the test, so later tests run without it.
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  const CliRun first = f.Run({"--config", f.config, "web-token"});
  const CliRun again = f.Run({"--config", f.config, "web-token"});
  const CliRun renewed = f.Run({"--config", f.config, "web-token", "--new"});
  const CliRun afterRenewal = f.Run({"--config", f.config, "web-token"});
  unsetenv("XDG_CONFIG_HOME");

  EXPECT_EQ(first.status, 0) << first.err;
  // 32 random bytes written as 64 lowercase hex digits, followed by a newline.
  EXPECT_TRUE(std::regex_match(first.out, std::regex("[0-9a-f]{64}\n"))) << first.out;
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(renewed.status, 0) << renewed.err;
  // --new replaces the token, and later runs read the new one back from the file.
  EXPECT_NE(renewed.out, first.out);
  EXPECT_EQ(afterRenewal.out, renewed.out);
  const std::filesystem::path file = configHome / "jetdesk" / "web-token";
  EXPECT_EQ(test::ReadFileText(file), renewed.out);
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  // The 0777 mask drops the file-type bits, leaving only the permissions: read and write for the
  // owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace jetdesk
