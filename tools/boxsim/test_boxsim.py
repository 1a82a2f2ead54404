"""Self-tests of the box simulator. The network tests run only inside tools/netns, as
the simulator itself does. Expected bytes are written out from the datagram layouts."""

import json
import os
import socket
import struct
import sys
import tempfile
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import boxsim  # noqa: E402
import kelwire as kw  # noqa: E402
from boxsim_client import BoxSim, BoxSimError  # noqa: E402

WAIT = 5.0  # generous bound for a datagram that normally arrives in milliseconds
GROUP = ("237.1.1.1", 37895)

MAC2 = "02:4b:45:10:00:07"
MAC8 = "02:4b:45:80:00:08"
ADDR2 = "127.0.0.7"
ADDR8 = "127.0.0.8"
KEL2 = f"kel2-10,mac={MAC2},addr={ADDR2},ip=10.0.0.7,netmask=255.255.0.0,dhcp=3,name=Stage," \
       "firmware=1.5.8.0,leds=255,webadmin=1,unsaved=1,debug=4660"
KEL8 = f"kel8,mac={MAC8},addr={ADDR8},ip=10.0.0.8,netmask=255.255.255.0,name=Rack,firmware=1.0.4.0,debug=1"


def record(protocol, mode, termination, reserved3, subnet, universe, offset_mode, unicast_ip,
           unicast, size, timeout, reserved=bytes(43)):
    """A port record packed straight from its layout."""
    return struct.pack("<BBBBBHB4sBHB43s", protocol, mode, termination, reserved3, subnet, universe,
                       offset_mode, socket.inet_aton(unicast_ip), unicast, size, timeout, reserved)


def default_record_hex(universe):
    # protocol 2, DMX Out, terminated, 512 channels, time-out 3
    return f"02010100 00 {universe:02x}00 00 00000000 00 0002 03" + "00" * 43


EDITED_RECORD_HEX = "09 02 00 aa 1f ff01 01 0a010203 01 2301 07" + bytes(range(1, 44)).hex()
EDITED_PORT = {"protocol": 9, "mode": 2, "termination": 0, "reserved3": 0xAA, "subnet": 0x1F,
               "universe": 511, "offset_mode": 1, "unicast_ip": "10.1.2.3", "unicast": 1,
               "size": 0x123, "timeout": 7, "reserved": bytes(range(1, 44)).hex()}

KEL2_STATUS = bytes.fromhex(
    "0100" "024b45100007" "00080501"
    + default_record_hex(0) + EDITED_RECORD_HEX
    + "05" + b"Stage".hex() + "00" * 26
    + "0a000007" "0000ffff" "03" "ff" "00" "01" "01" + "00" * 60 + "3412")

KEL8_TAIL_HEX = "04" + b"Rack".hex() + "00" * 27 + "0a000008" "00ffffff" "00" "00" "00" "00" + "00" * 61 + "0100"
KEL8_STATUS = bytes.fromhex(
    "6500" "024b45800008" "00040001"
    + "".join(default_record_hex(i) for i in range(8)) + KEL8_TAIL_HEX)

ANNOUNCEMENT = bytes.fromhex("00000000" "0100" "024b45200009" + b"Fresh".hex() + "00" * 27)


def joined_socket(group, port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("0.0.0.0", port))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton(group) + socket.inet_aton("127.0.0.1"))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    return sock


class Peer:
    """The browser's end of the wire: the box port with its group, and the announcements."""

    def __init__(self):
        self.box = joined_socket(kw.BOX_GROUP, kw.BOX_PORT)
        self.announce = joined_socket(kw.ANNOUNCE_GROUP, kw.ANNOUNCE_PORT)

    def close(self):
        self.box.close()
        self.announce.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def send(self, data, to=GROUP):
        self.box.sendto(data, to)

    def receive(self, addr, announce=False, timeout=WAIT):
        """The next datagram from addr; others are passed over."""
        sock = self.announce if announce else self.box
        deadline = time.monotonic() + timeout
        while (left := deadline - time.monotonic()) > 0:
            sock.settimeout(left)
            try:
                data, source = sock.recvfrom(4096)
            except socket.timeout:
                break
            if source[0] == addr:
                return data
        raise AssertionError(f"nothing from {addr} within {timeout} s")

    def drain(self):
        """Drops what has arrived so far."""
        self.box.setblocking(False)
        try:
            while True:
                self.box.recvfrom(4096)
        except BlockingIOError:
            pass

    def nothing_from(self, addr, seconds):
        sock = self.box
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            sock.settimeout(left)
            try:
                _, source = sock.recvfrom(4096)
            except socket.timeout:
                return True
            if source[0] == addr:
                return False
        return True


