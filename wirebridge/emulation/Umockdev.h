#pragma once
// umockdev, and the few GLib calls made on its objects, loaded when a device is first
// emulated. A program that carries the emulation then needs libumockdev only when it
// emulates, not to start.

#include <umockdev.h>

#include <string>

namespace wirebridge::emulation {

struct UmockdevCalls {
  decltype(&umockdev_testbed_new) testbedNew = nullptr;
  decltype(&umockdev_testbed_add_device) testbedAddDevice = nullptr;
  decltype(&umockdev_testbed_remove_device) testbedRemoveDevice = nullptr;
  decltype(&umockdev_testbed_uevent) testbedUevent = nullptr;
  decltype(&umockdev_testbed_set_attribute_binary) testbedSetAttributeBinary = nullptr;
  decltype(&umockdev_testbed_attach_ioctl) testbedAttachIoctl = nullptr;
  decltype(&umockdev_testbed_get_root_dir) testbedGetRootDir = nullptr;
  decltype(&umockdev_ioctl_base_new) ioctlBaseNew = nullptr;
  decltype(&umockdev_ioctl_client_complete) ioctlClientComplete = nullptr;
  decltype(&umockdev_ioctl_client_get_request) ioctlClientGetRequest = nullptr;
  decltype(&umockdev_ioctl_client_get_arg) ioctlClientGetArg = nullptr;
  decltype(&umockdev_ioctl_data_resolve) ioctlDataResolve = nullptr;
  decltype(&umockdev_ioctl_data_set_ptr) ioctlDataSetPtr = nullptr;
  decltype(&g_signal_connect_data) signalConnectData = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_free) free = nullptr;
};

// The calls, loaded on the first use and kept for the life of the process; nullptr, with
// `error` saying why, when libumockdev or one of the calls cannot be found.
const UmockdevCalls* LoadUmockdev(std::string& error);

}  // namespace wirebridge::emulation
