-- Loaded into each mpv peer of the window benchmarks: prints, when the file
-- ends (or, failing that, when mpv shuts down), the frames its output showed
-- and the frames it dropped.
local shown, dropped, ddropped = 0, 0, 0
local printed = false
mp.add_periodic_timer(0.05, function()
  shown = math.max(shown, (mp.get_property_number("estimated-frame-number", -1)) + 1)
  dropped = math.max(dropped, mp.get_property_number("frame-drop-count", 0))
  ddropped = math.max(ddropped, mp.get_property_number("decoder-frame-drop-count", 0))
end)
local function report()
  if printed then return end
  printed = true
  io.stdout:write(string.format("shown %d dropped %d decoder-dropped %d\n", shown, dropped, ddropped))
  io.stdout:flush()
end
mp.register_event("end-file", report)
mp.register_event("shutdown", report)
