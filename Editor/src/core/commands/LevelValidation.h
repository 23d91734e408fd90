// The level's validation: two requirements a level must meet before the game can play it (a
// domino, a checkpoint camera) and two recommendations of a finished level (fly-by points, a name
// and summary). The dialog's content is built here; it is shown through IEditorUi (caption
// "Validate Domino Set"), one line per check with its mark, then the result line. Interface thread.
#pragma once

#include <array>
#include <string>

class CTxBasicDominoSet;

namespace editor
{

constexpr const char* kValidationCaption = "Validate Domino Set";
constexpr const char* kValidationPassedText =
    "Validation passed successfully! Your puzzle is now playable in the Tumblix game.";
constexpr const char* kValidationFailedText =
    "Validation has failed. Please review the items above, and make any necessary corrections to your domino set.";

// The marks beside the checks (icon resources 494, 495 and 523 in the dialog's pictures).
enum class EValidationMark
{
    Passed,
    FailedRequirement,
    MissedRecommendation,
};

struct ValidationCheck
{
    const char* text;
    const char* helpTopic; // a page of the help file "Editor.chm"
    bool requirement = false;
    bool passed = false;
    EValidationMark Mark() const;
};

struct ValidationReport
{
    // dominoes, cameras, fly-by, name and summary: the dialog's order.
    std::array<ValidationCheck, 4> checks;
    bool passed = false; // both requirements met
    const char* ResultText() const { return passed ? kValidationPassedText : kValidationFailedText; }
    // The dialog's text: one line per check ("Passed: ", "Failed: " or "Recommended: " and the
    // check's text), a blank line, the result line.
    std::string Describe() const;
};

// The four checks on a set (null: every check fails).
ValidationReport EvaluateDominoSet(CTxBasicDominoSet* set);

// 1 when the set has a domino and a checkpoint, else 0 (and 0 without a set). The report is shown
// when show is set, or when a set fails.
int ValidateDominoSet(CTxBasicDominoSet* set, bool show);

} // namespace editor
