"""Byte layouts of the Kel box administration datagrams, as a box sees them.

Integers are little-endian; IPv4 addresses travel in network byte order, except the
netmask, which is a little-endian word whose most significant byte is its first octet
(255.255.255.0 travels as 00 FF FF FF).
"""

import ipaddress
import struct
from dataclasses import dataclass, field

BOX_PORT = 37895
BOX_GROUP = "237.1.1.1"
ANNOUNCE_PORT = 57923
ANNOUNCE_GROUP = "237.1.1.2"

KO_POLL = 0
KO_STATUS = 1
KO_SET_PORTS = 2
KO_SET_NAME = 4
KO_IDENTIFY = 5
KO_SET_IP = 6
KO_SET_LEDS = 7
KO_DISABLE_WEB_ADMIN = 11
KO_STATUS8 = 101
KO_SET_PORTS8 = 102

OPCODE_NAMES = {
    KO_POLL: "KO_Poll",
    KO_STATUS: "KO_Status",
    KO_SET_PORTS: "KO_SetPorts",
    KO_SET_NAME: "KO_SetName",
    KO_IDENTIFY: "KO_Identify",
    KO_SET_IP: "KO_SetIp",
    KO_SET_LEDS: "KO_SetLeds",
    KO_DISABLE_WEB_ADMIN: "KO_DisableWebAdmin",
    KO_STATUS8: "KO_Status8",
    KO_SET_PORTS8: "KO_SetPorts8",
}
OPCODES_BY_NAME = {name: code for code, name in OPCODE_NAMES.items()}

HEADER_SIZE = 8  # opcode and the MAC of the addressed box
PORT_RECORD_SIZE = 59
PORTS_AT = 12  # in status replies and port commands alike, behind 4 unused payload bytes
NAME_FIELD_SIZE = 32
MAX_NAME = 31  # a length byte and at most 31 characters
ANNOUNCE_KIND = 1

# Full length of each command the program sends; shorter ones are not acted upon.
COMMAND_SIZES = {
    KO_POLL: 4,
    KO_SET_PORTS: HEADER_SIZE + 4 + 2 * PORT_RECORD_SIZE,
    KO_SET_NAME: HEADER_SIZE + NAME_FIELD_SIZE,
    KO_IDENTIFY: HEADER_SIZE,
    KO_SET_IP: HEADER_SIZE + 9,
    KO_SET_LEDS: HEADER_SIZE + 1,
    KO_DISABLE_WEB_ADMIN: HEADER_SIZE + 1,
    KO_SET_PORTS8: HEADER_SIZE + 4 + 8 * PORT_RECORD_SIZE,
}

# The text of names is kept byte for byte; Latin-1 maps every byte to one character.
NAME_CODEC = "latin-1"


def mac_text(mac):
    return ":".join(f"{b:02x}" for b in mac)


def parse_mac(text):
    parts = text.split(":")
    if len(parts) != 6:
        raise ValueError(f"MAC address needs six octets: {text!r}")
    return bytes(int(p, 16) for p in parts)


def ip_bytes(text):
    return ipaddress.IPv4Address(text).packed


def ip_text(data):
    return str(ipaddress.IPv4Address(bytes(data)))


def netmask_bytes(text):
    return ip_bytes(text)[::-1]


def netmask_text(data):
    return ip_text(bytes(data)[::-1])


def firmware_word(text):
    parts = [int(p) for p in text.split(".")]
    if len(parts) != 4 or not all(0 <= p <= 255 for p in parts):
        raise ValueError(f"firmware needs four numbers 0..255: {text!r}")
    return int.from_bytes(bytes(parts), "big")


def firmware_text(word):
    return ".".join(str(b) for b in word.to_bytes(4, "big"))


