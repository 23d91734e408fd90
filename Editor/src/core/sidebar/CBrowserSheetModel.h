// The content browsers' shared rules apart from their widgets ("Machines", "Materials", "Sounds"
// and the toy-box and unlock lists): where the thumbnail grid, manager button, filter field,
// scroll bar and size spinner sit; the size steps; the filter field's grey "Search..." cue and
// its colours; and the sound browser's play and stop buttons. The thumbnail grid itself is the
// thumbnail window's. Interface thread only; plain data.
#pragma once

#include <cstdint>
#include <string>

namespace editor
{

struct BrowserRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct BrowserLayout
{
    BrowserRect thumbnails, managerButton, filter, scrollBar, spin;
    // The sound browser's buttons; empty rectangles in the others.
    BrowserRect playButton, stopButton;
};

class CBrowserSheetModel
{
public:
    static constexpr int kScrollColumn = 15;
    static constexpr int kSpinHeight = 30;
    static constexpr int kBottomStrip = 20;
    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 6;
    static constexpr int kInitialScale = 3;
    static constexpr const char* kCueText = "Search...";
    static constexpr std::uint32_t kCueTextColour = 0x7F7F7F;     // RGB(127, 127, 127)
    static constexpr std::uint32_t kNoMatchBackground = 0x4040C0; // RGB(192, 64, 64) as 0x00BBGGRR
    static constexpr std::uint32_t kNoMatchText = 0xFFFFFF;
    static constexpr int kCmdManager = 236;
    static constexpr int kCmdPlay = 227;
    static constexpr int kCmdStop = 228;

    static BrowserLayout Layout(int width, int height, bool withSoundButtons);

    // The size spinner: a positive step makes the tiles smaller, a negative one larger, within
    // the six steps. Answers the new scale.
    int Spin(int delta);
    int GetScale() const { return m_nScale; }

    // The filter field. Entering it hides the cue (the field empties); leaving it empty shows the
    // cue again. Answers the text the field must show after the event.
    std::string OnFilterFocus();
    std::string OnFilterBlur(const std::string& text);
    bool IsCueShown() const { return m_bCue; }
    // The text the grid filters by after the field changed to text: never the cue.
    bool FilterTextChanged(const std::string& text, std::string& filter) const;
    struct FieldColours
    {
        bool custom = false; // false: the field's own colours
        std::uint32_t text = 0;
        bool background = false;
        std::uint32_t back = 0;
    };
    // The field's colours: grey text while the cue shows; white on red when the filter leaves the
    // grid empty (only browsers that filter).
    FieldColours GetFieldColours(bool filters, bool gridEmpty) const;

    // The sound browser's buttons: play needs a selected clip and nothing playing; stop stays
    // enabled from a play until pressed (a clip that ends by itself does not clear it).
    bool CanPlay(bool clipSelected) const { return clipSelected && !m_bPlaying; }
    bool CanStop() const { return m_bPlaying; }
    void OnPlayed() { m_bPlaying = true; }
    void OnStopped() { m_bPlaying = false; }

private:
    int m_nScale = kInitialScale;
    bool m_bCue = true;
    bool m_bPlaying = false;
};

} // namespace editor
