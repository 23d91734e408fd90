// A level's compiled solution (<name>.sol), as the level compiler writes it and the level checker
// plays it. Text, ASCII, LF line ends, one record a line, fields separated by single spaces, a
// line starting with '#' a comment, numbers in the C locale:
//
//   txsolution 1
//   level <file name of the level>
//   settle <seconds>        simulated time after the run begins before the first action
//   limit <seconds>         the solution must have won by then (simulated, since the run began)
//   pushes <n>              pushes the level allows
//   place <time> <{8-4-4-4-12} toy-box item GUID> <16 floats: the toy's placement>
//   move <time> <16 floats: where the object goes> <object name (rest of line)>   game command 21
//   turn <time> <16 floats: where the object goes> <object name (rest of line)>   game command 22
//   push <time> <domino id> <dx> <dy> <dz>
//   order <domino id> ...   expected fall order, first to last
//   rescue <parrot name (rest of line)>                      optional
//
// The level compiler adds comment lines for the play tests, which act as a player at the screen:
//   # from <x y z: the object's centre> <16 floats: its placement> <object name>   (below each move
//                                      and turn: where the object stands before it)
//   # view <key code> <eye x y z> <centre x y z>   (each checkpoint's view)
//   # pushed <x y z>                               (the pushed domino's centre)
//
// Action times are simulated seconds after the settle time, never going backwards; pushes come
// last. A level without a solution (a backdrop) has only the first two records. A file that breaks
// a rule is refused with "file:line: reason"; the objects it names are checked against the loaded
// level separately.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zelGUID.h"

class CTxBasicDominoSet;

enum class ETxSolutionAction
{
    Place,
    Move,
    Turn,
    Push,
};

struct TxSolutionAction
{
    ETxSolutionAction kind = ETxSolutionAction::Push;
    int line = 0;
    float time = 0.0f;
    zelGUID item{};        // place
    float matrix[16] = {}; // place, move, turn
    std::string name;      // move, turn
    long domino = 0;       // push
    float direction[3] = {};
};

struct TxSolution
{
    std::string path;
    std::string level;
    float settle = 0.0f;
    float limit = 0.0f;
    int pushes = 1;
    std::vector<TxSolutionAction> actions;
    std::vector<long> order;
    int orderLine = 0;
    std::string rescue; // empty: none expected
    int rescueLine = 0;
    bool present = false; // false for a level without a solution (only "txsolution 1" and "level")
    // The push (the last action), or null when the file has none.
    const TxSolutionAction* Push() const;
};

// The largest solution file and line taken; larger ones are refused.
constexpr std::size_t TX_SOLUTION_MAX_BYTES = 1u << 20;
constexpr std::size_t TX_SOLUTION_MAX_LINE = 4096;

// Parses the text of a solution file named path: true with out filled, or false with error set to
// "path:line: reason" (line 0 for the file as a whole).
bool TxParseSolution(const std::string& path, const std::string& text, TxSolution& out, std::string& error);
// Reads and parses the file.
bool TxReadSolution(const std::string& path, TxSolution& out, std::string& error);
// Checks what the solution names against the loaded level: every toy-box item GUID, every moved or
// turned object and every domino id of the push and the order. false with error as above.
bool TxResolveSolution(const TxSolution& solution, CTxBasicDominoSet* level, std::string& error);