class SimulatorCase(unittest.TestCase):
    """A simulator with the two boxes above, quiet unless spoken to, and a control client."""
    interval = 3600.0

    def setUp(self):
        self.peer = Peer()
        self.addCleanup(self.peer.close)
        self.sim = boxsim.Simulator(interval=self.interval, reboot=0.3)
        self.sim.add(KEL2)
        self.sim.add(KEL8)
        for name, value in EDITED_PORT.items():
            self.sim.set_field(MAC2, name, value, port=1)
        self.sim.start()
        self.addCleanup(self.sim.stop)
        self.client = BoxSim(self.sim.serve_control(0))
        self.addCleanup(self.client.close)

    def box(self, mac):
        return next(b for b in self.client.boxes() if b["mac"] == mac)

    def command(self, opcode, mac, payload=b""):
        return struct.pack("<H6s", opcode, kw.parse_mac(mac)) + payload

    def send_and_log(self, data, to=GROUP):
        since = len(self.client.log())
        self.peer.send(data, to)
        return self.client.wait(1, since=since)[0]


class SentDatagrams(SimulatorCase):
    def test_status_replies_of_both_models_match_their_layouts(self):
        self.assertEqual(self.peer.receive(ADDR2).hex(), KEL2_STATUS.hex())
        self.assertEqual(self.peer.receive(ADDR8).hex(), KEL8_STATUS.hex())

    def test_unconfigured_box_announces_itself(self):
        self.client.add("mac=02:4b:45:20:00:09,addr=127.0.0.9,name=Fresh", unconfigured=True)
        self.assertEqual(self.peer.receive("127.0.0.9", announce=True).hex(), ANNOUNCEMENT.hex())

    def test_malformed_datagrams(self):
        other_layout = bytes.fromhex(
            "6500" "024b45100007" "00080501") + KEL2_STATUS[12:130] + bytes(6 * 59) + bytes.fromhex(
            "05" + b"Stage".hex() + "00" * 26 + "0a000007" "0000ffff" "03" "ff" "00" "01" + "00" * 61 + "3412")
        cases = [
            ({"kind": "truncated", "mac": MAC2, "length": 140}, ADDR2, KEL2_STATUS[:140]),
            ({"kind": "truncated", "mac": MAC8, "length": 0}, ADDR8, b""),
            ({"kind": "other_model", "mac": MAC2}, ADDR2, other_layout),
            ({"kind": "other_model", "mac": MAC2, "opcode": 1}, ADDR2, b"\x01\x00" + other_layout[2:]),
            ({"kind": "other_model", "mac": MAC8}, ADDR8, b"\x01\x00" + KEL8_STATUS[2:130] + KEL8_STATUS[484:]),
            ({"kind": "long_name", "mac": MAC2, "name_length": 40}, ADDR2,
             KEL2_STATUS[:130] + b"\x28" + KEL2_STATUS[131:]),
            ({"kind": "zero_mac", "mac": MAC8}, ADDR8, KEL8_STATUS[:2] + bytes(6) + KEL8_STATUS[8:]),
            ({"kind": "raw", "addr": "127.0.0.99", "hex": "deadbeef"}, "127.0.0.99", b"\xde\xad\xbe\xef"),
            ({"kind": "raw", "mac": MAC8, "hex": "0100"}, ADDR8, b"\x01\x00"),
        ]
        self.peer.receive(ADDR2)
        self.peer.receive(ADDR8)
        for request, addr, expected in cases:
            with self.subTest(**request):
                self.client.malformed(**request)
                self.assertEqual(self.peer.receive(addr).hex(), expected.hex())

    def test_refused_malformed_requests(self):
        for request in ({"kind": "long_name", "mac": MAC2, "name_length": 31},
                        {"kind": "truncated", "mac": MAC2, "length": 238},
                        {"kind": "truncated", "mac": MAC2},
                        {"kind": "raw", "addr": "10.0.0.1", "hex": "00"},
                        {"kind": "raw", "mac": MAC2, "hex": "00", "to": "10.0.0.1:37895"},
                        {"kind": "bent", "mac": MAC2}):
            with self.subTest(**request), self.assertRaises(BoxSimError):
                self.client.malformed(**request)

    def test_poll_is_answered_by_unicast_to_the_poller(self):
        self.peer.receive(ADDR2)
        entry = self.send_and_log(struct.pack("<HH", kw.KO_POLL, 0), (ADDR2, kw.BOX_PORT))
        self.assertEqual((entry["name"], entry["result"], entry["to"], entry["source"]),
                         ("KO_Poll", "answered", f"{ADDR2}:37895", "127.0.0.1:37895"))
        self.assertEqual(self.peer.receive(ADDR2).hex(), KEL2_STATUS.hex())


