// What the progress window shows: the worker and the client's receive threads call these from
// their own threads, so an implementation hands them to its window's thread.
#pragma once

#include <string>

namespace errrp
{

// The progress bar runs from 0 to this step.
constexpr int kLastProgressStep = 3;

class IReportProgress
{
public:
    virtual ~IReportProgress() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetProgress(int step) = 0;
    virtual void SetButtonCaption(const std::string& caption) = 0;
};

} // namespace errrp
