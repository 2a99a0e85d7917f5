-- wrk: every request asks for another button, so that every request renders. Each wrk thread
-- has a letter of its own, then a count in base 36: no two requests of a run ask the same.
local threads = 0
function setup(thread)
    thread:set("letter", string.char(65 + threads))
    threads = threads + 1
end

local digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
local count = 0
function request()
    count = count + 1
    local n, text = count, ""
    for _ = 1, 4 do
        local d = n % 36
        text = digits:sub(d + 1, d + 1) .. text
        n = (n - d) / 36
    end
    return wrk.format("GET", wrk.path .. "template=" .. (count % 12) .. "&text=" .. letter .. text)
end
