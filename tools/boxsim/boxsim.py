#!/usr/bin/env python3
"""Kel box simulator: any number of 2- and 8-port boxes on loopback, the peer of the
device browser in tests and demo runs. README.md describes its use and control requests."""

import argparse
import fcntl
import ipaddress
import json
import select
import signal
import socket
import socketserver
import struct
import sys
import threading
import time
import traceback
from dataclasses import dataclass, field, replace
from datetime import datetime, timezone

import kelwire as kw


class UnsafeNetwork(Exception):
    """The simulator would reach beyond loopback."""


class SimError(Exception):
    """A request the simulator cannot carry out."""


# ---- The loopback guard -------------------------------------------------------------

IFF_UP = 0x1
SIOCGIFFLAGS = 0x8913
IFREQ = struct.Struct("16sH14x")
LOOPBACK = ipaddress.IPv4Network("127.0.0.0/8")
PROGRAM_ADDRESS = "127.0.0.1"  # where the browser sends from; a box there would take its unicast
GROUPS = (kw.BOX_GROUP, kw.ANNOUNCE_GROUP)


def read_interfaces():
    """(name, flags) of every interface of this network namespace; /sys may show the
    host's, so the flags are asked of a socket of this namespace."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        result = []
        for _, name in socket.if_nameindex():
            answer = fcntl.ioctl(probe.fileno(), SIOCGIFFLAGS, IFREQ.pack(name.encode(), 0))
            result.append((name, IFREQ.unpack(answer)[1]))
        return result


def read_routes():
    """(interface, destination, mask) of the main IPv4 routing table of this namespace."""
    with open("/proc/net/route") as table:
        rows = [line.split() for line in table.read().splitlines()[1:] if line.strip()]

    def dotted(word):
        return socket.inet_ntoa(struct.pack("=I", int(word, 16)))
    return [(row[0], dotted(row[1]), dotted(row[7])) for row in rows]


def route_interface(routes, address):
    """The interface of the most specific route to address, or None."""
    target = ipaddress.IPv4Address(address)
    best = None
    for iface, dest, mask in routes:
        net = ipaddress.IPv4Network(f"{dest}/{mask}", strict=False)
        if target in net and (best is None or net.prefixlen > best[0]):
            best = (net.prefixlen, iface)
    return best[1] if best else None


def check_loopback_only(interfaces=None, routes=None):
    """Refuses unless loopback is the only interface that is up and both groups are
    routed to it: then no datagram of the simulator can leave this machine."""
    interfaces = read_interfaces() if interfaces is None else interfaces
    routes = read_routes() if routes is None else routes
    up = [name for name, flags in interfaces if flags & IFF_UP]
    others = [name for name in up if name != "lo"]
    if others:
        raise UnsafeNetwork(
            f"interface {', '.join(others)} is up; boxsim runs only where loopback is the "
            "only interface (start it under tools/netns)")
    if "lo" not in up:
        raise UnsafeNetwork("the loopback interface is down")
    for group in GROUPS:
        iface = route_interface(routes, group)
        if iface != "lo":
            raise UnsafeNetwork(
                f"multicast group {group} is routed to {iface or 'nowhere'}, not to lo "
                "(start boxsim under tools/netns)")


def is_box_address(text):
    """A loopback address a box may send from: not the browser's own."""
    try:
        address = ipaddress.IPv4Address(text)
    except ValueError:
        return False
    return (address in LOOPBACK and text != PROGRAM_ADDRESS
            and address not in (LOOPBACK.network_address, LOOPBACK.broadcast_address))


def is_safe_destination(host):
    try:
        return ipaddress.IPv4Address(host) in LOOPBACK or host in GROUPS
    except ValueError:
        return False


# ---- Boxes --------------------------------------------------------------------------

@dataclass(frozen=True)
class Model:
    name: str
    ports: int
    mac_octet: int  # fourth MAC octet of default MACs; the browser tells KEL2-10 by $10 there


