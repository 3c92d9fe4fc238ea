# Writes OUTPUT, a C++ file holding the files FILES (paths below SOURCE_DIR, separated by
# ';') as byte arrays, for the web page shipped inside the program: nothing is read from
# disk at run time.
set(body "// Made by EmbedPage.cmake from src/web/page; edit those files instead.\n")
string(APPEND body "#include \"web/PageFiles.h\"\n\nnamespace jetdesk {\nnamespace {\n")
set(table "")
set(index 0)
foreach(name ${FILES})
  file(READ ${SOURCE_DIR}/${name} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kFile${index}[] = {${bytes}};\n")
  string(APPEND table "      {\"/${name}\", std::string_view(kFile${index}, sizeof kFile${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "\n}  // namespace\n\nconst std::vector<PageFile>& PageFiles() {\n")
string(APPEND body "  static const std::vector<PageFile> files = {\n${table}  };\n  return files;\n}\n\n")
string(APPEND body "}  // namespace jetdesk\n")
file(WRITE ${OUTPUT} "${body}")