class ReceivedCommands(SimulatorCase):
    def test_each_command_is_logged_decoded_and_applied(self):
        new_record = record(4, 2, 1, 0x55, 3, 0x0203, 0, "127.0.0.1", 0, 256, 9, bytes([7]) * 43)
        new_json = {"protocol": 4, "mode": 2, "termination": 1, "reserved3": 0x55, "subnet": 3, "universe": 0x0203,
                    "offset_mode": 0, "unicast_ip": "127.0.0.1", "unicast": 0, "size": 256, "timeout": 9,
                    "reserved": "07" * 43}
        cases = [
            # opcode, box, payload, decoded fields, box field, its expected value
            (kw.KO_SET_PORTS, MAC2, bytes(4) + new_record * 2, {"ports": [new_json] * 2}, "ports", [new_json] * 2),
            (kw.KO_SET_PORTS8, MAC8, bytes(4) + new_record * 8, {"ports": [new_json] * 8}, "ports", [new_json] * 8),
            (kw.KO_SET_NAME, MAC2, bytes([10]) + b"Front Desk".ljust(31, b"\0"),
             {"length": 10, "name": "Front Desk"}, "name", "Front Desk"),
            (kw.KO_SET_NAME, MAC8, bytes([40]) + b"N" * 31, {"length": 40, "name": "N" * 31}, "name", "N" * 31),
            (kw.KO_SET_LEDS, MAC2, b"\x00", {"leds": 0}, "leds", 0),
            (kw.KO_DISABLE_WEB_ADMIN, MAC8, b"\x01", {"disable": 1}, "webadmin", 1),
            (kw.KO_IDENTIFY, MAC8, b"", {}, None, None),
        ]
        for opcode, mac, payload, fields, key, value in cases:
            with self.subTest(opcode=kw.OPCODE_NAMES[opcode], mac=mac):
                data = self.command(opcode, mac, payload)
                entry = self.send_and_log(data)
                self.assertEqual(
                    {k: entry[k] for k in ("opcode", "name", "mac", "fields", "result", "box", "hex", "source", "to")},
                    {"opcode": opcode, "name": kw.OPCODE_NAMES[opcode], "mac": mac, "fields": fields,
                     "result": "applied", "box": mac, "hex": data.hex(), "source": "127.0.0.1:37895",
                     "to": "237.1.1.1:37895"})
                if key:
                    self.assertEqual(self.box(mac)[key], value)

    def test_applied_change_comes_back_in_the_next_reply(self):
        self.peer.receive(ADDR2)
        self.peer.send(self.command(kw.KO_SET_NAME, MAC2, bytes([5]) + b"Hello".ljust(31, b"\0")))
        self.assertEqual(kw.decode_datagram(self.peer.receive(ADDR2)).fields["name"], "Hello")

    def test_set_ip_is_decoded(self):
        payload = bytes.fromhex("0a000009" "0000ffff" "02")
        entry = self.send_and_log(self.command(kw.KO_SET_IP, MAC2, payload))
        self.assertEqual((entry["fields"], entry["result"]),
                         ({"ip": "10.0.0.9", "netmask": "255.255.0.0", "dhcp": 2}, "applied: rebooting"))

    def test_commands_a_box_does_not_act_on(self):
        cases = [
            (self.command(kw.KO_SET_NAME, "02:00:00:00:00:01", bytes(32)), GROUP, "ignored: no box with this MAC"),
            (self.command(kw.KO_SET_NAME, MAC2, bytes([3]) + b"abc"), GROUP, "ignored: shorter than the command"),
            (self.command(kw.KO_SET_PORTS8, MAC2, bytes(476)), GROUP, "ignored: port command of the other model"),
            (self.command(kw.KO_SET_PORTS, MAC8, bytes(122)), GROUP, "ignored: port command of the other model"),
            (self.command(kw.KO_SET_NAME, MAC8, bytes(32)), (ADDR2, kw.BOX_PORT),
             "ignored: MAC of another box than the one addressed"),
            (self.command(9, MAC2), GROUP, "ignored: not a command"),
            (b"\x04", GROUP, "ignored: too short for an opcode"),
        ]
        before = self.client.boxes()
        for data, to, result in cases:
            with self.subTest(result=result, hex=data.hex()[:20]):
                entry = self.send_and_log(data, to)
                self.assertEqual((entry["result"], entry["hex"]), (result, data.hex()))
        self.assertEqual(self.client.boxes(), before)

    def test_log_is_filtered_by_opcode_mac_and_index(self):
        self.send_and_log(self.command(kw.KO_IDENTIFY, MAC2))
        self.send_and_log(self.command(kw.KO_SET_LEDS, MAC2, b"\x01"))
        self.send_and_log(self.command(kw.KO_IDENTIFY, MAC8))
        self.assertEqual([e["index"] for e in self.client.log(opcode="KO_Identify")], [0, 2])
        self.assertEqual([e["index"] for e in self.client.log(opcode=5, mac=MAC8)], [2])
        self.assertEqual([e["index"] for e in self.client.log(since=1)], [1, 2])

    def test_wait_gives_up_after_its_time_out(self):
        with self.assertRaisesRegex(BoxSimError, "timed out after 0.2 s with 0 of 1"):
            self.client.wait(1, opcode="KO_SetIp", timeout=0.2)