MODELS = {
    "kel2-10": Model("KEL2-10", 2, 0x10),
    "kel2-10/100": Model("KEL2-10/100", 2, 0x20),
    "kel8": Model("KEL8", 8, 0x80),
}
DEFAULT_MODEL = "kel2-10/100"
DEFAULT_FIRMWARE = kw.firmware_word("1.5.8.0")
SET_PORTS_OPCODE = {2: kw.KO_SET_PORTS, 8: kw.KO_SET_PORTS8}


def default_port(index):
    return kw.PortRecord(protocol=2, mode=1, termination=1, universe=index, size=512, timeout=3)


@dataclass
class Box:
    model: str
    mac: bytes
    addr: str
    name: bytes
    ip: str
    netmask: str
    reboot: float
    configured: bool = True
    dhcp: int = 0
    firmware: int = DEFAULT_FIRMWARE
    leds: int = 0
    webadmin: int = 0
    unsaved: int = 0
    debug: int = 0
    ports: list = field(default_factory=list)
    silent: bool = False
    reboot_until: object = None  # monotonic time the restart ends, None when running
    restart_with: object = None  # (ip, netmask, dhcp) taken on at the end of a restart
    sock: object = None
    next_due: float = 0.0

    def __post_init__(self):
        if not self.ports:
            self.ports = [default_port(i) for i in range(MODELS[self.model].ports)]

    @property
    def rebooting(self):
        return self.reboot_until is not None

    def state(self):
        return kw.BoxState(self.mac, self.firmware, self.ports, self.name, self.ip, self.netmask,
                           self.dhcp, self.leds, self.webadmin, self.unsaved, self.debug)

    def datagram(self):
        """What the box sends on its own: a status reply, or an announcement while it has
        no configuration; with its destination."""
        if self.configured:
            return kw.encode_status(self.state()), (kw.BOX_GROUP, kw.BOX_PORT)
        return kw.encode_announcement(self.mac, self.name), (kw.ANNOUNCE_GROUP, kw.ANNOUNCE_PORT)

    def to_json(self):
        return {
            "mac": kw.mac_text(self.mac), "model": MODELS[self.model].name, "addr": self.addr,
            "name": self.name.decode(kw.NAME_CODEC), "ip": self.ip, "netmask": self.netmask,
            "dhcp": self.dhcp, "firmware": kw.firmware_text(self.firmware), "leds": self.leds,
            "webadmin": self.webadmin, "unsaved": self.unsaved, "debug": self.debug,
            "reboot": self.reboot, "configured": self.configured, "silent": self.silent,
            "rebooting": self.rebooting, "ports": [p.to_json() for p in self.ports],
        }


def _int_in(low, high):
    def convert(value):
        number = int(value)
        if not low <= number <= high:
            raise SimError(f"{value} is outside {low}..{high}")
        return number
    return convert


def _dotted(value):
    try:
        return str(ipaddress.IPv4Address(value))
    except ValueError:
        raise SimError(f"not a dotted IPv4 address: {value!r}") from None


def _name(value):
    name = str(value).encode(kw.NAME_CODEC)
    if len(name) > kw.MAX_NAME:
        raise SimError(f"a box name holds at most {kw.MAX_NAME} characters")
    return name


def _firmware(value):
    try:
        return kw.firmware_word(value) if isinstance(value, str) else _int_in(0, 0xFFFFFFFF)(value)
    except ValueError as error:
        raise SimError(str(error)) from None


def _seconds(value):
    seconds = float(value)
    if seconds < 0:
        raise SimError("a time cannot be negative")
    return seconds


def _hex_of(size):
    def convert(value):
        data = bytes.fromhex(value)
        if len(data) != size:
            raise SimError(f"{size} bytes expected, got {len(data)}")
        return data
    return convert


_byte = _int_in(0, 255)
_word = _int_in(0, 0xFFFF)

