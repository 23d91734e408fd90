/*
 * Fuzz entry point of the game-command payload's reader: any bytes are loaded as a flat block
 * against a small level, every field is read with every getter, and the payload is flattened and
 * read back. Nothing may be read past the block, a text must end inside its field, and the
 * rebuilt payload must flatten to the same bytes again.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/game_cmd_payloads, every input also cut at every byte boundary. By hand, after a
 * sanitizer build in build/test:
 *   build/test/tests/tumblemgr_fuzz_game_cmd_payload --prefixes TumbleMgr/tests/fuzz/corpus/game_cmd_payloads
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"
#include "zelReallocMemMgr.h"

namespace
{

class FuzzDomino : public CTxWorldObject
{
public:
    explicit FuzzDomino(std::int32_t id) : m_nID(id) { SetHint(TX_HINT_DOMINO); }
    std::int32_t GetID() const override { return m_nID; }

private:
    std::int32_t m_nID;
};

// Objects "Lamp" and "A", dominoes 1 and 7, and group "G" holding domino 7.
CTxBasicDominoSet* Level()
{
    static CTxBasicDominoSet* level = [] {
        auto* set = new CTxBasicDominoSet();
        for (const char* name : {"Lamp", "A"})
        {
            auto* object = new CTxWorldObject();
            object->SetHint(TX_HINT_WORLD_OBJECT);
            object->SetName(name);
            set->AddWorldObject(object, 0);
            object->Release();
        }
        for (std::int32_t id : {1, 7})
        {
            auto* domino = new FuzzDomino(id);
            set->AddWorldObject(domino, 0);
            domino->Release();
            if (id == 7)
            {
                CTxWorldObjectGroup* group = set->GetGroup(1L);
                group->SetName("G");
                domino->SetGroup(group, 1);
            }
        }
        return set;
    }();
    return level;
}

bool Inside(const void* at, std::size_t length, const CTxoGameCmdPayload& payload)
{
    const auto* first = payload.GetFieldData();
    const auto* p = static_cast<const std::uint8_t*>(at);
    return first != nullptr && p >= first && p + length <= first + payload.GetFieldDataLength();
}

void ReadEveryField(const CTxoGameCmdPayload& payload)
{
    // A field is at least its four-byte size word.
    const std::uint32_t most = payload.GetFieldDataLength() / 4 + 1;
    for (std::uint32_t i = 0; i <= most; ++i)
    {
        VTriple vertex{};
        float number = 0.0f;
        void* pointer = nullptr;
        float matrix[16];
        const char* text = nullptr;
        int found = payload.GetVertexField(i, vertex) | payload.GetNumberField(i, number) |
                    payload.GetPtrField(i, pointer) | payload.GetMatrixField(i, matrix);
        if (payload.GetTextField(i, text) != 0)
        {
            if (!Inside(text, std::strlen(text) + 1, payload))
                std::abort();
            found = 1;
        }
        if (i == most && found != 0)
            std::abort();
    }
}

std::vector<std::uint8_t> Flat(const CTxoGameCmdPayload& payload)
{
    const auto* data = static_cast<const std::uint8_t*>(payload.GetFormattedData());
    return std::vector<std::uint8_t>(data, data + payload.GetFormattedDataSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (copy == nullptr)
        return 0;
    if (size != 0)
        std::memcpy(copy, data, size);
    CZelReallocMemMgr memory;
    CTxoGameCmdPayload payload(&memory);
    payload.LoadFormatted(Level(), copy, static_cast<std::uint32_t>(size));
    std::free(copy);
    if (payload.GetFormattedDataSize() != size || payload.GetFieldDataLength() > size)
        std::abort();
    ReadEveryField(payload);

    // What was found flattens, reads back and flattens to the same bytes.
    payload.FormatData();
    const std::vector<std::uint8_t> first = Flat(payload);
    CZelReallocMemMgr other;
    CTxoGameCmdPayload again(&other);
    again.LoadFormatted(Level(), first.data(), static_cast<std::uint32_t>(first.size()));
    again.FormatData();
    if (Flat(again) != first)
        std::abort();
    return 0;
}
