// Level descriptions: Lua 5.1 chunks run in a sandbox (base, table, string and math only; no files,
// no loading of code, no clock, no random numbers, no printing) with a bounded number of
// instructions and bytes. A description speaks only through the builder functions it is given:
// each call takes one table and is recorded, with the line it was made on, in the order made; the
// builders themselves run afterwards in C++ (TxLevelBuilders.h). A global name that is no builder
// stops the description ("unknown builder"). The recorded values are plain data: nil, booleans,
// numbers, strings and tables whose keys are names or the list positions 1..n.
#pragma once

#include <map>
#include <string>
#include <vector>

struct TxLuaValue
{
    enum class Kind
    {
        Nil,
        Boolean,
        Number,
        String,
        Table,
    };
    Kind kind = Kind::Nil;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<TxLuaValue> items;            // a table's list part, positions 1..n
    std::map<std::string, TxLuaValue> fields; // a table's named fields, in name order

    bool IsNil() const { return kind == Kind::Nil; }
    bool IsTable() const { return kind == Kind::Table; }
    // The named field, or a nil value when absent (or when this is no table).
    const TxLuaValue& Field(const std::string& name) const;
};

// One builder call of a description: the builder's name, its table and the line it was made on.
struct TxBuilderCall
{
    std::string builder;
    TxLuaValue args;
    int line = 0;
};

// Runs the description; the builders it may call are named in builders. On failure error holds
// "file:line: reason" (the line where the description failed; file as given) and the calls are
// those made before it.
bool TxRunLevelDescription(const std::string& source, const std::string& file, const std::vector<std::string>& builders,
                           std::vector<TxBuilderCall>& calls, std::string& error);