class RebootAfterSetIp(SimulatorCase):
    def set_ip(self, mac, ip, netmask, dhcp, to=GROUP):
        payload = socket.inet_aton(ip) + socket.inet_aton(netmask)[::-1] + bytes([dhcp])
        self.peer.send(self.command(kw.KO_SET_IP, mac, payload), to)

    def test_box_falls_silent_then_replies_with_its_new_settings(self):
        cases = [("10.0.0.9", "255.255.0.0", 2, ADDR2), ("127.0.0.77", "255.0.0.0", 0, "127.0.0.77")]
        self.peer.receive(ADDR2)
        for ip, netmask, dhcp, speaks_from in cases:
            with self.subTest(ip=ip):
                sent = time.monotonic()
                self.set_ip(MAC2, ip, netmask, dhcp)
                reply = kw.decode_datagram(self.peer.receive(speaks_from))
                self.assertGreaterEqual(time.monotonic() - sent, 0.3)
                self.assertEqual({k: reply.fields[k] for k in ("ip", "netmask", "dhcp", "unsaved")},
                                 {"ip": ip, "netmask": netmask, "dhcp": dhcp, "unsaved": 0})
                self.assertEqual((self.box(MAC2)["rebooting"], self.box(MAC2)["addr"]), (False, speaks_from))

    def test_rebooting_box_ignores_polls_and_commands(self):
        self.client.set(MAC2, "reboot", 30)
        self.set_ip(MAC2, "10.0.0.9", "255.0.0.0", 0)
        self.client.wait(1, opcode="KO_SetIp")
        self.assertTrue(self.box(MAC2)["rebooting"])
        entry = self.send_and_log(struct.pack("<HH", 0, 0), (ADDR2, kw.BOX_PORT))
        self.assertEqual(entry["result"], "ignored: box is rebooting")
        entry = self.send_and_log(self.command(kw.KO_SET_LEDS, MAC2, b"\x00"))
        self.assertEqual(entry["result"], "ignored: box is rebooting")

    def test_unconfigured_box_sends_status_replies_after_set_ip(self):
        self.client.add("kel8,mac=02:4b:45:80:00:09,addr=127.0.0.9", unconfigured=True)
        self.peer.receive("127.0.0.9", announce=True)
        self.set_ip("02:4b:45:80:00:09", "10.0.0.99", "255.255.255.0", 0)
        reply = kw.decode_datagram(self.peer.receive("127.0.0.9"))
        self.assertEqual((reply.opcode, reply.fields["ip"], self.box("02:4b:45:80:00:09")["configured"]),
                         (kw.KO_STATUS8, "10.0.0.99", True))


