/*
 * Maps each ReprintOutcome to one line naming the file by its bare name. result.path is the copy
 * in the work directory for the copied outcomes, and the file that could not be copied for
 * kCopyFailed.
 */
#include "historyview/ReprintMessage.h"

#include "platform/ProgramPaths.h"

namespace jetdesk {

std::string ReprintMessage(const ReprintResult& result, const std::string& filePath) {
  const std::string name(FileNameOf(filePath));
  switch (result.outcome) {
    case ReprintOutcome::kAlreadyListed:
      return name + " 仍在打印列表中，未改动；在列表中选中它即可打印";
    case ReprintOutcome::kCopiedFromFile:
      return "已将 " + name + " 放入工作目录：" + result.path + "，它将出现在打印列表中";
    case ReprintOutcome::kCopiedFromArchive:
      return "已从存档取回 " + name + " 放入工作目录：" + result.path + "，它将出现在打印列表中";
    case ReprintOutcome::kArchiveDiffers:
      return "无法重新打印 " + name + "：文件已删除或已改动，存档中同名的文件内容不同";
    case ReprintOutcome::kGone:
      return "无法重新打印 " + name + "：文件已删除或已改动，存档中也没有";
    case ReprintOutcome::kCopyFailed:
      return "无法重新打印 " + name + "：不能把 " + result.path + " 复制到工作目录";
  }
  // Only for an outcome outside the listed ones; the message is then empty.
  return {};
}

}  // namespace jetdesk
