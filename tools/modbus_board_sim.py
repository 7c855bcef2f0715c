#!/usr/bin/env python3
"""A board of the instrument as the updater sees it: a Modbus TCP server on a
loopback address that answers the text commands (function code 71) and the
firmware commands (function code 72).

Text commands: "DEVICETYPE ?;", "SERIAL ?;", "VER ?;".
Firmware commands: 0xA001 write block (stored at its offset), 0xA002 check the
CRC-16/MODBUS of what was stored, 0xA003 + CPU finish: the image is saved, the
board stops listening as it answers, "reboots" (drops every connection, listens
again after --reboot-ms) and comes back reporting the new version.

Faults for tests: --fault KIND:WHEN, repeatable, where KIND is silent,
exception, drop, late=MS or lost (the request never reaches the board: it is
not carried out and not answered) and WHEN is type, serial, ver, write,
write=N (the N-th block, from 1), crc or finish. --never-back keeps a
rebooted board away; --no-restart carries out the finish but never reboots
(the board answers throughout on the same connections); --corrupt stores a
block with one byte changed. --log FILE appends the kind of every request
that reached the board, one a line.

Prints "PORT <n>" once it listens; ends after --lifetime seconds, or with
--exit-with-stdin when its standard input closes.
"""

import argparse
import os
import socket
import struct
import sys
import threading
import time


def _crc_table():
    table = []
    for byte in range(256):
        crc = byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
        table.append(crc)
    return table


CRC_TABLE = _crc_table()


def crc16_modbus(data, crc=0xFFFF):
    """CRC-16/MODBUS: reflected polynomial 0xA001, start 0xFFFF, no final XOR."""
    table = CRC_TABLE
    for byte in data:
        crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF]
    return crc


class Fault:
    def __init__(self, text):
        kind, _, when = text.partition(":")
        self.delay = 0.0
        if kind.startswith("late="):
            self.delay = int(kind[5:]) / 1000.0
            kind = "late"
        if kind not in ("silent", "exception", "drop", "late", "lost"):
            raise ValueError("unknown fault " + text)
        self.kind = kind
        self.nth = None
        if when.startswith("write="):
            self.nth = int(when[6:])
            when = "write"
        if when not in ("type", "serial", "ver", "write", "crc", "finish"):
            raise ValueError("unknown fault target " + text)
        self.when = when

    def applies(self, what, block_number):
        if what != self.when:
            return False
        return self.nth is None or self.nth == block_number


