// The level compiler's builders: each builder call a description made (TxLevelLua.h) becomes the
// object of one kind of the game core, made through the core's own classes and filed in a new
// level, which the core's own writer then saves. What the description expects of a run (its
// stored solution) becomes the compiled solution file, with object names resolved to domino ids.
//
// The vocabulary, one builder per kind (every builder takes one table and answers its name; `at`
// is {x, y, z}, `turn` degrees about the vertical axis, `matrix` 16 numbers instead of both;
// `properties` a table of the properties the core names, checked against the whitelist; `group`
// the name of the group the object joins, made on first use; `scripts` a list of
// {name =, text =}; `eye` and `look` place a camera point looking from eye at look):
//   level{name, author, comments, properties, tokens = {{seconds, tokens}, ...}, scripts} (first)
//   domino{name, at, turn, matrix, properties, group, neighbours = {names}, scripts}
//   floor{name, at, turn, matrix, size = {w, l}, material, properties, group, scripts} and
//     block{..., size = {w, h, l}}: parts of the level's own model (material: a pack material, or
//     one of the level's own; `fit = true` stretches its picture once over each face instead of
//     repeating it every 8 units)
//   plane, box, chamfer_box, incline, cylinder, ellipse, sphere, wedge (shapes); stairs,
//     track_flat, track_straight, track_start, track_curve, pipe (tracks); gear, gear_socket,
//     laser, trigger, emitter, cage, cage_door, perch: {name, at, turn, matrix, properties, group,
//     scripts, material}, made by the core's script factory (the shapes' sizes are their
//     properties; a material needs the mesh they make)
//   sky{material} (the editor's Add Sky: the sphere "Sky", radius 1000, 20 iterations, scenic,
//     seen from inside, self-lit, turning slowly by its script "Script1"; material one of the
//     pack's skies, "CLOUDY_N.JPG" when not given)
//   rope_point, wire_point{name, at, turn, matrix, parent, properties}
//   rope, wire{name, from, to, properties} (a segment between two points of its kind)
//   joint{name, kind = "hinge" | "ball", parent, child, pivot, axis (hinge), properties}
//   checkpoint{name, key, eye, look, properties, scripts}; hint{name, text, ...};
//     objective{name, text, ...}; flyby{name, ...}; chase{name, ...}; overhead{eye, look}
//   parrot{name, at, turn, matrix, properties, scripts}; light{at, properties}
//   group{name, properties, scripts}
//   material{name, picture} (a material of the level's own, made from the standard pack's picture
//     of that number, for floors and blocks to name)
//   toy{name, group, quantity, summary, primary, secondary, at, turn, matrix, keep_group} (toy-box
//     item; keep_group = false takes a group of dominoes that only shapes the toy out of the level)
//   unlock{name, group, dominoes, summary, primary, secondary, source} (unlock item), or
//     unlock{name, template, checksum, ...}: a copy of a standard-pack template with a fixed checksum
//   script{name, text, on} (a level script, or the script of the object or group named by `on`)
//   solution{settle, limit, pushes, order = {domino names}, rescue = parrot, actions = {
//     {action = "place", time, item = toy, at/turn/matrix}, {action = "move" | "turn", time,
//     object, at/turn/matrix}, {action = "push", time, object = domino, direction}}}
// Toy and unlock items take GUIDs derived from the level's name and their own (TxNameGUID): the
// toy's through its GUID-taking constructor or SetGUID, the unlock item's replacing the random one
// its constructor drew.
// Every error names the description's line and stops the compile; nothing is written then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TxLevelLua.h"

class CDominoSet;
class CTxBasicDominoSet;
class CTxMachineTemplateSet;
class CTxZelVideoModule;
class CZelVTestContext;
class CZelVTestEngine;

// The core's random sequence starts from this seed in every compile.
constexpr std::uint32_t kTxLevelCompileSeed = 0x7E1EC0DEu;

// The game core over the headless video driver, for as long as it lives: the video bridge
// installed, the core initialised and its random sequence started from the seed; the core is
// ended again on destruction.
class TxHeadlessCore
{
public:
    explicit TxHeadlessCore(std::uint32_t seed);
    ~TxHeadlessCore();
    TxHeadlessCore(const TxHeadlessCore&) = delete;
    TxHeadlessCore& operator=(const TxHeadlessCore&) = delete;

private:
    CZelVTestEngine* m_pEngine = nullptr;
    CZelVTestContext* m_pContext = nullptr;
    CTxZelVideoModule* m_pVideo = nullptr;
};

// The standard pack at path, catalogued (its materials load when a level names them), listed by
// the core; null with "path:0: reason" in error.
CTxMachineTemplateSet* TxLoadStdPack(const std::string& path, std::string& error);

// The builders a description may call, in name order.
const std::vector<std::string>& TxLevelBuilderNames();

// What one compile makes, in memory.
struct TxCompiledLevel
{
    std::vector<std::uint8_t> setBytes; // the level file
    std::string solution;               // the compiled solution file's text
};

struct TxLevelBuildInput
{
    std::string file;                      // the description's name in messages
    std::string setFileName;               // the level file's own name, for the solution ("loader.set")
    CTxMachineTemplateSet* pack = nullptr; // the standard pack (materials by name), may be null
    bool referencePack = true;             // save with the pack as template set (materials by GUID)
};

// Builds the level the calls describe through the core (which must be initialised with a video
// module) and saves it. False with "file:line: reason" in error.
bool TxBuildLevel(const std::vector<TxBuilderCall>& calls, const TxLevelBuildInput& input, TxCompiledLevel& out,
                  std::string& error);

// Makes the calls' objects in the caller's level (from TumbleMgr_Load without a stream, say) and
// leaves them there, neither saved nor given a preview: for content built from the same
// vocabulary that is not a level of its own (a template's objects, grouped). level{} is optional;
// GUIDs derive from the level's name. False with "file:line: reason" in error.
bool TxBuildIntoLevel(const std::vector<TxBuilderCall>& calls, const TxLevelBuildInput& input, CDominoSet* level,
                      std::string& error);

// The GUID the compiler gives an item or material of that kind and name in the level: the same
// text always gives the same GUID.
void TxNameGUID(const std::string& level, const std::string& kind, const std::string& name, std::uint8_t guid[16]);

// Writes bytes to path through a temporary file in the same folder renamed over it, so a reader
// never sees part of a file. False with a reason in error.
bool TxWriteFileWhole(const std::string& path, const void* bytes, std::size_t size, std::string& error);
