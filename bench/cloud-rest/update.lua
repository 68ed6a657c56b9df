-- PATCH one row's 50 KB text by primary key, the way a chapter save does.
local key = os.getenv("BENCH_ANON_KEY")
local rows = tonumber(os.getenv("BENCH_ROWS"))
local file = assert(io.open(os.getenv("BENCH_BODY_FILE"), "rb"))
local text = file:read("*a")
file:close()
local body = '{"body":"' .. text .. '"}'

request = function()
  local id = math.random(1, rows)
  return wrk.format("PATCH", "/rest/v1/bench_rows?id=eq." .. id, {
    ["apikey"] = key,
    ["Authorization"] = "Bearer " .. key,
    ["Content-Type"] = "application/json",
    ["Prefer"] = "return=minimal",
  }, body)
end

done = function(summary, latency)
  for _, p in ipairs({50, 95, 99}) do
    io.write(string.format("p%d_us %d\n", p, latency:percentile(p)))
  end
  io.write(string.format("bad_status %d\n", summary.errors.status))
end
