#!/usr/bin/env python3
"""Load on the print room's web page while a job prints: pollers of /queue and /job,
followers of /events, idle connections and a client that sends one byte a second.

Usage: web-load.py PORT STOP_FILE SERVER_PID [followers]
Runs until STOP_FILE exists (the job has ended), then prints one line of JSON with the
latencies of the polls (ms), the events received and the requests that failed while the
server ran (those after it has ended, before the stop file came, are counted apart).
With "followers", only the followers of /events run."""
import collections
import http.client
import json
import os
import socket
import sys
import threading
import time

PORT = int(sys.argv[1])
STOP_FILE = sys.argv[2]
SERVER_PID = int(sys.argv[3])
FOLLOWERS_ONLY = sys.argv[4:] == ["followers"]
POLLERS, FOLLOWERS, IDLE = 50, 20, 200
POLL_PAUSE_S = 1.0  # each poller asks twice a second: /queue then /job

stop = threading.Event()
lock = threading.Lock()
latencies, failures, events, after_end, closed = [], [0], [0], [0], [0]
reasons = collections.Counter()  # why requests failed while the server ran


def fail(reason):
    """Counts a failed request: against the server while it runs, apart once it has ended."""
    with lock:
        if os.path.exists("/proc/%d" % SERVER_PID):
            failures[0] += 1
            reasons[reason] += 1
        else:
            after_end[0] += 1


def source(i):
    # Clients of a print room come from different computers; loopback addresses stand in.
    return ("127.0.0.%d" % (10 + i % 200), 0)


def poller(i):
    connection = None
    while not stop.is_set():
        for path in ("/api/v1/queue", "/api/v1/job"):
            try:
                if connection is None:
                    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10,
                                                            source_address=source(i))
                start = time.perf_counter()
                connection.request("GET", path, headers={"Host": "127.0.0.1:%d" % PORT})
                response = connection.getresponse()
                response.read()
                ms = (time.perf_counter() - start) * 1000
                if response.status == 200:
                    with lock:
                        latencies.append(ms)
                else:
                    fail("status %d" % response.status)
            except Exception as error:
                fail(type(error).__name__)
                connection = None
        stop.wait(POLL_PAUSE_S)


def follower(i):
    try:
        s = socket.create_connection(("127.0.0.1", PORT), source_address=source(100 + i))
        s.sendall(b"GET /api/v1/events HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % PORT)
        s.settimeout(1)
        unread = b""  # the stream after the last whole event
        while not stop.is_set():
            try:
                data = s.recv(65536)
            except socket.timeout:
                continue
            if not data:
                # The server ends its streams as it exits, after the job.
                with lock:
                    closed[0] += 1
                break
            # Events end with a blank line and may arrive split across reads.
            *whole, unread = (unread + data).split(b"\n\n")
            with lock:
                events[0] += sum(1 for part in whole if b"event: " in part)
        s.close()
    except Exception as error:
        fail(type(error).__name__)


def idler(held):
    # Connections that never send a thing, all from one address.
    for _ in range(IDLE):
        try:
            held.append(socket.create_connection(("127.0.0.1", PORT),
                                                 source_address=("127.0.0.250", 0)))
        except Exception:
            pass


def trickler():
    # Half a request, one byte a second.
    try:
        s = socket.create_connection(("127.0.0.1", PORT), source_address=("127.0.0.251", 0))
        for byte in b"GET /api/v1/queue HTTP/1.1\r\nHost: 127.0.0.1\r\n":
            if stop.is_set():
                break
            s.send(bytes([byte]))
            time.sleep(1)
    except Exception:
        pass


held = []
threads = [threading.Thread(target=follower, args=(i,)) for i in range(FOLLOWERS)]
if not FOLLOWERS_ONLY:
    threads += [threading.Thread(target=idler, args=(held,)), threading.Thread(target=trickler)]
    threads += [threading.Thread(target=poller, args=(i,)) for i in range(POLLERS)]
for t in threads:
    t.daemon = True
    t.start()
while not os.path.exists(STOP_FILE):
    time.sleep(0.2)
stop.set()
time.sleep(1.5)
latencies.sort()
n = len(latencies)
print(json.dumps({
    "polls": n,
    "medianMs": round(latencies[n // 2], 2) if n else None,
    "p99Ms": round(latencies[min(n - 1, n * 99 // 100)], 2) if n else None,
    "failures": failures[0],
    "failureReasons": dict(reasons),
    "failuresAfterServerEnded": after_end[0],
    "events": events[0],
    "streamsEndedByServer": closed[0],
    "idleHeld": len(held),
}))
