// The benchmark's peer: an HTTP server that renders one SVG badge per request with npm's
// badgen, the text taken from the query like corvane-button-server's. With WORKERS > 1 it
// forks that many processes on one port (Node runs JavaScript on one thread each).
// Usage: node badgen_peer.js PORT WORKERS   (NODE_PATH names the folder badgen is in)
'use strict';
const cluster = require('cluster');
const http = require('http');

const port = Number(process.argv[2]);
const workers = Number(process.argv[3] || 1);

if (workers > 1 && cluster.isPrimary) {
    for (let i = 0; i < workers; i++)
        cluster.fork();
} else {
    const { badgen } = require('badgen');
    http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        const svg = badgen({ label: 'corvane', status: url.searchParams.get('text') || '',
                             color: 'orange' });
        response.writeHead(200, { 'Content-Type': 'image/svg+xml',
                                  'Content-Length': Buffer.byteLength(svg) });
        response.end(svg);
    }).listen(port, '127.0.0.1');
}
