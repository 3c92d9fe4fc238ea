/* libwirebridge: the plotter's USB transport.
 *
 * Five plain functions move bytes between the program and the plotter controller: a bulk
 * read, a bulk write, two vendor control requests and an EEPROM entry point that only
 * reports failure. Discovery is hidden: each call finds the plotter, opens it, performs
 * exactly one transfer; the handle stays open for the next call (see below).
 *
 * Every call of the process is serialised on one lock, so any thread may call. A call that
 * cannot get the lock within WIREBRIDGE_BUS_WAIT_MS fails with -1 instead of waiting forever.
 *
 * Finding the plotter: devices carrying the preferred USB ids are taken first (the ids of
 * JETDESK_WIREBRIDGE_DEVICE, else those given to Ex_SetPlotterIds, else
 * WIREBRIDGE_VENDOR_ID:WIREBRIDGE_PRODUCT_ID), then the ids of a plotter found earlier in
 * this process. When none of those is there, the plotter is found by what it is: interface
 * 0, alternate setting 0, vendor-specific, with the four pipes (see below) and their
 * directions, answering the presence request (Ex_Vender_Read) with '!' within
 * WIREBRIDGE_PRESENCE_TIMEOUT_MS. Devices of another shape are never opened; a device of
 * the right shape is opened and asked only that (a device-to-host request), nothing is
 * written to it before it answered '!', and no device is ever reset. The first device to
 * answer, by bus and device number, is taken; the search gives up after
 * WIREBRIDGE_SEARCH_LIMIT_MS.
 *
 * Environment, read once at the first call:
 *   JETDESK_WIREBRIDGE_DEVICE=vvvv:pppp  prefer the device with these hexadecimal USB ids.
 *   JETDESK_WIREBRIDGE_CACHE=0           open and close the device for every call instead of
 *                                        keeping it open (the default keeps it open, drops
 *                                        the handle after any failed transfer and reopens
 *                                        it at the next call).
 */
#ifndef WIREBRIDGE_H
#define WIREBRIDGE_H

#include <stdint.h>

#define WIREBRIDGE_API __attribute__((visibility("default")))

/* USB ids of the plotter controller. The udev rule installed by the driver installer names
 * the same pair, so keep the two in step. */
#define WIREBRIDGE_VENDOR_ID 0x1209
#define WIREBRIDGE_PRODUCT_ID 0x4A44

/* Longest wait for the bus lock before a call gives up with -1, in milliseconds. */
#define WIREBRIDGE_BUS_WAIT_MS 10000

/* Longest wait for a device's answer to the presence request while searching, in
 * milliseconds, and longest search for the plotter among devices of its shape. */
#define WIREBRIDGE_PRESENCE_TIMEOUT_MS 500
#define WIREBRIDGE_SEARCH_LIMIT_MS 3000

/* The answer of the plotter controller to the presence request: '!'. */
#define WIREBRIDGE_PRESENCE_ANSWER 0x21

/* Endpoints of interface 0 described in a WirebridgeDevice, at most. */
#define WIREBRIDGE_MAX_ENDPOINTS 16

#ifdef __cplusplus
extern "C" {
#endif

/* Pipes are addressed by their index among the endpoints of interface 0, alternate
 * setting 0 (0 = first endpoint descriptor), not by endpoint address. The device must be
 * an interface-0 plotter with at least four endpoints there.
 *
 * Time-outs of at least 1 ms are honoured; 0 or less is taken as 1 ms (never "forever"). */

/* Ex_ReadData: bulk (or interrupt) read of up to `length` bytes into `buffer` from the IN
 * pipe with index `pipe`, waiting at most `timeoutMs` ms.
 * Returns the number of bytes received, which is 0 (or the bytes that did arrive) after a
 * time-out. Returns -1 when no plotter can be opened, the pipe index does not exist or is
 * not an IN pipe, `buffer` is NULL with a positive length, `length` is negative, the pipe
 * stalls or the transfer fails, or the bus lock is not free within WIREBRIDGE_BUS_WAIT_MS. */
WIREBRIDGE_API int32_t Ex_ReadData(int32_t pipe, uint8_t* buffer, int32_t length,
                                   int32_t timeoutMs);

/* Ex_WriteData: bulk (or interrupt) write of `length` bytes from `buffer` to the OUT pipe
 * with index `pipe`, waiting at most `timeoutMs` ms.
 * Returns 0 when the data went out and also after a time-out (the caller learns from the
 * controller's replies whether it arrived). Returns -1 for the failures of Ex_ReadData,
 * with "OUT pipe" in place of "IN pipe". */
WIREBRIDGE_API int32_t Ex_WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                                    int32_t timeoutMs);

