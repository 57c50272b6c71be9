#!/usr/bin/env python3
"""Serves one folder on 127.0.0.1 with the headers a page of the web build
needs for shared memory and threads:
    Cross-Origin-Opener-Policy: same-origin
    Cross-Origin-Embedder-Policy: require-corp

    web_server.py FOLDER [--port N] [--port-file FILE] [--seconds S]

Port 0 (the default) takes a free port; the address is printed and, with
--port-file, written there once the server listens. The server ends by
itself after --seconds (default 8 hours), or when its process is ended.
Only files under FOLDER are served, read-only; nothing is listed. At most
32 requests are served at once, and a peer silent for 30 s is dropped.
"""
import argparse
import functools
import http.server
import os
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    timeout = 30  # seconds a peer may stay silent
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404)
        return None

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    slots = threading.BoundedSemaphore(32)

    def process_request(self, request, client_address):
        # Past 32 at once, a connection waits here for a free slot.
        self.slots.acquire()
        super().process_request(request, client_address)

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--port-file')
    parser.add_argument('--seconds', type=float, default=8 * 3600)
    options = parser.parse_args()
    handler = functools.partial(Handler, directory=options.folder)
    server = Server(('127.0.0.1', options.port), handler)
    port = server.server_address[1]
    if options.port_file:
        with open(options.port_file + '.new', 'w') as f:
            f.write(f'{port}\n')
        os.replace(options.port_file + '.new', options.port_file)
    print(f'http://127.0.0.1:{port}/', flush=True)
    deadline = threading.Timer(options.seconds, server.shutdown)
    deadline.daemon = True
    deadline.start()
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
