#!/usr/bin/python3
"""An RFC 2217 serial device server built on pyserial's PortManager, for the end-to-end tests.

It serves one device (the register simulator's pseudo-terminal) on a TCP port of 127.0.0.1
chosen at run time, one client after another, as pyserial's own example server does: the
client's bytes go through PortManager.filter (which answers the COM-PORT-OPTION requests
on the socket and hands the line's bytes back), the device's bytes through
PortManager.escape. As in that example, a chunk whose answer cannot be written (the client
has gone) is dropped whole. This is the second server, beside ser2net, that kaskom's
network ports are tested against.

Usage: rfc2217_pty_server.py DEVICE
It prints "listening PORT" on standard output once it accepts connections and runs until it
is ended by a signal. Needs Debian's python3-serial.
"""

import errno
import select
import socket
import sys
import termios

import serial
import serial.rfc2217


class PtySerial(serial.Serial):
    """A serial port on a pseudo-terminal, taken as ser2net takes one: it has no modem lines
    (DTR and RTS changes are no-ops, the status lines read as off) and keeps 8 data bits
    without parity, so a line setting that the terminal refuses in part (EINVAL) still sets
    the speed."""

    def _reconfigure_port(self, force_update=False):
        try:
            super()._reconfigure_port(force_update)
        except termios.error as error:
            if error.args[0] != errno.EINVAL:
                raise

    def _update_dtr_state(self):
        pass

    def _update_rts_state(self):
        pass

    cts = property(lambda self: False)
    dsr = property(lambda self: False)
    ri = property(lambda self: False)
    cd = property(lambda self: False)


class Connection:
    """What PortManager writes its answers to."""

    def __init__(self, sock):
        self.sock = sock

    def write(self, data):
        self.sock.sendall(data)


def serve(device, listener):
    port = PtySerial(device, 38400, timeout=0)
    while True:
        client, _ = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        manager = serial.rfc2217.PortManager(port, Connection(client))
        try:
            while True:
                ready, _, _ = select.select([client, port.fileno()], [], [])
                if client in ready:
                    data = client.recv(4096)
                    if not data:
                        break
                    port.write(b"".join(manager.filter(data)))
                if port.fileno() in ready:
                    data = port.read(port.in_waiting or 1)
                    if data:
                        client.sendall(b"".join(manager.escape(data)))
        except OSError as error:
            print("connection ended: %s" % error, file=sys.stderr, flush=True)
        client.close()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print("listening %d" % listener.getsockname()[1], flush=True)
    serve(sys.argv[1], listener)


if __name__ == "__main__":
    main()
