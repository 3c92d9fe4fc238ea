#!/usr/bin/env python3
"""Load on the print room's web page while a job prints: pollers of /queue and /job,
followers of /events, idle connections and a client that sends one byte a second.

Usage: web-load.py PORT SECONDS_FILE
Runs until SECONDS_FILE exists (the job has ended), then prints one line of JSON with the
latencies of the polls (ms), the events received and the requests that failed."""
import http.client
import json
import os
import socket
import sys
import threading
import time

PORT = int(sys.argv[1])
STOP_FILE = sys.argv[2]
POLLERS, FOLLOWERS, IDLE = 50, 20, 200
POLL_PAUSE_S = 1.0  # each poller asks twice a second: /queue then /job

stop = threading.Event()
lock = threading.Lock()
latencies, failures, events = [], [0], [0]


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
                with lock:
                    if response.status == 200:
                        latencies.append(ms)
                    else:
                        failures[0] += 1
            except Exception:
                with lock:
                    failures[0] += 1
                connection = None
        stop.wait(POLL_PAUSE_S)


def follower(i):
    try:
        s = socket.create_connection(("127.0.0.1", PORT), source_address=source(100 + i))
        s.sendall(b"GET /api/v1/events HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % PORT)
        s.settimeout(1)
        while not stop.is_set():
            try:
                data = s.recv(65536)
            except socket.timeout:
                continue
            if not data:
                break
            with lock:
                events[0] += data.count(b"\nevent: ")
        s.close()
    except Exception:
        with lock:
            failures[0] += 1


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
threads = [threading.Thread(target=idler, args=(held,)), threading.Thread(target=trickler)]
threads += [threading.Thread(target=poller, args=(i,)) for i in range(POLLERS)]
threads += [threading.Thread(target=follower, args=(i,)) for i in range(FOLLOWERS)]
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
    "events": events[0],
    "idleHeld": len(held),
}))