/* Ex_Vender_ScanOrPrint: vendor request announcing the length of the next bulk transfer.
 * `ignored` is not used. Lengths of 17 and more are sent to the device (wIndex 0x0471, data
 * FF FF FF lo hi 00, only the low 16 bits of `length` travel); 16 and less are announced by
 * a 6-byte device-to-host request (wIndex 0x0473) whose answer is discarded. Time-out 1 s.
 * Returns 0 on success and after a time-out; -1 when no plotter can be opened, the request
 * is refused (stall) or fails, or the bus lock is not free in time. */
WIREBRIDGE_API int32_t Ex_Vender_ScanOrPrint(int32_t ignored, int32_t length);

/* Ex_Vender_Read: vendor request reading one byte (wIndex 0x0472) into *value. Time-out
 * 500 ms. Returns 0 when the byte arrived; -1 when `value` is NULL, no plotter can be
 * opened, the request times out, stalls, fails or delivers no byte (then *value is left
 * alone), or the bus lock is not free in time. */
WIREBRIDGE_API int32_t Ex_Vender_Read(uint8_t* value);

/* Ex_Vender_E2prom: the controller's EEPROM is not reachable through this library. The
 * arguments are ignored. Always returns -1. */
WIREBRIDGE_API int32_t Ex_Vender_E2prom(int32_t a, int32_t b, int32_t c);

/* Ex_SetPlotterIds: the plotter's USB ids as the program's configuration names them; both 0
 * when it names none (the built-in pair is preferred then). Takes effect at the next call
 * that opens the device. Returns 0; -1 when a value is outside 0 ... 0xFFFF (nothing
 * changes then). */
WIREBRIDGE_API int32_t Ex_SetPlotterIds(int32_t vendorId, int32_t productId);

/* One USB device as Ex_ListDevices sees it. */
typedef struct WirebridgeDevice {
  uint16_t vendorId;      /* idVendor */
  uint16_t productId;     /* idProduct */
  uint8_t bus;            /* bus number */
  uint8_t address;        /* device number on the bus */
  int16_t interfaceClass; /* bInterfaceClass of interface 0, alternate setting 0; -1: none */
  uint8_t endpointCount;  /* endpoints of interface 0, alternate setting 0 */
  uint8_t endpointAddresses[WIREBRIDGE_MAX_ENDPOINTS]; /* the first of them, in order;
                                                          bit 7 set: IN */
  uint8_t plotterShape; /* 1: vendor-specific with the plotter's four pipes */
  int8_t presence;      /* 1: answered '!'; 0: asked, no '!'; -1: not asked (another
                           shape, no access, or the search limit passed); -2: could not
                           be asked, another program holds it */
  uint8_t accessible;   /* 1: this process may open its device node read-write */
} WirebridgeDevice;

/* Ex_ListDevices: every USB device attached, by bus and device number, into the first
 * `capacity` elements of `devices` (NULL when `capacity` is 0). Only devices of the
 * plotter's shape that this process may open are asked the presence request, within the
 * search limit; the others are only described. Returns how many devices there are (which
 * may exceed `capacity`), or -1 when the USB devices cannot be listed, `capacity` is
 * negative or `devices` is NULL with a positive capacity, or the bus lock is not free in
 * time. */
WIREBRIDGE_API int32_t Ex_ListDevices(WirebridgeDevice* devices, int32_t capacity);

#ifdef __cplusplus
} /* extern "C" */

/* Kept for programs that link against the class; it holds nothing and does nothing. */
class WIREBRIDGE_API CWirebridge {
 public:
  CWirebridge();
  CWirebridge& operator=(const CWirebridge& other);
};
#endif

#endif /* WIREBRIDGE_H */
