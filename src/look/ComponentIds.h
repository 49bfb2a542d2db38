#pragma once

// The component ids and property keys the look and feel draws by. The windows that set them and
// the look that reads them both use these names, so a misspelt id fails to compile instead of
// drawing the default button.

namespace ComponentIds
{
// Rig window: header, presets, chain and scenes
inline constexpr const char* presetName = "presetName";
inline constexpr const char* presetSave = "presetSave";
inline constexpr const char* presetBrowse = "presetBrowse";
inline constexpr const char* presetRevert = "presetRevert";
inline constexpr const char* presetPrev = "presetPrev";
inline constexpr const char* presetNext = "presetNext";
inline constexpr const char* setlistExpand = "setlistExpand";
inline constexpr const char* managePlugins = "managePlugins";
inline constexpr const char* pluginPower = "pluginPower";
inline constexpr const char* pluginEdit = "pluginEdit";
inline constexpr const char* rigTab = "rigTab";
inline constexpr const char* rigPathDot = "rigPathDot";
inline constexpr const char* sceneLetter = "sceneLetter";
inline constexpr const char* addScene = "addScene";
inline constexpr const char* partName = "partName";
inline constexpr const char* moreMenu = "moreMenu";
inline constexpr const char* modeToggle = "modeToggle";
inline constexpr const char* statusDeviceLink = "statusDeviceLink";

// Mode links, the sidebar and switches
inline constexpr const char* appModeLink = "appModeLink";
inline constexpr const char* sidebarTab = "sidebarTab";
inline constexpr const char* toggleSwitch = "toggleSwitch";
inline constexpr const char* floatingBarClose = "floatingBarClose";

// Tools: metronome, tuner, recorder and their window
inline constexpr const char* toolMetronome = "toolMetronome";
inline constexpr const char* toolTuner = "toolTuner";
inline constexpr const char* toolRecorder = "toolRecorder";
inline constexpr const char* toolPin = "toolPin";
inline constexpr const char* toolSettings = "toolSettings";
inline constexpr const char* toolWindowToggle = "toolWindowToggle";
inline constexpr const char* metronomePlay = "metronomePlay";
inline constexpr const char* metronomeTap = "metronomeTap";
inline constexpr const char* tunerMute = "tunerMute";
inline constexpr const char* tunerTone = "tunerTone";
inline constexpr const char* recorderFolder = "recorderFolder";
inline constexpr const char* recorderLoop = "recorderLoop";
inline constexpr const char* recorderMetro = "recorderMetro";
inline constexpr const char* recorderMute = "recorderMute";
inline constexpr const char* recorderSave = "recorderSave";
inline constexpr const char* recorderPlay = "recorderPlay";
inline constexpr const char* recorderTrash = "recorderTrash";
inline constexpr const char* recorderRecBtn = "recorderRecBtn";
inline constexpr const char* recorderUndo = "recorderUndo";

// Practice
inline constexpr const char* practiceFit = "practiceFit";
inline constexpr const char* practiceExplorer = "practiceExplorer";
inline constexpr const char* practiceJournal = "practiceJournal";
inline constexpr const char* practiceUp = "practiceUp";
inline constexpr const char* practiceDown = "practiceDown";
inline constexpr const char* practiceDocument = "practiceDocument";
inline constexpr const char* practiceMarker = "practiceMarker";
inline constexpr const char* practiceSearch = "practiceSearch";
inline constexpr const char* linkLesson = "linkLesson";
inline constexpr const char* linkTab = "linkTab";
inline constexpr const char* freeLoopBtn = "freeLoopBtn";

// Jam and the riff looper
inline constexpr const char* jamDrums = "jamDrums";
inline constexpr const char* jamScene = "jamScene";
inline constexpr const char* riffPlayMode = "riffPlayMode";
inline constexpr const char* riffFill = "riffFill";
inline constexpr const char* riffDrums = "riffDrums";
inline constexpr const char* riffLoop = "riffLoop";
inline constexpr const char* riffRecord = "riffRecord";
inline constexpr const char* riffBpmSync = "riffBpmSync";
inline constexpr const char* riffManager = "riffManager";
inline constexpr const char* riffPlay = "riffPlay";
inline constexpr const char* riffStop = "riffStop";
inline constexpr const char* riffDubRec = "riffDubRec";
inline constexpr const char* riffUndo = "riffUndo";

// Foot controls
inline constexpr const char* controlMuteLabel = "controlMuteLabel";
inline constexpr const char* controlMuteLed = "controlMuteLed";
inline constexpr const char* controlDecrease = "controlDecrease";
inline constexpr const char* controlIncrease = "controlIncrease";
inline constexpr const char* controlPrevious = "controlPrevious";
inline constexpr const char* controlNext = "controlNext";

// Families of ids that share a size rule by their first word.
inline constexpr const char* toolPrefix = "tool";
inline constexpr const char* riffPrefix = "riff";
} // namespace ComponentIds

