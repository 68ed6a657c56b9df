-- GET one row by primary key, the way supabase-js asks for .eq('id', n).single().
local key = os.getenv("BENCH_ANON_KEY")
local rows = tonumber(os.getenv("BENCH_ROWS"))

request = function()
  local id = math.random(1, rows)
  return wrk.format("GET", "/rest/v1/bench_rows?select=id,title,body&id=eq." .. id, {
    ["apikey"] = key,
    ["Authorization"] = "Bearer " .. key,
    ["Accept"] = "application/vnd.pgrst.object+json",
  })
end

done = function(summary, latency)
  io.write(string.format("p95_us %d\n", latency:percentile(95)))
  io.write(string.format("bad_status %d\n", summary.errors.status))
end
