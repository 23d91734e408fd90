/*
 * Judges whether a level is playable and tells the user. EvaluateDominoSet fills a report of four
 * fixed checks and derives the overall result from the two requirements; Describe turns that
 * report into the dialog's text, and ValidateDominoSet shows it and reduces it to 1 or 0. The
 * report is built anew on each call, so nothing is kept between validations.
 */
#include "LevelValidation.h"

#include <cstring>

#include "IEditorUi.h"
#include "TxBasicDominoSet.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
constexpr std::uint32_t kCheckpointKind = 0x100;
constexpr std::uint32_t kFlyByKind = 0x2000000;

bool HasObjectOfKind(CTxBasicDominoSet& set, std::uint32_t kind)
{
    CTxWorldObjectIterator iterator;
    return set.GetFirstObject(kind, iterator) != nullptr;
}

// True when the text holds something besides blanks (spaces, tabs, line ends).
bool HasText(const char* text)
{
    if (text == nullptr)
        return false;
    // strchr also finds the terminator of its own string, so the loop has to stop at '\0' before
    // asking. A blank and a tab run to the end and give false; a blank and "a" return true at the
    // second character.
    for (; *text != '\0'; ++text)
        if (std::strchr(" \t\r\n", *text) == nullptr)
            return true;
    return false;
}

const char* MarkText(EValidationMark mark)
{
    switch (mark)
    {
    case EValidationMark::Passed: return "Passed: ";
    case EValidationMark::FailedRequirement: return "Failed: ";
    case EValidationMark::MissedRecommendation: break;
    }
    // Placed after the switch so that every value of mark yields a text.
    return "Recommended: ";
}
} // namespace

EValidationMark ValidationCheck::Mark() const
{
    if (passed)
        return EValidationMark::Passed;
    return requirement ? EValidationMark::FailedRequirement : EValidationMark::MissedRecommendation;
}

std::string ValidationReport::Describe() const
{
    std::string text;
    for (const ValidationCheck& check : checks)
        text += std::string(MarkText(check.Mark())) + check.text + "\n";
    return text + "\n" + ResultText();
}

ValidationReport EvaluateDominoSet(CTxBasicDominoSet* set)
{
    ValidationReport report;
    // The entries leave passed at its default false, which is what a null set gets back. Their
    // order is bound to the indexes used below.
    report.checks = {{
        {"There must be at least one domino in the set.", "Validation_Creating_Dominoes.htm", true},
        {"There must be at least one camera in the set.", "Validation_Cameras.htm", true},
        {"Add fly-by points to create the intro sequence.", "Validation_FlyByCam.htm", false},
        {"Your puzzle should have a name and summary.", "Validation_DominoSetBasicProps.htm", false},
    }};
    if (set == nullptr)
        return report;
    report.checks[0].passed = set->GetDominoCount() != 0;
    report.checks[1].passed = HasObjectOfKind(*set, kCheckpointKind);
    report.checks[2].passed = HasObjectOfKind(*set, kFlyByKind);
    report.checks[3].passed = HasText(set->GetName()) && HasText(set->GetComments());
    // The requirement flag in the table picks a check's mark, not this result, so the two must be
    // changed together. A set with a domino and a camera but no name passes.
    report.passed = report.checks[0].passed && report.checks[1].passed;
    return report;
}

int ValidateDominoSet(CTxBasicDominoSet* set, bool show)
{
    if (set == nullptr)
    {
        // Without a set the dialog shows its plain texts and no marks.
        if (show)
            GetEditorUi().MessageBox(kValidationPassedText, kValidationCaption, {EMsgButtons::Ok, EMsgIcon::None});
        return 0;
    }
    const ValidationReport report = EvaluateDominoSet(set);
    if (show || !report.passed)
        GetEditorUi().MessageBox(report.Describe(), kValidationCaption,
                                 {EMsgButtons::Ok, report.passed ? EMsgIcon::Information : EMsgIcon::Warning});
    return report.passed ? 1 : 0;
}

} // namespace editor