class SpeakingOnItsOwn(SimulatorCase):
    interval = 0.05

    def test_replies_repeat_at_the_interval(self):
        for _ in range(3):
            self.assertEqual(self.peer.receive(ADDR8)[:2], b"\x65\x00")

    def test_silent_box_sends_nothing_until_it_speaks_again(self):
        self.client.silence(MAC2)
        self.peer.drain()
        entry = self.send_and_log(struct.pack("<HH", 0, 0), (ADDR2, kw.BOX_PORT))
        self.assertEqual(entry["result"], "ignored: box is silent")
        self.assertTrue(self.peer.nothing_from(ADDR2, 0.3))
        self.assertTrue(self.box(MAC2)["silent"])
        self.client.speak(MAC2)
        self.assertEqual(self.peer.receive(ADDR2)[:2], b"\x01\x00")


class RunTimeChanges(SimulatorCase):
    def test_added_box_speaks_and_removed_box_is_gone(self):
        added = self.client.add("kel8,addr=127.0.0.20,name=Late")
        self.assertEqual((added["model"], added["mac"], added["ip"]), ("KEL8", "02:4b:45:80:00:01", "127.0.0.20"))
        self.assertEqual(kw.decode_datagram(self.peer.receive("127.0.0.20")).fields["name"], "Late")
        self.client.remove(added["mac"])
        self.assertNotIn(added["mac"], [b["mac"] for b in self.client.boxes()])
        entry = self.send_and_log(self.command(kw.KO_IDENTIFY, added["mac"]))
        self.assertEqual(entry["result"], "ignored: no box with this MAC")

    def test_set_field_changes_the_reply(self):
        self.peer.receive(ADDR8)
        self.client.set(MAC8, "universe", 300, port=7)
        self.peer.receive(ADDR8)
        self.client.set(MAC8, "firmware", "2.0.0.1")
        reply = kw.decode_datagram(self.peer.receive(ADDR8))
        self.assertEqual((reply.fields["ports"][7]["universe"], reply.fields["firmware"]), (300, "2.0.0.1"))

    def test_refused_requests(self):
        for op, fields in (("add", {"spec": f"kel8,mac={MAC2}"}), ("add", {"spec": "kel4"}),
                           ("add", {"spec": "kel8,colour=red"}), ("add", {"spec": f"kel8,addr={ADDR8}"}),
                           ("set", {"mac": MAC2, "field": "name", "value": "x" * 32}),
                           ("set", {"mac": MAC2, "field": "mode", "value": 1, "port": 2}),
                           ("set", {"mac": MAC2, "field": "leds", "value": 256}),
                           ("remove", {"mac": "02:00:00:00:00:01"}), ("jump", {})):
            with self.subTest(op=op, **fields), self.assertRaises(BoxSimError):
                self.client.request(op, **fields)