BOX_FIELDS = {
    "name": _name, "ip": _dotted, "netmask": _dotted, "dhcp": _byte, "firmware": _firmware,
    "leds": _byte, "webadmin": _byte, "unsaved": _byte, "debug": _word, "reboot": _seconds,
}
PORT_FIELDS = {
    **{name: _byte for name in kw.PortRecord.BYTE_FIELDS},
    **{name: _word for name in kw.PortRecord.WORD_FIELDS},
    "unicast_ip": _dotted, "reserved": _hex_of(43),
}
SPEC_KEYS = set(BOX_FIELDS) | {"mac", "addr"}


def parse_spec(text):
    """MODEL[,key=value]...: the model may be left out; keys as in SPEC_KEYS."""
    tokens = [token.strip() for token in text.split(",") if token.strip()]
    fields = {}
    if tokens and "=" not in tokens[0]:
        fields["model"] = tokens.pop(0).lower()
    for token in tokens:
        key, sep, value = token.partition("=")
        key = key.strip().lower()
        if not sep or key not in SPEC_KEYS:
            raise SimError(f"unknown box setting {token!r} (known: {', '.join(sorted(SPEC_KEYS))})")
        fields[key] = value.strip()
    return fields


# ---- The simulator ------------------------------------------------------------------

def _endpoint(pair):
    return f"{pair[0]}:{pair[1]}"


def _destination(text):
    host, sep, port = str(text).rpartition(":")
    if not sep or not is_safe_destination(host):
        raise SimError(f"destination must be loopback or a box group, as HOST:PORT: {text!r}")
    return host, _word(port)


def _opcode_filter(value):
    if value is None or isinstance(value, int):
        return value
    if value in kw.OPCODES_BY_NAME:
        return kw.OPCODES_BY_NAME[value]
    if str(value).isdigit():
        return int(value)
    raise SimError(f"unknown opcode {value!r}")


def _mac_filter(value):
    return None if value is None else kw.mac_text(_parse_mac(value))


def _parse_mac(text):
    try:
        return kw.parse_mac(str(text))
    except ValueError as error:
        raise SimError(str(error)) from None


