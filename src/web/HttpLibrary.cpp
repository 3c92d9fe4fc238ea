#include "web/HttpLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace jetdesk {
namespace {

// The library's name with the ABI version the header above was written for.
constexpr const char* kLibrary = "libmicrohttpd.so.12";

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& error) {
  void* address = dlsym(library, name);
  if (address == nullptr) {
    error = std::string(kLibrary) + " has no " + name;
    return false;
  }
  function = reinterpret_cast<Function>(address);
  return true;
}

// Loads the library and every call, or says why not. The library stays loaded.
bool Load(HttpCalls& calls, std::string& error) {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = std::string("cannot load ") + kLibrary + " (is libmicrohttpd12 installed?)" +
            (why != nullptr ? std::string(": ") + why : std::string());
    return false;
  }
  HttpCalls& c = calls;
  return Resolve(library, "MHD_start_daemon", c.startDaemon, error) &&
         Resolve(library, "MHD_stop_daemon", c.stopDaemon, error) &&
         Resolve(library, "MHD_get_daemon_info", c.getDaemonInfo, error) &&
         Resolve(library, "MHD_get_connection_info", c.getConnectionInfo, error) &&
         Resolve(library, "MHD_get_connection_values", c.getConnectionValues, error) &&
         Resolve(library, "MHD_lookup_connection_value", c.lookupConnectionValue, error) &&
         Resolve(library, "MHD_create_response_from_buffer", c.createResponseFromBuffer, error) &&
         Resolve(library, "MHD_create_response_from_callback", c.createResponseFromCallback,
                 error) &&
         Resolve(library, "MHD_add_response_header", c.addResponseHeader, error) &&
         Resolve(library, "MHD_queue_response", c.queueResponse, error) &&
         Resolve(library, "MHD_destroy_response", c.destroyResponse, error) &&
         Resolve(library, "MHD_suspend_connection", c.suspendConnection, error) &&
         Resolve(library, "MHD_resume_connection", c.resumeConnection, error);
}

HttpCalls calls;          // the library's calls, once loaded
std::string loadError;    // why it could not be loaded
bool loaded = false;      // every call was found
std::once_flag loadOnce;  // loads it on the first call

}  // namespace

const HttpCalls* LoadHttpLibrary(std::string& error) {
  std::call_once(loadOnce, [] { loaded = Load(calls, loadError); });
  error = loadError;
  return loaded ? &calls : nullptr;
}

const HttpCalls& LoadedHttpLibrary() {
  return calls;
}

}  // namespace jetdesk
