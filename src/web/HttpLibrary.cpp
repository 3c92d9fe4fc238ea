#include "web/HttpLibrary.h"

#include <mutex>

#include "platform/SharedLibrary.h"

namespace jetdesk {
namespace {

// The library's name with the ABI version the header above was written for.
constexpr const char* kLibrary = "libmicrohttpd.so.12";

// Loads the library and every call, or says why not.
bool Load(HttpCalls& c, std::string& error) {
  SharedLibrary library;
  if (!library.Open(kLibrary, "libmicrohttpd12", error)) return false;
  return library.Resolve("MHD_start_daemon", c.startDaemon, error) &&
         library.Resolve("MHD_stop_daemon", c.stopDaemon, error) &&
         library.Resolve("MHD_add_connection", c.addConnection, error) &&
         library.Resolve("MHD_get_connection_info", c.getConnectionInfo, error) &&
         library.Resolve("MHD_get_connection_values", c.getConnectionValues, error) &&
         library.Resolve("MHD_lookup_connection_value", c.lookupConnectionValue, error) &&
         library.Resolve("MHD_create_response_from_buffer", c.createResponseFromBuffer, error) &&
         library.Resolve("MHD_create_response_from_callback", c.createResponseFromCallback,
                         error) &&
         library.Resolve("MHD_add_response_header", c.addResponseHeader, error) &&
         library.Resolve("MHD_queue_response", c.queueResponse, error) &&
         library.Resolve("MHD_destroy_response", c.destroyResponse, error) &&
         library.Resolve("MHD_suspend_connection", c.suspendConnection, error) &&
         library.Resolve("MHD_resume_connection", c.resumeConnection, error);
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
