// The play screen's information windows: the controls help, the puzzle summary (the level's
// comments), the puzzle objects the player has learned about in this level (small turning
// previews with names and mouse-button hints) and the objectives window (the view from an
// objective). The play screen shows the first three together on its help command and hides them
// on TXO_CMD_CLOSE_INFO, which a click on any of them posts. Main thread only.
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "TxoWnd.h"

class CTxWorldObject;
class CZelVMaterial;

// The game command a click on the controls, summary or puzzle-objects window posts.
constexpr ZELLONG TXO_CMD_CLOSE_INFO = 76;
// The controls picture ("SURFACE").
constexpr std::uint32_t TXO_RES_CONTROLS_PICTURE = 275;

// The frame, title and line every information window draws.
class TX_API CTxoInfoWnd : public CTxoWnd
{
public:
    CTxoInfoWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    // Any button: posts TXO_CMD_CLOSE_INFO (no data, value -1).
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    // Nothing when hidden; else the frame and the window's drawing in its bracket, its further
    // drawing after it, then the children.
    void Render() override;

protected:
    struct Frame
    {
        float alpha;
        float depth;
        const char* title;
        float titleY;
        int menuFont;
        float lineY;
    };
    virtual Frame GetFrame() const = 0;
    virtual void DrawContents() {}
    virtual void DrawAfter() {}
    void DrawLine(float x1, float y1, float x2, float y2);
};

class TX_API CTxoControlsWnd : public CTxoInfoWnd
{
public:
    CTxoControlsWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    ~CTxoControlsWnd() override;
    CZelVMaterial* GetPicture() const { return m_pPicture; }

protected:
    Frame GetFrame() const override { return {0.8f, -0.9f, "Controls", 0.73f, 1, 0.48f}; }
    void DrawContents() override;

private:
    CZelVMaterial* m_pPicture = nullptr;
};

class TX_API CTxoSummaryWnd : public CTxoInfoWnd
{
public:
    CTxoSummaryWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    void SetText(const CZelString& text) { m_strText = text; }
    const CZelString& GetText() const { return m_strText; }

protected:
    Frame GetFrame() const override { return {0.8f, -1.0f, "Puzzle Summary", 0.75f, 1, 0.5f}; }
    void DrawContents() override;

private:
    CZelString m_strText;
};

// One learned item's preview box in screen coordinates, grown toward the cursor.
struct TxoPreviewBox
{
    float x1, y1, x2, y2; // top-left, bottom-right
};

class TX_API CTxoPuzzleObjectsWnd : public CTxoInfoWnd
{
public:
    CTxoPuzzleObjectsWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    ~CTxoPuzzleObjectsWnd() override;

    // The preview box of item i with the cursor at (cx, cy): the column's box, grown on every side
    // by (0.1 - d) x 0.7 when its centre is closer than 0.1 to the cursor.
    static TxoPreviewBox PreviewBox(int index, float cursorX, float cursorY);
    // The hovered item among count items (a later one wins), or -1.
    static int HoveredItem(int count, float cursorX, float cursorY);

protected:
    Frame GetFrame() const override { return {0.8f, -1.0f, "Puzzle Objects", 0.75f, 1, 0.5f}; }
    void DrawContents() override;
    void DrawAfter() override;

private:
    CZelVMaterial* m_pPrimaryPicture = nullptr;
    CZelVMaterial* m_pSecondaryPicture = nullptr;
};

// What an objectives window shows: the world object it stands for (not referenced).
class TX_API CTxoObjective : public CTxObject
{
public:
    explicit CTxoObjective(CTxWorldObject* object) : m_pObject(object) {}
    CTxWorldObject* GetWorldObject() const { return m_pObject; }

private:
    CTxWorldObject* m_pObject;
};

class TX_API CTxoObjectivesWnd : public CTxoInfoWnd
{
public:
    CTxoObjectivesWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    // The objectives window ignores the mouse.
    void OnMouseBtnDown(EZelMouseButton, int, int) override {}
    CTxoObjective* GetObjective() const { return m_pObjective; }
    void SetObjective(CTxoObjective* objective) { m_pObjective = objective; }

protected:
    Frame GetFrame() const override { return {0.6f, -1.0f, "Objectives", 0.9f, 0, 0.78f}; }
    void DrawAfter() override;

private:
    CTxoObjective* m_pObjective = nullptr;
};
