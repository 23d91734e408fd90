// Shared fixture of the video library's tests: the library's pools, a headless engine with a
// console that keeps what it is told, and images made in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CxImage.h"
#include "zelChunkSet.h"
#include "zelConsole.h"
#include "zelMemoryStream.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

class VideoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        console = new CZelConsole("Video");
        engine->AddConsole(console);
        console->Release(); // the engine holds it
    }

    void TearDown() override
    {
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

public:
    // Every message the console kept, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (ZELDWORD i = 0; i < console->GetMessageCount(); ++i)
            out.push_back(console->GetConsoleMessage(i).GetString());
        return out;
    }

    // A width × height image: colour from the position, alpha (when asked) from x.
    static CxImage Pattern(std::uint32_t width, std::uint32_t height, bool alpha)
    {
        CxImage image(width, height, alpha ? 32 : 24);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                image.SetPixelColor(x, y, static_cast<std::uint8_t>(x * 13 + 7), static_cast<std::uint8_t>(y * 29 + 3),
                                    static_cast<std::uint8_t>((x + y) * 5 + 1), static_cast<std::uint8_t>(x * 40));
        return image;
    }

    static std::vector<std::uint8_t> Encode(const CxImage& image, int format)
    {
        std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        if (!image.Encode(bytes, size, format))
            return {};
        std::vector<std::uint8_t> out(bytes, bytes + size);
        CxImage::FreeMemory(bytes);
        return out;
    }

    // A memory stream holding a copy of the bytes, named like the file they came from.
    static CZelMemoryStream* Stream(const std::vector<std::uint8_t>& bytes, const char* name = nullptr)
    {
        CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 1);
        if (name != nullptr)
            stream->SetName(name);
        return stream;
    }

    static std::vector<std::uint8_t> Bytes(const CZelChunkSet* set)
    {
        const auto* raw = static_cast<const std::uint8_t*>(set->GetRawChunk());
        return std::vector<std::uint8_t>(raw, raw + set->GetTotalSize());
    }

protected:
    CZelVTestEngine* engine = nullptr;
    CZelConsole* console = nullptr;
};
