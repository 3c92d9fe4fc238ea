/*
 * Looks up the umockdev and GLib entry points in the shared library at run time, once per process.
 * LoadUmockdev runs Load under std::call_once and keeps the table, the outcome and the error text
 * in function statics. Every caller therefore gets the same pointer, or the same error. Load stops
 * at the first entry point it cannot resolve, so a partial table is never handed out.
 */
#include "Umockdev.h"

#include <mutex>

#include "platform/SharedLibrary.h"

namespace wirebridge::emulation {
namespace {

constexpr const char* kLibrary = "libumockdev.so.0";

// Loads the library and every call, or says why not.
bool Load(UmockdevCalls& c, std::string& error) {
  jetdesk::SharedLibrary library;
  // When the library cannot be opened, nothing is resolved.
  if (!library.Open(kLibrary, "umockdev", error)) return false;
  // GLib's calls are found through the library's own dependencies.
  return library.Resolve("umockdev_testbed_new", c.testbedNew, error) &&
         library.Resolve("umockdev_testbed_add_device", c.testbedAddDevice, error) &&
         library.Resolve("umockdev_testbed_remove_device", c.testbedRemoveDevice, error) &&
         library.Resolve("umockdev_testbed_uevent", c.testbedUevent, error) &&
         library.Resolve("umockdev_testbed_set_attribute_binary", c.testbedSetAttributeBinary,
                         error) &&
         library.Resolve("umockdev_testbed_attach_ioctl", c.testbedAttachIoctl, error) &&
         library.Resolve("umockdev_testbed_get_root_dir", c.testbedGetRootDir, error) &&
         library.Resolve("umockdev_ioctl_base_new", c.ioctlBaseNew, error) &&
         library.Resolve("umockdev_ioctl_client_complete", c.ioctlClientComplete, error) &&
         library.Resolve("umockdev_ioctl_client_get_request", c.ioctlClientGetRequest, error) &&
         library.Resolve("umockdev_ioctl_client_get_arg", c.ioctlClientGetArg, error) &&
         library.Resolve("umockdev_ioctl_data_resolve", c.ioctlDataResolve, error) &&
         library.Resolve("umockdev_ioctl_data_set_ptr", c.ioctlDataSetPtr, error) &&
         library.Resolve("g_signal_connect_data", c.signalConnectData, error) &&
         library.Resolve("g_object_unref", c.objectUnref, error) &&
         library.Resolve("g_free", c.free, error);
}

}  // namespace

const UmockdevCalls* LoadUmockdev(std::string& error) {
  static UmockdevCalls calls;
  static std::string loadError;
  static bool loaded = false;
  static std::once_flag once;
  // The load is tried only once, so a failure is not retried: later callers get the first
  // attempt's error again.
  std::call_once(once, [] { loaded = Load(calls, loadError); });
  // `error` is overwritten on every call, success included, with whatever the single load left in
  // loadError.
  error = loadError;
  return loaded ? &calls : nullptr;
}

}  // namespace wirebridge::emulation
