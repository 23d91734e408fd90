// Render state nodes: defaults, the sort order that lets a model share equal states, copying
// with and without lists, the chain of lists, the saved state chunk and collision sizing.
#include <cstring>
#include <string>
#include <vector>

#include "video_test_support.h"
#include "zelChunk.h"
#include "zelGUID.h"
#include "zelMemory.h"
#include "zelVCollisionInfo.h"
#include "zelVMaterial.h"
#include "zelVShader.h"
#include "zelVStateNode.h"
#include "zelVVtx3List.h"

namespace
{

// One child chunk copied out of a set. Name and payload are owned copies, so a record stays valid
// after the set is deleted.
struct Record
{
    ZELDWORD tag;
    std::string name;
    ZELDWORD type;
    std::vector<std::uint8_t> data;
};

// The direct children of a chunk set.
std::vector<Record> Children(const CZelChunkSet* set, ZelChunkHeader& root)
{
    std::vector<Record> out;
    const auto* bytes = static_cast<const std::uint8_t*>(set->GetRawChunk());
    EXPECT_EQ(zelParseChunkHeader(bytes, set->GetTotalSize(), root), ZEL_CHUNK_OK);
    // Children lie back to back after the root's header. A chunk's size includes its own header,
    // so adding it lands on the next child: a 20-byte header with 16 bytes of data would advance
    // by 36.
    for (std::size_t at = root.headerSize; at < root.size;)
    {
        ZelChunkHeader h;
        // A child that does not parse ends the walk, since its size cannot be used to find the
        // next one. The records read so far are returned, and the callers' checks on the count
        // show the shortfall.
        if (zelParseChunkHeader(bytes + at, root.size - at, h) != ZEL_CHUNK_OK)
            break;
        // The name is taken by its length rather than up to a terminator. The payload is
        // everything between the child's header and its end, so chunks nested in it stay raw
        // bytes.
        out.push_back(Record{h.tag, std::string(h.name, h.nameLength), h.type,
                             std::vector<std::uint8_t>(bytes + at + h.headerSize, bytes + at + h.size)});
        at += h.size;
    }
    return out;
}

// A self-owned list of plain arrays: count positions and, when given, indices.
CZelVVtx3List* PlainList(ZELDWORD vertices, ZELDWORD indices)
{
    // The list starts with one reference, which the caller hands over with AddVertexList or must
    // release. A call that asks for indices needs at least one vertex, because the index loop
    // divides by the vertex count.
    CZelVVtx3List* list = new CZelVVtx3List();
    list->AllocateVtxAry(vertices, nullptr);
    for (ZELDWORD i = 0; i < vertices; ++i)
        list->GetVtxAry()[i] = VTriple{float(i), 0, 0};
    if (indices != 0)
    {
        // The list frees this array itself, so it has to come from the library's allocator and not
        // from new or the stack.
        auto* idx = static_cast<ZELWORD*>(zelAllocateBuffer(indices * sizeof(ZELWORD), __FILE__, __LINE__));
        // The remainder keeps every index inside the vertex array: 4 vertices and 6 indices give
        // 0, 1, 2, 3, 0, 1.
        for (ZELDWORD i = 0; i < indices; ++i)
            idx[i] = ZELWORD(i % vertices);
        // Setting the array does not set its length; the count has to follow separately.
        list->SetIndices(idx);
        list->SetIdxCount(indices);
    }
    return list;
}

// Adds a maker of test materials. Each comes back with one reference that the test must release,
// whatever nodes it is put into.
class StateNodeTest : public VideoTest
{
protected:
    CZelVMaterial* Material(const char* name, bool shader)
    {
        CZelVMaterial* m = new CZelVTestMaterial(engine, nullptr, nullptr);
        m->SetName(name);
        if (shader)
        {
            CZelVShader* s = new CZelVShader(engine, "vertex", "pixel");
            m->SetShader(s);
            // The material holds its own reference to the shader, so after this the shader lives
            // exactly as long as the material needs it.
            s->Release();
        }
        return m;
    }
};

TEST_F(StateNodeTest, DefaultsAndReset)
{
    // A new node and a reset one differ: lighting goes from 0 to 1 and culling from none to back
    // faces. Code that needs the reset values must call Reset.
    CZelVStateNode* node = new CZelVStateNode();
    const Color4 white{1, 1, 1, 1};
    for (const Color4& c : {node->GetAmbient(), node->GetDiffuse(), node->GetSpecular()})
        EXPECT_EQ(std::memcmp(&c, &white, sizeof(Color4)), 0);
    EXPECT_EQ(node->GetSelfDelete(), 1);
    EXPECT_EQ(node->GetLighting(), 0);
    EXPECT_EQ(node->GetCull(), ZEL_CULL_NONE);

    // Reset forgets the material without releasing it: the context holds it uncounted.
    CZelVMaterial* m = Material("m", false);
    node->SetMaterial(m);
    node->SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
    node->Reset();
    EXPECT_EQ(node->GetMaterial(), nullptr);
    EXPECT_EQ(node->GetLighting(), 1);
    EXPECT_EQ(node->GetCull(), ZEL_CULL_BACK);
    EXPECT_EQ(node->GetSrcBlend(), ZEL_BLEND_OFF);
    // Still the creator's single reference: SetMaterial added none and Reset gave none back.
    EXPECT_EQ(m->GetRefCount(), 1);
    node->Release();
    m->Release();
}

// Each case changes two default nodes and compares them both ways. The order must be total and
// antisymmetric, or equal states could not be found again in a sorted collection.
TEST_F(StateNodeTest, CompareOrdersShadersLastAndColoursByRawBytes)
{
    CZelVMaterial* plain = Material("plain", false);
    CZelVMaterial* shaded = Material("shaded", true);
    CZelVStateNode same;
    CZelVStateNode alike;
    EXPECT_EQ(same.Compare(&alike), 0);

    using Change = void (*)(CZelVStateNode & a, CZelVStateNode & b, CZelVMaterial * plain, CZelVMaterial * shaded);
    // The expected value is the exact result, -1 or 1, of comparing a with b; the reverse
    // comparison must give its negation.
    struct Case
    {
        const char* what;
        Change change;
        int expected; // a against b after the change
    } cases[] = {
        {"a shader material sorts last, whatever the other fields",
         [](CZelVStateNode& a, CZelVStateNode& b, CZelVMaterial* p, CZelVMaterial* s) {
             a.SetMaterial(p);
             // Lighting and cull are raised on the side with the plain material, so a result of -1
             // can only come from the shader check running first.
             a.SetLighting(99);
             a.SetCull(ZEL_CULL_FRONT);
             b.SetMaterial(s);
         },
         -1},
        {"specular alpha 0.5 sorts before 0.25 (raw bytes, not values)",
         [](CZelVStateNode& a, CZelVStateNode& b, CZelVMaterial*, CZelVMaterial*) {
             // On a little-endian machine 0.5f is stored as 00 00 00 3F and 0.25f as 00 00 80 3E.
             // The first difference is the third byte, 00 against 80, so 0.5 sorts first.
             a.SetSpecular(Color4{1, 1, 1, 0.5f});
             b.SetSpecular(Color4{1, 1, 1, 0.25f});
         },
         -1},
        {"lighting decides before cull",
         [](CZelVStateNode& a, CZelVStateNode& b, CZelVMaterial*, CZelVMaterial*) {
             // Lighting 1 against 0 puts a after b, although b has the changed cull mode.
             a.SetLighting(1);
             b.SetCull(ZEL_CULL_BACK);
         },
         1},
        {"depth decides before the colours",
         [](CZelVStateNode& a, CZelVStateNode& b, CZelVMaterial*, CZelVMaterial*) {
             a.SetDepth(ZEL_DEPTH_TEST);
             b.SetAmbient(Color4{2, 2, 2, 2});
         },
         1},
        {"destination blend",
         [](CZelVStateNode& a, CZelVStateNode&, CZelVMaterial*, CZelVMaterial*) { a.SetDstBlend(ZEL_BLEND_ONE); }, 1},
    };
    for (const Case& c : cases)
    {
        CZelVStateNode x;
        CZelVStateNode y;
        // The nodes borrow their materials through SetMaterial, which takes no reference. With
        // self-delete on, their destructors would give back references nobody took, and the
        // materials would die before the later cases.
        x.SetSelfDelete(0);
        y.SetSelfDelete(0);
        c.change(x, y, plain, shaded);
        EXPECT_EQ(x.Compare(&y), c.expected) << c.what;
        EXPECT_EQ(y.Compare(&x), -c.expected) << c.what;
    }
    shaded->Release();
    plain->Release();
}

TEST_F(StateNodeTest, CopyTakesAReferenceAndOptionallyTheLists)
{
    CZelVMaterial* m = Material("m", false);
    CZelVStateNode* source = new CZelVStateNode();
    // Copying from null must leave the node usable.
    source->Copy(nullptr, 1);
    CZelVStateNode holder; // gives the source a counted material through Copy
    // The holder never counted the material, so it must not release it when it goes out of scope.
    holder.SetSelfDelete(0);
    holder.SetMaterial(m);
    source->Copy(&holder, 0);
    // One reference is the test's and one was taken by Copy, which counts the material where
    // SetMaterial does not.
    EXPECT_EQ(m->GetRefCount(), 2);
    source->Copy(source, 1); // onto itself: the material stays alive
    EXPECT_EQ(m->GetRefCount(), 2);
    source->AddVertexList(PlainList(3, 0));
    // New lists go to the front, so the chain is now the list of 4 vertices, then the list of 3.
    source->AddVertexList(PlainList(4, 6)); // now the head
    source->SetCull(ZEL_CULL_FRONT);

    CZelVStateNode* copy = new CZelVStateNode();
    CZelVVtx3List* kept = PlainList(5, 0);
    copy->AddVertexList(kept);
    copy->Copy(source, 0);
    EXPECT_EQ(copy->GetVertexLists(), kept); // lists untouched without copy-lists
    EXPECT_EQ(copy->GetCull(), ZEL_CULL_FRONT);
    // The test, the source and the copy now hold one each.
    EXPECT_EQ(m->GetRefCount(), 3);
    // Replaces the chain: the earlier list of 5 is no longer in it, and only the two copied lists
    // follow, in the source's order. The material is already held, so its count must not grow.
    copy->Copy(source, 1);
    CZelVVtx3List* first = copy->GetVertexLists();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetNext(), nullptr);
    EXPECT_EQ(first->GetVtxCount(), 4u);
    EXPECT_EQ(first->GetIdxCount(), 6u);
    EXPECT_NE(first->GetVtxAry(), source->GetVertexLists()->GetVtxAry()); // deep
    // Every list points back to the node that holds it, so a copied list has to name the copy and
    // not the source.
    EXPECT_EQ(first->GetStateNode(), copy);
    EXPECT_EQ(first->GetNext()->GetVtxCount(), 3u);
    EXPECT_EQ(first->GetNext()->GetNext(), nullptr);
    copy->Release();
    EXPECT_EQ(m->GetRefCount(), 2);

