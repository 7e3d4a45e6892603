-- Run by ardour7-lua (Ardour's headless Lua session tool) with LV2_PATH at the built bundle and
-- VELN_LV2_URI, VELN_SESSION_DIR set:
-- the LV2 plug-in on a track reports 512 samples of latency in LIVE, and 1024 once the
-- "Studio Polish" preset is loaded, and Ardour's latency compensation of the track follows.
-- Prints "PASS" or "FAIL: ..." lines; check_ardour.sh reads them.
local uri, dir = os.getenv ("VELN_LV2_URI"), os.getenv ("VELN_SESSION_DIR")
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "veln", 48000)
assert (s, "no session")

local tracks = s:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local p = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
if p:isnil () then
  print ("FAIL: Ardour did not load " .. uri)
  close_session ()
  return
end
track:add_processor_by_index (p, 0, nil, true)
ARDOUR.LuaAPI.usleep (500000)

local insert = p:to_insert ()
local failed = false
local function expect (what, got, want)
  print (string.format ("%s: %d", what, got))
  if got ~= want then
    print (string.format ("FAIL: %s is %d, expected %d", what, got, want))
    failed = true
  end
end

expect ("LIVE latency", insert:signal_latency (), 512)
local preset = insert:plugin (0):preset_by_label ("Studio Polish")
if not preset then
  print ("FAIL: no Studio Polish preset")
  failed = true
else
  insert:plugin (0):load_preset (preset)
  ARDOUR.LuaAPI.usleep (300000)
  expect ("latency after the Studio Polish preset", insert:signal_latency (), 1024)
  expect ("track latency", track:signal_latency (), 1024)
end

if not failed then print ("PASS") end
close_session ()
