#pragma once
// The start-up file manager without its window: the plot files already in the work
// directory as rows of (full path, tick box), and what its buttons do to them. A ticked
// row is a file to print; the unticked ones are what the dialog hands back, to be queued
// as held entries.

#include <string>
#include <vector>

namespace jetdesk {

class StartupFileSelection {
 public:
  struct Row {
    std::string path;     // full path of the file: directory prefix + name
    bool ticked = false;  // the file is to print (not handed back)
  };

  // Lists the plot files of `workDirectory` like a scan, with the start-up patterns, all
  // unticked, in place of any earlier rows. An empty path lists nothing.
  void Fill(const std::string& workDirectory);
  // True when the last Fill, given a work directory, listed nothing: the dialog then
  // closes at once with OK and hands back no paths. An empty path keeps the dialog open.
  bool ClosesAtOnce() const { return closesAtOnce_; }

  // "全选" and "全不选".
  void TickAll() { SetAllTicked(true); }
  void UntickAll() { SetAllTicked(false); }
  // A double-click: toggles row `row`, or ticks every row when `row` is out of range
  // (no row under the cursor).
  void DoubleClick(int row);
  // "全部删除": deletes the file of every row and empties the list. Files that cannot be
  // deleted lose their rows all the same.
  void DeleteAll();
  // "删除选中": deletes the file of every ticked row and removes those rows. Files that
  // cannot be deleted lose their rows all the same.
  void DeleteTicked();
  // "打印" or the close box: the full paths of all unticked rows, in list order.
  std::vector<std::string> UntickedPaths() const;

  const std::vector<Row>& Rows() const { return rows_; }
  // Sets the tick box of row `row`; a row out of range changes nothing.
  void SetTicked(int row, bool ticked);

 private:
  void SetAllTicked(bool ticked);
  // The row `row` stands for, or nullptr when out of range.
  Row* RowAt(int row);

  std::vector<Row> rows_;      // the list, top to bottom
  bool closesAtOnce_ = false;  // the last Fill was given a work directory and found nothing
};

}  // namespace jetdesk
