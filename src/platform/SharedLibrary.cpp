/*
 * Loads a library with dlopen and looks up its calls with dlsym, turning each failure into a
 * message in the caller's error string.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace jetdesk {

bool SharedLibrary::Open(const char* soname, const char* package, std::string& error) {
  soname_ = soname;
  // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a later
  // call.
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) return true;
  const char* why = dlerror();
  error = "cannot load " + soname_ + " (is " + package + " installed?)" +
          (why != nullptr ? std::string(": ") + why : std::string());
  return false;
}

void* SharedLibrary::Find(const char* symbol, std::string& error) const {
  void* address = handle_ != nullptr ? dlsym(handle_, symbol) : nullptr;
  if (address == nullptr) error = soname_ + " has no " + symbol;
  return address;
}

}  // namespace jetdesk
