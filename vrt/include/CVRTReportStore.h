// The error-report store: players' crash reports kept in a database reached only through
// the server plug-in "vrtMySQL" and its text commands. Every operation opens its own
// connection, makes missing tables, and closes the connection when it ends, also when it
// fails. Failures throw CVRTException: 30 no plug-in, 31 no connection, 3 a report text or
// filter out of form, else the plug-in's last error.
#pragma once

#include <vector>

#include "CVRTErrReportXfer.h"
#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTPlugIn;

// One module of a stored report.
struct VRTReportModule
{
    CVRTString name;
    uint64_t baseAddress = 0;
};

class VRT_API CVRTReportStore
{
public:
    // The name the host loads the store's plug-in under.
    static const char16_t* const PlugInName;

    // Connects the plug-in with the "bugrep_mysql_*" server properties (port 3306 when
    // unset) and makes the three tables when missing. The connect command, which holds the
    // password, is never printed or logged. Returns the connection; the caller disconnects,
    // and holds the plug-in (CVRTPlugInHold) until then.
    static uint32_t OpenStore(CVRTPlugIn* plugIn);

    // Stores one report text (first line of 23 values, the stack line, the module list) with
    // the peer's IPv4 address (network order) and the database's current time as seconds
    // since 1970 (UTC). Text out of form stores nothing. Returns the new report's ID.
    static uint64_t StoreReport(uint32_t peerAddress, const char* text, uint32_t size);

    // The rows (ID order) matching the filter, with the fields the flags select (EVRTReportRowField).
    // The filter compares vrtdump columns with literals (numbers, "text") by = <> < <= > >=
    // LIKE, joined by AND, OR, NOT and parentheses; empty selects every report.
    static std::vector<VRTReportRow> QueryReports(uint32_t flags, const char16_t* filter);

    // A report's modules in stored order, its stack addresses in stack order, its 16
    // register values (EAX ... GS); empty when it has none.
    static std::vector<VRTReportModule> GetReportModules(uint32_t id);
    static std::vector<uint64_t> GetReportCallStack(uint32_t id);
    static std::vector<uint64_t> GetReportRegisters(uint32_t id);
};