    // Self-delete off: destroying the node leaves its material and lists alive.
    CZelVVtx3List* survivor = source->GetVertexLists();
    // AddVertexList took over the creation reference without adding one, so this makes 2: the
    // chain's and the test's.
    survivor->AddRef();
    source->SetSelfDelete(0);
    source->Release();
    EXPECT_EQ(m->GetRefCount(), 2);
    EXPECT_EQ(survivor->GetRefCount(), 2);
    // With self-delete off the test has to free the chain by hand. The second list goes first
    // because it is reached through the survivor, whose own two references follow.
    survivor->GetNext()->Release();
    survivor->Release();
    survivor->Release();
    m->Release(); // the reference the node did not give back
    m->Release();
}

TEST_F(StateNodeTest, RemoveVertexListUnlinksWithoutReleasing)
{
    CZelVStateNode* node = new CZelVStateNode();
    CZelVVtx3List* lists[3] = {PlainList(3, 0), PlainList(3, 0), PlainList(3, 0)};
    for (CZelVVtx3List* l : lists)
        node->AddVertexList(l); // chain: 2, 1, 0
    // Taking out the middle of 2, 1, 0 joins 2 to 0. The result is 1 when the list was found in
    // this node's chain.
    EXPECT_EQ(node->RemoveVertexList(lists[1]), 1);
    EXPECT_EQ(node->GetVertexLists(), lists[2]);
    EXPECT_EQ(lists[2]->GetNext(), lists[0]);
    EXPECT_EQ(lists[1]->GetNext(), nullptr);
    EXPECT_EQ(lists[1]->GetStateNode(), nullptr);
    // Removing the head moves the chain's start on to the next list.
    EXPECT_EQ(node->RemoveVertexList(lists[2]), 1);
    EXPECT_EQ(node->GetVertexLists(), lists[0]);

    // A list of another chain still has its links cleared.
    CZelVStateNode* other = new CZelVStateNode();
    CZelVVtx3List* foreign = PlainList(3, 0);
    other->AddVertexList(foreign);
    // Gives the foreign list a next link, so there is something to see cleared. The call returns 0
    // and the node's own chain stays as it was.
    foreign->SetNext(lists[2]);
    EXPECT_EQ(node->RemoveVertexList(foreign), 0);
    EXPECT_EQ(foreign->GetNext(), nullptr);
    EXPECT_EQ(foreign->GetStateNode(), nullptr);
    EXPECT_EQ(node->GetVertexLists(), lists[0]);
    // The node frees only lists[0], the one still in its chain. The removed two are the test's to
    // release, as removal passes their reference back.
    node->Release();
    lists[1]->Release();
    lists[2]->Release();
    // Frees the foreign list, still the head of this chain. Its cleared next link matters here,
    // because lists[2] has already been released.
    other->Release();
}

