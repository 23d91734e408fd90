// Shared fixture of the import plug-in's tests: the headless engine, FBX documents made in code
// and read through the plug-in's core, and the geometry of the model that comes back.
#pragma once

#include <string>
#include <vector>

#include "fbx_fixture_writer.h"
#include "model_test_support.h"
#include "zelFBXImport.h"

class FbxImportTest : public ModelTest
{
protected:
    void TearDown() override
    {
        for (CZelVModel* m : imported)
            m->Release();
        imported.clear();
        ModelTest::TearDown();
    }

    // The document read from a memory stream by the core; kept until tear-down.
    CZelVModel* Import(const std::vector<std::uint8_t>& bytes)
    {
        CZelMemoryStream* stream = Stream(bytes);
        CZelObject* object = zelFBX::ImportModel(engine, stream, 0);
        stream->Release();
        auto* m = dynamic_cast<CZelVModel*>(object);
        if (m != nullptr)
            imported.push_back(m);
        return m;
    }

    CZelVModel* Import(const std::string& text) { return Import(std::vector<std::uint8_t>(text.begin(), text.end())); }
    CZelVModel* Import(const FbxFixture::Scene& scene) { return Import(FbxFixture::AsciiScene(scene)); }

    // The drawn positions, normals and texture coordinates of every partition of the model.
    struct Drawn
    {
        std::vector<VTriple> positions;
        std::vector<VTriple> normals;
        std::vector<VDouble> texCoords;
        std::vector<ZELWORD> indices;
    };
    static Drawn Draw(CZelVModel* m)
    {
        Drawn out;
        for (CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        {
            for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            {
                CZelVVtx3List* list = s->GetPartition(p)->GetVtx3List();
                const std::vector<ZELWORD> indices = HeapIndices(list);
                out.indices.insert(out.indices.end(), indices.begin(), indices.end());
                CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
                for (ZELDWORD v = 0; v < list->GetVtxCount(); ++v)
                {
                    out.positions.push_back(list->GetBufferVertices()[v]);
                    out.normals.push_back(list->GetBufferNormals()[v]);
                    if (list->GetBufferTexCoords() != nullptr)
                        out.texCoords.push_back(list->GetBufferTexCoords()[v]);
                }
            }
        }
        return out;
    }

    static void* Pointer(CZelVModel* m, const char* key)
    {
        CZelVariant* value = m->GetProperty(key);
        return value != nullptr ? const_cast<void*>(value->GetPointer()) : nullptr;
    }

    static std::vector<std::string> Names(CZelVModel* m)
    {
        std::vector<std::string> out;
        for (CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            out.push_back(s->GetName());
        return out;
    }

    // A unit quad in z = 0 with the given name under the given parent.
    static FbxFixture::Mesh Quad(const std::string& name, const std::string& parent = "")
    {
        FbxFixture::Mesh mesh;
        mesh.name = name;
        mesh.parent = parent;
        mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.polygons = {{0, 1, 2, 3}};
        return mesh;
    }

    std::vector<CZelVModel*> imported;
};
