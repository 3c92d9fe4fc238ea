/*
 * Maps command ids to help text through a fixed table searched front to back, and splits a help
 * text at its first newline into the status-bar part before it and the tool-tip part after it.
 */
#include "shell/ShellCommands.h"

namespace jetdesk {
namespace {

struct CommandHelp {
  int command;       // command id
  const char* text;  // status-bar text, "\n", tool tip
};

constexpr CommandHelp kCommandHelp[] = {
    {57601, "添加打印文档\n添加打印文档"},
    {32771, "打印当前选中的文档\n打印"},
    {32772, "取消打印当前选中的文档\n取消打印"},
    {32824, "快速、简易设置打印机工作基本参数\n设置打印机参数"},
    {32808, "原始图放大显示\n原图放大显示"},
    {121, "原始图缩小显示\n原图缩小显示"},
    {32825, "显示全图"},
    {32785, "当前被选中文档的打印次数加一\n增加打印次数"},
    {32786, "当前被选中文档的打印次数减一\n减少打印次数"},
    {32816, "打印预览显示\n打印预览"},
    {32831, "显示或隐藏软键盘"},
    {57664, "显示版本号和版权声明\n关于本软件的说明"},
    {32773, "预览文件"},
    {32774, "预览分段之后的图"},
    {32775, "预览发送给打印机的文件"},
    {32776, "打印列表中选定文件上移\n选定文件上移"},
    {32777, "打印列表中选定文件下移\n选定文件下移"},
    {32784, "修改打印机参数设置"},
    {32814, "&删除选中的文件"},
    {32828, "从指定的位置开始打印"},
    {32840, "查看打印过的作业，可重新打印其中之一\n打印记录"},
    {57665, "退出应用程序；提示保存文档\n退出"},
};

}  // namespace

std::string_view HelpTextOf(int command) {
  for (const CommandHelp& help : kCommandHelp) {
    // The first matching entry wins; the view points at a string literal, so it stays valid after
    // the call.
    if (help.command == command) return help.text;
  }
  return {};
}

std::string_view StatusTipOf(std::string_view help) {
  // Without a newline, find gives npos and substr keeps the whole text, so a one-part entry serves
  // as both tips.
  return help.substr(0, help.find('\n'));
}

std::string_view ToolTipOf(std::string_view help) {
  const size_t split = help.find('\n');
  return split == std::string_view::npos ? help : help.substr(split + 1);
}

}  // namespace jetdesk
