#pragma once
// A shared library opened while the program runs instead of linked, for what only some
// commands use: the rest never load it. Once opened it stays loaded for the life of the
// process, so the calls taken from it stay good.

#include <string>

namespace jetdesk {

class SharedLibrary {
 public:
  // Opens the library `soname`; false, with `error` saying why and naming `package` as what
  // provides it, when it cannot be opened.
  bool Open(const char* soname, const char* package, std::string& error);

  // Sets `function` to the library's call `symbol`; false, with `error` naming the call,
  // when the library has none of that name.
  template <typename Function>
  bool Resolve(const char* symbol, Function& function, std::string& error) const {
    void* address = Find(symbol, error);
    if (address == nullptr) return false;
    function = reinterpret_cast<Function>(address);
    return true;
  }

 private:
  void* Find(const char* symbol, std::string& error) const;

  void* handle_ = nullptr;  // from the system's loader; never closed
  std::string soname_;      // the library's name, for messages
};

}  // namespace jetdesk
