-- wrk script of the server's load benchmark and crash test: sends the registration
-- targets of a file, one a line, and counts the answers.
--
-- Read from the environment:
--   SORAKEY_TARGETS      the file of targets (sorakey_make_registrations writes it)
--   SORAKEY_WRK_THREADS  wrk's -t, so that each thread takes its own share of the file
--   SORAKEY_LOAD_REPORT  where done() writes its figures, one "key value" a line
--   SORAKEY_ANSWERED     if set, where done() writes the nickname of every
--                        registration answered 200, one a line
--
-- Each thread sends its share in turn and starts again at its end. A 200 answer names
-- the nickname it registered, which is how the crash test knows which ones the server
-- promised to keep.

local threads = {}

function setup(thread)
   table.insert(threads, thread)
   thread:set("id", #threads - 1)
end

-- Per thread; done() reads ok, not_ok, statuses and answered through thread:get, which
-- sees only globals.
targets = {}
next_target = 1
ok = 0
not_ok = 0
statuses = {}
answered = {}
record_names = os.getenv("SORAKEY_ANSWERED") ~= nil

function init(args)
   local all = {}
   for line in io.lines(os.getenv("SORAKEY_TARGETS")) do
      if line ~= "" then
         table.insert(all, line)
      end
   end
   local count = tonumber(os.getenv("SORAKEY_WRK_THREADS") or "1")
   for i = id + 1, #all, count do
      table.insert(targets, all[i])
   end
   if #targets == 0 then
      error("no targets for thread " .. id)
   end
end

function request()
   local target = targets[next_target]
   next_target = next_target % #targets + 1
   return wrk.format("GET", target)
end

function response(status, headers, body)
   if status == 200 then
      ok = ok + 1
      if record_names then
         -- "<p>NICKNAME さんの記録…": the nicknames are letters and digits.
         table.insert(answered, body:match("<p>(%w+) ") or "?")
      end
   else
      not_ok = not_ok + 1
      statuses[status] = (statuses[status] or 0) + 1
   end
end

function done(summary, latency, requests)
   local total_ok, total_not_ok, by_status, names = 0, 0, {}, {}
   for _, thread in ipairs(threads) do
      total_ok = total_ok + thread:get("ok")
      total_not_ok = total_not_ok + thread:get("not_ok")
      for status, n in pairs(thread:get("statuses")) do
         by_status[status] = (by_status[status] or 0) + n
      end
      if record_names then
         for _, name in ipairs(thread:get("answered")) do
            table.insert(names, name)
         end
      end
   end
   local report = assert(io.open(os.getenv("SORAKEY_LOAD_REPORT"), "w"))
   local seconds = summary.duration / 1e6
   report:write(string.format("seconds %.3f\n", seconds))
   report:write(string.format("ok %d\n", total_ok))
   report:write(string.format("not_ok %d\n", total_not_ok))
   for status, n in pairs(by_status) do
      report:write(string.format("status_%d %d\n", status, n))
   end
   local e = summary.errors
   report:write(string.format("socket_errors %d\n", e.connect + e.read + e.write + e.timeout))
   report:write(string.format("timeouts %d\n", e.timeout))
   report:write(string.format("ok_per_second %.1f\n", total_ok / seconds))
   for _, p in ipairs({50, 90, 99, 99.9}) do
      report:write(string.format("latency_p%s_ms %.2f\n", tostring(p), latency:percentile(p) / 1000))
   end
   report:write(string.format("latency_max_ms %.2f\n", latency.max / 1000))
   report:close()
   if record_names then
      local out = assert(io.open(os.getenv("SORAKEY_ANSWERED"), "w"))
      for _, name in ipairs(names) do
         out:write(name, "\n")
      end
      out:close()
   end
end
