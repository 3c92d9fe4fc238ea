#include "Umockdev.h"

#include <dlfcn.h>

#include <mutex>

namespace wirebridge::emulation {
namespace {

constexpr const char* kLibrary = "libumockdev.so.0";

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
bool Load(UmockdevCalls& calls, std::string& error) {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = std::string("cannot load ") + kLibrary + " (is umockdev installed?)" +
            (why != nullptr ? std::string(": ") + why : std::string());
    return false;
  }
  UmockdevCalls& c = calls;
  // GLib's calls are found through the library's own dependencies.
  return Resolve(library, "umockdev_testbed_new", c.testbedNew, error) &&
         Resolve(library, "umockdev_testbed_add_device", c.testbedAddDevice, error) &&
         Resolve(library, "umockdev_testbed_remove_device", c.testbedRemoveDevice, error) &&
         Resolve(library, "umockdev_testbed_uevent", c.testbedUevent, error) &&
         Resolve(library, "umockdev_testbed_set_attribute_binary", c.testbedSetAttributeBinary,
                 error) &&
         Resolve(library, "umockdev_testbed_attach_ioctl", c.testbedAttachIoctl, error) &&
         Resolve(library, "umockdev_testbed_get_root_dir", c.testbedGetRootDir, error) &&
         Resolve(library, "umockdev_ioctl_base_new", c.ioctlBaseNew, error) &&
         Resolve(library, "umockdev_ioctl_client_complete", c.ioctlClientComplete, error) &&
         Resolve(library, "umockdev_ioctl_client_get_request", c.ioctlClientGetRequest, error) &&
         Resolve(library, "umockdev_ioctl_client_get_arg", c.ioctlClientGetArg, error) &&
         Resolve(library, "umockdev_ioctl_data_resolve", c.ioctlDataResolve, error) &&
         Resolve(library, "umockdev_ioctl_data_set_ptr", c.ioctlDataSetPtr, error) &&
         Resolve(library, "g_signal_connect_data", c.signalConnectData, error) &&
         Resolve(library, "g_object_unref", c.objectUnref, error) &&
         Resolve(library, "g_free", c.free, error);
}

}  // namespace

const UmockdevCalls* LoadUmockdev(std::string& error) {
  static UmockdevCalls calls;
  static std::string loadError;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] { loaded = Load(calls, loadError); });
  error = loadError;
  return loaded ? &calls : nullptr;
}

}  // namespace wirebridge::emulation
