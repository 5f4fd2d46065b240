-- An editor script: builds entry -> Volume -> Volume -> exit in the open editor through gwl.view,
-- turns the first volume's knob to a half, follows the components the view adds and adds its own
-- entries to the canvas menu, after the scene menu's (a menu of the view's own replaces the scene
-- menu, so the script keeps the scene browser, the setup and the about window in it). Run it from the start-up script (scripts/gridwell-init.lua in the
-- plug-in's folder) with
--     dofile(package.searchpath("examples.editor-circuit", package.path))
-- (dofile, not require: require runs a file once per state, and the menu and the listeners belong
-- to the view the editor shows now). It builds the circuit once: a view that holds volumes already
-- is left as it is, so the script can run at every opening of the editor.
local view = gwl.view

-- While a volume is added, the view announces it, its pins and its knobs: they are collected so
-- that the whole group moves together (connections follow their ends by themselves).
local collecting
function editorCircuitCollect(event, object)
    if collecting and event == "object added" and object and not object.__gwltype:find("connection") then
        collecting[#collecting + 1] = object
    end
end
view:addViewListener("editorCircuitCollect")

local function addVolume(name, x, y)
    collecting = {}
    local volume = view:add("internal.Volume")
    local group = collecting
    collecting = nil
    local vx, vy = volume:getLocation()
    for _, object in ipairs(group) do
        local ox, oy = object:getLocation()
        object:setLocation(ox + x - vx, oy + y - vy)
    end
    volume:setName(name)
    return volume
end

local function build()
    local entry, exit = view:getEntry(), view:getExit()
    if not entry or not exit then return end
    local x, top = entry:getLocation()
    local _, bottom = exit:getLocation()
    local step = (bottom - top) / 3
    local first = addVolume("first volume", x, top + step)
    local second = addVolume("second volume", x, top + 2 * step)
    view:connect(entry, first:getInputs()[1])
    view:connect(first:getOutputs()[1], second:getInputs()[1])
    view:connect(second:getOutputs()[1], exit)
    first:getParameters()[1]:setValue(0.5)
    gwl.setPersistData("editor-circuit", { "built", tostring(#view:getObjects()) })
end

if #view:getByType("internal.Volume") == 0 then build() end

-- What the view adds from now on, counted by kind.
editorCircuitAdded = editorCircuitAdded or {}
function editorCircuitOnEvent(event, object)
    if event == "object added" and object then
        local kind = object:getTypeId()
        editorCircuitAdded[kind] = (editorCircuitAdded[kind] or 0) + 1
    end
end
view:addViewListener("editorCircuitOnEvent")

view:setMenu({
    { name = "Modify Scene...", action = "gwl.openSceneBrowser('')" },
    { name = "Open Setup Dialog...", action = "gwl.openSetup()" },
    { name = "About...", action = "gwl.openAbout()" },
    { name = "Editor circuit" },
    { name = "Add a volume", action = "gwl.view:add('internal.Volume')" },
    { name = "Select", {
        { name = "all volumes", action = "for _, v in ipairs(gwl.view:getByType('internal.Volume')) do gwl.view:addToSelection(v) end" },
        { name = "nothing", action = "gwl.view:clearSelection()" },
    } },
})
