#pragma once
// libmicrohttpd, loaded when the web page is first served rather than linked: it brings
// the TLS libraries with it (some 3 MB at every start), which the commands that only read,
// render or print plot files have no use for.

#include <microhttpd.h>

#include <string>

namespace jetdesk {

// The library's calls the web server makes, with their declared types.
struct HttpCalls {
  decltype(&MHD_start_daemon) startDaemon = nullptr;
  decltype(&MHD_stop_daemon) stopDaemon = nullptr;
  decltype(&MHD_add_connection) addConnection = nullptr;
  decltype(&MHD_get_connection_info) getConnectionInfo = nullptr;
  decltype(&MHD_get_connection_values) getConnectionValues = nullptr;
  decltype(&MHD_lookup_connection_value) lookupConnectionValue = nullptr;
  decltype(&MHD_create_response_from_buffer) createResponseFromBuffer = nullptr;
  decltype(&MHD_create_response_from_callback) createResponseFromCallback = nullptr;
  decltype(&MHD_add_response_header) addResponseHeader = nullptr;
  decltype(&MHD_queue_response) queueResponse = nullptr;
  decltype(&MHD_destroy_response) destroyResponse = nullptr;
  decltype(&MHD_suspend_connection) suspendConnection = nullptr;
  decltype(&MHD_resume_connection) resumeConnection = nullptr;
};

// The calls, the library loaded on the first call and kept; null when it cannot be loaded,
// with `error` saying why.
const HttpCalls* LoadHttpLibrary(std::string& error);
// The calls of a library LoadHttpLibrary has loaded.
const HttpCalls& LoadedHttpLibrary();

}  // namespace jetdesk
