// Swapping fetched files into the installation so that a run ends with all of them in or none.
//
// Each file's installed version is parked under the temporary tree as
// "<Temp/><relative path><name>.<tick>.deleteme" and the fetched copy moved to its place; the
// parked copies are kept until every file of the run is in. A failure puts everything back in
// reverse order (files that had no earlier version are removed) and leaves the new copies in
// the temporary tree as "<Temp/><relative path><name>", where a later run takes them once they
// verify again.
//
// Before each step a line is appended (and flushed to disk) to the journal "Temp/update.journal":
//     dir<TAB><relative folder>                 a folder the installation lacks is about to be made
//     park<TAB><relative name><TAB><tick>      the installed file is about to be parked
//     new<TAB><relative name>                   a file without earlier version is about to go in
// The journal is removed once every file is in (the run's commit point), or once a failure has
// been fully undone, folders made by the run included. A journal found at start-up belongs to a
// process that died in between: Repair undoes its steps.
//
// Every folder and file is reached from the installation folder's descriptor one component at a
// time without following links: a link where a folder must go is refused, a link where a file
// goes is parked like a file (never followed), and its new file gets 0644 (0755 when it is a
// program) instead of the link's mode. Parking names never collide: the tick grows until the
// name is free, and the move refuses to replace anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ConfinedFolder.h"

struct CTxCatalogFile;

class InstallTransaction
{
public:
    InstallTransaction(std::string installFolder, std::string tempFolder);

    // Parks the installed file, if any, and moves the entry's fetched copy to its place,
    // creating the destination folder when the installation lacks it. False, with the error text
    // for the user, when a step fails; the caller then rolls back.
    bool Install(const CTxCatalogFile& entry, std::string& error);
    // Every file is in: the journal goes, then the parked copies (those that cannot be deleted
    // now wait for the clean-up at exit).
    void Commit();
    // Puts back every file of the run, last first. False, with the error text, when some file
    // could not be put back; the journal then stays for the next start.
    bool RollBack(std::string& error);

    // Undoes the steps of an interrupted run from its journal. True when there was nothing to
    // do or everything was put back; otherwise the error text and the journal stays.
    static bool Repair(const std::string& installFolder, const std::string& tempFolder, std::string& error);

    static std::string JournalPath(const std::string& tempFolder);
    static std::string ParkingName(const std::string& tempFolder, const std::string& name, uint64_t tick);

    // Test hooks: after a file has been parked and before the new copy moves in; before every
    // journal write, rename, removal and folder creation or removal (named by the step).
    std::function<void()> afterParking;
    std::function<void(const std::string& step)> beforeStep;

private:
    struct Step
    {
        std::string name;    // relative path + file name; for a folder the relative folder
        bool folder = false; // a folder the run made
        std::string parked;  // the parked file's name (in the mirrored folder); empty when none
        bool movedIn = false;
    };

    bool OpenFolders(std::string& error);
    bool AppendJournal(const std::string& line, std::string& error);
    void Before(const char* step, const std::string& name);

    std::string m_installFolder;
    std::string m_tempFolder;
    std::vector<Step> m_steps;
    FolderFd m_root;
    FolderFd m_temp;
};
