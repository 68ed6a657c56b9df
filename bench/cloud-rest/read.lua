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
  for _, p in ipairs({50, 95, 99}) do
    io.write(string.format("p%d_us %d\n", p, latency:percentile(p)))
  end
  io.write(string.format("bad_status %d\n", summary.errors.status))
end