class Board:
    def __init__(self, args):
        self.args = args
        self.versions = args.versions.split()
        self.faults = [Fault(f) for f in args.fault]
        self.lock = threading.Lock()
        self.image = bytearray()
        self.blocks = 0
        # CRC of the image while it grows block after block; None once a
        # block landed elsewhere (then it is computed when asked for).
        self.running_crc = 0xFFFF
        self.listener = None
        self.port = args.port
        self.connections = []
        self.requests = 0

    # --- replies -----------------------------------------------------------

    def fault_for(self, what, block_number=None):
        if block_number is None:
            block_number = self.blocks
        for fault in self.faults:
            if fault.applies(what, block_number):
                return fault
        return None

    @staticmethod
    def kind_of(function, data):
        """What a request asks for, without carrying it out."""
        if function == 71 and len(data) >= 2:
            command = data[2:2 + (data[0] | (data[1] << 8))].decode("latin-1")
            for prefix, what in (("DEVICETYPE", "type"), ("SERIAL", "serial"), ("VER", "ver")):
                if command.startswith(prefix):
                    return what
            return "text"
        if function == 72 and len(data) >= 8:
            command = struct.unpack_from("<H", data, 2)[0]
            if command == 0xA001:
                return "write"
            if command == 0xA002:
                return "crc"
            if 0xA003 <= command <= 0xA003 + 15:
                return "finish"
        return None

    def lost(self, function, data):
        what = self.kind_of(function, data)
        if what is None:
            return False
        fault = self.fault_for(what, self.blocks + 1 if what == "write" else self.blocks)
        return fault is not None and fault.kind == "lost"

    def log(self, what):
        if not self.args.log or not what:
            return
        with open(self.args.log, "a") as f:
            f.write(what + "\n")

    def text_reply(self, command):
        if command.startswith("DEVICETYPE"):
            return "type", "DEVICETYPE " + self.args.type + ";"
        if command.startswith("SERIAL"):
            return "serial", "SERIAL " + self.args.serial + ";"
        if command.startswith("VER"):
            return "ver", "VER " + " ".join(self.versions) + ";"
        return None, None

    def handle(self, function, data):
        """Returns (what, reply PDU or None for an exception, after) where
        after is None or "reboot"."""
        if function == 71:
            if len(data) < 2:
                return None, None, None
            n = data[0] | (data[1] << 8)
            command = data[2:2 + n].decode("latin-1")
            what, text = self.text_reply(command)
            if text is None:
                return "text", None, None
            body = text.encode("latin-1")
            return what, bytes([71]) + struct.pack("<H", len(body)) + body, None
        if function == 72:
            if len(data) < 8:
                return None, None, None
            length, command, p1, p2 = struct.unpack_from("<HHHH", data, 0)
            ok = bytes([72]) + struct.pack("<HH", 2, 0)
            if command == 0xA001:
                self.blocks += 1
                size = struct.unpack_from("<I", data, 8)[0]
                block = bytearray(data[12:12 + size])
                if len(block) != size or length != 10 + size:
                    return "write", None, None
                if self.args.corrupt and self.blocks == 1 and block:
                    block[0] ^= 0xFF
                offset = p1 | (p2 << 16)
                if offset == 0:
                    # The first block starts a new image.
                    self.image = bytearray()
                    self.running_crc = 0xFFFF
                if offset == len(self.image) and self.running_crc is not None:
                    self.running_crc = crc16_modbus(block, self.running_crc)
                else:
                    self.running_crc = None
                if len(self.image) < offset + size:
                    self.image.extend(bytes(offset + size - len(self.image)))
                self.image[offset:offset + size] = block
                return "write", ok, None
            if command == 0xA002:
                crc = self.running_crc if self.running_crc is not None else crc16_modbus(self.image)
                if crc != p1 or p2 != 0:
                    return "crc", None, None
                return "crc", ok, None
            if 0xA003 <= command <= 0xA003 + 15:
                cpu = command - 0xA003
                size = p1 | (p2 << 16)
                if size != len(self.image):
                    return "finish", None, None
                self.save_image(cpu)
                if self.args.next_version:
                    while len(self.versions) <= cpu:
                        self.versions.append("0")
                    self.versions[cpu] = self.args.next_version
                return "finish", ok, "reboot"
            return None, None, None
        return None, None, None

    def save_image(self, cpu):
        if not self.args.image_out:
            return
        path = self.args.image_out + "." + str(cpu)
        with open(path + ".tmp", "wb") as f:
            f.write(self.image)
        os.replace(path + ".tmp", path)

    # --- network -------------------------------------------------------------

    def listen(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        for attempt in range(50):
            try:
                listener.bind((self.args.host, self.port))
                break
            except OSError:
                if attempt == 49:
                    raise
                time.sleep(0.05)
        listener.listen(8)
        self.port = listener.getsockname()[1]
        self.listener = listener
        threading.Thread(target=self.accept_loop, args=(listener,), daemon=True).start()

    def accept_loop(self, listener):
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                self.connections.append(conn)
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def stop_listening(self):
        with self.lock:
            listener, self.listener = self.listener, None
        if listener:
            # Wakes the thread blocked in accept(), which close() alone does not.
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()

    def reboot(self):
        self.stop_listening()
        with self.lock:
            conns, self.connections = self.connections, []
        for conn in conns:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()
        self.image = bytearray()
        self.running_crc = 0xFFFF
        self.blocks = 0
        if self.args.never_back:
            return
        time.sleep(self.args.reboot_ms / 1000.0)
        with self.lock:
            self.listen()

    def serve(self, conn):
        buffer = b""
        try:
            while True:
                while len(buffer) < 7:
                    chunk = conn.recv(4096)
                    if not chunk:
                        return
                    buffer += chunk
                tid, pid, length, unit = struct.unpack_from(">HHHB", buffer, 0)
                while len(buffer) < 6 + length:
                    chunk = conn.recv(4096)
                    if not chunk:
                        return
                    buffer += chunk
                pdu = buffer[7:6 + length]
                buffer = buffer[6 + length:]
                if pid != 0 or not pdu:
                    return
                with self.lock:
                    self.requests += 1
                    if self.lost(pdu[0], pdu[1:]):
                        continue
                    self.log(self.kind_of(pdu[0], pdu[1:]))
                    what, reply, after = self.handle(pdu[0], pdu[1:])
                    fault = self.fault_for(what) if what else None
                    if after == "reboot" and self.args.no_restart:
                        after = None
                if fault and fault.kind == "silent":
                    continue
                if fault and fault.kind == "drop":
                    return
                if fault and fault.kind == "late":
                    time.sleep(fault.delay)
                if fault and fault.kind == "exception":
                    reply = None
                if reply is None:
                    reply = bytes([pdu[0] | 0x80, 4])
                if after == "reboot" and self.args.cpu_zero_silent and pdu[1:] and \
                        struct.unpack_from("<H", pdu, 3)[0] == 0xA003:
                    # The main board restarts before it can answer.
                    threading.Thread(target=self.reboot, daemon=True).start()
                    return
                header = struct.pack(">HHHB", tid, 0, len(reply) + 1, unit)
                if after == "reboot":
                    # Gone from the moment it answers: no connection made
                    # after the reply reaches the board before its restart.
                    self.stop_listening()
                conn.sendall(header + reply)
                if after == "reboot":
                    threading.Thread(target=self.reboot, daemon=True).start()
                    return
        except OSError:
            return
        finally:
            try:
                conn.close()
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--type", default="Vantor",
                        help="the type it reports; another than the configured one plays a board at a wrong address")
    parser.add_argument("--serial", default="1024")
    parser.add_argument("--versions", default="1.38")
    parser.add_argument("--next-version", default="")
    parser.add_argument("--reboot-ms", type=int, default=300)
    parser.add_argument("--never-back", action="store_true")
    parser.add_argument("--no-restart", action="store_true",
                        help="the finish is carried out but the board never goes away")
    parser.add_argument("--corrupt", action="store_true")
    parser.add_argument("--cpu-zero-silent", action="store_true",
                        help="the finish command of CPU 0 gets no reply")
    parser.add_argument("--fault", action="append", default=[])
    parser.add_argument("--image-out", default="")
    parser.add_argument("--log", default="", help="append the kind of every request received to this file")
    parser.add_argument("--lifetime", type=float, default=600)
    parser.add_argument("--exit-with-stdin", action="store_true",
                        help="end when standard input closes (for a parent process)")
    args = parser.parse_args()
    if not args.host.startswith("127."):
        parser.error("the simulator listens on loopback addresses only")

    board = Board(args)
    board.listen()
    print("PORT %d" % board.port, flush=True)

    def stdin_watch():
        try:
            while sys.stdin.buffer.read(1):
                pass
        except (OSError, ValueError):
            pass
        os._exit(0)

    if args.exit_with_stdin:
        threading.Thread(target=stdin_watch, daemon=True).start()
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main()
