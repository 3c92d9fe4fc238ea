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
 * Environment, read once at the first call:
 *   JETDESK_WIREBRIDGE_DEVICE=vvvv:pppp  recognise the plotter by these hexadecimal USB ids
 *                                        instead of WIREBRIDGE_VENDOR_ID:WIREBRIDGE_PRODUCT_ID.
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