TEST_F(StateNodeTest, SaveWritesListsFieldsAndTheMaterialByGuidOrName)
{
    CZelVMaterial* named = Material("Wood", false);
    const zelGUID zero{};
    // The save chooses its material record by the GUID, so this first material must really have a
    // zero one to be written by name.
    ASSERT_EQ(std::memcmp(&named->GetGUID(), &zero, 16), 0);
    zelGUID id;
    ASSERT_EQ(zelGenerateGUID(&id), 1);
    CZelVMaterial* identified = new CZelVTestMaterial(engine, nullptr, &id);

    for (CZelVMaterial* material : {named, identified})
    {
        CZelVStateNode holder;
        holder.SetSelfDelete(0);
        holder.SetMaterial(material);
        // Constructing from the holder copies the material with a counted reference, which the
        // node gives back on its Release.
        CZelVStateNode* node = new CZelVStateNode(&holder, 0);
        node->SetName("State1");
        node->SetSpecular(Color4{0.1f, 0.2f, 0.3f, 0.4f});
        node->SetLighting(1);
        node->SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
        node->SetDstBlend(ZEL_BLEND_INV_SRC_ALPHA);
        node->AddVertexList(PlainList(3, 0));
        CZelChunkSet* set = node->Save();
        ZelChunkHeader root;
        const std::vector<Record> records = Children(set, root);
        EXPECT_EQ(root.tag, ZEL_CHUNK_STATE);
        EXPECT_EQ(root.type, 7u);
        EXPECT_EQ(std::string(root.name, root.nameLength), "State1");
        // One list, one colour record, five fields and one material record make 8, and the checks
        // below rely on that order.
        ASSERT_EQ(records.size(), 8u);
        EXPECT_EQ(records[0].tag, ZEL_CHUNK_VTXLIST);
        EXPECT_EQ(records[0].type, 7u);
        EXPECT_EQ(records[1].tag, ZEL_CHUNK_STATE_COLOURS);
        // Three colours of four floats at 4 bytes each make 48. Specular comes last, in floats 8
        // to 11.
        ASSERT_EQ(records[1].data.size(), 48u);
        float colours[12];
        std::memcpy(colours, records[1].data.data(), 48);
        EXPECT_EQ(colours[0], 1.0f);
        EXPECT_EQ(colours[8], 0.1f);
        EXPECT_EQ(colours[11], 0.4f);
        const char* names[5] = {"Lighting", "Cull", "Depth", "SrcBlend", "DstBlend"};
        // Cull and depth were never set and keep the new node's 0; the other three are the values
        // set above.
        const int values[5] = {1, 0, 0, 1, 2};
        for (int i = 0; i < 5; ++i)
        {
            // The fields follow the list and the colours, so they are records 2 to 6.
            const Record& r = records[2 + i];
            EXPECT_EQ(r.tag, ZEL_CHUNK_STATE_FIELD);
            EXPECT_EQ(r.name, names[i]);
            EXPECT_EQ(r.type, 3u);
            ASSERT_EQ(r.data.size(), 4u);
            int v = 0;
            std::memcpy(&v, r.data.data(), 4);
            EXPECT_EQ(v, values[i]) << names[i];
        }
        if (material == named)
        {
            // The name travels in the chunk's header and the payload stays empty.
            EXPECT_EQ(records[7].tag, ZEL_CHUNK_STATE_MATERIAL_NAME);
            EXPECT_EQ(records[7].name, "Wood");
            EXPECT_TRUE(records[7].data.empty());
        }
        else
        {
            EXPECT_EQ(records[7].tag, ZEL_CHUNK_STATE_MATERIAL_GUID);
            EXPECT_EQ(records[7].type, 13u);
            // The GUID is written as its 16 raw bytes.
            ASSERT_EQ(records[7].data.size(), 16u);
            EXPECT_EQ(std::memcmp(records[7].data.data(), &id, 16), 0);
        }
        // The set returned by Save belongs to the caller.
        delete set;
        node->Release();
    }
    // Without a material neither material record is written.
    CZelVStateNode* bare = new CZelVStateNode();
    CZelChunkSet* set = bare->Save();
    ZelChunkHeader root;
    // The colours and five fields remain; with no lists and no material, the other two of the 8
    // records are absent.
    EXPECT_EQ(Children(set, root).size(), 6u);
    delete set;
    bare->Release();
    identified->Release();
    named->Release();
}

TEST_F(StateNodeTest, CollisionNodeIsSizedForTheChainsTriangles)
{
    CZelVStateNode* node = new CZelVStateNode();
    // An empty chain gives no collision node, so callers must expect null.
    EXPECT_EQ(node->AllocateCollisionNode(), nullptr);
    node->AddVertexList(PlainList(2, 0));
    EXPECT_EQ(node->AllocateCollisionNode(), nullptr); // two corners make no triangle
    node->AddVertexList(PlainList(8, 36));             // indices count, not vertices
    node->AddVertexList(PlainList(7, 0));
    CZelVCollisionInfo* info = node->AllocateCollisionNode();
    ASSERT_NE(info, nullptr);
    // Corners are summed over the whole chain before dividing: 36 + 7 + 2 = 45, hence 15 faces.
    // Dividing list by list would give 12 + 2 + 0 = 14.
    EXPECT_EQ(info->faceCount, (36u + 7u + 2u) / 3u);
    EXPECT_EQ(info->owner, node);
    EXPECT_NE(info->faceRecords, nullptr);
    EXPECT_NE(info->cornerRecords, nullptr);
    // The collision node is the caller's to release, and it goes before the node that its owner
    // field points to.
    info->Release();
    node->Release();
}

} // namespace