class Simulator:
    def __init__(self, interval=1.0, reboot=3.0, log_path=None):
        self.interval = interval
        self.reboot = reboot
        self.boxes = []
        self.entries = []
        self.lock = threading.Condition()
        self.stopped = threading.Event()
        self._log_file = open(log_path, "a", encoding="utf-8") if log_path else None
        self._listener = None
        self._wake_r = self._wake_w = None
        self._thread = None
        self._running = False
        self._retired = []
        self._own_sources = set()  # what loops back from our own sends is not a command
        self._control = None

    # -- boxes --

    def add(self, spec, configured=True):
        return self.add_box(configured=configured, **parse_spec(spec))

    def add_box(self, model=DEFAULT_MODEL, configured=True, mac=None, addr=None, ip=None, **settings):
        with self.lock:
            if model not in MODELS:
                raise SimError(f"unknown model {model!r} (known: {', '.join(MODELS)})")
            ip = _dotted(ip) if ip else None
            if addr is None:
                # A box configured to a free loopback address sends from it, as a real one would.
                usable = ip and is_box_address(ip) and not self._box_at(ip)
                addr = ip if usable else self._free_address()
            if not is_box_address(addr):
                raise UnsafeNetwork(f"box address {addr} is not a loopback address other than {PROGRAM_ADDRESS}")
            if self._box_at(addr):
                raise SimError(f"address {addr} is taken by another box")
            mac = _parse_mac(mac) if mac else self._free_mac(MODELS[model])
            if self._box_by_mac(mac):
                raise SimError(f"MAC {kw.mac_text(mac)} is taken by another box")
            box = Box(model=model, mac=mac, addr=addr, configured=configured,
                      name=f"Box {addr.rsplit('.', 1)[1]}".encode(),
                      ip=ip or (addr if configured else "0.0.0.0"),
                      netmask="255.255.255.0" if configured else "0.0.0.0", reboot=self.reboot)
            for key, value in settings.items():
                setattr(box, key, BOX_FIELDS[key](value))
            if self._running:
                box.sock = self._open_box_socket(addr)
            self.boxes.append(box)
            self._wake()
            return box

    def remove(self, mac):
        with self.lock:
            box = self.box(mac)
            self.boxes.remove(box)
            self._retire(box.sock)

    def box(self, mac):
        box = self._box_by_mac(_parse_mac(mac) if isinstance(mac, str) else mac)
        if box is None:
            raise SimError(f"no box with MAC {mac}")
        return box

    def silence(self, mac):
        with self.lock:
            box = self.box(mac)
            box.silent = True
            return box

    def speak(self, mac):
        with self.lock:
            box = self.box(mac)
            box.silent = False
            box.next_due = time.monotonic()
            self._wake()
            return box

    def set_field(self, mac, name, value, port=None):
        """Changes what a box reports; it speaks at once unless it is silent or restarting."""
        with self.lock:
            box = self.box(mac)
            if port is None:
                if name not in BOX_FIELDS:
                    raise SimError(f"unknown box field {name!r} (known: {', '.join(BOX_FIELDS)})")
                setattr(box, name, BOX_FIELDS[name](value))
            else:
                index = _int_in(0, len(box.ports) - 1)(port)
                if name == "raw":
                    box.ports[index] = kw.PortRecord.from_bytes(_hex_of(kw.PORT_RECORD_SIZE)(value))
                elif name in PORT_FIELDS:
                    box.ports[index] = replace(box.ports[index], **{name: PORT_FIELDS[name](value)})
                else:
                    raise SimError(f"unknown port field {name!r} (known: raw, {', '.join(PORT_FIELDS)})")
            if self._running and not box.silent and not box.rebooting:
                self._speak(box)
            return box

    def _box_by_mac(self, mac):
        return next((b for b in self.boxes if b.mac == mac), None)

    def _box_at(self, addr):
        return next((b for b in self.boxes if b.addr == addr), None)

    def _free_address(self):
        for last in range(2, 255):
            addr = f"127.0.0.{last}"
            if not self._box_at(addr):
                return addr
        raise SimError("no free box address left in 127.0.0.2..254")

    def _free_mac(self, model):
        for last in range(1, 256):
            mac = bytes([0x02, 0x4B, 0x45, model.mac_octet, 0x00, last])
            if not self._box_by_mac(mac):
                return mac
        raise SimError("no free default MAC left")

    # -- running --

    def start(self):
        """Checks that every address stays on loopback, then opens the sockets."""
        check_loopback_only()
        with self.lock:
            self._listener = self._open_group_listener()
            self._wake_r, self._wake_w = socket.socketpair()
            for box in self.boxes:
                box.sock = self._open_box_socket(box.addr)
            self._running = True
        self._thread = threading.Thread(target=self._run, name="boxsim", daemon=True)
        self._thread.start()

    def stop(self):
        with self.lock:
            if not self._running:
                self.stopped.set()
                return
            self._running = False
            self._wake()
        if self._thread is not threading.current_thread():
            self._thread.join()
        if self._control:
            self._control.shutdown()
            self._control.server_close()
        with self.lock:
            for sock in [self._listener, self._wake_r, self._wake_w] + [b.sock for b in self.boxes] + self._retired:
                sock.close()
            if self._log_file:
                self._log_file.close()
        self.stopped.set()

    def _open_group_listener(self):
        # Bound to the group address, so unicast to the browser's port never lands here.
        sock = self._reusable_socket()
        sock.bind((kw.BOX_GROUP, kw.BOX_PORT))
        membership = socket.inet_aton(kw.BOX_GROUP) + socket.inet_aton(PROGRAM_ADDRESS)
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
        return sock

    def _open_box_socket(self, addr):
        sock = self._reusable_socket()
        sock.bind((addr, kw.BOX_PORT))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(addr))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
        return sock

    @staticmethod
    def _reusable_socket():
        # The browser binds the same port; either reuse option on its side must meet ours.
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        sock.setblocking(False)
        return sock

    def _retire(self, sock):
        # Closed by the loop thread, which may be waiting on it right now.
        if sock is not None:
            self._retired.append(sock)
            self._wake()

    def _wake(self):
        if self._wake_w is not None and self._wake_w.fileno() != -1:
            self._wake_w.send(b"\0")

    def _run(self):
        while True:
            with self.lock:
                if not self._running:
                    return
                for sock in self._retired:
                    sock.close()
                self._retired.clear()
                readers = [self._wake_r, self._listener] + [b.sock for b in self.boxes]
                timeout = self._next_due_in()
            ready, _, _ = select.select(readers, [], [], timeout)
            for sock in ready:
                if sock is self._wake_r:
                    sock.recv(4096)
                else:
                    self._receive(sock)
            with self.lock:
                self._tick()

    def _next_due_in(self):
        now = time.monotonic()
        dues = [b.reboot_until if b.rebooting else b.next_due
                for b in self.boxes if b.rebooting or not b.silent]
        return max(0.0, min(dues) - now) if dues else None

    def _tick(self):
        now = time.monotonic()
        for box in list(self.boxes):
            if box.rebooting:
                if now < box.reboot_until:
                    continue
                self._finish_reboot(box)
            if not box.silent and now >= box.next_due:
                self._speak(box)
                box.next_due = now + self.interval

    def _finish_reboot(self, box):
        """Takes on the settings of the Set IP command; a new loopback address becomes
        the box's source address too, as a real box would then send from it."""
        box.ip, box.netmask, box.dhcp = box.restart_with
        box.restart_with = box.reboot_until = None
        box.configured = True
        box.unsaved = 0
        box.next_due = time.monotonic()
        if box.ip != box.addr and is_box_address(box.ip) and not self._box_at(box.ip):
            self._retire(box.sock)
            box.addr = box.ip
            box.sock = self._open_box_socket(box.addr)

    def _speak(self, box, to=None):
        data, dest = box.datagram()
        self._send(box.sock, data, to if to and box.configured else dest)

    def _send(self, sock, data, dest):
        if not is_safe_destination(dest[0]):
            raise UnsafeNetwork(f"refusing to send to {_endpoint(dest)}")
        self._own_sources.add(sock.getsockname())
        try:
            sock.sendto(data, dest)
        except OSError as error:
            print(f"boxsim: sending to {_endpoint(dest)} failed: {error}", file=sys.stderr, flush=True)

    # -- receiving --

    def _receive(self, sock):
        try:
            data, source = sock.recvfrom(65535)
        except OSError:
            return
        with self.lock:
            if source in self._own_sources:
                return
            receiver = None if sock is self._listener else next((b for b in self.boxes if b.sock is sock), None)
            decoded = kw.decode_datagram(data)
            result, box = self._act(decoded, data, source, sock is self._listener, receiver)
            self._record(data, source, sock.getsockname(), decoded, result, box)

    def _act(self, decoded, data, source, via_group, receiver):
        """What a box does with a datagram: (outcome text, box concerned)."""
        if decoded.opcode is None:
            return "ignored: too short for an opcode", None
        if decoded.opcode == kw.KO_POLL:
            return self._answer_poll(decoded, source, via_group, receiver)
        if decoded.opcode not in kw.COMMAND_SIZES:
            return "ignored: not a command", None
        if not decoded.complete:
            return "ignored: shorter than the command", None
        box = self._box_by_mac(decoded.mac)
        if box is None:
            return "ignored: no box with this MAC", None
        if not via_group and box is not receiver:
            return "ignored: MAC of another box than the one addressed", None
        if box.silent or box.rebooting:
            return f"ignored: box is {'silent' if box.silent else 'rebooting'}", box
        return self._apply(box, decoded, data, None if via_group else source), box

    def _answer_poll(self, decoded, source, via_group, receiver):
        """A poll is answered by a status reply to the poller; one through the group is
        answered by every box, to the group."""
        if not decoded.complete:
            return "ignored: shorter than the command", None
        if via_group:
            answering = [b for b in self.boxes if b.configured and not b.silent and not b.rebooting]
            for box in answering:
                self._speak(box)
            return f"answered by {len(answering)} boxes", None
        if receiver is None:
            return "ignored: no box at this address", None
        if receiver.silent or receiver.rebooting or not receiver.configured:
            state = "silent" if receiver.silent else "rebooting" if receiver.rebooting else "unconfigured"
            return f"ignored: box is {state}", receiver
        self._speak(receiver, source)
        return "answered", receiver

    def _apply(self, box, decoded, data, reply_to):
        opcode, payload = decoded.opcode, data[kw.HEADER_SIZE:]
        if opcode in (kw.KO_SET_PORTS, kw.KO_SET_PORTS8):
            if opcode != SET_PORTS_OPCODE[len(box.ports)]:
                return "ignored: port command of the other model"
            box.ports = kw.read_ports(data, kw.PORTS_AT, len(box.ports))
        elif opcode == kw.KO_SET_NAME:
            box.name = bytes(payload[1:1 + min(payload[0], kw.MAX_NAME)])
        elif opcode == kw.KO_IDENTIFY:
            return "applied"
        elif opcode == kw.KO_SET_IP:
            fields = decoded.fields
            box.restart_with = (fields["ip"], fields["netmask"], fields["dhcp"])
            box.reboot_until = time.monotonic() + box.reboot
            self._wake()
            return "applied: rebooting"
        elif opcode == kw.KO_SET_LEDS:
            box.leds = payload[0]
        elif opcode == kw.KO_DISABLE_WEB_ADMIN:
            box.webadmin = payload[0]
        self._speak(box, reply_to)
        return "applied"

    def _record(self, data, source, to, decoded, result, box):
        entry = {
            "index": len(self.entries),
            "time": datetime.now(timezone.utc).isoformat(timespec="milliseconds"),
            "source": _endpoint(source), "to": _endpoint(to),
            "opcode": decoded.opcode, "name": decoded.name,
            "mac": kw.mac_text(decoded.mac) if decoded.mac else None,
            "fields": decoded.fields, "length": len(data), "result": result,
            "box": kw.mac_text(box.mac) if box else None, "hex": bytes(data).hex(),
        }
        self.entries.append(entry)
        if self._log_file:
            self._log_file.write(json.dumps(entry) + "\n")
            self._log_file.flush()
        self.lock.notify_all()

    # -- the log --

    def query(self, since=0, opcode=None, mac=None):
        """The entries from index since on that match; and the index of the next entry."""
        opcode, mac = _opcode_filter(opcode), _mac_filter(mac)
        with self.lock:
            matches = [e for e in self.entries[since:]
                       if (opcode is None or e["opcode"] == opcode) and (mac is None or e["mac"] == mac)]
            return matches, len(self.entries)

    def wait(self, count, since=0, opcode=None, mac=None, timeout=5.0):
        """The first count entries from since that match, once they have arrived."""
        with self.lock:
            found = self.lock.wait_for(lambda: len(self.query(since, opcode, mac)[0]) >= count, timeout)
            matches = self.query(since, opcode, mac)[0]
        if not found:
            raise SimError(f"timed out after {timeout} s with {len(matches)} of {count} datagrams")
        return matches[:count]

    # -- malformed datagrams --

    def send_malformed(self, kind, mac=None, length=None, opcode=None, name_length=32,
                       hex=None, addr=None, to=None):
        with self.lock:
            if kind == "raw":
                data, sock, dest = self._raw(hex, mac, addr)
            else:
                box = self.box(mac)
                data, dest = self._malformed_from(box, kind, length, opcode, name_length)
                sock = box.sock
            if to is not None:
                dest = _destination(to)
            self._send(sock, data, dest)
            return {"hex": data.hex(), "to": _endpoint(dest)}

    def _malformed_from(self, box, kind, length, opcode, name_length):
        data, dest = box.datagram()
        if kind == "truncated":
            if length is None:
                raise SimError("a truncated datagram needs a length")
            cut = _int_in(0, len(data))(length)
            return data[:cut], dest
        if kind == "zero_mac":
            at = 2 if box.configured else 6
            return data[:at] + bytes(6) + data[at + 6:], dest
        if kind == "other_model":
            other = kw.EIGHT_PORT if len(box.ports) == 2 else kw.TWO_PORT
            data = kw.encode_status(box.state(), other)
            if opcode is not None:
                data = struct.pack("<H", _word(opcode)) + data[2:]
            return data, (kw.BOX_GROUP, kw.BOX_PORT)
        if kind == "long_name":
            if not box.configured:
                raise SimError("an announcement has no name length byte")
            layout = kw.layout_for_ports(len(box.ports))
            out = bytearray(data)
            out[layout.name_at] = _int_in(kw.MAX_NAME + 1, 255)(name_length)
            return bytes(out), dest
        raise SimError(f"unknown kind {kind!r} (known: truncated, other_model, long_name, zero_mac, raw)")

    def _raw(self, text, mac, addr):
        try:
            data = bytes.fromhex(text or "")
        except ValueError:
            raise SimError("hex must be pairs of hexadecimal digits") from None
        if mac is not None:
            return data, self.box(mac).sock, (kw.BOX_GROUP, kw.BOX_PORT)
        box = self._box_at(addr)
        if box:
            return data, box.sock, (kw.BOX_GROUP, kw.BOX_PORT)
        if not addr or ipaddress.IPv4Address(addr) not in LOOPBACK:
            raise SimError("raw datagrams need the MAC of a box or a loopback source address")
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind((addr, 0))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(addr))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
        self._retired.append(sock)
        return data, sock, (kw.BOX_GROUP, kw.BOX_PORT)

    # -- the control channel --

    def serve_control(self, port):
        """Answers JSON requests, one a line, on 127.0.0.1:port (0 picks one); the port."""
        self._control = ControlServer(("127.0.0.1", port), ControlHandler)
        self._control.simulator = self
        # A short poll interval keeps a stop quick; the server only checks a flag then.
        threading.Thread(target=self._control.serve_forever, args=(0.05,), name="boxsim-control",
                         daemon=True).start()
        return self._control.server_address[1]

    def handle(self, request):
        op = request.get("op")
        args = {k: v for k, v in request.items() if k != "op"}
        if op == "list":
            with self.lock:
                return {"boxes": [b.to_json() for b in self.boxes]}
        if op == "add":
            return {"box": self.add(args["spec"], not args.get("unconfigured", False)).to_json()}
        if op == "remove":
            self.remove(args["mac"])
            return {}
        if op in ("silence", "speak"):
            return {"box": getattr(self, op)(args["mac"]).to_json()}
        if op == "set":
            return {"box": self.set_field(args["mac"], args["field"], args["value"], args.get("port")).to_json()}
        if op == "malformed":
            return self.send_malformed(**args)
        if op == "log":
            entries, following = self.query(args.get("since", 0), args.get("opcode"), args.get("mac"))
            return {"entries": entries, "next": following}
        if op == "wait":
            return {"entries": self.wait(args["count"], args.get("since", 0), args.get("opcode"),
                                         args.get("mac"), args.get("timeout", 5.0))}
        if op == "stop":
            threading.Thread(target=self.stop, daemon=True).start()
            return {}
        raise SimError(f"unknown request {op!r}")


class ControlServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile:
            if not line.strip():
                continue
            try:
                answer = {"ok": True, **self.server.simulator.handle(json.loads(line))}
            except (SimError, UnsafeNetwork, ValueError) as error:
                answer = {"ok": False, "error": str(error)}
            except (KeyError, TypeError) as error:
                answer = {"ok": False, "error": f"malformed request: {error!r}"}
            except Exception as error:  # the channel outlives a fault in one request
                traceback.print_exc()
                answer = {"ok": False, "error": f"internal error: {error!r}"}
            self.wfile.write((json.dumps(answer) + "\n").encode())
            self.wfile.flush()


# ---- Command line -------------------------------------------------------------------

DEMO_BOXES = [
    ("kel2-10,name=Stage Left", True, {}),
    ("kel2-10/100,name=Stage Right,unsaved=1", True,
     {1: {"mode": 2, "protocol": 4, "universe": 3}}),
    ("kel8,name=Dimmer Rack,leds=255", True,
     {**{i: {"protocol": 4, "universe": i} for i in range(6)},
      6: {"mode": 2, "protocol": 16, "universe": 7}, 7: {"mode": 0}}),
    ("kel8,name=Front of House,firmware=1.0.4.0", True, {0: {"mode": 2, "protocol": 4}}),
    ("name=New Box", False, {}),
]


