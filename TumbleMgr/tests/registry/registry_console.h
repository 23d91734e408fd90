// A console for the registry's tests: it keeps every text line with its type and every chunk
// message's bytes (the record's size field says how many). Safe to log to from the worker thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxConsole.h"

struct RecordedLine
{
    ETxConMsgType type;
    std::string text;
};

class RecordingConsole
{
public:
    RecordingConsole() : m_pConsole(new CTxConsole("Recorder", &RecordingConsole::Receive, this)) {}
    ~RecordingConsole() { m_pConsole->Release(); }

    CTxConsole* Get() const { return m_pConsole; }
    std::vector<RecordedLine> Lines()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Lines;
    }
    std::vector<std::vector<std::uint8_t>> Records()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Records;
    }
    bool Logged(ETxConMsgType type, const std::string& text)
    {
        for (const RecordedLine& line : Lines())
            if (line.type == type && line.text == text)
                return true;
        return false;
    }

private:
    static void Receive(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType type, ETxConMsgPriority,
                        void* param)
    {
        auto* self = static_cast<RecordingConsole*>(param);
        std::lock_guard<std::mutex> hold(self->m_Lock);
        if (format == TX_MSGFMT_TEXT)
        {
            std::string text;
            for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
                text.push_back(static_cast<char>(*unit));
            self->m_Lines.push_back({type, text});
            return;
        }
        std::uint32_t size = 0;
        std::memcpy(&size, data, sizeof(size));
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        self->m_Records.emplace_back(bytes, bytes + size);
    }

    CTxConsole* m_pConsole;
    std::mutex m_Lock;
    std::vector<RecordedLine> m_Lines;
    std::vector<std::vector<std::uint8_t>> m_Records;
};

// The load-result record without a level: size 10, the tag, no name, an empty binary value.
inline std::vector<std::uint8_t> EmptyLoadResult()
{
    return {10, 0, 0, 0, 0x00, 0x15, 0x00, 0x80, 0, 6};
}
