-- Run by ardour7-lua (Ardour's headless Lua session tool) with VELN_PLUGIN_TYPE (LV2 or VST3),
-- VELN_PLUGIN (the LV2 URI or the VST3 name) and VELN_SESSION_DIR set; check_ardour.sh makes
-- Ardour find the built bundle. The plug-in on a track:
-- * Ardour's controls of the ten parameters show the defaults, and the plug-in reports 512
--   samples of latency in LIVE;
-- * the "Studio Polish" preset sets the controls to its values, the latency to 1024, and
--   Ardour's latency compensation of the track follows;
-- * a value changed after the preset, saved with the session, is there again after reopening it
--   (Ardour re-sends the preset it remembers when it restores a VST3), and the plug-in runs
--   with it (STUDIO: 1024); saved and reopened once more, it is still there.
-- Prints "PASS" or "FAIL: ..." lines; check_ardour.sh reads them.
local kind, id, dir = os.getenv ("VELN_PLUGIN_TYPE"), os.getenv ("VELN_PLUGIN"), os.getenv ("VELN_SESSION_DIR")
local vst3 = kind == "VST3"
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "veln", 48000)
assert (s, "no session")

local failed = false
local function fail (text)
  print ("FAIL: " .. text)
  failed = true
end

-- The parameters by Ardour's label, with their ranges: a VST3's controls hold the normalised
-- value, an LV2's the real one.
local params = {
  reduction   = { "Reduction", 0, 40 },     threshold   = { "Threshold", -80, -20 },
  sensitivity = { "Sensitivity", 0, 100 },  smooth      = { "Smooth", 0, 100 },
  breath      = { "Breath", 0, 100 },       keepBreaths = { "Keep Breaths", 0, 1 },
  listen      = { "Listen Noise", 0, 1 },   humCut      = { "Low Hum Cut", 0, 1 },
  auto        = { "Auto", 0, 1 },           quality     = { "Latency", 0, 1 } }
local function toControl (name, real)
  local p = params[name]
  return vst3 and (real - p[2]) / (p[3] - p[2]) or real
end
local function fromControl (name, value)
  local p = params[name]
  return vst3 and p[2] + value * (p[3] - p[2]) or value
end

local function expect (what, got, want)
  print (string.format ("%s: %g", what, got))
  if math.abs (got - want) > 1e-3 then fail (string.format ("%s is %g, expected %g", what, got, want)) end
end

local function control (insert, name)
  local plugin = insert:plugin (0)
  for i = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_input (i) and plugin:parameter_label (i) == params[name][1] then
      return insert:to_automatable ():automation_control (
        Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
    end
  end
  return nil
end

local function expectControls (insert, when, values)
  for name, want in pairs (values) do
    local c = control (insert, name)
    if c == nil or c:isnil () then
      fail ("no control for " .. name)
    else
      expect (name .. " " .. when, fromControl (name, c:get_value ()), want)
    end
  end
end

local function set (insert, name, real)
  control (insert, name):set_value (toControl (name, real), PBD.GroupControlDisposition.NoGroup)
end

local tracks = s:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local p = ARDOUR.LuaAPI.new_plugin (s, id, vst3 and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2, "")
if p:isnil () then
  print ("FAIL: Ardour did not load " .. id)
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

-- Back to LIVE and a reduction of our own, then STUDIO again, saved with the session.
set (insert, "quality", 0)
set (insert, "reduction", 25)
ARDOUR.LuaAPI.usleep (300000)
expect ("latency after choosing LIVE on the control", insert:signal_latency (), 512)
set (insert, "quality", 1)
ARDOUR.LuaAPI.usleep (300000)
expect ("latency after choosing STUDIO on the control", insert:signal_latency (), 1024)

if s:save_state ("", false, false, false, false, false) ~= 0 then fail ("the session was not saved") end
close_session ()

-- Checked in a function, so that no reference to a plug-in of the loaded session is left when
-- it closes: close_session then never returns (so with Ardour's own a-comp too).
local function checkReopened (when, saveAgain)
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
  expectControls (again, when, { reduction = 25, threshold = -56, quality = 1 })
  expect ("latency " .. when, again:signal_latency (), 1024)
  if saveAgain and s:save_state ("", false, false, false, false, false) ~= 0 then fail ("the reopened session was not saved") end
end

insert, p, track, tracks = nil, nil, nil, nil
collectgarbage ()
checkReopened ("after reopening", true)
collectgarbage ()
close_session ()
checkReopened ("after saving and reopening again", false)
collectgarbage ()

if not failed then print ("PASS") end
close_session ()