def add_demo(sim):
    for spec, configured, ports in DEMO_BOXES:
        box = sim.add(spec, configured)
        for index, settings in ports.items():
            box.ports[index] = replace(box.ports[index], **settings)


def parse_args(argv):
    parser = argparse.ArgumentParser(
        description="Simulates Kel boxes on loopback (run it under tools/netns).",
        epilog="SPEC: MODEL[,key=value]... with MODEL kel2-10, kel2-10/100 or kel8 and keys "
               + ", ".join(sorted(SPEC_KEYS)) + "; e.g. kel8,mac=02:4b:45:80:00:08,ip=10.0.0.8,name=Stage")
    parser.add_argument("--box", action="append", default=[], metavar="SPEC", help="a configured box")
    parser.add_argument("--unconfigured", action="append", default=[], metavar="SPEC",
                        help="a box without configuration, which announces itself")
    parser.add_argument("--demo", action="store_true", help="add a few 2- and 8-port boxes and one unconfigured box")
    parser.add_argument("--interval", type=float, default=1.0, metavar="SECONDS",
                        help="time between status replies (default 1)")
    parser.add_argument("--reboot", type=float, default=3.0, metavar="SECONDS",
                        help="silence of a box restarting after Set IP (default 3)")
    parser.add_argument("--log", metavar="FILE", help="append every received datagram, decoded, as JSON lines")
    parser.add_argument("--control", type=int, metavar="PORT",
                        help="serve control requests on 127.0.0.1:PORT (0 picks a free port)")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_args(argv)
    sim = Simulator(args.interval, args.reboot, args.log)
    try:
        for spec in args.box:
            sim.add(spec)
        for spec in args.unconfigured:
            sim.add(spec, configured=False)
        if args.demo:
            add_demo(sim)
        sim.start()
    except UnsafeNetwork as error:
        print(f"boxsim: refusing to start: {error}", file=sys.stderr)
        return 2
    except (SimError, ValueError) as error:
        print(f"boxsim: {error}", file=sys.stderr)
        return 2
    ready = "boxsim: ready"
    if args.control is not None:
        ready += f", control on 127.0.0.1:{sim.serve_control(args.control)}"
    for box in sim.boxes:
        kind = "announcing" if not box.configured else f"{len(box.ports)} ports"
        print(f"boxsim: {MODELS[box.model].name} {kw.mac_text(box.mac)} {box.name.decode(kw.NAME_CODEC)!r} "
              f"from {box.addr} ({kind})")
    print(ready, flush=True)
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: threading.Thread(target=sim.stop, daemon=True).start())
    sim.stopped.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
