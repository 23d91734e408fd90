// The VRML reader: the loader's own state and Load, which runs the parse tree over the tokens
// and then files every vertex list it made under the subdivision named after its shape.
#include <memory>
#include <string>
#include <vector>

#include "zelStream.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVVRML.h"
#include "zelVVRMLNode.h"
#include "zelVVRMLTokenizer.h"
#include "zelVVtx3List.h"

CZelVRML::CZelVRML() = default;

CZelVRML::~CZelVRML()
{
    for (ZELDWORD i = 0; i < m_aMaterialPaths.GetSize(); ++i)
        delete m_aMaterialPaths[i];
    m_aMaterialPaths.ClearAndFreeHeap();
}

void CZelVRML::AddMaterialPaths(const T_ZELArray<CZelString*>& paths)
{
    for (ZELDWORD i = 0; i < paths.GetSize(); ++i)
    {
        if (paths[i] != nullptr)
            m_aMaterialPaths.Add(new CZelString(*paths[i]));
    }
}

void CZelVRML::Load(CZelEngine* /*engine*/, CZelStream* stream, ZELDWORD /*length*/, CZelObject* target)
{
    CZelVModel* model = dynamic_cast<CZelVModel*>(target);
    if (stream == nullptr || model == nullptr)
        return;
    m_pStream = stream;
    m_pModel = model;
    m_pCurrentStateNode = nullptr;
    CZelVRMLTokenizer tokenizer(stream);
    m_pTokenizer = &tokenizer;
    // Shapes put their state nodes in front of the model's list: those before this one are
    // older and stay as they are.
    CZelVStateNode* const older = model->GetFirstStateNode();

    // The open nodes, top level first; only the last one reads.
    std::vector<std::unique_ptr<CZelVRMLNode>> open;
    open.push_back(ZelCreateVRMLNode(EZelVRMLNodeKind::Root, *this, nullptr, std::string()));
    // Braces still open in a node skipped for its depth.
    long skipping = 0;
    std::string token;
    while (tokenizer.Next(token))
    {
        if (skipping > 0)
        {
            if (token == "{")
                ++skipping;
            else if (token == "}")
                --skipping;
            continue;
        }
        std::unique_ptr<CZelVRMLNode> child;
        switch (open.back()->ParseToken(token, child))
        {
        case CZelVRMLNode::kEnded:
            // The top level never ends before the input does.
            if (open.size() > 1)
            {
                open.back()->Close();
                open.pop_back();
            }
            break;
        case CZelVRMLNode::kOpened: open.push_back(std::move(child)); break;
        case CZelVRMLNode::kTooDeep: skipping = 1; break;
        case CZelVRMLNode::kContinue: break;
        }
    }
    while (!open.empty())
    {
        open.back()->Close();
        open.pop_back();
    }
    m_pTokenizer = nullptr;
    m_pCurrentStateNode = nullptr;

    for (CZelVStateNode* state = model->GetFirstStateNode(); state != nullptr && state != older;
         state = state->GetNextState())
    {
        for (CZelVVtx3List* list = state->GetVertexLists(); list != nullptr; list = list->GetNext())
        {
            list->SetStateNode(state);
            const ZELDWORD end = list->GetIdxCount() != 0 ? list->GetIdxCount() : list->GetVtxCount();
            model->AddSubdivision(state->GetName(), list, 0, end);
        }
        state->SetName("");
    }
    m_pStream = nullptr;
    m_pModel = nullptr;
}