@dataclass
class PortRecord:
    protocol: int = 0
    mode: int = 0
    termination: int = 0
    reserved3: int = 0
    subnet: int = 0
    universe: int = 0
    offset_mode: int = 0
    unicast_ip: str = "0.0.0.0"
    unicast: int = 0
    size: int = 0
    timeout: int = 0
    reserved: bytes = field(default=bytes(43))

    LAYOUT = struct.Struct("<BBBBBHB4sBHB43s")
    BYTE_FIELDS = ("protocol", "mode", "termination", "reserved3", "subnet",
                   "offset_mode", "unicast", "timeout")
    WORD_FIELDS = ("universe", "size")

    def to_bytes(self):
        return self.LAYOUT.pack(
            self.protocol, self.mode, self.termination, self.reserved3, self.subnet,
            self.universe, self.offset_mode, ip_bytes(self.unicast_ip), self.unicast,
            self.size, self.timeout, self.reserved)

    @classmethod
    def from_bytes(cls, data):
        (protocol, mode, termination, reserved3, subnet, universe, offset_mode, uip,
         unicast, size, timeout, reserved) = cls.LAYOUT.unpack(bytes(data))
        return cls(protocol, mode, termination, reserved3, subnet, universe, offset_mode,
                   ip_text(uip), unicast, size, timeout, reserved)

    def to_json(self):
        return {
            "protocol": self.protocol, "mode": self.mode, "termination": self.termination,
            "reserved3": self.reserved3, "subnet": self.subnet, "universe": self.universe,
            "offset_mode": self.offset_mode, "unicast_ip": self.unicast_ip,
            "unicast": self.unicast, "size": self.size, "timeout": self.timeout,
            "reserved": self.reserved.hex(),
        }


@dataclass(frozen=True)
class StatusLayout:
    opcode: int
    ports: int
    name_at: int
    ip_at: int
    netmask_at: int
    dhcp_at: int
    leds_at: int
    web_admin_at: int
    unsaved_at: int  # -1: this reply has no save-changes flag
    debug_at: int
    size: int


TWO_PORT = StatusLayout(KO_STATUS, 2, 130, 162, 166, 170, 171, 173, 174, 235, 237)
EIGHT_PORT = StatusLayout(KO_STATUS8, 8, 484, 516, 520, 524, 525, 527, -1, 589, 591)
STATUS_LAYOUTS = {TWO_PORT.opcode: TWO_PORT, EIGHT_PORT.opcode: EIGHT_PORT}


def layout_for_ports(count):
    return TWO_PORT if count == 2 else EIGHT_PORT


@dataclass
class BoxState:
    """What a box reports about itself."""
    mac: bytes
    firmware: int
    ports: list
    name: bytes
    ip: str
    netmask: str
    dhcp: int
    leds: int
    web_admin: int
    unsaved: int
    debug: int


def encode_name_field(name):
    """A length byte and the characters; the name must fit the field."""
    if len(name) > MAX_NAME:
        raise ValueError(f"a name holds at most {MAX_NAME} characters")
    return bytes([len(name)]) + name.ljust(MAX_NAME, b"\0")


def encode_status(state, layout=None):
    """The full status reply of a box; a layout of the other model takes as many of the
    box's ports as it holds and fills the rest with zero records."""
    layout = layout or layout_for_ports(len(state.ports))
    out = bytearray(layout.size)
    struct.pack_into("<H6sI", out, 0, layout.opcode, state.mac, state.firmware)
    for index in range(layout.ports):
        record = state.ports[index] if index < len(state.ports) else PortRecord()
        at = PORTS_AT + index * PORT_RECORD_SIZE
        out[at:at + PORT_RECORD_SIZE] = record.to_bytes()
    out[layout.name_at:layout.name_at + NAME_FIELD_SIZE] = encode_name_field(state.name)
    out[layout.ip_at:layout.ip_at + 4] = ip_bytes(state.ip)
    out[layout.netmask_at:layout.netmask_at + 4] = netmask_bytes(state.netmask)
    out[layout.dhcp_at] = state.dhcp
    out[layout.leds_at] = state.leds
    out[layout.web_admin_at] = state.web_admin
    if layout.unsaved_at >= 0:
        out[layout.unsaved_at] = state.unsaved
    struct.pack_into("<H", out, layout.debug_at, state.debug)
    return bytes(out)