// Keys of juce::Component::getProperties(): flags (absent reads as false), numbers, texts and
// colours (ARGB in the low 32 bits).
namespace PropertyKeys
{
// Any button
inline constexpr const char* glow = "glow";
inline constexpr const char* glowColour = "glowColour";
inline constexpr const char* recGlow = "recGlow";
inline constexpr const char* stateFill = "stateFill";
inline constexpr const char* keyHint = "keyHint";
inline constexpr const char* dropdown = "dropdown";
inline constexpr const char* nameDropdown = "nameDropdown";
inline constexpr const char* centred = "centred";
inline constexpr const char* placeholder = "placeholder";
inline constexpr const char* current = "current";
inline constexpr const char* detail = "detail";
inline constexpr const char* subtitle = "subtitle";
inline constexpr const char* subtitleWarn = "subtitleWarn";
inline constexpr const char* accentSuffix = "accentSuffix";
inline constexpr const char* modeIcon = "modeIcon";
inline constexpr const char* glyph = "glyph";
inline constexpr const char* compactShortcut = "compactShortcut";
inline constexpr const char* jamControl = "jamControl";
inline constexpr const char* hasLink = "hasLink";
inline constexpr const char* loading = "loading";

// Scene chips and rig paths
inline constexpr const char* sceneBar = "sceneBar";
inline constexpr const char* sceneIndex = "sceneIndex";
inline constexpr const char* sceneEnabled = "sceneEnabled";
inline constexpr const char* sceneActive = "sceneActive";
inline constexpr const char* pathMuted = "pathMuted";

// Loops, the recorder and the looper
inline constexpr const char* practiceLoop = "practiceLoop";
inline constexpr const char* practiceLoopText = "practiceLoopText";
inline constexpr const char* loopIcon = "loopIcon";
inline constexpr const char* dubMode = "dubMode";
inline constexpr const char* looperNext = "looperNext";
inline constexpr const char* restartMode = "restartMode";
inline constexpr const char* jamWorkspaceTab = "jamWorkspaceTab";
inline constexpr const char* horizontalSidebar = "horizontalSidebar";

// Combo boxes, sliders, labels and editors
inline constexpr const char* hoverCycle = "hoverCycle";
inline constexpr const char* cycleHovered = "cycleHovered";
inline constexpr const char* compactPicker = "compactPicker";
inline constexpr const char* drumPattern = "drumPattern";
inline constexpr const char* importedBeatTitle = "importedBeatTitle";
inline constexpr const char* valueBar = "valueBar";
inline constexpr const char* stepper = "stepper";
inline constexpr const char* verticalStepper = "verticalStepper";
inline constexpr const char* rotaryFillFromStart = "rotaryFillFromStart";
inline constexpr const char* modeIconHeight = "modeIconHeight";
inline constexpr const char* searchIcon = "searchIcon";

// Windows
inline constexpr const char* showRestoreGlyph = "showRestoreGlyph";
inline constexpr const char* nativeWindowInteraction = "nativeWindowInteraction";

// Key hints: the action a control stands for, and the root whose children draw their own hints.
inline constexpr const char* shortcutAction = "shortcutAction";
inline constexpr const char* keyHintRoot = "keyHintRoot";

// Set by DialogTextPanel on the window that holds it.
inline constexpr const char* dialogTextPanel = "tonvikDialogTextPanel";
} // namespace PropertyKeys
