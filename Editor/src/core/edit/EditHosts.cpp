/*
 * Copies a picked triangle into a flat float record, and answers the editor's dialogs from
 * prepared queues in place of real windows. The scripted opener writes each request to calls, so
 * the order of dialogs can be checked afterwards. An empty queue counts as a cancelled dialog.
 * Bake settings and physics configuration draw on the same okAnswers queue, so their answers must
 * be queued in the order the dialogs open.
 */
#include "edit/EditHosts.h"

#include <cstring>

namespace editor
{
namespace
{
constexpr std::size_t kFloatsPerPosition = 3;
constexpr std::size_t kCorners = 3;
} // namespace

// The meaning of face.first depends on the index list. Without indices it is a face number: 4
// gives corners 12, 13 and 14. With indices it is a position in that list: 4 reads entries 4, 5
// and 6.
bool FillHitRecord(const PickFace& face, float distance, float record[kHitRecordFloats])
{
    if (record == nullptr)
        return false;
    std::size_t corner[kCorners];
    for (std::size_t k = 0; k < kCorners; ++k)
    {
        const std::size_t at = static_cast<std::size_t>(face.first) + k;
        if (face.indices.empty())
            corner[k] = static_cast<std::size_t>(face.first) * kCorners + k;
        else if (at < face.indices.size())
            corner[k] = face.indices[at];
        else
            return false;
        // Corner 5 uses floats 15 to 17, so 18 must be present.
        if ((corner[k] + 1) * kFloatsPerPosition > face.positions.size())
            return false;
    }
    // Copying starts after the three corners have passed, so a refused face leaves the record
    // untouched.
    for (std::size_t k = 0; k < kCorners; ++k)
        std::memcpy(record + k * kFloatsPerPosition, face.positions.data() + corner[k] * kFloatsPerPosition,
                    kFloatsPerPosition * sizeof(float));
    record[kHitRecordFloats - 1] = distance;
    return true;
}

std::optional<int> CScriptedDialogOpener::RunSkyPicker()
{
    calls.push_back("sky picker");
    if (skyAnswers.empty())
        return std::nullopt;
    const std::optional<int> answer = skyAnswers.front();
    skyAnswers.pop_front();
    return answer;
}

std::optional<std::vector<CTxWorldObject*>> CScriptedDialogOpener::RunModelImportPreview(CTxBasicDominoSet*,
                                                                                         CZelVModel*)
{
    calls.push_back("model import preview");
    return std::nullopt;
}

void* CScriptedDialogOpener::RunImport(const std::string& path, int importType, int)
{
    calls.push_back("import " + std::to_string(importType) + " " + path);
    return nullptr;
}

bool CScriptedDialogOpener::RunBakeSettings()
{
    calls.push_back("bake settings");
    if (okAnswers.empty())
        return false;
    const bool ok = okAnswers.front();
    okAnswers.pop_front();
    return ok;
}

void CScriptedDialogOpener::RunBakeLightMap()
{
    calls.push_back("bake light map");
}

bool CScriptedDialogOpener::RunPhysicsConfiguration(CTxBasicDominoSet*, const std::vector<CTxWorldObject*>&,
                                                    const std::string& selectName)
{
    calls.push_back("physics configuration " + selectName);
    if (okAnswers.empty())
        return false;
    const bool ok = okAnswers.front();
    okAnswers.pop_front();
    return ok;
}

} // namespace editor
