-- Run by ardour7-lua (Ardour's headless Lua session tool) with LV2_PATH at the built bundle and
-- VELN_LV2_URI, VELN_SESSION_DIR set. The LV2 plug-in on a track:
-- * Ardour's controls of the ten parameters show the defaults, and the plug-in reports 512
--   samples of latency in LIVE;
-- * the "Studio Polish" preset sets the controls to its values, the latency to 1024, and
--   Ardour's latency compensation of the track follows;
-- * a value set on a control, saved with the session, is there again after reopening it, and
--   the plug-in runs with it (STUDIO: 1024).
-- Prints "PASS" or "FAIL: ..." lines; check_ardour.sh reads them.
local uri, dir = os.getenv ("VELN_LV2_URI"), os.getenv ("VELN_SESSION_DIR")
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "veln", 48000)
assert (s, "no session")

local failed = false
local function fail (text)
  print ("FAIL: " .. text)
  failed = true
end

local function expect (what, got, want)
  print (string.format ("%s: %g", what, got))
  if math.abs (got - want) > 1e-4 then fail (string.format ("%s is %g, expected %g", what, got, want)) end
end

-- The control of a parameter, by its port index.
local ports = { reduction = 9, threshold = 10, sensitivity = 11, smooth = 12, breath = 13,
                keepBreaths = 14, listen = 15, humCut = 16, auto = 17, quality = 18 }
local function control (insert, symbol)
  return insert:to_automatable ():automation_control (
    Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, ports[symbol]), false)
end

local function expectControls (insert, when, values)
  for symbol, want in pairs (values) do
    local c = control (insert, symbol)
    if c:isnil () then
      fail ("no control for " .. symbol)
    else
      expect (symbol .. " " .. when, c:get_value (), want)
    end
  end
end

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
expectControls (insert, "at first", { reduction = 18, threshold = -52, sensitivity = 60, smooth = 35, breath = 80,
                                      keepBreaths = 1, listen = 0, humCut = 1, auto = 1, quality = 0 })
expect ("LIVE latency", insert:signal_latency (), 512)

local preset = insert:plugin (0):preset_by_label ("Studio Polish")
if not preset then
  fail ("no Studio Polish preset")
else
  insert:plugin (0):load_preset (preset)
  ARDOUR.LuaAPI.usleep (300000)
  expectControls (insert, "after the Studio Polish preset", { reduction = 16, threshold = -56, quality = 1 })
  expect ("latency after the Studio Polish preset", insert:signal_latency (), 1024)
  expect ("track latency", track:signal_latency (), 1024)
end

-- Back to LIVE and a reduction of our own, saved with the session and reopened.
control (insert, "quality"):set_value (0, PBD.GroupControlDisposition.NoGroup)
control (insert, "reduction"):set_value (25, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep (300000)
expect ("latency after choosing LIVE on the control", insert:signal_latency (), 512)
control (insert, "quality"):set_value (1, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep (300000)
expect ("latency after choosing STUDIO on the control", insert:signal_latency (), 1024)

if s:save_state ("", false, false, false, false, false) ~= 0 then fail ("the session was not saved") end
close_session ()

-- Checked in a function, so that no reference to a plug-in of the loaded session is left when
-- it closes: close_session then never returns (so with Ardour's own a-comp too).
local function checkReopened ()
  s = load_session (dir, "veln")
  if not s then
    fail ("the saved session does not open")
    return
  end
  local reopened = s:route_by_name ("Voice"):nth_plugin (0)
  if reopened:isnil () then
    fail ("the reopened session has no plug-in on the track")
    return
  end
  ARDOUR.LuaAPI.usleep (300000)
  local again = reopened:to_insert ()
  expectControls (again, "after reopening", { reduction = 25, threshold = -56, quality = 1 })
  expect ("latency after reopening", again:signal_latency (), 1024)
end

insert, p, track, tracks = nil, nil, nil, nil
collectgarbage ()
checkReopened ()
collectgarbage ()

if not failed then print ("PASS") end
close_session ()