class LoopbackGuard(unittest.TestCase):
    LO_UP = ("lo", 0x49)
    GROUP_ROUTE = ("lo", "224.0.0.0", "240.0.0.0")

    def test_network_check(self):
        lo_up, group_route = self.LO_UP, self.GROUP_ROUTE
        cases = [
            ([lo_up], [group_route], None),
            ([lo_up, ("eth0", 0x1002)], [group_route, ("eth0", "0.0.0.0", "0.0.0.0")], None),
            ([lo_up, ("eth0", 0x1003)], [group_route], "interface eth0 is up"),
            ([("lo", 0x48)], [group_route], "loopback interface is down"),
            ([lo_up], [("eth0", "0.0.0.0", "0.0.0.0")], "237.1.1.1 is routed to eth0"),
            ([lo_up], [("lo", "237.1.1.1", "255.255.255.255")], "237.1.1.2 is routed to nowhere"),
        ]
        for interfaces, routes, refusal in cases:
            with self.subTest(interfaces=interfaces, routes=routes):
                if refusal is None:
                    boxsim.check_loopback_only(interfaces, routes)
                else:
                    with self.assertRaisesRegex(boxsim.UnsafeNetwork, refusal):
                        boxsim.check_loopback_only(interfaces, routes)

    def test_start_refuses_before_opening_a_socket(self):
        sim = boxsim.Simulator()
        sim.add("kel8")
        with mock.patch.object(boxsim, "read_interfaces", return_value=[self.LO_UP, ("eth0", 0x1003)]):
            with self.assertRaisesRegex(boxsim.UnsafeNetwork, "eth0"):
                sim.start()
        self.assertIsNone(sim.boxes[0].sock)

    def test_box_addresses_stay_on_loopback(self):
        sim = boxsim.Simulator()
        for addr in ("10.0.0.8", "127.0.0.1", "127.255.255.255"):
            with self.subTest(addr=addr), self.assertRaises(boxsim.UnsafeNetwork):
                sim.add(f"kel8,addr={addr}")

    def test_nothing_is_sent_beyond_loopback(self):
        sim = boxsim.Simulator()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
            with self.assertRaises(boxsim.UnsafeNetwork):
                sim._send(sock, b"\0\0", ("192.0.2.1", kw.BOX_PORT))


class CommandLine(unittest.TestCase):
    def test_specs(self):
        cases = [
            ("kel8,mac=02:4b:45:80:00:08,ip=10.0.0.8,name=Stage",
             {"model": "kel8", "mac": "02:4b:45:80:00:08", "ip": "10.0.0.8", "name": "Stage"}),
            ("KEL2-10/100", {"model": "kel2-10/100"}),
            ("name=Fresh, leds=255", {"name": "Fresh", "leds": "255"}),
            ("", {}),
        ]
        for text, fields in cases:
            with self.subTest(text=text):
                self.assertEqual(boxsim.parse_spec(text), fields)
        with self.assertRaisesRegex(boxsim.SimError, "unknown box setting"):
            boxsim.parse_spec("kel8,stage")

    def test_demo_with_an_extra_box_logging_to_a_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "log.jsonl")
            with BoxSim.launch("--demo", "--box", "kel2-10,name=Extra", "--log", path, "--interval", "3600") as sim:
                boxes = sim.boxes()
                self.assertEqual([(b["model"], b["configured"]) for b in boxes],
                                 [("KEL2-10", True), ("KEL2-10", True), ("KEL2-10/100", True),
                                  ("KEL8", True), ("KEL8", True), ("KEL2-10/100", False)])
                with Peer() as peer:
                    peer.send(struct.pack("<H6s", kw.KO_IDENTIFY, kw.parse_mac(boxes[3]["mac"])))
                entries = sim.wait(1, opcode="KO_Identify")
                process = sim.process
            self.assertEqual(process.returncode, 0)
            with open(path, encoding="utf-8") as log:
                self.assertEqual([json.loads(line) for line in log], entries)

    def test_bad_spec_stops_the_start(self):
        with self.assertRaisesRegex(BoxSimError, "exit status 2"):
            BoxSim.launch("--box", "kel4")


if __name__ == "__main__":
    unittest.main()
