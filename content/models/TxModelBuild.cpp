/*
 * Turns a recipe's parts into one engine model and saves it as bytes in the engine's own format.
 * SaveModelBytes creates the model, AddPart hands it each part's mesh together with a temporary
 * state node for the look, and the engine then writes the result. Parts that name the same
 * material share one object from NamedMaterials. The first failure stops the work and leaves a
 * message in the error string.
 */
#include "TxModelBuild.h"

#include <map>

#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVideoEngine.h"

namespace txmodel
{

namespace
{

// Materials named by the parts, made once per model: unregistered and without an identity, so
// that the writer stores the name alone.
class NamedMaterials
{
public:
    explicit NamedMaterials(CZelVideoEngine* engine) : m_engine(engine) {}
    ~NamedMaterials()
    {
        for (auto& [name, material] : m_materials)
            material->Release();
    }
    // A copy would release every material a second time.
    NamedMaterials(const NamedMaterials&) = delete;
    NamedMaterials& operator=(const NamedMaterials&) = delete;

    CZelVMaterial* Get(const std::string& name)
    {
        if (name.empty())
            return nullptr;
        // A new name gets a null slot here, and the reference lets the creation below fill it in
        // place.
        CZelVMaterial*& material = m_materials[name];
        if (material == nullptr)
        {
            material = m_engine->CreateMaterial(nullptr, nullptr, nullptr);
            if (material != nullptr)
                material->SetName(name.c_str());
        }
        return material;
    }

private:
    CZelVideoEngine* m_engine;
    std::map<std::string, CZelVMaterial*> m_materials;
};

bool AddPart(CZelVModel* model, const Part& part, NamedMaterials& materials, std::string& error)
{
    const Mesh& mesh = part.mesh;
    // 65535 corners still pass, 65536 are refused.
    if (mesh.indices.empty() || mesh.positions.size() > 0xFFFF)
    {
        error = "the part " + part.name + " has no triangles or too many corners";
        return false;
    }
    CZelVStateNode look;
    // The node lives on the stack, so it must not delete itself.
    look.SetSelfDelete(0);
    const Color4 colour{part.look.r, part.look.g, part.look.b, part.look.a};
    look.SetAmbient(colour);
    look.SetDiffuse(colour);
    look.SetLighting(part.look.lit ? 1 : 0);
    look.SetMaterial(materials.Get(part.look.material));
    // The arrays go to the engine as plain floats from their first member, so padding would shift
    // every entry after the first.
    static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(Vec2) == 2 * sizeof(float));
    const bool added =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(mesh.positions.size()), &mesh.positions[0].x,
                                 &mesh.normals[0].x, &mesh.uvs[0].u, nullptr, mesh.indices.data(),
                                 ZELDWORD(mesh.indices.size()), part.name.c_str(), 0, &look) != nullptr;
    look.SetMaterial(nullptr);
    if (!added)
        error = "the engine refused the part " + part.name;
    return added;
}

} // namespace

bool SaveModelBytes(CZelVideoEngine* engine, const std::vector<Part>& parts, std::vector<std::uint8_t>& bytes,
                    std::string& error)
{
    CZelVModel* model = engine->CreateModel();
    if (model == nullptr)
    {
        error = "the engine made no model";
        return false;
    }
    bool ok = true;
    {
        // Declared in this inner scope so that the materials are released after FreeModel has run.
        NamedMaterials materials(engine);
        // A new part goes in front of the model's list: adding them last first keeps the
        // recipe's order in the file.
        for (auto part = parts.rbegin(); part != parts.rend() && ok; ++part)
            ok = AddPart(model, *part, materials, error);
        unsigned long size = 0;
        // Called without a buffer and with the size flag set, this only fills in size; nonzero
        // means failure.
        if (ok && engine->SaveModel(zelVideoNamespace::ZEL_MODEL_ZEL, model, nullptr, &size, 1, 1, nullptr) != 0)
            ok = false, error = "the engine could not size the model";
        if (ok)
        {
            // Until here the caller's bytes are untouched.
            bytes.assign(size, 0);
            if (engine->SaveModel(zelVideoNamespace::ZEL_MODEL_ZEL, model, bytes.data(), &size, 0, 1, nullptr) != 0)
                ok = false, error = "the engine could not save the model";
        }
        engine->FreeModel(model);
    }
    return ok;
}

} // namespace txmodel
