// The error reporter's logic, free of any window toolkit.
#pragma once

#include "CrashDumpText.h"
#include "IReportProgress.h"
#include "IReporterUi.h"
#include "ReportLogin.h"
#include "ReportWorker.h"
#include "ReporterOptions.h"
#include "ReporterProgram.h"