def encode_announcement(mac, name):
    """Four unused bytes, the kind, the MAC and a name of up to 32 characters ended by
    the first zero byte (none when it fills the field)."""
    if len(name) > NAME_FIELD_SIZE:
        raise ValueError(f"an announced name holds at most {NAME_FIELD_SIZE} characters")
    return bytes(4) + struct.pack("<H6s", ANNOUNCE_KIND, mac) + name.ljust(NAME_FIELD_SIZE, b"\0")


@dataclass
class Decoded:
    opcode: object  # None when the datagram is too short to hold one
    name: str
    mac: object  # bytes, or None when absent
    fields: dict
    complete: bool


def decode_datagram(data):
    """Decodes a datagram of the box port: commands, polls and status replies."""
    if len(data) < 2:
        return Decoded(None, "short", None, {}, False)
    opcode = struct.unpack_from("<H", data)[0]
    name = OPCODE_NAMES.get(opcode, "unknown")
    if opcode in STATUS_LAYOUTS:
        return _decode_status(data, STATUS_LAYOUTS[opcode])
    mac = bytes(data[2:8]) if opcode != KO_POLL and len(data) >= HEADER_SIZE else None
    if opcode not in COMMAND_SIZES:
        return Decoded(opcode, name, mac, {}, False)
    complete = len(data) >= COMMAND_SIZES[opcode]
    fields = _COMMAND_DECODERS[opcode](bytes(data[HEADER_SIZE:])) if complete else {}
    return Decoded(opcode, name, mac, fields, complete)


def read_ports(data, at, count):
    """Up to count port records from offset at: as many as the data holds whole."""
    whole = max(0, min(count, (len(data) - at) // PORT_RECORD_SIZE))
    return [PortRecord.from_bytes(data[at + i * PORT_RECORD_SIZE:at + (i + 1) * PORT_RECORD_SIZE])
            for i in range(whole)]


def _decode_status(data, layout):
    """Takes every field that lies wholly inside the datagram."""
    data = bytes(data)
    mac = data[2:8] if len(data) >= 8 else None
    fields = {}
    if len(data) >= 12:
        fields["firmware"] = firmware_text(struct.unpack_from("<I", data, 8)[0])
    fields["ports"] = [p.to_json() for p in read_ports(data, PORTS_AT, layout.ports)]
    if len(data) >= layout.name_at + NAME_FIELD_SIZE:
        length = data[layout.name_at]
        fields["name_length"] = length
        fields["name"] = data[layout.name_at + 1:layout.name_at + 1 + length].decode(NAME_CODEC)
    for key, at, size, read in (
            ("ip", layout.ip_at, 4, ip_text),
            ("netmask", layout.netmask_at, 4, netmask_text),
            ("dhcp", layout.dhcp_at, 1, lambda b: b[0]),
            ("leds", layout.leds_at, 1, lambda b: b[0]),
            ("webadmin", layout.web_admin_at, 1, lambda b: b[0]),
            ("unsaved", layout.unsaved_at, 1, lambda b: b[0]),
            ("debug", layout.debug_at, 2, lambda b: struct.unpack("<H", b)[0])):
        if at >= 0 and len(data) >= at + size:
            fields[key] = read(data[at:at + size])
    return Decoded(layout.opcode, OPCODE_NAMES[layout.opcode], mac, fields,
                   len(data) >= layout.size)


def _port_decoder(count):
    return lambda payload: {"ports": [p.to_json() for p in read_ports(payload, 4, count)]}


def _decode_set_name(payload):
    length = payload[0]
    return {"length": length,
            "name": payload[1:1 + min(length, MAX_NAME)].decode(NAME_CODEC)}


def _decode_set_ip(payload):
    return {"ip": ip_text(payload[0:4]), "netmask": netmask_text(payload[4:8]),
            "dhcp": payload[8]}


_COMMAND_DECODERS = {
    KO_POLL: lambda payload: {},
    KO_SET_PORTS: _port_decoder(2),
    KO_SET_NAME: _decode_set_name,
    KO_IDENTIFY: lambda payload: {},
    KO_SET_IP: _decode_set_ip,
    KO_SET_LEDS: lambda payload: {"leds": payload[0]},
    KO_DISABLE_WEB_ADMIN: lambda payload: {"disable": payload[0]},
    KO_SET_PORTS8: _port_decoder(8),
}
