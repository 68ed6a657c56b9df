#!/usr/bin/env python3
"""Test only: a stand-in for the Discord desktop client on a Unix socket.

Usage: fake_discord.py <socket path> <record file>
Answers a handshake with READY and each command with a short reply, and appends
every frame it receives to the record file as one JSON line
{"connection", "opcode", "length", "payload"}. Runs until killed.
"""
import json
import os
import socket
import struct
import sys
import threading


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def frame(opcode, payload):
    body = json.dumps(payload, separators=(",", ":")).encode()
    return struct.pack("<II", opcode, len(body)) + body


def serve(conn, number, record, lock):
    with conn:
        while True:
            header = recv_exact(conn, 8)
            if header is None:
                return
            opcode, length = struct.unpack("<II", header)
            payload = recv_exact(conn, length) if length else b""
            if payload is None:
                return
            with lock, open(record, "a", encoding="utf-8") as out:
                out.write(json.dumps({"connection": number, "opcode": opcode, "length": length,
                                      "payload": payload.decode("utf-8")}) + "\n")
            if opcode == 2:
                return
            reply = ({"cmd": "DISPATCH", "evt": "READY", "data": {"v": 1}} if opcode == 0
                     else {"cmd": "SET_ACTIVITY", "evt": None})
            try:
                conn.sendall(frame(1, reply))
            except OSError:
                # The host may already have closed its end after a clear; what it sent
                # before closing is still to be read and recorded.
                pass


def main():
    path, record = sys.argv[1], sys.argv[2]
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(4)
    lock = threading.Lock()
    number = 0
    while True:
        conn, _ = server.accept()
        number += 1
        threading.Thread(target=serve, args=(conn, number, record, lock), daemon=True).start()


if __name__ == "__main__":
    main()
