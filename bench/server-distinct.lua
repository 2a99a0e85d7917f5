-- wrk: every request asks for another button, so that every request renders, in this run and
-- in every other run against the same server: run RUN of RUNS takes its own share of the
-- texts, and each of wrk's THREADS its own part of that. A text is five characters of A-Z and
-- 0-9 with every such text as likely as any other (a fixed shuffle of all 36^5 of them, taken
-- in order), so that as many are condensed for running into the rounded end ("WWWWW") as in
-- a uniform mix of five-character texts.
-- Usage: wrk -t THREADS ... -s server-distinct.lua URL -- RUN RUNS THREADS
local bit = require("bit")

local digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
local texts = 36 ^ 5

-- A Feistel network over 26 bits (13-bit halves) is a one-to-one shuffle of 0 to 2^26 - 1;
-- applied again while the result is 36^5 or more, it shuffles 0 to 36^5 - 1.
local keys = {3371, 6547, 1283, 7919}
local function shuffled(n)
    repeat
        local left, right = bit.rshift(n, 13), bit.band(n, 8191)
        for round = 1, 4 do
            local mixed = ((right + keys[round]) * 2971 + (right * right) % 8191) % 8192
            left, right = right, bit.bxor(left, mixed)
        end
        n = left * 8192 + right
    until n < texts
    return n
end

local threads = 0
function setup(thread)
    thread:set("id", threads)
    threads = threads + 1
end

local first, last, count
function init(args)
    local run, runs, per_run = tonumber(args[1]), tonumber(args[2]), tonumber(args[3])
    assert(run and runs and per_run and run < runs and id < per_run,
           "usage: -- RUN RUNS THREADS, RUN below RUNS, THREADS as wrk's -t")
    local share = math.floor(texts / (runs * per_run))
    first = (run * per_run + id) * share
    last = first + share - 1
    count = first
end

function request()
    assert(count <= last, "this run's share of distinct texts is used up")
    local n, text = shuffled(count), ""
    for _ = 1, 5 do
        local d = n % 36
        text = digits:sub(d + 1, d + 1) .. text
        n = (n - d) / 36
    end
    count = count + 1
    return wrk.format("GET", wrk.path .. "template=" .. (count % 12) .. "&text=" .. text)
end
